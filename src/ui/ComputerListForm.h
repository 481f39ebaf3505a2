/*
 * Adapts the general record list to workstations by overriding its steps for cells, editing and
 * deletion.
 */
#pragma once
// The workstation list of the administrators.
#include "ui/RecordListForm.h"

class TFmComputerList : public TFmRecordList {
    Q_OBJECT
public:
    TFmComputerList();

    // The code and deleted columns are kept in pointers inherited from the base.
    TcxTreeListColumn* cxName = nullptr;

protected:
    void FillCells(TRec* rec, TcxTreeListNode* node) override;
    bool OpenEditDialog(int code) override;
    bool CanEdit(int code, bool deleted) const override;
    bool CanDelete(int code) const override;
    QString DeleteObjectText(TcxTreeListNode* node) const override;
    bool ReloadAfterEdit() const override { return true; }
    void ApplyStyle() override;
};
