/*
 * Runs the client's session from start to shutdown as chains of steps that return bool. A step
 * that needs the server loops: it turns an exception into text, shows it through
 * TCLife::ShowError, rebuilds the session below it with Resession and tries again, or gives up
 * with false. TCLifeI joins the steps into chains, and when one stops, Check chooses between
 * connecting anew and leaving. They share two flags: ParametersChanged ends retries so that the
 * whole connection restarts, and InProcess tells a lost link whether a chain is running.
 */
#include "app/Clientlife.h"

#include "common/Common.h"
#include "data/Clientdata.h"
#include "link/Applog.h"
#include "link/ClientSocket.h"
#include "link/Clientrequest.h"
#include "link/Iniparam.h"
#include "link/MsgHandle.h"
#include "platform/Components.h"
#include "platform/MessageBox.h"
#include "platform/Notice.h"
#include "platform/TagText.h"
#include "ui/AuthorisationForm.h"
#include "ui/ClientParamForm.h"
#include "ui/CritErrForm.h"
#include "ui/DataParts.h"
#include "ui/RegistrationSteps.h"
#include "ui/SplashWnd.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>

#include <memory>

namespace {

constexpr uint32_t EvException = 0xC0000066;
// Two server errors that are not treated as failures: this one makes FirstPing offer operator
// registration, the next makes Identification open computer registration.
constexpr int ErrNoOperators = 80;
constexpr int ErrComputerUnknown = 19;

const UnicodeString UnknownError = QStringLiteral("Произошла неизвестная ошибка");

// Gives an empty handle before Create has made MsgHandle and after Destroy has deleted it, so it
// can be called at any stage.
TOwnerHandle Owner()
{
    return TCLife::MsgHandle ? TCLife::MsgHandle->GetMsgHandle() : TOwnerHandle();
}

void HideSplash()
{
    if (TCLife::SplashWnd)
        TCLife::SplashWnd->Hide();
}

void ErrorBox(const UnicodeString& text)
{
    ApplicationMessageBox(text, QStringLiteral("Ошибка"), MB_OK | MB_ICONERROR);
}

bool IsError(const TSockResult& r, int code)
{
    return r.Type == rtError && r.Error.Code == code;
}

// A failed request's text comes from the server or the system: it is shown as text, not as tags.
[[noreturn]] void RaiseResult(const TSockResult& r)
{
    throw Exception(QuoteTagText(r.GetText()));
}

// The error text of the exception being handled, logged as it is taken.
UnicodeString TakeError()
{
    try {
        // Rethrows the current exception to sort it by type, which lets every catch (...) share
        // this code. Call it only inside a handler: with no exception in flight, a bare throw ends
        // the program.
        throw;
    } catch (const Exception& e) {
        TCLife::SaveException(&e);
        return e.Message();
    } catch (...) {
        TCLife::SaveException(nullptr);
        return UnknownError;
    }
}

// Any failed ping is reported as no link with the server, whatever the result says. The server
// name is left empty while there are no parameters.
void RequirePing(const TSockResult& r)
{
    if (!r.IsOK())
        throw Exception(QStringLiteral("Нет связи с сервером ")
                        + QuoteTagText(TCData::IniParam ? TCData::IniParam->Server : UnicodeString()));
}

// A fresh connection in mode 1.
void Relink()
{
    // Only the result of switching on is checked.
    TCSocket::SetMode(smOff, Owner());
    const TSockResult r = TCSocket::SetMode(smOn, Owner());
    if (!r.IsOK())
        RaiseResult(r);
}

// Overwrites the characters before releasing them. QString shares its buffer between copies and
// fill detaches first, so another live copy would keep its text.
void WipeText(QString& s)
{
    s.fill(QChar(0));
    s.clear();
}

} // namespace

// Made by Create and deleted by Destroy, as is SplashWnd; both are null outside that span.
TMsgHandle* TCLife::MsgHandle = nullptr;
TSplashWnd* TCLife::SplashWnd = nullptr;
// Tells ChangeEmployee that the login dialog was cancelled while the old session was still
// untouched, so work can go on as before.
bool TCLife::CanReturnEmpl = false;
// Set when the parameter dialog is saved and cleared by RunConnect. While set, ShowError allows no
// retry and Check reconnects instead of exiting.
bool TCLife::ParametersChanged = false;

