#pragma once
// The people of one vehicle or contract, worked on in the owner's slave table in memory: added,
// changed, deleted and restored in edit mode, picked in select mode. The owner's save sends them.
#include "platform/Components.h"

#include <functional>

class QAction;
class QMenu;
class QPushButton;
class TActionList;
class TContract;
class TPeople;
class TTblAddress;
class TTblPeople;
class TVehicle;
class TcxTreeList;
class TcxTreeListColumn;
class TcxTreeListNode;

class TFrPeopleList : public TFrame {
    Q_OBJECT
public:
    TFrPeopleList(QObject* owner, QWidget* parent, const QString& name = QStringLiteral("FrPeopleList"));

    TVehicle* Vehicle = nullptr;
    TContract* Contract = nullptr;
    TTblPeople* PeopleTable = nullptr;
    int Mode = 0; // 0 edit, 1 select
    bool Modified = false;
    bool ShowDeleted = false;
    std::function<void(QObject* sender)> OnSelect;

    TcxTreeList* TlPeople = nullptr;
    TcxTreeListColumn* cxCode = nullptr;
    TcxTreeListColumn* cxName = nullptr;
    TcxTreeListColumn* cxStatus = nullptr;
    TcxTreeListColumn* cxPhone = nullptr;
    TcxTreeListColumn* cxAddr = nullptr;
    TcxTreeListColumn* cxInfo = nullptr;
    TcxTreeListColumn* cxDeleted = nullptr;
    QWidget* PnEdit = nullptr;
    QWidget* PnSelect = nullptr;
    QPushButton* BtAdd = nullptr;
    QPushButton* BtEdit = nullptr;
    QPushButton* BtDel = nullptr;
    QPushButton* BtAddFromList = nullptr;
    QPushButton* BtCancel = nullptr;
    QMenu* PMPeople = nullptr;
    QAction* ActAdd = nullptr;
    QAction* ActEdit = nullptr;
    QAction* ActDel = nullptr;
    QAction* ActShowDel = nullptr;
    QAction* ActSelect = nullptr;
    TActionList* ActionList = nullptr;

    static constexpr const char* NoOwnerText = "Не указано ТС или договор, к которому относится список людей";

    void SetOwner(TVehicle* vehicle, TContract* contract);
    void SetMode(int mode);
    void Fill();
    void ApplyStyle();
    void RefreshView();
    // The code of the focused row; -1 when none is focused.
    int FocusedCode() const;

    void ActAddExecute();
    void ActEditExecute();
    void ActDelExecute();
    void ActShowDelExecute();
    void ActSelectExecute();

private:
    void FillNode(const TPeople* person, TcxTreeListNode* node, const TTblAddress* addresses);
    void ActionListUpdate();
    bool IsSignerRow(TcxTreeListNode* node) const;
    bool OpenPersonDialog(int code);
};
