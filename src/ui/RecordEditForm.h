#pragma once
// The protocol every dialog that adds or changes a record of a server table follows: the server's
// record lock before anything is shown, change tracking with the close question, validation in two
// grades, the save through the update request and the change notification, the lock given back
// when the operator leaves without saving. In registration mode no lock exists and the record is
// registered instead.
//
// The local table shows only what the server stored: the fields are written into the stored record
// only for the update request, which reads it from the table, and are put back when the server
// refuses; a record made for a new entry is removed again.
#include "platform/EditDialogs.h"
#include "store/Dsbase.h"
#include "ui/BaseForm.h"

#include <memory>

class TPrimaryTbl;
class TRec;
class TSockResult;

class TFmRecordEdit : public TFmBase, public TEditState {
    Q_OBJECT
public:
    // Code 0: a new record. A subclass builds its controls and then calls FormCreate.
    TFmRecordEdit(const QString& name, TTblId table, int code, bool registrationMode);
    // Gives back a lock that no save consumed.
    ~TFmRecordEdit() override;

    int Code;
    const bool IsNew;
    const bool RegistrationMode;
    bool LockHeld = false;

    TTblId TableId() const { return tableId_; }
    TPrimaryTbl* Table() const;

    // Lock and load; every failure is shown and leaves Ready false.
    void FormCreate();
    // The save button: validation, then the update (or the registration); OK closes the dialog.
    void BtOkClick();

protected:
    // The progress window's flags during the save.
    virtual int SaveSplashFlags() const { return 0; }
    // Controls of an existing record from the stored one; the new-record adjustments otherwise.
    virtual void FillFromRecord(TRec* rec) = 0;
    virtual void PrepareNew() {}
    // Drop-down lists and the edits' maximum lengths.
    virtual void SetMaxLengths() {}
    // Hard validation: empty when the input may be saved, else the sentence to show.
    virtual UnicodeString CheckInput() = 0;
    // Soft validation: the remarks asked about, empty for none.
    virtual UnicodeString CheckOptional() { return UnicodeString(); }
    virtual void WriteToRecord(TRec* rec) = 0;
    // Option bits sent beside foMain and foNew.
    virtual int ExtraOptions() const { return 0; }
    // Registration: the identifying text checked for uniqueness, and what follows a success.
    virtual UnicodeString UniqueText() const { return UnicodeString(); }
    virtual void AfterRegistration() {}
    // Error 81 of an update or registration counts as success with an information notice.
    virtual bool AcceptsAdminAssigned() const { return false; }
    // Called when the update or registration request has returned, also on failure, with the record
    // it sent.
    virtual void AfterRequest(TRec*) {}

private:
    void Register();
    void Update();
    // Success, or error 81 where that counts as one; anything else raises with the result's text.
    void CheckResult(const TSockResult& r);

    TTblId tableId_;
};

// Shown only when Ready, freed in every case; the modal result, or mrNone when it was not shown.
int ShowEditDialog(TFmRecordEdit* dialog);