// The log comes first because the exception handlers write to it. A failure returns false and
// keeps what was already made, which Finish later hands to Destroy.
bool TCLife::Create()
{
    try {
        CreateAppLog(QStringLiteral("MirvaleAuto"));
        SetExceptionHandlers(&TCLife::HandleException, &TCLife::SaveException);
        if (!SplashWnd)
            SplashWnd = new TSplashWnd;
        SplashWnd->Show(QStringLiteral("Запуск ") + ProductName + QStringLiteral("..."), 0);
        // The popup is one of the parts the container makes, after the styles module.
        RegisterDataParts();
        if (!MsgHandle) {
            MsgHandle = new TMsgHandle;
            // The link callbacks are in place before TCData::Init runs.
            TMsgHandle::OnChangesQueued = [] { TCData::TakeChanges(); };
            TMsgHandle::OnLinkLost = [](int reason, int code) { TCLifeI::Error(reason, code); };
        }
        TCData::Init();
        TFmCritErr::ChangeParameters = [](bool relink) { return TCLife::ChangeParameters(relink); };
        return true;
    } catch (...) {
        ErrorBox(TakeError());
        return false;
    }
}

void TCLife::Destroy()
{
    try {
        if (SplashWnd)
            SplashWnd->Show(QStringLiteral("Завершение работы..."), 0);
        // The link goes down before the data and MsgHandle that its events would reach.
        TCSocket::SetMode(smOff, TOwnerHandle());
        TFmCritErr::ChangeParameters = nullptr;
        TCData::DeInit();
        UnregisterDataParts();
        TMsgHandle::OnChangesQueued = nullptr;
        TMsgHandle::OnLinkLost = nullptr;
        delete MsgHandle;
        MsgHandle = nullptr;
        delete SplashWnd;
        SplashWnd = nullptr;
        // SaveException writes to the log, so the handlers are removed before the log is deleted.
        SetExceptionHandlers(nullptr, nullptr);
        DeleteAppLog();
    } catch (...) {
        ErrorBox(TakeError());
    }
}

// Debug mode is put through the error dialog: OK lets the chain go on, anything else stops it.
bool TCLife::CheckDebug()
{
    try {
        if (!TCData::IsDebug())
            return true;
        return ShowError(QStringLiteral("Запущен отладочный режим ") + QuoteTagText(ProductName));
    } catch (...) {
        ErrorBox(TakeError());
        return false;
    }
}

bool TCLife::FirstPing()
{
    for (;;) {
        UnicodeString error;
        try {
            // The splash belongs to the try block, so it is destroyed before ShowError opens its
            // dialog.
            TSplash splash(QStringLiteral("Установка связи с сервером..."), 0);
            const TSockResult link = TCSocket::SetMode(smOn, Owner());
            if (!link.IsOK())
                RaiseResult(link);
            const TSockResult r = TCRequest::RequestFirstPing();
            if (r.IsOK())
                return true;
            // Error 80 means the link works, so it leads to the question below. The step then
            // succeeds whether the answer is yes or no, and the login follows.
            if (!IsError(r, ErrNoOperators))
                RaiseResult(r);
            splash.Hide();
            if (ApplicationMessageBox(QStringLiteral("Перейти к регистрации пользователя?"),
                                      QStringLiteral("Новый пользователь"), MB_YESNO | MB_ICONQUESTION)
                == IDYES)
                OperatorRegistration();
            return true;
        } catch (...) {
            error = TakeError();
        }
        if (!ShowError(error))
            return false;
    }
}

bool TCLife::Ping()
{
    for (;;) {
        UnicodeString error;
        try {
            TSplash splash(QStringLiteral("Установка связи с сервером..."), 0);
            // Always a fresh connection: the parameters may have changed while the link was up.
            TCSocket::SetMode(smOff, Owner());
            const TSockResult link = TCSocket::SetMode(smOn, Owner());
            if (!link.IsOK())
                RaiseResult(link);
            RequirePing(TCRequest::RequestPing());
            return true;
        } catch (...) {
            error = TakeError();
        }
        if (!ShowError(error))
            return false;
    }
}

// Levels add up: 1 is a ping, 2 adds the login, 3 adds identification. A step asks only for the
// levels beneath it (Authorisation 1, Identification 2, LoadData 3), so these calls cannot go
// round in a circle.
bool TCLife::Resession(int steps)
{
    if (steps >= 1 && !Ping())
        return false;
    if (steps >= 2 && !Authorisation(false))
        return false;
    if (steps >= 3 && !Identification())
        return false;
    return true;
}

bool TCLife::OperatorRegistration()
{
    HideSplash();
    // The leading :: picks the free function; without it this method would call itself endlessly.
    return ::OperatorRegistration();
}

bool TCLife::ComputerRegistration()
{
    HideSplash();
    return ::ComputerRegistration();
}

