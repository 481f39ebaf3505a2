#pragma once
// The contract chooser: a read-only list of the contracts this workstation knows, kept up to date
// as a registered view of the contract table; the chosen row's number is handed to the opener.
#include "data/Clientviewer.h"
#include "platform/EditDialogs.h"
#include "ui/BaseForm.h"

class QAction;
class QLabel;
class QPushButton;
class TContract;
class TcxTreeList;
class TcxTreeListColumn;
class TcxTreeListNode;

class TFmContractList : public TFmBase, public IViewer {
    Q_OBJECT
public:
    TFmContractList();
    ~TFmContractList() override;

    bool Ready = false;
    UnicodeString ContractNumber = QStringLiteral("0");

    TcxTreeList* TlList = nullptr;
    TcxTreeListColumn* cxCode = nullptr;
    TcxTreeListColumn* cxNumber = nullptr;
    TcxTreeListColumn* cxCompany = nullptr;
    TcxTreeListColumn* cxDateStart = nullptr;
    TcxTreeListColumn* cxContracted = nullptr;
    QLabel* LbInfo = nullptr;
    TActionList* ActionList = nullptr;
    QAction* ActSelect = nullptr;
    QPushButton* BtAddFromList = nullptr;
    QPushButton* BtCancel = nullptr;

    void ActionListUpdate();
    void ActSelectExecute();
    void RefreshView();

    // IViewer
    void OnDataChange(TTblId tableId, TChangeItem item) override;
    void OnEndUpdate() override {}
    QObject* GetControl() override { return this; }

private:
    void FormCreate();
    void LoadList();
    void ApplyStyle();
    void FillNode(const TContract* contract, TcxTreeListNode* node);
    bool registered_ = false;
};
