#pragma once
#include <QAbstractItemModel>
#include <QFont>
#include <QString>
#include <QTreeView>
#include <QVariant>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// The tree list of the program's lists and protocols, on Qt's model/view classes: nodes live in
// the list's own store and the view draws only what is on screen, so lists of 100,000 rows fill
// and scroll at once. Hidden nodes stay in the list; only the model leaves them out.

class TcxTreeList;
class TcxTreeListModel;
struct TcxTreeListStore;

// A cell style: colours as class-library colour values, optional font.
class TcxStyle {
public:
    explicit TcxStyle(const QString& name = QString()) : Name(name) {}
    QString Name;
    int32_t Color = 0x20000000;     // clDefault: not assigned
    int32_t TextColor = 0x20000000;
    bool FontAssigned = false;
    QFont Font;

    void SetFont(const QFont& f) { Font = f; FontAssigned = true; }
    int FontHeight() const;
    void SetFontHeight(int height);
};

// The style sheet that a list takes its background, cell, selection and header styles from.
struct TcxTreeListStyleSheet {
    QString Name;
    QString Caption;
    TcxStyle* Background = nullptr;
    TcxStyle* Content = nullptr;
    TcxStyle* Inactive = nullptr;
    TcxStyle* Selection = nullptr;
    TcxStyle* ColumnHeader = nullptr;
};

enum TcxSortOrder { soNone = 0, soAscending = 1, soDescending = 2 };

class TcxTreeListColumn {
public:
    QString Name() const { return name_; }
    int Index() const { return index_; } // creation index: the model column
    TcxTreeList* TreeList() const { return list_; }

    QString Caption() const { return caption_; }
    void SetCaption(const QString& c);
    int Width() const;
    void SetWidth(int w);
    bool Visible() const { return visible_; }
    void SetVisible(bool v);
    // Position in the header, counted over all columns.
    int ItemIndex() const;
    void SetItemIndex(int i);
    TcxSortOrder SortOrder() const { return sortOrder_; }
    void SetSortOrder(TcxSortOrder o);

    // Options of the column.
    bool Sizing = true;
    bool Moving = true;
    bool Sorting = true;
    int Alignment = 0; // 0 left, 1 right, 2 centre
    TcxStyle* ContentStyle = nullptr;
    // The caption's place in the header: 0 left, 1 right, 2 centre, always centred vertically.
    int CaptionAlignment() const { return captionAlignment_; }
    void SetCaptionAlignment(int a);

private:
    friend class TcxTreeList;
    TcxTreeListColumn(TcxTreeList* list, const QString& name, int index);
    TcxTreeList* list_;
    QString name_;
    QString caption_;
    int index_;
    int width_ = 100;
    int captionAlignment_ = 0;
    int fitWidth_ = 0; // the share of the room with auto-width; 0: the width
    bool visible_ = true;
    TcxSortOrder sortOrder_ = soNone;
};

// A node of a tree list. Nodes live in their list's pool and their cells side by side in the list's
// cell blocks, so a row costs no heap block of its own; a node's address stays the same until it is
// deleted or the list is cleared.
class TcxTreeListNode {
public:
    TcxTreeList* TreeList() const { return list_; }
    TcxTreeListNode* Parent() const { return parent_; }
    int Count() const { return int(children_.size()); }
    TcxTreeListNode* Items(int i) const { return children_[size_t(i)]; }
    int Index() const; // among the parent's nodes, hidden ones included
    TcxTreeListNode* AddChild();
    void Delete();

    QVariant Values(int column) const;
    void SetValues(int column, const QVariant& v);
    void SetValues(int column, QVariant&& v);
    QString Texts(int column) const { return Values(column).toString(); }
    void SetTexts(int column, const QString& t) { SetValues(column, t); }

    bool Visible() const { return visible_; }
    void SetVisible(bool v);
    bool Selected() const { return selected_; }
    void SetSelected(bool s);
    bool Focused() const;
    void SetFocused(bool f);