// Four outcomes: true is a login; false with retry is a refused login; false without retry is a
// cancelled change of employee; an exception is a cancel with no session to return to, or a failed
// link. The reconnect flag stays true only while the old connection is untouched.
bool TCLife::AuthorisationOnce(bool& reconnect, bool& retry)
{
    retry = false;
    CanReturnEmpl = false;
    HideSplash();
    std::unique_ptr<TFmAuthorisation> dialog(new TFmAuthorisation(nullptr));
    const bool ok = dialog->ShowModal() == mrOk;
    UnicodeString error;
    if (ok) {
        TSplash splash(QStringLiteral("Авторизация оператора"), 0);
        // The old session is given up only after the dialog is confirmed. The flag is cleared
        // first, so after a refused password the next attempt uses the new connection and a cancel
        // no longer counts as going back.
        if (reconnect) {
            reconnect = false;
            // A new connection starts its session with a ping.
            Relink();
            RequirePing(TCRequest::RequestPing());
        }
        QString password = dialog->EdPassword->text().trimmed();
        const QString login = dialog->CBLogin->currentText().trimmed();
        dialog->EdPassword->clear();
        // An empty text means success. A refusal is shown in the popup instead of being raised, so
        // the login dialog simply comes back without the link being dropped.
        error = TCData::TryAuthorisation(login, password);
        WipeText(password);
        splash.Hide();
        if (!error.isEmpty())
            if (TNoticeHost* popup = TNoticeHost::Instance())
                popup->ShowText(QuoteTagText(error), IDI_HAND, 0, 0, true);
    }
    dialog.reset();
    if (ok && error.isEmpty())
        return true;
    if (ok) {
        retry = true;
        return false;
    }
    // Still set here means the dialog was cancelled before the old link was touched.
    if (reconnect) {
        CanReturnEmpl = true;
        return false;
    }
    throw Exception(QStringLiteral("Не удалось авторизовать сотрудника"));
}

bool TCLife::Authorisation(bool reconnect)
{
    for (;;) {
        UnicodeString error;
        try {
            bool retry = false;
            const bool ok = AuthorisationOnce(reconnect, retry);
            if (ok || !retry)
                return ok;
            continue;
        } catch (...) {
            error = TakeError();
        }
        // ShowError switches the link off, so there is no earlier session left to return to.
        reconnect = false;
        if (!ShowError(error) || !Resession(1))
            return false;
    }
}

bool TCLife::Identification()
{
    for (;;) {
        UnicodeString error;
        try {
            TSplash splash(QStringLiteral("Идентификация АРМ..."), 0);
            // Checked before any request is sent; the exception takes the ordinary error path
            // below.
            if (!TCData::IniParam || TCData::IniParam->CompName.isEmpty())
                throw Exception(QStringLiteral("Не указано название АРМ.<BR>Пожалуйста, введите название и "
                                               "попробуйте ещё раз."));
            const TSockResult r = TCData::TryIdentification();
            if (r.IsOK())
                return true;
            if (!IsError(r, ErrComputerUnknown))
                RaiseResult(r);
            splash.Hide();
            // After a successful registration the loop identifies the computer again instead of
            // assuming that it is now known.
            if (ComputerRegistration())
                continue;
        } catch (...) {
            error = TakeError();
        }
        if (!ShowError(error) || !Resession(2))
            return false;
    }
}

bool TCLife::LoadData()
{
    for (;;) {
        UnicodeString error;
        try {
            TSplash splash(QStringLiteral("Загрузка данных..."), 0);
            const TSockResult r = TCData::LoadAllTables();
            if (!r.IsOK())
                RaiseResult(r);
            // Polling starts only once every table has loaded; a failure here repeats the load as
            // well.
            const TSockResult poll = TCSocket::SetMode(smPolling, Owner());
            if (!poll.IsOK())
                RaiseResult(poll);
            return true;
        } catch (...) {
            error = TakeError();
        }
        if (!ShowError(error) || !Resession(3))
            return false;
    }
}

// withKladr is passed on to TCData::Clear: Restart sets it, a change of employee does not.
bool TCLife::ClearData(bool withKladr)
{
    for (;;) {
        UnicodeString error;
        try {
            TSplash splash(QStringLiteral("Очистка данных..."), 0);
            TCData::Clear(withKladr);
            return true;
        } catch (...) {
            error = TakeError();
        }
        if (!ShowError(error) || !Resession(3))
            return false;
    }
}

