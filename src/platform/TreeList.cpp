/*
 * Implements a tree list on its own node store: a Qt item model serves the visible nodes and a
 * delegate paints their cells from layered styles. A node holds all its children in children_ and
 * the visible ones in shown_, whose positions are the model's rows. Structural changes run between
 * BeginUpdate and EndUpdate, which reset the model; EndUpdate sorts, rebuilds the shown lists and
 * pushes the selection to the view. Appends to an unsorted list are announced as row inserts
 * instead, and a cell update gathers changes of top-level rows until EndCellUpdate. Selection
 * lives in the nodes, with syncing_ muting the view's echo.
 */
#include "platform/TreeList.h"

#include "platform/Colors.h"
#include "platform/Components.h"

#include <QAccessible>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPainter>
#include <QScopedValueRollback>
#include <QStyledItemDelegate>
#include <algorithm>
#include <new>
#include <stdexcept>
#include <unordered_set>

// ---------------------------------------------------------------------------------------------
// Styles

int TcxStyle::FontHeight() const
{
    // The leading :: reaches the free function; without it the name would find this member.
    return ::FontHeight(Font);
}

void TcxStyle::SetFontHeight(int height)
{
    ::SetFontHeight(Font, height);
    // Without this flag the delegate and RefreshLook pass over the style's font and keep the one
    // beneath it.
    FontAssigned = true;
}

// ---------------------------------------------------------------------------------------------
// Model: exposes the shown nodes of the list's own store.

class TcxTreeListModel final : public QAbstractItemModel {
public:
    explicit TcxTreeListModel(TcxTreeList* list) : QAbstractItemModel(list), list_(list) {}

    // While the list is in an update the model is being reset: the view gets nothing, so it never
    // reaches nodes that the update has freed.
    QModelIndex index(int row, int column, const QModelIndex& parent) const override
    {
        if (list_->IsUpdating())
            return {};
        const TcxTreeListNode* p = parent.isValid() ? node(parent) : list_->Root();
        // Rows count visible nodes, not children: with children A, B and C and B hidden, C is row
        // 1. The index carries the node's pointer, which is how node() gets back to it.
        if (!p || row < 0 || size_t(row) >= p->shown_.size() || column < 0 || column >= list_->ColumnCount())
            return {};
        return createIndex(row, column, p->shown_[size_t(row)]);
    }
    QModelIndex parent(const QModelIndex& child) const override
    {
        if (list_->IsUpdating())
            return {};
        const TcxTreeListNode* n = node(child);
        // The root has no index of its own, so its children report an invalid parent, which Qt
        // takes as top level.
        if (!n || !n->parent_ || n->parent_ == list_->Root())
            return {};
        return createIndex(n->parent_->shownRow_, 0, n->parent_);
    }
    int rowCount(const QModelIndex& parent) const override
    {
        // By Qt's convention children hang under column 0; answering for other columns would show
        // the same subtree several times.
        if (parent.column() > 0 || list_->IsUpdating())
            return 0;
        const TcxTreeListNode* p = parent.isValid() ? node(parent) : list_->Root();
        return p ? int(p->shown_.size()) : 0;
    }
    int columnCount(const QModelIndex&) const override { return list_->ColumnCount(); }
    QVariant data(const QModelIndex& i, int role) const override
    {
        if (list_->IsUpdating())
            return {};
        const TcxTreeListNode* n = node(i);
        if (!n)
            return {};
        if (role == Qt::DisplayRole)
            return n->Texts(i.column());
        if (role == Qt::ToolTipRole) {
            // Tool tips take text that looks like markup as rich text: the cell text is escaped,
            // so it shows as written.
            QString t = n->Texts(i.column()).toHtmlEscaped();
            t.replace(QChar(0x0B), QLatin1String("<br>"));
            return QString(QLatin1String("<qt>") + t + QLatin1String("</qt>"));
        }
        if (role == Qt::EditRole)
            return n->Values(i.column());
        return {};
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        if (o != Qt::Horizontal || section < 0 || section >= list_->ColumnCount())
            return {};
        if (role == Qt::DisplayRole)
            return list_->Columns(section)->Caption();
        if (role == Qt::TextAlignmentRole) {
            const int a = list_->Columns(section)->CaptionAlignment();
            // The same coding as the cells' Alignment in the delegate: 1 is right, 2 is centred,
            // anything else is left.
            const Qt::Alignment h = a == 1 ? Qt::AlignRight : a == 2 ? Qt::AlignHCenter : Qt::AlignLeft;
            return int(h | Qt::AlignVCenter);
        }
        return {};
    }
    Qt::ItemFlags flags(const QModelIndex& i) const override
    {
        if (!i.isValid())
            return Qt::NoItemFlags;
        const Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        // Told of rows without children, the view skips asking for them row by row. In an update
        // the node may be gone.
        return list_->IsUpdating() || !node(i)->children_.empty() ? f : f | Qt::ItemNeverHasChildren;
    }

    static TcxTreeListNode* node(const QModelIndex& i)
    {
        // The cast holds for indexes made by this model alone; NodeOfIndex checks the index's
        // model before it comes here. The pointer is not checked against the store, so an index
        // kept across an update may point to a freed node.
        return i.isValid() ? static_cast<TcxTreeListNode*>(i.internalPointer()) : nullptr;
    }

    QModelIndex make(int row, int column, const TcxTreeListNode* n) const
    {
        return createIndex(row, column, const_cast<TcxTreeListNode*>(n));
    }
    using QAbstractItemModel::beginInsertColumns;
    using QAbstractItemModel::endInsertColumns;
    using QAbstractItemModel::beginInsertRows;
    using QAbstractItemModel::beginResetModel;
    using QAbstractItemModel::dataChanged;
    using QAbstractItemModel::endInsertRows;
    using QAbstractItemModel::endResetModel;
    using QAbstractItemModel::headerDataChanged;

private:
    TcxTreeList* list_;
};

// ---------------------------------------------------------------------------------------------
// Delegate: style sheet colours, grid lines, the list's cell painter.

namespace {
int CompareByKeys(const TcxTreeListNode* a, const TcxTreeListNode* b, const std::vector<TcxTreeListColumn*>& keys);

TcxCellPainter& defaultPainter()
{
    // One painter shared by all lists of the process, built on first use and replaced through
    // SetDefaultCellPainter. It draws a cell as a single line, so the character 0x0B becomes a
    // blank here, where the tool tip breaks the line.
    static TcxCellPainter p = [](const TcxCellPaint& c) -> bool {
        QString t = c.Text;
        t.replace(QChar(0x0B), QChar(' '));
        c.Painter->setFont(c.Font);
        c.Painter->setPen(c.TextColor);
        const Qt::Alignment a = c.Alignment == 1 ? Qt::AlignRight : c.Alignment == 2 ? Qt::AlignHCenter
                                                                                   : Qt::AlignLeft;
        const QRect r = c.Rect.adjusted(2, 0, -2, 0);
        c.Painter->drawText(r, int(a | Qt::AlignVCenter),
                            QFontMetrics(c.Font).elidedText(t, Qt::ElideRight, r.width()));
        return true;
    };
    return p;
}

bool assigned(int32_t c)
{
    // Either value leaves the colour open, so that paint falls back to the layer beneath.
    return c != PlatformColor::Default && c != PlatformColor::None;
}

} // namespace

