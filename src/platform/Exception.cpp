/*
 * Stores each message as UTF-16 and UTF-8, so what() returns a pointer that lives as long as the
 * exception.
 */
#include "platform/Exception.h"

Exception::Exception(const UnicodeString& message) : message_(message), utf8_(message.toUtf8()) {}

Exception::Exception(const char* utf8Message) : Exception(QString::fromUtf8(utf8Message)) {}

Exception::Exception(const std::string& utf8Message)
    : Exception(QString::fromUtf8(utf8Message.data(), qsizetype(utf8Message.size()))) {}

Exception::~Exception() = default;
