#pragma once
// The workstation edit dialog: the name of a new workstation, or the registration of this one under
// the name it identified itself by.
#include "ui/RecordEditForm.h"

class QLineEdit;
class QPushButton;

class TFmComputerEdit : public TFmRecordEdit {
    Q_OBJECT
public:
    TFmComputerEdit(int code, bool registrationMode);

    QLineEdit* EdName = nullptr;
    QPushButton* BtOk = nullptr;
    QPushButton* BtCancel = nullptr;

protected:
    void FillFromRecord(TRec* rec) override;
    void PrepareNew() override;
    void SetMaxLengths() override;
    UnicodeString CheckInput() override;
    void WriteToRecord(TRec* rec) override;
    UnicodeString UniqueText() const override;
    void AfterRegistration() override;
};
