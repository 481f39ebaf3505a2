/*
 * Drives an edit dialog from lock to save, leaving the controls and the field mapping to virtual
 * methods of the subclass. FormCreate takes the lock and loads; BtOkClick validates and then goes
 * through Update, or through Register in registration mode. Both send a record filled by
 * WriteToRecord and let CheckResult turn a refusal into an exception. LockHeld links the two ends:
 * it is set by FormCreate, cleared by a successful save and read by the destructor.
 */
#include "ui/RecordEditForm.h"

#include "data/Clientviewer.h"
#include "data/Genericdata.h"
#include "link/Clientrequest.h"
#include "link/MsgHandle.h"
#include "platform/Cp1251.h"
#include "platform/Exception.h"
#include "platform/Notice.h"
#include "platform/Splash.h"
#include "platform/TextUtils.h"

namespace {
// A reply of kErrUnique keeps the dialog open with a notice, so that the text can be changed;
// other failures of the uniqueness check are raised as exceptions.
constexpr int kErrUnique = 33;
constexpr int kErrAdminAssigned = 81;
constexpr int kAwaitingKey = -50;
} // namespace

// Registration overrides the code: passing 17 with registrationMode still gives Code 0 and IsNew
// true.
TFmRecordEdit::TFmRecordEdit(const QString& name, TTblId table, int code, bool registrationMode)
    : TFmBase(nullptr, name), Code(registrationMode ? 0 : code), IsNew(registrationMode || code == 0),
      RegistrationMode(registrationMode), tableId_(table)
{
    InstallCloseQuestion(this);
}

TFmRecordEdit::~TFmRecordEdit()
{
    if (!LockHeld || RegistrationMode || ModalResult() == mrOk)
        return;
    // An exception leaving a destructor would end the program, so a failed cancel is just
    // recorded.
    try {
        TCRequest::RequestCancelLockRecord(Table(), Code, IsNew);
    } catch (...) {
        // The tables are gone already; the server drops the lock with the connection.
        SaveExceptionPtr(std::current_exception());
    }
}

TPrimaryTbl* TFmRecordEdit::Table() const
{
    auto* t = dynamic_cast<TPrimaryTbl*>(TGenericData::GetTable(tableId_));
    if (!t)
        throw Exception(QStringLiteral("Неизвестная таблица ") + QString::number(tableId_));
    return t;
}

void TFmRecordEdit::FormCreate()
{
    try {
        if (!RegistrationMode) {
            TSockResult r = TCRequest::RequestLockRecord(Table(), Code);
            if (!r.IsOK()) {
                ShowNotice(r.GetText(), IDI_HAND);
                return;
            }
            LockHeld = true;
        }
        if (IsNew)
            PrepareNew();
        else
            FillFromRecord(Table()->GetRecSafe(Code));
        SetMaxLengths();
        // Cleared after the controls are filled, so that loading does not count as the operator's
        // change. Ready comes last, and ShowEditDialog refuses a dialog without it.
        Changed = false;
        Ready = true;
    } catch (...) {
        HandleExceptionPtr(std::current_exception());
    }
}

void TFmRecordEdit::BtOkClick()
{
    try {
        TSplash splash(QStringLiteral("Сохранение на сервере"), SaveSplashFlags());
        UnicodeString text = CheckInput();
        if (!text.isEmpty()) {
            ShowNotice(text, IDI_HAND);
            return;
        }
        text = CheckOptional();
        if (!text.isEmpty() && !AskYesNo(text + QStringLiteral(". Продолжить?")))
            return;
        if (RegistrationMode) {
            TSockResult unique = TCRequest::RequestCheckUnique(Table(), ToCp1251(Trim(UniqueText())));
            if (!unique.IsOK()) {
                if (unique.Error.Code == kErrUnique) {
                    ShowNotice(unique.GetText(), IDI_ASTERISK);
                    return;
                }
                throw Exception(unique.GetText());
            }
            Register();
        } else {
            Update();
        }
        // Reached only when nothing threw; after a failed save the lock stays held for another
        // attempt or for the destructor.
        LockHeld = false;
        SetModalResult(mrOk);
    } catch (...) {
        HandleExceptionPtr(std::current_exception());
    }
}

void TFmRecordEdit::CheckResult(const TSockResult& r)
{
    if (r.IsOK())
        return;
    if (AcceptsAdminAssigned() && r.Error.Code == kErrAdminAssigned) {
        ShowNotice(r.GetText(), IDI_ASTERISK);
        return;
    }
    throw Exception(r.GetText());
}

// The record lives outside the table under a placeholder code and is freed here. AfterRequest must
// see it before that, on failure too.
void TFmRecordEdit::Register()
{
    TPrimaryTbl* table = Table();
    std::unique_ptr<TRec> rec(static_cast<TRec*>(table->CreateRecInstance(kAwaitingKey)));
    TSockResult r;
    try {
        WriteToRecord(rec.get());
        r = TCRequest::RequestRegistration(table, rec.get());
    } catch (...) {
        AfterRequest(rec.get());
        throw;
    }
    AfterRequest(rec.get());
    rec.reset();
    CheckResult(r);
    AfterRegistration();
}

void TFmRecordEdit::Update()
{
    TPrimaryTbl* table = Table();
    auto* client = dynamic_cast<IClient*>(table);
    TRec* stored = table->GetRec(Code);
    // Determined before GetClientRec, which may create the record; asked afterwards, a new record
    // would look like a stored one and restore would not erase it.
    const bool created = !stored && IsNew;
    TRec* rec = client && (stored || IsNew) ? client->GetClientRec(Code, IsNew) : nullptr;
    if (!rec)
        throw Exception(QStringLiteral("Запись не существует и её не удалось создать ")
                        + QString::number(Code));

    // What the table held, to put back when the server refuses.
    std::unique_ptr<TBaseRec> before;
    if (!created) {
        before.reset(table->CreateRecInstance(Code));
        table->CopyRec(rec, before.get());
    }
    // Looks the record up again instead of using rec, because it may have left the table during
    // the request.
    auto restore = [&] {
        if (created)
            table->EraseRec(Code);
        else if (TRec* still = table->GetRec(Code))
            table->CopyRec(before.get(), still);
    };

    const int options = foMain | (IsNew ? foNew : 0) | ExtraOptions();
    TSockResult r;
    try {
        WriteToRecord(rec);
        r = TCRequest::RequestUpdateRecord(table, Code, options);
    } catch (...) {
        AfterRequest(rec);
        restore();
        throw;
    }
    AfterRequest(rec);
    try {
        CheckResult(r);
    } catch (...) {
        restore();
        throw;
    }
    // Viewers are told only after the result was accepted, so they do not read values that restore
    // would take back.
    TChangeItem item{Code, options};
    TCViewer::NotifyViewers(tableId_, &item);
}

int ShowEditDialog(TFmRecordEdit* dialog)
{
    std::unique_ptr<TFmRecordEdit> owned(dialog);
    return dialog->Ready ? dialog->ShowModal() : mrNone;
}
