/*
 * Declares the employee list as a record list with its own columns and its own rules for editing
 * and deleting.
 */
#pragma once
// The employee list of the administrators.
#include "ui/RecordListForm.h"

class TFmEmployeeList : public TFmRecordList {
    Q_OBJECT
public:
    TFmEmployeeList();

    // The columns are null until the constructor adds them; FillCells needs them all.
    TcxTreeListColumn* cxName = nullptr;
    TcxTreeListColumn* cxTitle = nullptr;
    TcxTreeListColumn* cxPhone = nullptr;
    TcxTreeListColumn* cxLogin = nullptr;
    TcxTreeListColumn* cxAdmin = nullptr;

protected:
    void FillCells(TRec* rec, TcxTreeListNode* node) override;
    bool OpenEditDialog(int code) override;
    bool CanEdit(int code, bool deleted) const override;
    bool CanDelete(int code) const override;
    QString DeleteObjectText(TcxTreeListNode* node) const override;
};