class TcxTreeListDelegate : public QStyledItemDelegate {
public:
    explicit TcxTreeListDelegate(TcxTreeList* list) : QStyledItemDelegate(list), list_(list) {}

    void paint(QPainter* p, const QStyleOptionViewItem& opt, const QModelIndex& index) const override
    {
        if (list_->IsUpdating())
            return;
        const TcxTreeListNode* n = TcxTreeListModel::node(index);
        if (!n || index.column() >= list_->ColumnCount())
            return;
        const TcxTreeListColumn* col = list_->Columns(index.column());
        const TcxTreeListStyleSheet* sh = list_->StyleSheet();
        const QPalette& pal = opt.palette;

        // Later layers win, and colour, text colour and font are settled separately. The
        // background goes from the palette through the sheet's Background and Content to the
        // column's style. A column style that sets just TextColor therefore still shows the
        // Content background.
        const TcxStyle* content = sh ? sh->Content : nullptr;
        const TcxStyle* colStyle = col->ContentStyle;
        QColor back = pal.color(QPalette::Base);
        if (sh && sh->Background && assigned(sh->Background->Color))
            back = ColorToQColor(sh->Background->Color);
        if (content && assigned(content->Color))
            back = ColorToQColor(content->Color);
        if (colStyle && assigned(colStyle->Color))
            back = ColorToQColor(colStyle->Color);
        QColor text = pal.color(QPalette::Text);
        if (content && assigned(content->TextColor))
            text = ColorToQColor(content->TextColor);
        if (colStyle && assigned(colStyle->TextColor))
            text = ColorToQColor(colStyle->TextColor);
        QFont font = list_->font();
        if (content && content->FontAssigned)
            font = content->Font;
        if (colStyle && colStyle->FontAssigned)
            font = colStyle->Font;

        // Selection overrides the column's colours too, but leaves the font alone. The style
        // depends on whether the list has the focus, and each colour that style leaves open comes
        // from the palette's highlight pair for the same state.
        if (opt.state & QStyle::State_Selected) {
            const bool active = list_->hasFocus();
            const TcxStyle* s = sh ? (active ? sh->Selection : sh->Inactive) : nullptr;
            back = s && assigned(s->Color) ? ColorToQColor(s->Color)
                                           : pal.color(active ? QPalette::Active : QPalette::Inactive,
                                                       QPalette::Highlight);
            text = s && assigned(s->TextColor)
                       ? ColorToQColor(s->TextColor)
                       : pal.color(active ? QPalette::Active : QPalette::Inactive, QPalette::HighlightedText);
        }

        p->save();
        const QRect r = opt.rect;
        p->fillRect(r, back);
        p->setPen(ColorToQColor(list_->GridLineColor()));
        p->drawLine(r.right(), r.top(), r.right(), r.bottom());
        p->drawLine(r.left(), r.bottom(), r.right(), r.bottom());
        // The cell gives up its last pixel column and row to the grid lines: a 100 by 20 rectangle
        // leaves 99 by 19 for the painter, so its content does not run over them.
        const TcxCellPaint c{p, r.adjusted(0, 0, -1, -1), n->Texts(index.column()), font, text, col->Alignment,
                             col, n};
        const TcxCellPainter& own = list_->CellPainter();
        // A list's own painter returns false to leave the cell to the default one. The clip is set
        // for the default painter alone; an own painter has to stay within c.Rect by itself. The
        // restore below undoes the clip and other painter state set by either.
        if (!own || !own(c)) {
            p->setClipRect(c.Rect);
            defaultPainter()(c);
        }
        p->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& opt, const QModelIndex& index) const override
    {
        const int w = index.column() < list_->ColumnCount() ? list_->Columns(index.column())->Width() : 50;
        // The height is the same for all rows, as the view's uniform row heights require.
        return QSize(w, list_->DefaultRowHeight());
    }

private:
    TcxTreeList* list_;
};

void TcxTreeList::SetDefaultCellPainter(TcxCellPainter p)
{
    // Takes effect in all lists at their next repaint. The painter must be callable, because paint
    // calls it without a test.
    defaultPainter() = std::move(p);
}

// ---------------------------------------------------------------------------------------------
// Columns

TcxTreeListColumn::TcxTreeListColumn(TcxTreeList* list, const QString& name, int index)
    : list_(list), name_(name), caption_(name), index_(index)
{
}

void TcxTreeListColumn::SetCaption(const QString& c)
{
    caption_ = c;
    list_->model_->headerDataChanged(Qt::Horizontal, index_, index_);
}

int TcxTreeListColumn::Width() const
{
    return width_;
}

void TcxTreeListColumn::SetWidth(int w)
{
    width_ = std::clamp(w, 0, QWIDGETSIZE_MAX); // the header sums the widths in an int
    // A hidden column just remembers the width; SetVisible applies it when the column is shown
    // again.
    if (visible_)
        list_->header()->resizeSection(index_, width_);
}

void TcxTreeListColumn::SetVisible(bool v)
{
    visible_ = v;
    list_->setColumnHidden(index_, !v);
    if (v)
        list_->header()->resizeSection(index_, width_);
}

int TcxTreeListColumn::ItemIndex() const
{
    // index_ is the column's place in order of creation, which the model uses; the header's visual
    // index is where the column stands on screen after moves.
    return list_->header()->visualIndex(index_);
}

void TcxTreeListColumn::SetItemIndex(int i)
{
    const int count = list_->ColumnCount();
    // With no columns the upper bound below would be -1, and std::clamp requires bounds in order.
    if (count == 0)
        return;
    i = std::clamp(i, 0, count - 1);
    list_->header()->moveSection(ItemIndex(), i);
}

void TcxTreeListColumn::SetSortOrder(TcxSortOrder o)
{
    // Other columns keep their sort order, so several can be keys at once; they rank by creation
    // order, not by the order of these calls. A header click, in contrast, clears the others
    // first.
    sortOrder_ = o;
    list_->Resort();
}

// ---------------------------------------------------------------------------------------------
// Nodes

