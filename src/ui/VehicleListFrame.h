#pragma once
#include "data/Clientviewer.h"
#include "platform/Components.h"
#include "platform/Strings.h"
#include "platform/TreeList.h"
#include "platform/Types.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QComboBox;
class QFrame;
class QPushButton;
class TComboItems;
class TTbl;
class TVehicle;

// Columns the operator may hide; the mask of hidden ones is kept per parent window.
enum TVehicleColumn : int { vcVehicle = 1, vcName = 2, vcContract = 4 };

// The vehicle list: a search box over a multi-select list of the vehicle table (or of the light
// table of one contract). Its selection is the set of active vehicles; every change the operator
// makes is reported through the callbacks, and rows follow the server's changes.
class TFrVehicleList : public TFrame, public IViewer {
    Q_OBJECT
public:
    using TVehicleEvent = std::function<void(TFrVehicleList* sender, int code)>;
    using TFrameEvent = std::function<void(TFrVehicleList* sender)>;

    TFrVehicleList(QObject* owner, QWidget* parent, const QString& name = QStringLiteral("VehicleList"));
    ~TFrVehicleList() override;

    bool Active() const { return active_; }
    void SetActive(bool on);
    bool GetSearchEnable() const;
    void SetSearchEnable(bool on);

    void ApplyStyle();
    void RefreshView();
    // A new source table; reloaded at once while active.
    void SetTblVehicle(TTbl* table);
    TTbl* TblVehicle() const { return source_; }
    void HideContractColumn() { hideContract_ = true; }

    bool GetColumnVisible(TVehicleColumn column) const { return (hidden_ & column) == 0; }
    void SetColumnVisible(TVehicleColumn column, bool visible);
    void ChangeColumnVisible(TVehicleColumn column, bool visible);
    int HiddenColumns() const { return hidden_; }

    void LoadVehicles();
    void FillNode(TVehicle* vehicle, TcxTreeListNode* node);

    // Texts of one row, computed in full before the row takes them, and the record they came from
    // with the source table's generation at that time.
    struct TRowTexts {
        QString RegNum, Vehicle, Name, Contract;
        bool Visible = true;
        TVehicle* Source = nullptr;
        uint64_t Generation = 0;
    };
    using TRows = std::vector<std::pair<int, TRowTexts>>;
    // The two halves of LoadVehicles after the list is cleared: the rows' texts from the source
    // table, then the list filled with them in one update.
    TRows PrepareRows();
    void FillRows(const TRows& rows);

    int GetFocusedVehicleCode() const;
    int GetFocusedVCode() const;
    int GetSelectedVehicles(TCodes* codes) const;
    // Selection changes made by the main window; they are not reported back through the callbacks.
    void ActivateVehicle(int code);
    void DeactivateVehicle(int code);
    void DeactivateAll();
    void ReturnFocus();
    void ReturnFocusOnText();

    // IViewer
    void OnDataChange(TTblId tableId, TChangeItem item) override;
    // Ends the cell update that the packet's changes of existing rows opened: the view repaints
    // them once.
    void OnEndUpdate() override;
    QObject* GetControl() override { return this; }

    TVehicleEvent OnActivate;
    TVehicleEvent OnDeactivate;  // set by the main window; never fired by the list
    TFrameEvent OnDeactivateAll;

    QFrame* PnSearch;
    QComboBox* CBText;
    QPushButton* BtVehicleSearch;
    QPushButton* BtParam;
    QFrame* PnVehicles;
    TcxTreeList* TlVehiclesList;
    TcxTreeListColumn* cxCode;
    TcxTreeListColumn* cxRegNum;
    TcxTreeListColumn* cxVehicle;
    TcxTreeListColumn* cxName;
    TcxTreeListColumn* cxContract;

    void BtVehicleSearchClick();
    void BtParamClick();
    void CBTextPropertiesChange();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TRowTexts RowTexts(TVehicle* vehicle) const;
    void PutRow(TcxTreeListNode* node, int code, const TRowTexts& texts);
    // The cells of a row the index already holds under its code.
    void PutCells(TcxTreeListNode* node, int code, const TRowTexts& texts);
    // A row and the record its texts came from, valid while the source table's generation is the
    // one kept with it.
    struct TRowRef {
        TcxTreeListNode* Node;
        TVehicle* Source;
        uint64_t Generation;
    };
    static constexpr size_t kNoRow = size_t(-1);
    // The code's place in the row index, or kNoRow.
    size_t FindIndex(int code) const;
    TcxTreeListNode* FindRow(int code) const;
    TcxTreeListNode* FindRowSafe(int code) const;
    void DeleteRow(int code);
    void ClearRows();
    void TlVehiclesListSelectionChanged();
    void ApplyColumnMask();
    void RefillContract(int contractCode);
    QString MaskSection() const;
    QString MaskValueName() const;
    TVehicle* SourceRec(int code) const;
    // The model's text, kept for the rest of one packet or load.
    QString ModelText(int model) const;

    bool active_ = false;
    TTbl* source_ = nullptr;
    bool hideContract_ = false;
    int hidden_ = 0;
    // A selection change made by this frame itself; the handler ignores what it triggers.
    bool ownSelection_ = false;
    bool cellBatch_ = false;
    // Rows by vehicle code, ascending: filled in code order, so a load only appends. The codes are
    // kept apart from their rows, so that a lookup walks a dense array.
    std::vector<int> rowCodes_;
    std::vector<TRowRef> rows_;
    // Where the last lookup in rowCodes_ ended.
    mutable size_t rowHint_ = 0;
    static constexpr size_t kModelCacheSize = 8;
    mutable std::vector<std::pair<int, QString>> modelCache_;
    std::unique_ptr<TComboItems> history_;
};