    void* Data = nullptr;
    int64_t Tag = 0;

private:
    friend class TcxTreeList;
    friend class TcxTreeListModel;
    friend struct TcxTreeListStore;
    static constexpr uint32_t NoSlot = 0xFFFFFFFFu;
    TcxTreeListNode(TcxTreeList* list, TcxTreeListNode* parent, uint32_t slot)
        : list_(list), parent_(parent), slot_(slot)
    {
    }
    ~TcxTreeListNode() = default; // the list's pool ends nodes, never their users
    TcxTreeListNode(const TcxTreeListNode&) = delete;
    TcxTreeListNode& operator=(const TcxTreeListNode&) = delete;
    void CellChanged(int column);

    TcxTreeList* list_;
    TcxTreeListNode* parent_;
    std::vector<TcxTreeListNode*> children_; // owned through the list's pool
    std::vector<TcxTreeListNode*> shown_;    // visible children, in display order
    uint64_t selSeq_ = 0;
    uint32_t slot_;      // the node's place in the pool and in the cell blocks
    int shownRow_ = -1;
    bool visible_ = true;
    bool selected_ = false;
};

// Draws one cell over its filled background. A list's own painter returns false to leave a cell
// to the default drawing; the default one draws the text in one line unless the program installs
// its two-line drawing.
struct TcxCellPaint {
    class QPainter* Painter;
    QRect Rect;            // cell rectangle without the grid lines
    QString Text;
    QFont Font;            // the column's content style font
    QColor TextColor;
    int Alignment;         // 0 left, 1 right, 2 centre
    const TcxTreeListColumn* Column;
    const TcxTreeListNode* Node;
};
using TcxCellPainter = std::function<bool(const TcxCellPaint&)>;

class TcxTreeList : public QTreeView {
    Q_OBJECT
public:
    explicit TcxTreeList(QWidget* parent = nullptr);
    ~TcxTreeList() override;

    // Columns.
    TcxTreeListColumn* CreateColumn(const QString& name, const QString& caption = QString());
    int ColumnCount() const { return int(columns_.size()); }
    TcxTreeListColumn* Columns(int i) const { return columns_[size_t(i)].get(); }
    TcxTreeListColumn* ColumnByName(const QString& name) const;
    // Column at a header position (over all columns).
    TcxTreeListColumn* ColumnAtItemIndex(int itemIndex) const;

    // Nodes.
    TcxTreeListNode* Root() const { return const_cast<TcxTreeListNode*>(&root_); }
    TcxTreeListNode* Add() { return root_.AddChild(); }
    TcxTreeListNode* Items(int i) const { return root_.Items(i); }
    int Count() const { return root_.Count(); }
    int AbsoluteCount() const;
    int VisibleCount() const; // top-level nodes that are shown
    TcxTreeListNode* VisibleItems(int i) const; // i-th shown top-level node
    void Clear();
    // Deletes every top-level node the predicate picks, in one update.
    void DeleteNodes(const std::function<bool(const TcxTreeListNode*)>& pick);
    void BeginUpdate();
    void EndUpdate();
    bool IsUpdating() const { return updateLock_ > 0; }
    // Cell changes between these two are told to the view once per changed top-level row, and
    // top-level rows appended to an unsorted list as one insertion, without the reset of
    // BeginUpdate: selection, focus and scroll position stay as they are.
    void BeginCellUpdate() { ++cellLock_; }
    void EndCellUpdate();

    // Selection, in the order in which the rows were selected.
    int SelectionCount() const;
    TcxTreeListNode* Selections(int i) const;
    std::vector<TcxTreeListNode*> SelectedNodes() const;
    void ClearSelection();
    void SelectAll();
    TcxTreeListNode* FocusedNode() const;
    void SetFocusedNode(TcxTreeListNode* n);
    bool MultiSelect() const;
    void SetMultiSelect(bool on);