// Shown in the model: the node and every ancestor below the root are visible.
static bool inModel(const TcxTreeListNode* n, const TcxTreeListNode* root)
{
    // The walk starts at the node itself and stops at the root without asking whether the root is
    // visible. A null node counts as shown, so callers rule out null beforehand.
    for (; n && n != root; n = n->Parent())
        if (!n->Visible())
            return false;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Storage: nodes are placed in blocks of a pool, and cell values in arrays of the same blocking,
// both addressed by the node's slot. A block's cells lie row by row, so that the cells of one row
// are side by side in memory: a change of a row touches one place. A filled row thus costs no heap
// block of its own, and a cleared list keeps its blocks for the next fill.

struct TcxTreeListStore {
    static constexpr uint32_t Bits = 10;
    static constexpr uint32_t BlockSize = 1u << Bits;
    static constexpr uint32_t Mask = BlockSize - 1;
    struct Block {
        alignas(TcxTreeListNode) unsigned char raw[BlockSize * sizeof(TcxTreeListNode)];
    };
    // The cells of a block's rows, Width of them a row; made when a cell of the block is first set,
    // and widened when a column beyond them gets one.
    struct Cells {
        std::unique_ptr<QVariant[]> Values;
        uint32_t Width = 0;
        QVariant* Row(uint32_t slot) const { return &Values[size_t(slot & Mask) * Width]; }
    };

    // Blocks are held by pointer, so growing this vector moves none of them and node pointers stay
    // valid. The parent links, the shown lists and the model's indexes rely on that.
    std::vector<std::unique_ptr<Block>> blocks;
    std::vector<Cells> cells; // [block]
    std::vector<uint32_t> freeSlots;       // slots of deleted nodes, taken before new ones
    uint32_t used = 0;                     // slots handed out since the pool was last emptied

    TcxTreeListNode* At(uint32_t slot) const
    {
        // The high bits pick the block and the low ten the place in it: slot 2500 is node 452 of
        // block 2, since 2 * 1024 + 452 = 2500.
        return reinterpret_cast<TcxTreeListNode*>(blocks[slot >> Bits]->raw) + (slot & Mask);
    }

    TcxTreeListNode* New(TcxTreeList* list, TcxTreeListNode* parent)
    {
        uint32_t slot;
        if (!freeSlots.empty()) {
            slot = freeSlots.back();
            freeSlots.pop_back();
        } else {
            // NoSlot marks the root, which has no cells; a node given that number would lose its
            // values in Values and SetValues.
            if (used == TcxTreeListNode::NoSlot)
                throw std::length_error("tree list: too many nodes");
            slot = used;
            if ((slot >> Bits) >= blocks.size())
                blocks.emplace_back(new Block); // left uninitialised: nodes are built in place
            ++used;
        }
        return new (At(slot)) TcxTreeListNode(list, parent, slot);
    }

    const QVariant* Cell(uint32_t slot, int column) const
    {
        const size_t b = slot >> Bits;
        // A cell that has not been set has no storage and comes back as null. Reading thus
        // allocates nothing, even for a column beyond those the block holds.
        if (column < 0 || b >= cells.size() || uint32_t(column) >= cells[b].Width)
            return nullptr;
        return cells[b].Row(slot) + column;
    }

    // The cell of a slot, made with its block of cells when it does not exist yet; columns is the
    // list's number of columns, the width a new block is made with.
    QVariant& CellFor(uint32_t slot, int column, int columns)
    {
        // The reference lasts until the block is widened, which replaces its whole array, so
        // callers assign at once and do not keep it.
        if (const size_t b = slot >> Bits; b < cells.size() && uint32_t(column) < cells[b].Width)
            return cells[b].Row(slot)[column];
        return MakeCell(slot, column, columns);
    }

    [[gnu::noinline]] QVariant& MakeCell(uint32_t slot, int column, int columns)
    {
        const size_t b = slot >> Bits;
        if (cells.size() <= b)
            cells.resize(std::max(blocks.size(), b + 1));
        Cells& c = cells[b];
        // Setting column 1 in a list of 3 columns makes rows 3 wide, so the rest of the row needs
        // no second allocation. Setting column 5 there makes them 6 wide, and the old cell i of
        // row r moves from r * 3 + i to r * 6 + i.
        const uint32_t width = uint32_t(std::max(column + 1, columns));
        // Allocated before the block is touched: if this throws, the old cells are still in place.
        std::unique_ptr<QVariant[]> values(new QVariant[size_t(BlockSize) * width]);
        for (uint32_t r = 0; c.Values && r < BlockSize; ++r)
            for (uint32_t i = 0; i < c.Width; ++i)
                values[size_t(r) * width + i] = std::move(c.Values[size_t(r) * c.Width + i]);
        c.Values = std::move(values);
        c.Width = width;
        return c.Row(slot)[column];
    }

    // Ends a node and every node under it; their cells are emptied for the next nodes in the slots.
    void Free(TcxTreeListNode* n)
    {
        std::vector<TcxTreeListNode*> stack{n};
        while (!stack.empty()) {
            TcxTreeListNode* x = stack.back();
            stack.pop_back();
            // The children and the slot number are taken from the node before its destructor ends
            // them. An explicit stack instead of recursion keeps deep trees from using up the call
            // stack.
            stack.insert(stack.end(), x->children_.begin(), x->children_.end());
            const uint32_t slot = x->slot_;
            if (const size_t b = slot >> Bits; b < cells.size() && cells[b].Width > 0)
                for (QVariant *v = cells[b].Row(slot), *end = v + cells[b].Width; v != end; ++v)
                    *v = QVariant();
            x->~TcxTreeListNode();
            freeSlots.push_back(slot);
        }
    }

    // Ends every node under the root at once; the blocks stay for the next fill.
    void Reset(TcxTreeListNode& root)
    {
        std::vector<TcxTreeListNode*> stack(root.children_.begin(), root.children_.end());
        while (!stack.empty()) {
            TcxTreeListNode* x = stack.back();
            stack.pop_back();
            stack.insert(stack.end(), x->children_.begin(), x->children_.end());
            x->~TcxTreeListNode();
        }
        // Cells are emptied just for slots handed out: with 1500 used, that is 1024 rows of block
        // 0 and 476 of block 1. Emptying them releases the values' data and leaves no old text for
        // the next nodes in these slots.
        for (size_t b = 0; b < cells.size() && b * BlockSize < used; ++b) {
            Cells& c = cells[b];
            const size_t n = std::min<size_t>(BlockSize, used - b * BlockSize) * c.Width;
            for (size_t i = 0; i < n; ++i)
                c.Values[i] = QVariant();
        }
        freeSlots.clear();
        used = 0;
        root.children_.clear();
        root.shown_.clear();
    }
};

int TcxTreeListNode::Index() const
{
    if (!parent_)
        return -1;
    const auto& c = parent_->children_;
    // A linear search, because nodes do not store their place among all children; shownRow_ counts
    // visible siblings alone.
    const auto it = std::find(c.begin(), c.end(), this);
    return it != c.end() ? int(it - c.begin()) : -1;
}

TcxTreeListNode* TcxTreeListNode::AddChild()
{
    TcxTreeListStore& store = *list_->store_;
    TcxTreeListNode* n = store.New(list_, this);
    // The node already occupies a slot here; if the list of children cannot grow, the slot goes
    // back and the tree is as before.
    try {
        children_.push_back(n);
    } catch (...) {
        store.Free(n);
        throw;
    }
    list_->NodeAdded(n);
    return n;
}

void TcxTreeListNode::Delete()
{
    if (!parent_)
        return;
    // Copied to locals because Free ends this node, after which its members can no longer be read.
    TcxTreeList* list = list_;
    TcxTreeListNode* parent = parent_;
    list->BeginUpdate();
    // Runs while the node is still linked in, as it walks the subtree and the chain of parents.
    // Outside an update each Delete costs a full reset of the view, so several belong in one
    // BeginUpdate and EndUpdate pair or in DeleteNodes.
    list->NodeRemoving(this);
    auto& c = parent->children_;
    c.erase(std::remove(c.begin(), c.end(), this), c.end());
    auto& s = parent->shown_;
    s.erase(std::remove(s.begin(), s.end(), this), s.end());
    list->store_->Free(this);
    list->EndUpdate();
}

QVariant TcxTreeListNode::Values(int column) const
{
    // The root, a column out of range and a cell that was not set all give an invalid QVariant.
    const QVariant* c = slot_ != NoSlot ? list_->store_->Cell(slot_, column) : nullptr;
    return c ? *c : QVariant();
}

void TcxTreeListNode::SetValues(int column, const QVariant& v)
{
    if (column < 0 || slot_ == NoSlot)
        return;
    // A column at or beyond ColumnCount() is accepted and widens the row's storage; a negative one
    // was turned away above.
    list_->store_->CellFor(slot_, column, list_->ColumnCount()) = v;
    if (!list_->IsUpdating())
        CellChanged(column);
}

void TcxTreeListNode::SetValues(int column, QVariant&& v)
{
    if (column < 0 || slot_ == NoSlot)
        return;
    list_->store_->CellFor(slot_, column, list_->ColumnCount()) = std::move(v);
    if (!list_->IsUpdating())
        CellChanged(column);
}

// Outside an update, whose reset shows every cell anew.
void TcxTreeListNode::CellChanged(int column)
{
    TcxTreeList* list = list_;
    // In a cell update a top-level row is just noted. Comparing with the last entry keeps a row
    // filled cell by cell from being listed once per cell; repeats further apart are dropped in
    // EndCellUpdate. Rows deeper in the tree are told to the view at once.
    if (list->cellLock_ > 0 && parent_ == &list->root_) {
        if (list->cellRows_.empty() || list->cellRows_.back() != this)
            list->cellRows_.push_back(this);
        return;
    }
    if (shownRow_ >= 0) {
        const QModelIndex i = list->IndexOfNode(this, column);
        if (i.isValid())
            list->model_->dataChanged(i, i);
    }
}

void TcxTreeListNode::SetVisible(bool v)
{
    if (visible_ == v)
        return;
    visible_ = v;
    if (!v) {
        // Rows under a hidden node leave the view with it: none of them stays selected.
        std::vector<TcxTreeListNode*> stack{this};
        while (!stack.empty()) {
            TcxTreeListNode* x = stack.back();
            stack.pop_back();
            if (x->selected_)
                list_->SelectNodeFlag(x, false);
            for (TcxTreeListNode* c : x->children_)
                stack.push_back(c);
        }
    }
    list_->StructureChanged();
}

void TcxTreeListNode::SetSelected(bool s)
{
    if (s && !inModel(this, list_->Root()))
        return; // a node that is not shown (itself or under a hidden node) cannot be selected
    if (selected_ == s)
        return;
    list_->SelectNodeFlag(this, s);
    // SelectNodeFlag changes the node's record alone. Within an update the view gets the selection
    // from EndUpdate instead; outside one, syncing_ keeps the push from causing a second
    // SelectionChanged.
    if (!list_->IsUpdating())
        list_->PushSelectionToView();
    emit list_->SelectionChanged();
}

bool TcxTreeListNode::Focused() const
{
    return list_->FocusedNode() == this;
}

void TcxTreeListNode::SetFocused(bool f)
{
    // Taking the focus from a node that does not have it leaves the focused node alone.
    if (f)
        list_->SetFocusedNode(this);
    else if (Focused())
        list_->SetFocusedNode(nullptr);
}

// ---------------------------------------------------------------------------------------------
// List

TcxTreeList::TcxTreeList(QWidget* parent)
    : QTreeView(parent), store_(new TcxTreeListStore), root_(this, nullptr, TcxTreeListNode::NoSlot),
      model_(new TcxTreeListModel(this))
{
    // setModel gives the view a new selection model, so the connections to selectionModel() below
    // have to come after it.
    setModel(model_);
    setItemDelegate(new TcxTreeListDelegate(this));
    setUniformRowHeights(true);
    setRootIsDecorated(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAllColumnsShowFocus(false); // no focus frame over the style colours
    header()->setSectionsMovable(true);
    header()->setStretchLastSection(false);
    header()->setSectionsClickable(true);
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &TcxTreeList::OnViewSelection);
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& cur, const QModelIndex&) { emit FocusedNodeChanged(NodeOfIndex(cur)); });
    connect(header(), &QHeaderView::sectionClicked, this, &TcxTreeList::OnHeaderClicked);
    // Hiding a column reports size 0; leaving that out keeps the last real width for when the
    // column is shown again.
    connect(header(), &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
        if (logical < ColumnCount() && size > 0)
            columns_[size_t(logical)]->width_ = size;
    });
}

