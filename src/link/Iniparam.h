#pragma once
// Connection parameters of the workstation, kept in the user's parameter file.
#include "platform/Exception.h"
#include "platform/Types.h"

#include <cstdint>

class EIniParamError : public Exception {
public:
    explicit EIniParamError(const UnicodeString& message) : Exception(message) {}
};

// Which sections Load and Save handle.
enum TTypeParam : int { tpClient = 0, tpServer = 1, tpAll = 2 };

class TIniParam {
public:
    static constexpr int32_t DEF_PORT = 9008;
    static const UnicodeString DEF_DB_PATH;      // below Folder
    static const UnicodeString DEF_DB_LOGIN;
    static const UnicodeString DEF_DB_PASSWORD;  // an installation setting, empty unless configured
    static const UnicodeString DEF_SERVER_ADDR;

    // Finds the parameters folder (UserConfigFolder) and creates it (owner-only) when it is missing.
    // The newest instance names the server in "Нет связи с сервером " (TSockResult::GetText).
    TIniParam();
    ~TIniParam();
    TIniParam(const TIniParam&) = delete;
    TIniParam& operator=(const TIniParam&) = delete;

    void Load(TTypeParam type);
    void Save(TTypeParam type);
    void SaveDef();
    UnicodeString GetFileName() const;
    bool ParamFileExists() const;
    UnicodeString GetServerFromDBName() const;
    UnicodeString GetFileFromDBName() const;

    UnicodeString Folder;   // without a trailing separator; empty when none can be found
    int32_t Port = 0;
    UnicodeString DBPath;
    UnicodeString DBLogin;
    UnicodeString DBPassword;
    UnicodeString CompName;
    UnicodeString Server;
};
