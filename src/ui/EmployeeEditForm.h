/*
 * Declares the dialog that adds or edits one employee, as a set of overrides for the record dialog
 * it derives from.
 */
#pragma once
// The employee edit dialog, also the registration of the very first operator.
#include "ui/RecordEditForm.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

// The controls are null until the constructor creates them, and the overrides use them without a
// test, so they must not be called earlier.
class TFmEmployeeEdit : public TFmRecordEdit {
    Q_OBJECT
public:
    TFmEmployeeEdit(int code, bool registrationMode);

    QLineEdit* EdLogin = nullptr;
    QLineEdit* EdPwd = nullptr;
    QLineEdit* EdPwdRepeat = nullptr;
    QCheckBox* CBShowPwd = nullptr;
    QComboBox* CBTitle = nullptr;
    QLineEdit* EdSurname = nullptr;
    QLineEdit* EdName = nullptr;
    QLineEdit* EdThirdName = nullptr;
    QLineEdit* EdPhone = nullptr;
    QCheckBox* CBAdmin = nullptr;
    QPushButton* BtSave = nullptr;
    QPushButton* BtCancel = nullptr;

    // Applies to the trimmed password and only when one was typed: five characters are refused,
    // six are accepted.
    static constexpr int MinPasswordLength = 6;

protected:
    int SaveSplashFlags() const override { return 1; }
    void FillFromRecord(TRec* rec) override;
    void PrepareNew() override;
    void SetMaxLengths() override;
    UnicodeString CheckInput() override;
    UnicodeString CheckOptional() override;
    void WriteToRecord(TRec* rec) override;
    int ExtraOptions() const override;
    UnicodeString UniqueText() const override;
    bool AcceptsAdminAssigned() const override { return true; }
    void AfterRequest(TRec* rec) override;

private:
    void DynamicCheckPhone();
    void CBShowPwdClick();
    void CBAdminClick(bool checked);

    // The normal hint of EdPhone, shown again once a faulty number has been corrected.
    QString phoneHint_;
};
