#pragma once
// Stand-in for the password digest until the utility library's own unit arrives.
#include "platform/Types.h"

#include <QCryptographicHash>

inline AnsiString GetMD5Hash(const AnsiString& text)
{
    return QCryptographicHash::hash(QByteArray::fromStdString(text), QCryptographicHash::Md5)
        .toHex().toUpper().toStdString();
}