TcxTreeList::~TcxTreeList()
{
    // Nodes go before the model and the view that point into them.
    setModel(nullptr);
    // Nodes are built in raw memory, so releasing the blocks would not run their destructors;
    // Reset runs them, which frees the nodes' own vectors.
    store_->Reset(root_);
}

TcxTreeListColumn* TcxTreeList::CreateColumn(const QString& name, const QString& caption)
{
    const int index = ColumnCount();
    // Inside an update the model is being reset: the reset announces the new column, and its
    // width is applied when the update ends.
    const bool updating = IsUpdating();
    if (!updating)
        model_->beginInsertColumns(QModelIndex(), index, index);
    // Columns are held by pointer, so the pointer returned here stays valid when later columns
    // make the vector grow.
    columns_.emplace_back(new TcxTreeListColumn(this, name, index));
    if (!caption.isEmpty())
        columns_.back()->caption_ = caption;
    if (!updating) {
        model_->endInsertColumns();
        // The header has the new section only once endInsertColumns has run, so the width cannot
        // be set earlier.
        header()->resizeSection(index, columns_.back()->width_);
    }
    return columns_.back().get();
}

TcxTreeListColumn* TcxTreeList::ColumnByName(const QString& name) const
{
    for (const auto& c : columns_)
        if (c->name_ == name)
            return c.get();
    return nullptr;
}

TcxTreeListColumn* TcxTreeList::ColumnAtItemIndex(int itemIndex) const
{
    // The reverse of ItemIndex: from the position on screen to the column; a position outside the
    // header gives null.
    const int logical = header()->logicalIndex(itemIndex);
    return logical >= 0 && logical < ColumnCount() ? columns_[size_t(logical)].get() : nullptr;
}

int TcxTreeList::AbsoluteCount() const
{
    int n = 0;
    // Sums the direct children of each node, hidden ones included; the root itself is not counted.
    // Two top-level nodes, one with three children, give 2 + 3 = 5.
    std::vector<const TcxTreeListNode*> stack{&root_};
    while (!stack.empty()) {
        const TcxTreeListNode* p = stack.back();
        stack.pop_back();
        n += p->Count();
        for (const TcxTreeListNode* c : p->children_)
            stack.push_back(c);
    }
    return n;
}