// False after a save is deliberate: it stops the chain so that Check reconnects. In EditParam a
// save returns false with InProcess still true, Check finds ParametersChanged set, skips the exit
// and runs RunConnect. A cancel returns true and the chain ends normally.
bool TCLife::ChangeParameters(bool relink)
{
    for (;;) {
        UnicodeString error;
        try {
            // From the main window the link stays up while the dialog is open: a cancel changes
            // nothing, a save is followed by the reconnect chain.
            if (!relink)
                TCSocket::SetMode(smOff, Owner());
            std::unique_ptr<TFmClientParam> dialog(new TFmClientParam(nullptr));
            const bool saved = dialog->ShowModal() == mrOk;
            dialog.reset();
            if (saved) {
                ParametersChanged = true;
                return false;
            }
            return true;
        } catch (...) {
            error = TakeError();
        }
        // Without relink the error goes to a plain message box, not to the critical-error dialog,
        // and no session is rebuilt.
        if (!relink) {
            ErrorBox(error);
            return false;
        }
        // The dialog's reconnect is a new connection: it gets a whole session with polling.
        if (!ShowError(error) || !Resession(3) || !LoadData())
            return false;
        return true;
    }
}

// True means try again. The link is down while the dialog is open and is switched on again only
// for a retry. New parameters refuse the retry even after OK, because repeating one step would not
// rebuild the session with them.
bool TCLife::ShowError(const UnicodeString& text)
{
    HideSplash();
    TCSocket::SetMode(smOff, Owner());
    const int result = TFmCritErr::ShowDialog(text);
    if (result != mrOk || ParametersChanged || TCLifeI::Terminated)
        return false;
    TCSocket::SetMode(smOn, Owner());
    return true;
}

// Logs and shows the error in the popup, where SaveException only logs. Both accept null for an
// exception of unknown type.
void TCLife::HandleException(const Exception* e)
{
    const UnicodeString text = e ? e->Message() : QStringLiteral("Неизвестная ошибка");
    WriteAppLog(EvException, text);
    if (TNoticeHost* popup = TNoticeHost::Instance())
        popup->ShowText(QStringLiteral("<B><COLOR=Red>Непредвиденная ошибка:</b><COLOR=Black> ") + QuoteTagText(text),
                        IDI_HAND, 0, 0, false);
}

void TCLife::SaveException(const Exception* e)
{
    WriteAppLog(EvException, e ? e->Message() : QStringLiteral("Неизвестная ошибка"));
}

// ---- chains ----

bool TCLifeI::InProcess = false;
// Holds the message of a lost link until Check takes it for the dialog.
UnicodeString TCLifeI::CritErrText;
// Set by Exit and not reset here; from then on no chain runs a further step and Check returns
// false.
bool TCLifeI::Terminated = false;
// When set, it replaces QCoreApplication::exit as the way to end the program.
std::function<void()> TCLifeI::OnTerminate;

namespace {

enum class TRun { Done, Stopped };

// A stopped chain leaves its reason in the flags: InProcess still true means a step gave up, false
// means a lost link was reported. Check depends on this difference.
TRun RunSteps(std::initializer_list<std::function<bool()>> steps)
{
    TCLifeI::InProcess = true;
    bool first = true;
    for (const auto& step : steps) {
        // A step may return true although the link was lost while it ran. TCLifeI::ShowError has
        // then cleared InProcess, and the next step must not start.
        if (TCLifeI::Terminated || (!first && !TCLifeI::InProcess))
            return TRun::Stopped;
        first = false;
        if (!step())
            return TRun::Stopped;
    }
    TCLifeI::InProcess = false;
    return TRun::Done;
}

TRun RunConnect()
{
    // Cleared before the steps, as a save during them may set it again. Left set, it would make
    // ShowError refuse every retry.
    TCLife::ParametersChanged = false;
    return RunSteps({[] { return TCLife::Ping(); }, [] { return TCLife::Authorisation(false); },
                     [] { return TCLife::Identification(); }, [] { return TCLife::LoadData(); }});
}

} // namespace

// Check runs only when the steps stopped, so true means that they finished or that a later
// reconnect did.
bool TCLifeI::Run(std::initializer_list<TStep> steps)
{
    return RunSteps(steps) == TRun::Done || Check();
}

bool TCLifeI::FirstConnect()
{
    // Create must be first: the others use the handlers, the message handle and the data that it
    // sets up.
    return Run({[] { return TCLife::Create(); }, [] { return TCLife::CheckDebug(); },
                [] { return TCLife::FirstPing(); }, [] { return TCLife::Authorisation(false); },
                [] { return TCLife::Identification(); }, [] { return TCLife::LoadData(); }});
}

bool TCLifeI::Connect()
{
    return RunConnect() == TRun::Done || Check();
}

bool TCLifeI::Restart()
{
    return Run({[] { return TCLife::ClearData(true); }, [] { return TCLife::LoadData(); }});
}

