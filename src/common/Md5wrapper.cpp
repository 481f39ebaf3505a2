#include "common/Md5wrapper.h"

#include <QCryptographicHash>

// QtCore always provides MD5, so there is no digest provider that could be missing.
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