int TcxTreeList::VisibleCount() const
{
    // During an update the shown lists may lag behind the tree or hold freed nodes, so they are
    // rebuilt before they are read. This happens on each call, which makes a loop over
    // VisibleItems costly inside an update.
    if (updateLock_ > 0)
        const_cast<TcxTreeList*>(this)->RebuildShown(Root());
    return int(root_.shown_.size());
}

TcxTreeListNode* TcxTreeList::VisibleItems(int i) const
{
    return i >= 0 && i < VisibleCount() ? root_.shown_[size_t(i)] : nullptr;
}

void TcxTreeList::Clear()
{
    // selOrder_ and cellRows_ hold pointers to nodes that Reset ends, so they are emptied in the
    // same step. cellAppended_ needs nothing here: BeginUpdate emptied it and NodeAdded puts
    // nothing into it during an update.
    Mutate([this] {
        focusGone_ = true;
        cellRows_.clear();
        store_->Reset(root_);
        selOrder_.clear();
        selCount_ = 0;
        selDirty_ = false;
    });
    emit SelectionChanged();
}

void TcxTreeList::EndCellUpdate()
{
    if (cellLock_ == 0 || --cellLock_ > 0)
        return;
    // Both lists are taken over before anything is announced, so what a signal handler adds does
    // not change the vectors walked here.
    std::vector<TcxTreeListNode*> appended;
    appended.swap(cellAppended_);
    std::vector<TcxTreeListNode*> rows;
    rows.swap(cellRows_);
    if (updateLock_ > 0 || columns_.empty())
        return; // the update's reset shows them
    std::vector<TcxTreeListColumn*> keys;
    for (auto& c : columns_)
        if (c->sortOrder_ != soNone)
            keys.push_back(c.get());
    if (!appended.empty() && !keys.empty()) {
        const auto& c = root_.children_;
        size_t i = c.size();
        // Finds the first appended row from the end, then compares neighbours from the pair that
        // joins old and new rows. After rows A and C, appended D and F need the comparisons C with
        // D and D with F. Equal keys count as in order.
        while (i > 0 && c[i - 1] != appended.front())
            --i;
        for (i = i > 1 ? i - 1 : 1; i < c.size(); ++i) {
            if (CompareByKeys(c[i - 1], c[i], keys) > 0) {
                StructureChanged(); // out of order: sorted anew, with the cell changes
                return;
            }
        }
    }
    if (!appended.empty()) {
        // All appended rows go out as one insert: with 10 rows shown and 3 appended, it covers
        // rows 10 to 12. The model must hear of it before shown_ grows, because rowCount reads
        // shown_.
        const int first = int(root_.shown_.size());
        model_->beginInsertRows(QModelIndex(), first, first + int(appended.size()) - 1);
        for (TcxTreeListNode* n : appended) {
            n->shownRow_ = int(root_.shown_.size());
            root_.shown_.push_back(n);
        }
        model_->endInsertRows();
    }
    // In row order: the view finds each row from the one before.
    std::sort(rows.begin(), rows.end(),
              [](const TcxTreeListNode* a, const TcxTreeListNode* b) { return a->shownRow_ < b->shownRow_; });
    // Shown rows have distinct numbers, so repeats of one row lie side by side after the sort and
    // unique removes them. Rows that are not shown share -1 and may keep repeats, but the test
    // below skips them.
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    const int last = int(columns_.size()) - 1;
    TopRowsOnScreen(cellFirstShown_, cellLastShown_);
    // Lets the dataChanged override drop rows off screen for this loop; the flag returns to its
    // old value on leaving, also by an exception.
    const QScopedValueRollback<bool> telling(cellTelling_, true);
    for (const TcxTreeListNode* n : rows) {
        const int r = n->shownRow_;
        if (r >= 0 && size_t(r) < root_.shown_.size() && root_.shown_[size_t(r)] == n)
            model_->dataChanged(model_->index(r, 0, QModelIndex()), model_->index(r, last, QModelIndex()));
    }
}

void TcxTreeList::TopRowsOnScreen(int& first, int& last) const
{
    first = 0;
    last = int(root_.shown_.size()) - 1; // all of them, where the screen cannot tell
    // A range of 0 to -1 holds no row, so a cell update of a list that is not visible repaints
    // nothing.
    if (!isVisible()) {
        last = -1;
        return;
    }
    QModelIndex top = indexAt(QPoint(0, 0));
    if (!top.isValid())
        return;
    // Either edge may fall on a nested row, so both climb to their top-level ancestors. If the
    // rows end above the lower edge, bottom is invalid and last stays at the final row.
    QModelIndex bottom = indexAt(QPoint(0, viewport()->height() - 1));
    while (top.parent().isValid())
        top = top.parent();
    while (bottom.parent().isValid())
        bottom = bottom.parent();
    first = top.row();
    if (bottom.isValid())
        last = bottom.row();
}

void TcxTreeList::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles)
{
    // The view finds every changed row among all rows to repaint it. A cell update of many rows
    // repaints only those on screen: rows all have one height, and the list opens no editors.
    if (cellTelling_ && topLeft.isValid() && !topLeft.parent().isValid() && topLeft.row() == bottomRight.row()
        && (topLeft.row() < cellFirstShown_ || topLeft.row() > cellLastShown_) && !QAccessible::isActive())
        return;
    QTreeView::dataChanged(topLeft, bottomRight, roles);
}

void TcxTreeList::DeleteNodes(const std::function<bool(const TcxTreeListNode*)>& pick)
{
    BeginUpdate();
    std::vector<TcxTreeListNode*> kept, gone;
    kept.reserve(root_.children_.size());
    // Sorts the top-level nodes into two lists in one pass, where Delete would search the children
    // again for each node. A picked node takes its whole subtree with it; pick is not asked about
    // deeper nodes.
    for (TcxTreeListNode* n : root_.children_)
        (pick(n) ? gone : kept).push_back(n);
    for (TcxTreeListNode* n : gone)
        NodeRemoving(n);
    // The root lets go of the picked nodes before they are freed, and its shown list is emptied as
    // well, as it may still point to them.
    root_.children_.swap(kept);
    for (TcxTreeListNode* n : gone)
        store_->Free(n);
    root_.shown_.clear(); // rebuilt when the update ends
    EndUpdate();
}

// Pairs nest: the outermost call alone starts the model reset, and the matching EndUpdate
// completes it. Between them indexes are invalid, and changes cost no signal to the view.
void TcxTreeList::BeginUpdate()
{
    // The view lets go of every row for the update, so nodes may come and go freely meanwhile.
    if (updateLock_++ > 0)
        return;
    cellAppended_.clear(); // the shown lists are rebuilt when the update ends
    savedFocus_ = FocusedNode();
    focusGone_ = false;
    setUpdatesEnabled(false);
    model_->beginResetModel();
}

