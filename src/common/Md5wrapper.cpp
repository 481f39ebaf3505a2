#include "common/Md5wrapper.h"

#include <QCryptographicHash>

// The digest comes from QtCore, which is always there, so the "digest provider unusable" failure
// of the Windows build cannot happen here.
AnsiString GetMD5Hash(const AnsiString& data)
{
    static const char hex[] = "0123456789ABCDEF";
    QByteArray digest = QCryptographicHash::hash(
        QByteArrayView(data.data(), qsizetype(data.size())), QCryptographicHash::Md5);
    AnsiString out;
    out.reserve(32);
    for (char byte : digest) {
        const auto b = static_cast<unsigned char>(byte);
        out += hex[b >> 4];
        out += hex[b & 0x0F];
    }
    digest.fill('\0'); // the digest stands for a password at login: leave no copy behind
    return out;
}
