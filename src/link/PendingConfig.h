#pragma once
// Stand-ins for the event log, the exception hooks and the digest until their own units arrive.
#include "link/Clientprotocol.h"
#include "platform/Types.h"

#include <QCryptographicHash>
#include <cstdint>
#include <exception>

inline void WriteAppLog(uint32_t, const UnicodeString&) {}
inline void SaveExceptionPtr(std::exception_ptr) {}
inline void HandleExceptionPtr(std::exception_ptr) {}

inline AnsiString GetMD5Hash(const AnsiString& text)
{
    return QCryptographicHash::hash(QByteArray::fromStdString(text), QCryptographicHash::Md5)
        .toHex().toUpper().toStdString();
}