void TcxTreeList::EndUpdate()
{
    // A surplus EndUpdate does nothing. The count reaches zero before the work below, because
    // IndexOfNode and PushSelectionToView return early while it is above zero.
    if (updateLock_ == 0 || --updateLock_ > 0)
        return;
    // A sorted list stays sorted whatever the update added or changed.
    std::vector<TcxTreeListColumn*> keys;
    for (auto& c : columns_)
        if (c->sortOrder_ != soNone)
            keys.push_back(c.get());
    if (!keys.empty())
        SortChildren(&root_, keys);
    RebuildShown(&root_);
    // The header as the update left it (widths and moves made meanwhile included) outlives the reset.
    savedHeader_ = header()->saveState();
    // The view asks for rows again from here on, so sorting and RebuildShown must be finished by
    // now.
    model_->endResetModel();
    header()->restoreState(savedHeader_);
    for (const auto& c : columns_) {
        setColumnHidden(c->index_, !c->visible_);
        if (c->visible_ && header()->sectionSize(c->index_) != c->width_)
            header()->resizeSection(c->index_, c->width_); // columns made during the update
    }
    TcxTreeListNode* focused = focusGone_ ? nullptr : savedFocus_;
    savedFocus_ = nullptr;
    focusGone_ = false;
    if (focused && inModel(focused, &root_)) {
        syncing_ = true;
        selectionModel()->setCurrentIndex(IndexOfNode(focused), QItemSelectionModel::NoUpdate);
        syncing_ = false;
    }
    // The reset emptied the view's selection; the flags in the nodes outlive it and are written
    // back.
    PushSelectionToView();
    setUpdatesEnabled(true);
    viewport()->update();
}

void TcxTreeList::NodeAdded(TcxTreeListNode* n)
{
    if (updateLock_ > 0)
        return; // the shown lists are rebuilt when the update ends
    const bool sorted = std::any_of(columns_.begin(), columns_.end(),
                                    [](const auto& c) { return c->sortOrder_ != soNone; });
    TcxTreeListNode* p = n->parent_;
    if (cellLock_ > 0 && p == &root_ && n->visible_) {
        // Shown when the cell update ends; in a sorted list only when they keep its order.
        cellAppended_.push_back(n);
        return;
    }
    if (sorted) {
        // The new row may belong anywhere among its siblings, so the whole list is sorted and
        // reset; adding many rows this way is costly outside an update or a cell update.
        StructureChanged();
        return;
    }
    // Appending keeps every other row where it is: no reset needed.
    const int row = int(p->shown_.size());
    if (!n->visible_)
        return;
    // The model is told only if the parent itself is shown. Under a hidden parent the row still
    // enters shown_, so the lists are right when the parent appears. beginInsertRows comes before
    // the change because rowCount reads shown_.
    if (p == &root_ || inModel(p, &root_)) {
        const QModelIndex pi = p == &root_ ? QModelIndex() : IndexOfNode(p);
        model_->beginInsertRows(pi, row, row);
        p->shown_.push_back(n);
        n->shownRow_ = row;
        model_->endInsertRows();
    } else {
        p->shown_.push_back(n);
        n->shownRow_ = row;
    }
}

void TcxTreeList::NodeRemoving(TcxTreeListNode* n)
{
    // Removing n alone is enough: both lists hold top-level nodes, so nothing from deeper in its
    // subtree can be in them. A leftover entry would point to freed memory at EndCellUpdate.
    if (!cellRows_.empty())
        std::erase(cellRows_, n);
    if (!cellAppended_.empty())
        std::erase(cellAppended_, n);
    for (const TcxTreeListNode* f = updateLock_ > 0 ? savedFocus_ : FocusedNode(); f; f = f->Parent())
        if (f == n)
            focusGone_ = true;
    std::unordered_set<const TcxTreeListNode*> gone;
    bool hadSelected = false;
    std::vector<TcxTreeListNode*> stack{n};
    while (!stack.empty()) {
        TcxTreeListNode* x = stack.back();
        stack.pop_back();
        // The sequence number is set at the first selection and survives deselection, so this also
        // finds nodes with stale entries in selOrder_. Those must go as well, because
        // SelectedNodes reads through the pointer of each entry.
        if (x->selSeq_ != 0)
            gone.insert(x);
        if (x->selected_) {
            x->selected_ = false;
            --selCount_;
            hadSelected = true;
        }
        for (TcxTreeListNode* c : x->children_)
            stack.push_back(c);
    }
    if (!gone.empty())
        std::erase_if(selOrder_, [&](const auto& e) { return gone.count(e.first) != 0; });
    if (hadSelected)
        emit SelectionChanged();
}

void TcxTreeList::StructureChanged()
{
    Mutate({});
}

void TcxTreeList::Mutate(const std::function<void()>& change)
{
    // Outside an update this resets, sorts and rebuilds once. Inside one the change joins it, and
    // that work waits for the outermost EndUpdate.
    BeginUpdate();
    if (change)
        change();
    EndUpdate();
}

void TcxTreeList::RebuildShown(TcxTreeListNode* n)
{
    std::vector<TcxTreeListNode*> stack{n};
    while (!stack.empty()) {
        TcxTreeListNode* p = stack.back();
        stack.pop_back();
        p->shown_.clear();
        p->shown_.reserve(p->children_.size());
        for (TcxTreeListNode* c : p->children_) {
            // -1 marks a node as not shown; IndexOfNode and CellChanged test for it. Visible nodes
            // are then numbered without gaps, as the model's rows must be.
            c->shownRow_ = -1;
            if (c->visible_) {
                c->shownRow_ = int(p->shown_.size());
                p->shown_.push_back(c);
            }
            // Hidden nodes are visited too, so their subtrees are ready when they are shown. A
            // node that lost its last child is visited to empty its old shown list.
            if (!c->children_.empty() || !c->shown_.empty())
                stack.push_back(c);
        }
    }
}



QModelIndex TcxTreeList::IndexOfNode(const TcxTreeListNode* n, int column) const
{
    // shownRow_ tells just whether the node is visible among its siblings; inModel adds the
    // ancestors, since a visible child of a hidden node has a row number but no place in the view.
    if (!n || n == &root_ || n->shownRow_ < 0 || updateLock_ > 0 || !inModel(n, &root_))
        return {};
    return model_->make(n->shownRow_, column, n);
}

TcxTreeListNode* TcxTreeList::NodeOfIndex(const QModelIndex& i) const
{
    // An index of another model carries a pointer of some other kind, so it gives null, as does an
    // invalid index.
    return i.model() == model_ ? TcxTreeListModel::node(i) : nullptr;
}

void TcxTreeList::SelectNodeFlag(TcxTreeListNode* n, bool on)
{
    if (n->selected_ == on)
        return;
    n->selected_ = on;
    if (on) {
        // Deselecting leaves the entry in selOrder_, which saves a search, and the number tells
        // old entries from current ones. Selecting A, then B, deselecting A and selecting it again
        // leaves A1, B2, A3; SelectedNodes drops A1, as A now carries 3, and returns B, A.
        n->selSeq_ = ++selSeq_;
        selOrder_.emplace_back(n, n->selSeq_);
        ++selCount_;
    } else {
        --selCount_;
        selDirty_ = true;
    }
}

int TcxTreeList::SelectionCount() const
{
    return selCount_;
}