bool TCLifeI::ChangeEmployee()
{
    // Authorisation runs outside RunSteps here, so the flag is set by hand; a link lost during the
    // login is then recorded instead of starting a second reconnect.
    InProcess = true;
    if (!TCLife::Authorisation(true)) {
        if (TCLife::CanReturnEmpl) {
            TCLife::CanReturnEmpl = false;
            // The old session goes on, so a later loss must again be handled at once.
            InProcess = false;
            return true;
        }
        return Check();
    }
    // The old tables are cleared only after the new employee's session has been identified.
    return Run({[] { return TCLife::Identification(); }, [] { return TCLife::ClearData(false); },
                [] { return TCLife::LoadData(); }});
}

bool TCLifeI::EditParam()
{
    return Run({[] { return TCLife::ChangeParameters(true); }});
}

void TCLifeI::Exit()
{
    InProcess = false;
    if (Terminated)
        return;
    // Set before the callback, so an Exit called from within it returns at once.
    Terminated = true;
    if (OnTerminate)
        OnTerminate();
    else
        QCoreApplication::exit(0);
}

void TCLifeI::Finish()
{
    if (!Terminated)
        return;
    // Any of these pointers shows that Create got at least part of the way, so there is something
    // to take down.
    if (TCLife::MsgHandle || TCLife::SplashWnd || TCData::IniParam)
        TCLife::Destroy();
}

bool TCLifeI::Check()
{
    // A loop: a server that stays down for days only brings the dialog back, never deepens the stack.
    for (;;) {
        if (Terminated)
            return false;
        // InProcess false means a lost link, whose saved text is shown; OK leads to a reconnect.
        // InProcess true means a step gave up after its own dialog, so the program exits unless
        // new parameters were saved.
        if (!InProcess) {
            const UnicodeString text = CritErrText;
            CritErrText.clear();
            if (TFmCritErr::ShowDialog(text) != mrOk || Terminated) {
                Exit();
                return false;
            }
        } else if (!TCLife::ParametersChanged) {
            Exit();
            return false;
        }
        if (RunConnect() == TRun::Done)
            return true;
    }
}

void TCLifeI::Error(int reason, int code)
{
    // A loss from a link that was switched off since, or from a connection that a newer healthy one
    // replaced, is stale.
    if (TCSocket::Mode.load() == smOff || TCSocket::GetConnected() || Terminated)
        return;
    const UnicodeString server = TCData::IniParam ? TCData::IniParam->Server : UnicodeString();
    const UnicodeString text = LinkLostText(server, reason, code);
    // With the mode now off, further reports of the same loss are dropped by the test above.
    TCSocket::SetMode(smOff, Owner());
    ShowError(text);
}

// Inside a chain the text is only stored and the cleared flag stops the chain, whose own Check
// then shows it. With no chain running, Check is called directly and may reconnect before this
// returns.
bool TCLifeI::ShowError(const UnicodeString& text)
{
    if (InProcess) {
        InProcess = false;
        CritErrText = text;
        return false;
    }
    CritErrText = text;
    return Check();
}

void TCLifeI::ErrorOnStart(const UnicodeString& text)
{
    ErrorBox(text);
}

void TCLifeI::ErrorOnStart(const Exception* e)
{
    const UnicodeString closing = QStringLiteral("\r\nРабота ") + ProductName + QStringLiteral(" будет завершена");
    if (e) {
        WriteAppLog(EvException, e->Message());
        ErrorBox(e->Message() + closing);
    } else {
        ErrorBox(QStringLiteral("Неизвестное исключение.") + closing);
    }
}

// The code counts only for reason 1, whose text is quoted so that its characters are not read as
// tags; for the other reasons 0 is passed.
UnicodeString LinkLostText(const UnicodeString& server, int reason, int code)
{
    UnicodeString text = QStringLiteral("Нет связи с сервером ") + QuoteTagText(server)
                         + QStringLiteral(": <BR><COLOR=Maroon>");
    if (reason == 1)
        text += QuoteTagText(GetDisconnectReasonText(1, code));
    else if (reason == 2 || reason == 3)
        text += GetDisconnectReasonText(reason, 0);
    else
        text += GetDisconnectReasonText(reason, 0);
    return text;
}

bool HasDebugSwitch(const QStringList& arguments)
{
    // Starts at 1 because argument 0 is the program itself. The match is exact, so "-debug" does
    // not count.
    for (qsizetype i = 1; i < arguments.size(); ++i)
        if (arguments[i] == QLatin1String("-D") || arguments[i] == QLatin1String("-d"))
            return true;
    return false;
}
