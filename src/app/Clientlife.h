#pragma once
// The connection life cycle: its single steps (TCLife) and the chains that run them (TCLifeI).
// Main thread only.
#include "platform/Exception.h"
#include "platform/Types.h"

#include <functional>

class TMsgHandle;
class TSplashWnd;

// The steps. Each catches and logs its own errors; a step whose critical-error dialog reconnects
// runs again, in a loop. A retry after a reconnect is a new connection: the session steps it lacks
// (ping, login, identification) run first.
class TCLife {
public:
    static bool Create();
    static void Destroy();
    static bool CheckDebug();
    static bool FirstPing();
    static bool Ping();
    static bool OperatorRegistration();
    static bool ComputerRegistration();
    static bool Authorisation(bool reconnect);
    static bool Identification();
    static bool LoadData();
    static bool ClearData(bool withKladr);
    static bool ChangeParameters(bool relink);
    static bool ShowError(const UnicodeString& text);
    static void HandleException(const Exception* e);
    static void SaveException(const Exception* e);

    static TMsgHandle* MsgHandle;
    static TSplashWnd* SplashWnd;
    static bool CanReturnEmpl;
    static bool ParametersChanged;

private:
    // The session steps after a new connection, up to (not including) the step that is retried:
    // 1 ping, 2 ping and login, 3 ping, login and identification.
    static bool Resession(int steps);
    static bool AuthorisationOnce(bool& reconnect, bool& retry);
};

// The chains.
class TCLifeI {
public:
    static bool FirstConnect();
    static bool Connect();
    static bool Restart();
    static bool ChangeEmployee();
    static bool EditParam();
    // Asks the application to end; the container is released by Finish, once the outermost loop
    // has returned.
    static void Exit();
    static bool Check();
    static void Error(int reason, int code);
    static bool ShowError(const UnicodeString& text);
    static void ErrorOnStart(const UnicodeString& text);
    static void ErrorOnStart(const Exception* e);

    // Releases what Create made, once, when Exit was asked for. Idempotent.
    static void Finish();

    static bool InProcess;
    static UnicodeString CritErrText;
    static bool Terminated;
    // What Exit does to end the loops; QCoreApplication::exit(0) unless set.
    static std::function<void()> OnTerminate;

private:
    using TStep = std::function<bool()>;
    static bool Run(std::initializer_list<TStep> steps);
};

// The texts of a link loss: server, then the reason in dark red.
UnicodeString LinkLostText(const UnicodeString& server, int reason, int code);
// Whether the command line asks for debug mode: an argument that is exactly "-D" or "-d".
bool HasDebugSwitch(const QStringList& arguments);