std::vector<TcxTreeListNode*> TcxTreeList::SelectedNodes() const
{
    if (selDirty_) {
        // Entries of rows deselected since, or selected again later, go.
        std::erase_if(selOrder_,
                      [](const auto& e) { return !e.first->selected_ || e.first->selSeq_ != e.second; });
        selDirty_ = false;
    }
    std::vector<TcxTreeListNode*> r;
    r.reserve(selOrder_.size());
    for (const auto& e : selOrder_)
        r.push_back(e.first);
    return r;
}

TcxTreeListNode* TcxTreeList::Selections(int i) const
{
    // Called to tidy selOrder_; the vector it returns is not needed.
    if (selDirty_)
        SelectedNodes();
    return i >= 0 && size_t(i) < selOrder_.size() ? selOrder_[size_t(i)].first : nullptr;
}

void TcxTreeList::ClearSelection()
{
    if (selCount_ == 0)
        return;
    for (auto& e : selOrder_)
        e.first->selected_ = false;
    selOrder_.clear();
    selCount_ = 0;
    selDirty_ = false;
    syncing_ = true;
    selectionModel()->clearSelection();
    syncing_ = false;
    emit SelectionChanged();
}

void TcxTreeList::SelectAll()
{
    std::vector<TcxTreeListNode*> stack{&root_};
    while (!stack.empty()) {
        TcxTreeListNode* p = stack.back();
        stack.pop_back();
        for (TcxTreeListNode* c : p->children_) {
            // A hidden node is passed over with everything under it, in line with SetSelected,
            // which refuses nodes that are not shown.
            if (c->visible_) {
                SelectNodeFlag(c, true);
                stack.push_back(c);
            }
        }
    }
    PushSelectionToView();
    emit SelectionChanged();
}

void TcxTreeList::PushSelectionToView()
{
    if (updateLock_ > 0)
        return;
    if (selCount_ == 0) {
        syncing_ = true;
        selectionModel()->clearSelection();
        syncing_ = false;
        return;
    }
    QItemSelection sel;
    const int last = std::max(0, ColumnCount() - 1);
    std::vector<TcxTreeListNode*> stack{&root_};
    while (!stack.empty()) {
        TcxTreeListNode* p = stack.back();
        stack.pop_back();
        const QModelIndex pi = p == &root_ ? QModelIndex() : IndexOfNode(p);
        int runStart = -1;
        const int rows = int(p->shown_.size());
        // Neighbouring selected rows become one range: rows 2, 3, 4 and 7 give 2 to 4 and 7 to 7.
        // The extra pass with r equal to rows closes a run that reaches the last row.
        for (int r = 0; r <= rows; ++r) {
            const bool on = r < rows && p->shown_[size_t(r)]->selected_;
            if (on && runStart < 0)
                runStart = r;
            if (!on && runStart >= 0) {
                sel.select(model_->index(runStart, 0, pi), model_->index(r - 1, last, pi));
                runStart = -1;
            }
            if (r < rows && !p->shown_[size_t(r)]->children_.empty())
                stack.push_back(p->shown_[size_t(r)]);
        }
    }
    // Without this OnViewSelection would take the change for the operator's and signal it a second
    // time.
    syncing_ = true;
    selectionModel()->select(sel, QItemSelectionModel::ClearAndSelect);
    syncing_ = false;
}

void TcxTreeList::OnViewSelection(const QItemSelection& sel, const QItemSelection& desel)
{
    if (syncing_)
        return;
    // Carries the view's change over to the nodes; ranges give rows under one parent, so the
    // parent's shown_ leads to the nodes. Deselected rows go first, so the new ones enter
    // selOrder_ last.
    auto each = [this](const QItemSelection& s, bool on) {
        for (const QItemSelectionRange& r : s) {
            const TcxTreeListNode* p = r.parent().isValid() ? TcxTreeListModel::node(r.parent()) : &root_;
            for (int row = r.top(); row <= r.bottom(); ++row)
                if (size_t(row) < p->shown_.size())
                    SelectNodeFlag(p->shown_[size_t(row)], on);
        }
    };
    each(desel, false);
    each(sel, true);
    emit SelectionChanged();
}

TcxTreeListNode* TcxTreeList::FocusedNode() const
{
    if (updateLock_ > 0)
        return focusGone_ ? nullptr : savedFocus_;
    return NodeOfIndex(currentIndex());
}

void TcxTreeList::SetFocusedNode(TcxTreeListNode* n)
{
    const QModelIndex i = IndexOfNode(n);
    // NoUpdate moves the current row without touching the selection. Null or a node that is not
    // shown gives an invalid index, which leaves no row current.
    selectionModel()->setCurrentIndex(i, QItemSelectionModel::NoUpdate);
}

bool TcxTreeList::MultiSelect() const
{
    return selectionMode() == QAbstractItemView::ExtendedSelection;
}

void TcxTreeList::SetMultiSelect(bool on)
{
    setSelectionMode(on ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

bool TcxTreeList::ColumnMoving() const
{
    return header()->sectionsMovable();
}

void TcxTreeList::SetColumnMoving(bool on)
{
    header()->setSectionsMovable(on);
}

void TcxTreeList::OnHeaderClicked(int logical)
{
    if (!ColumnSorting || logical < 0 || logical >= ColumnCount() || !columns_[size_t(logical)]->Sorting)
        return;
    TcxTreeListColumn* col = columns_[size_t(logical)].get();
    // Clicks go from unsorted to ascending, then alternate between descending and ascending; a
    // click does not lead back to unsorted. The direction is worked out before the loop clears the
    // order it depends on.
    const TcxSortOrder next = col->sortOrder_ == soAscending ? soDescending : soAscending;
    for (auto& c : columns_)
        c->sortOrder_ = soNone;
    col->sortOrder_ = next;
    Resort();
}

namespace {

bool isNumeric(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong:
    case QMetaType::ULongLong: case QMetaType::Double: case QMetaType::Float: case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

// Order of two nodes by the sort keys, as sorting orders them.
int CompareByKeys(const TcxTreeListNode* a, const TcxTreeListNode* b, const std::vector<TcxTreeListColumn*>& keys)
{
    // The first key that differs decides; later keys break ties. Two numbers compare by value, so
    // 9 comes before 10, where text would put "10" first. This must match the comparison in
    // SortChildren, or EndCellUpdate would misjudge whether appended rows are in order.
    for (const TcxTreeListColumn* k : keys) {
        const QVariant x = a->Values(k->Index());
        const QVariant y = b->Values(k->Index());
        int c;
        if (isNumeric(x) && isNumeric(y)) {
            const double dx = x.toDouble(), dy = y.toDouble();
            c = dx < dy ? -1 : (dx > dy ? 1 : 0);
        } else {
            c = QString::compare(isNumeric(x) ? QString::number(x.toDouble()) : x.toString(),
                                 isNumeric(y) ? QString::number(y.toDouble()) : y.toString(), Qt::CaseInsensitive);
        }
        if (k->SortOrder() == soDescending)
            c = -c;
        if (c != 0)
            return c;
    }
    return 0;
}

} // namespace

void TcxTreeList::SortChildren(TcxTreeListNode* n, const std::vector<TcxTreeListColumn*>& keys)
{
    // Keys are read once per node, not once per comparison.
    struct Key {
        bool numeric;
        double number;
        QString text;
    };
    const size_t count = n->children_.size();
    std::vector<std::vector<Key>> keyOf(count);
    for (size_t i = 0; i < count; ++i) {
        keyOf[i].reserve(keys.size());
        for (const TcxTreeListColumn* k : keys) {
            const QVariant v = n->children_[i]->Values(k->Index());
            const bool numeric = isNumeric(v);
            keyOf[i].push_back({numeric, numeric ? v.toDouble() : 0.0, numeric ? QString() : v.toString()});
        }
    }
    std::vector<size_t> order(count);
    for (size_t i = 0; i < count; ++i)
        order[i] = i;
    // Positions are sorted instead of nodes, so that keyOf can stay where it is. Being stable, the
    // sort keeps rows with equal keys in their present order: sorting by one column and then by
    // another leaves ties in the first column's order.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        for (size_t k = 0; k < keys.size(); ++k) {
            const Key& x = keyOf[a][k];
            const Key& y = keyOf[b][k];
            int c;
            if (x.numeric && y.numeric)
                c = x.number < y.number ? -1 : (x.number > y.number ? 1 : 0);
            else
                c = QString::compare(x.numeric ? QString::number(x.number) : x.text,
                                     y.numeric ? QString::number(y.number) : y.text, Qt::CaseInsensitive);
            if (keys[k]->SortOrder() == soDescending)
                c = -c;
            if (c != 0)
                return c < 0;
        }
        return false;
    });
    std::vector<TcxTreeListNode*> sorted;
    sorted.reserve(count);
    for (size_t i : order)
        sorted.push_back(n->children_[i]);
    n->children_ = std::move(sorted);
    for (TcxTreeListNode* c : n->children_)
        if (!c->children_.empty())
            SortChildren(c, keys);
}

