#pragma once
#include "platform/Types.h"

#include <memory>
#include <vector>

// Disk shares of a computer and the translation between local and UNC paths (\\server\share\path).
// The shares themselves come from a provider: by default one that knows no shares and refuses
// every change, so each operation ends in its failure result (false, an empty list or path).

struct TNetShareData {
    UnicodeString ShareName;
    UnicodeString Remark;
    UnicodeString Path;   // the local path of the shared folder on its computer
};

using TShareList = std::vector<std::unique_ptr<TNetShareData>>;

class INetShareProvider {
public:
    virtual ~INetShareProvider() = default;
    // The server's shares in their own order; false when they cannot be listed.
    virtual bool List(const UnicodeString& server, std::vector<TNetShareData>& shares) = 0;
    virtual bool Add(const UnicodeString& server, const TNetShareData& share) = 0;
    virtual bool Remove(const UnicodeString& server, const UnicodeString& shareName) = 0;
};

// Null restores the default provider.
void SetNetShareProvider(std::shared_ptr<INetShareProvider> provider);
std::shared_ptr<INetShareProvider> GetNetShareProvider();
// Samba user shares of this computer through "net usershare"; null when the tool is not installed.
std::shared_ptr<INetShareProvider> MakeUsershareProvider();

// Appends the disk shares of the server (this computer for an empty name); names with a "$" are
// never listed.
void EnumShare(const UnicodeString& server, TShareList& list);
// Read-only for every authenticated user, guests refused. A name with "$", "/", "\" or a control
// character, or an empty name or path, is refused.
bool AddShare(const UnicodeString& server, const TNetShareData* share);
bool DelShare(const UnicodeString& server, const UnicodeString& shareName);
bool ShareExists(const UnicodeString& server, const UnicodeString& shareName);
void ClearShareList(TShareList& list);

UnicodeString GetUNCPath(const UnicodeString& server, const UnicodeString& localPath);
UnicodeString UNCExtractServerName(const UnicodeString& path);
UnicodeString UNCExtractNetName(const UnicodeString& path);
UnicodeString UNCExtractLocalPath(const UnicodeString& path);
bool IsUNCPath(const UnicodeString& path);

// Splits "C:\path", "server:/path", "\\server\share\path" into server and local path; a
// drive-letter path or one without a server gives this computer's name as the server.
void ParseNetPath(const AnsiString& path, UnicodeString& server, UnicodeString& localPath);
UnicodeString ExtractServerName(const AnsiString& path);
UnicodeString ExtractLocalPath(const AnsiString& path);

// The host name's first label in upper case, at most 15 characters.
UnicodeString GetMyCompName();