    // Options of the list.
    bool ColumnMoving() const;
    void SetColumnMoving(bool on);
    bool ColumnSorting = true;
    bool ColumnSizing = true;

    // Sorts by the columns whose sort order is set (the first such column leads).
    void Resort();

    int64_t Tag = 0;

    // Look.
    void SetStyleSheet(TcxTreeListStyleSheet* sheet);
    TcxTreeListStyleSheet* StyleSheet() const { return sheet_; }
    void SetGridLineColor(int32_t color);
    int32_t GridLineColor() const { return gridColor_; }
    void SetDefaultRowHeight(int h);
    int DefaultRowHeight() const { return rowHeight_; }
    void SetCellPainter(TcxCellPainter p) { painter_ = std::move(p); viewport()->update(); }
    // Auto-width: the shown columns share the list's width in proportion to their widths, so no
    // horizontal scroll bar is needed; a column the operator (or the program) sizes keeps its new
    // width and the others share the rest.
    bool ColumnAutoWidth() const { return autoWidth_; }
    void SetColumnAutoWidth(bool on);
    const TcxCellPainter& CellPainter() const { return painter_; }
    static void SetDefaultCellPainter(TcxCellPainter p);
    void RefreshLook();

    QModelIndex IndexOfNode(const TcxTreeListNode* n, int column = 0) const;
    TcxTreeListNode* NodeOfIndex(const QModelIndex& i) const;

signals:
    void SelectionChanged();
    void FocusedNodeChanged(TcxTreeListNode* node);

protected:
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QList<int>& roles = QList<int>()) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    // Sizes the shown columns to the viewport's width; keep (a column index) keeps its size.
    void FitColumns(int keep = -1);
    bool autoWidth_ = false;
    bool fitting_ = false;

private:
    friend class TcxTreeListNode;
    friend class TcxTreeListColumn;
    friend struct TcxTreeListStore;
    friend class TcxTreeListDelegate;
    void NodeAdded(TcxTreeListNode* n);
    void NodeRemoving(TcxTreeListNode* n);
    void StructureChanged();
    void SelectNodeFlag(TcxTreeListNode* n, bool on);
    void RebuildShown(TcxTreeListNode* n);
    void Mutate(const std::function<void()>& change);
    void PushSelectionToView();
    void OnViewSelection(const QItemSelection& sel, const QItemSelection& desel);
    void OnHeaderClicked(int logical);
    void SortChildren(TcxTreeListNode* n, const std::vector<TcxTreeListColumn*>& keys);
    void TopRowsOnScreen(int& first, int& last) const;

    std::unique_ptr<TcxTreeListStore> store_; // the pool of nodes and the columns' cells
    TcxTreeListNode root_;
    std::vector<std::unique_ptr<TcxTreeListColumn>> columns_;
    TcxTreeListModel* model_;
    mutable std::vector<std::pair<TcxTreeListNode*, uint64_t>> selOrder_;
    mutable bool selDirty_ = false;
    uint64_t selSeq_ = 0;
    int selCount_ = 0;
    int updateLock_ = 0;
    int cellLock_ = 0;
    std::vector<TcxTreeListNode*> cellRows_; // top-level rows changed during the cell update
    std::vector<TcxTreeListNode*> cellAppended_; // top-level rows appended during it, not yet shown
    bool cellTelling_ = false; // the cell update's changes are being told to the view
    int cellFirstShown_ = 0;   // top-level rows on screen meanwhile, when cellTelling_
    int cellLastShown_ = -1;
    TcxTreeListNode* savedFocus_ = nullptr;
    QByteArray savedHeader_;
    bool syncing_ = false;
    bool focusGone_ = false;
    TcxTreeListStyleSheet* sheet_ = nullptr;
    int32_t gridColor_ = 11524010;
    int rowHeight_ = 21;
    TcxCellPainter painter_;
};
