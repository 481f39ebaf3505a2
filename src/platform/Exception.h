#pragma once
#include "platform/Types.h"

#include <QByteArray>
#include <exception>

// The one error type of the program. The message is UTF-16; what() gives UTF-8.
class Exception : public std::exception {
public:
    explicit Exception(const UnicodeString& message);
    explicit Exception(const char* utf8Message);
    explicit Exception(const std::string& utf8Message);
    ~Exception() override;

    const UnicodeString& Message() const { return message_; }
    const char* what() const noexcept override { return utf8_.constData(); }

private:
    UnicodeString message_;
    QByteArray utf8_;
};