void TcxTreeList::Resort()
{
    const auto lead = std::find_if(columns_.begin(), columns_.end(),
                                   [](const auto& c) { return c->sortOrder_ != soNone; });
    // The header has one indicator, which goes to the first sort column by creation. Without a
    // sort column it is hidden, and the rows keep the order of the last sort, as the order of
    // adding is not stored.
    header()->setSortIndicatorShown(lead != columns_.end());
    if (lead != columns_.end())
        header()->setSortIndicator((*lead)->Index(), (*lead)->SortOrder() == soAscending ? Qt::AscendingOrder
                                                                                        : Qt::DescendingOrder);
    StructureChanged(); // sorts when the update ends
}

void TcxTreeList::SetStyleSheet(TcxTreeListStyleSheet* sheet)
{
    // The list keeps the pointer and reads the sheet at each paint, so the sheet must live as long
    // as it is set here. After changing the header font or background of a sheet in use, call
    // RefreshLook, which copies them into the widgets.
    sheet_ = sheet;
    RefreshLook();
}

void TcxTreeList::SetGridLineColor(int32_t color)
{
    gridColor_ = color;
    viewport()->update();
}

void TcxTreeList::SetDefaultRowHeight(int h)
{
    // A row height changes where rows lie, so a new layout is needed, where a new grid colour just
    // repaints.
    rowHeight_ = std::max(1, h);
    scheduleDelayedItemsLayout();
}

void TcxTreeList::RefreshLook()
{
    QPalette pal = palette();
    // The delegate paints cells alone; the palette's base colour fills the area around them.
    if (sheet_ && sheet_->Background && assigned(sheet_->Background->Color))
        pal.setColor(QPalette::Base, ColorToQColor(sheet_->Background->Color));
    setPalette(pal);
    if (sheet_ && sheet_->ColumnHeader && sheet_->ColumnHeader->FontAssigned)
        header()->setFont(sheet_->ColumnHeader->Font);
    scheduleDelayedItemsLayout();
    viewport()->update();
}

// ---------------------------------------------------------------------------------------------
// Header: caption alignment and auto-width

void TcxTreeListColumn::SetCaptionAlignment(int a)
{
    captionAlignment_ = a;
    list_->model_->headerDataChanged(Qt::Horizontal, index_, index_);
}

void TcxTreeList::SetColumnAutoWidth(bool on)
{
    if (autoWidth_ == on)
        return;
    autoWidth_ = on;
    setHorizontalScrollBarPolicy(on ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    if (!on)
        return;
    header()->setStretchLastSection(false);
    // width_ takes on each fitted size through the constructor's resize handler, so the shares are
    // held apart in fitWidth_. A list made narrow and then wide again can thus return to its old
    // proportions.
    for (auto& c : columns_)
        c->fitWidth_ = c->width_;
    // A column sized from outside a fit (by the operator, SetWidth or a restored layout) keeps its
    // size and becomes its new share; a shown or hidden column changes the sharing.
    connect(header(), &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
        if (!autoWidth_ || fitting_ || logical >= ColumnCount())
            return;
        if (size > 0)
            columns_[size_t(logical)]->fitWidth_ = size;
        FitColumns(size > 0 ? logical : -1);
    });
    FitColumns();
}

void TcxTreeList::resizeEvent(QResizeEvent* e)
{
    // The base class goes first so that the fit starts from the view's updated geometry.
    QTreeView::resizeEvent(e);
    if (autoWidth_)
        FitColumns();
}

void TcxTreeList::FitColumns(int keep)
{
    std::vector<TcxTreeListColumn*> shown;
    for (auto& c : columns_)
        if (c->visible_ && !isColumnHidden(c->index_))
            shown.push_back(c.get());
    const int room = viewport()->width();
    if (shown.empty() || room <= 0)
        return;
    const int least = header()->minimumSectionSize();
    int rest = room;
    int64_t shares = 0;
    // The kept column is taken off first and the others divide what is left: in 500 pixels with a
    // kept column of 200, shares of 100 and 200 get 100 and 200. A column without a share yet
    // counts with its width.
    for (TcxTreeListColumn* c : shown) {
        if (c->index_ == keep)
            rest -= header()->sectionSize(keep);
        else
            shares += std::max(1, c->fitWidth_ > 0 ? c->fitWidth_ : c->width_);
    }
    if (shares == 0)
        return; // the kept column is the only one shown: it has the size it was given
    rest = std::max(rest, 0);
    // Each resizeSection below reports back through sectionResized; the flag keeps those reports
    // from changing the shares and starting another fit.
    fitting_ = true;
    int given = 0;
    TcxTreeListColumn* last = nullptr;
    for (TcxTreeListColumn* c : shown)
        if (c->index_ != keep)
            last = c;
    for (TcxTreeListColumn* c : shown) {
        if (c->index_ == keep)
            continue;
        // Three shares of 100 in 500 pixels give 166, 166 and 168 before the minimum section size
        // is applied. The product is formed in 64 bits because two ints multiplied can overflow.
        const int share = std::max(1, c->fitWidth_ > 0 ? c->fitWidth_ : c->width_);
        // The last one takes what rounding left, so the columns end at the list's right edge.
        const int w = c == last ? rest - given : int(int64_t(rest) * share / shares);
        given += w;
        header()->resizeSection(c->index_, std::max(least, w));
    }
    fitting_ = false;
}
