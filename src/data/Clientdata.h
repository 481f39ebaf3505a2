#pragma once
// The client's data container: it creates and releases everything that holds or moves the mirrored
// server data, records who is logged in and which workstation this is, performs the log-in,
// identification and load of all tables, and applies the server's change packets.
#include "link/Clientprotocol.h"
#include "platform/Types.h"

#include <cstdint>

class TCSettings;
class TDMResources;
class TIniParam;
class TTblDKladr;

enum TWorkMode : int {
    wmNone = 0,    // nobody logged in
    wmServer = 1,  // an operator is logged in
    wmSystem = 2,  // the built-in system user (operator code -1): restricted mode
};

// The parts of the layers above the container that it creates and releases in its own order: the
// styles module with the notification popup and the OBD parameter registry. The program registers
// them at start (tests register their own); without a registration those steps do nothing.
class TCDataParts {
public:
    virtual ~TCDataParts() = default;
    // The styles module with no owner; its font heights follow TCData::Settings once that exists.
    virtual TDMResources* CreateStyles() = 0;
    virtual void FreeStyles(TDMResources* styles) = 0;
    // The notification popup, made after the styles module and freed before it.
    virtual void CreatePopup() = 0;
    virtual void FreePopup() = 0;
    virtual void InitObd() = 0;
    virtual void DeInitObd() = 0;

    static TCDataParts* Instance();
    static void Register(TCDataParts* parts);  // null removes the registration
};

// Static members only; main thread only.
class TCData {
public:
    // Creates every part. A second Init before DeInit raises instead of making a second set.
    static void Init();
    // Discards the queued change packets and releases every part; the container is then as new.
    static void DeInit();
    // Empties the nine client tables, and the classifier's loaded cities and streets when asked.
    static void Clear(bool withKladr);

    // Empty on success, else the request's error text.
    static UnicodeString TryAuthorisation(const UnicodeString& login, const UnicodeString& password);
    static void SetMode(TWorkMode mode) { WorkMode = mode; }
    static TSockResult TryIdentification();
    static TSockResult LoadAllTables();

    static bool ModeServer() { return WorkMode == wmServer; }
    static bool ModeSystem() { return WorkMode == wmSystem; }
    static int GetOperator() { return OperatorCode; }
    static int GetComputer() { return ComputerCode; }
    static bool IsAdmin() { return Admin; }
    static bool IsDebug() { return Debug; }
    static void SetDebug() { Debug = true; }

    // Applies every queued change answer while an operator works (work mode 1); in any other mode
    // they are freed unapplied.
    static void TakeChanges();
    // Applies one answer; every failure is handed to HandleExceptionPtr, none reaches the caller.
    static void BufToChanges(char answerCode, const char* body, int length);

    static TWorkMode WorkMode;
    static int32_t OperatorCode;
    static int32_t ComputerCode;
    static bool Admin;
    static bool Debug;
    static TIniParam* IniParam;
    static TCSettings* Settings;
    static TTblDKladr* TblDKladr;
    static TDMResources* CStyle;

private:
    static void PreloadStreets();
    static bool inited_;
    static bool madeStyles_;
};
