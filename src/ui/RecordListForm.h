#pragma once
// What the workstation and employee list windows share: a flat read-only list of one table's records,
// one row per record keyed by its code column, deleted rows hidden unless shown, the four list
// actions on buttons and in the popup menu, and a registered view of the table that refreshes the
// row of every changed record.
#include "data/Clientviewer.h"
#include "platform/EditDialogs.h"
#include "ui/BaseForm.h"

class QAction;
class QMenu;
class QPushButton;
class TPrimaryTbl;
class TRec;
class TcxStyle;
class TcxTreeList;
class TcxTreeListColumn;
class TcxTreeListNode;

class TFmRecordList : public TFmBase, public IViewer {
    Q_OBJECT
public:
    ~TFmRecordList() override;

    bool Ready = false;
    bool ShowDeleted = false;

    TcxTreeList* List() const { return list_; }
    TActionList* Actions() const { return actionList_; }
    QAction* ActAdd = nullptr;
    QAction* ActEdit = nullptr;
    QAction* ActDel = nullptr;
    QAction* ActShowDel = nullptr;
    QPushButton* BtAdd = nullptr;
    QPushButton* BtEdit = nullptr;
    QPushButton* BtDel = nullptr;
    QPushButton* BtShow = nullptr;
    QPushButton* BtClose = nullptr;
    QMenu* PMMain = nullptr;
    TcxTreeListColumn* cxCode = nullptr;
    TcxTreeListColumn* cxDeleted = nullptr;

    void LoadList();
    void RefreshView();
    void ActionListUpdate();
    void ActAddExecute();
    void ActEditExecute();
    void ActDelExecute();
    void ActShowDelExecute();

    // IViewer
    void OnDataChange(TTblId tableId, TChangeItem item) override;
    void OnEndUpdate() override {}
    QObject* GetControl() override { return this; }

protected:
    // clearText: the progress text while the list is emptied at the end.
    TFmRecordList(const QString& name, const QString& listName, TTblId table, TFldId deletedField,
                  const QString& clearText);
    // The subclass makes its columns (code first, the deleted flag last), then calls FormCreate.
    TcxTreeListColumn* AddColumn(const QString& name, const QString& caption, TcxStyle* style);
    void FormCreate();

    TPrimaryTbl* Table() const;
    // The row's cells from the record (the code and deleted columns are filled here).
    virtual void FillCells(TRec* rec, TcxTreeListNode* node) = 0;
    // Opens the edit dialog for the code (0: a new record); true when it saved.
    virtual bool OpenEditDialog(int code) = 0;
    virtual bool CanEdit(int code, bool deleted) const = 0;
    virtual bool CanDelete(int code) const = 0;
    // " АРМ " + name and the like, between "Удалить" and "?".
    virtual QString DeleteObjectText(TcxTreeListNode* node) const = 0;
    virtual bool ReloadAfterEdit() const { return false; }
    // The row height follows the text styles.
    virtual void ApplyStyle();

    void FillNode(TRec* rec, TcxTreeListNode* node);
    int CodeOf(TcxTreeListNode* node) const;
    bool DeletedOf(TcxTreeListNode* node) const;

private:
    TcxTreeList* list_;
    TActionList* actionList_;
    TTblId tableId_;
    TFldId deletedField_;
    QString clearText_;
    bool registered_ = false;
};
