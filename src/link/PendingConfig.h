/*
 * Builds request packets and turns the outcome of an exchange into text for the operator. A
 * TRqItem begins with an 8-byte header, collects its body in Stream, and is completed by Prepare,
 * which must run after the last body byte is written. Outcomes are passed around as TSockResult,
 * which holds a TError when a server code is involved and a bare type with a value otherwise. The
 * logging hooks have empty bodies, so calling them has no effect.
 */
#pragma once
// Stand-ins for the wire-protocol types and the logging hooks until their own units arrive.
#include "platform/Cp1251.h"
#include "platform/MemoryStream.h"
#include "platform/Types.h"

#include <QCryptographicHash>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

using TReqAnsCode = unsigned char;
enum TRqItemOwner : int32_t { rioLink = 0, rioCaller = 1 };
enum TResultType : int32_t { rtOK = 0, rtError = 1, rtCancel = 2, rtNoLink = 3, rtUnexpected = 4 };

inline const char* GetRqErrorText(int code)
{
    switch (code) {
    case 0: return "";
    case 1: return "Неизвестный запрос";
    case 32: return "Запись блокирована другим АРМ: ";
    case 240: return "Потерян пакет";
    case 241: return "Ошибочный ответ сервера";
    default: return "Неизвестная ошибка";
    }
}

class TError {
public:
    // Text is kept as CP1251 bytes and converted back in GetText, so characters outside that code
    // page do not survive.
    TError(int code = 0, const UnicodeString& text = UnicodeString()) : Code(code), Text(ToCp1251(text)) {}
    UnicodeString GetText() const
    {
        // A text supplied with the error wins over the table: code 240 with no text gives "Потерян
        // пакет", with a text it gives that text.
        return Text.empty() ? UnicodeString::fromUtf8(GetRqErrorText(Code)) : FromCp1251(Text);
    }
    int Code;
    AnsiString Text;
};

class TSockResult {
public:
    TSockResult() = default;
    TSockResult(TReqAnsCode code, const UnicodeString& text) : Type(code ? rtError : rtOK), Error(code, text) {}
    TSockResult(TResultType type, int value) : Type(type), Value(value) {}
    explicit TSockResult(const TError& e) : Type(e.Code ? rtError : rtOK), Error(e) {}
    bool IsOK() const { return Type == rtOK; }
    UnicodeString GetText() const
    {
        switch (Type) {
        case rtOK: return {};
        case rtError: return Error.GetText();
        case rtCancel: return UnicodeString::fromUtf8("Отменено оператором");
        case rtNoLink: return UnicodeString::fromUtf8("Нет связи с сервером ");
        default: return UnicodeString::fromUtf8("Неизвестно");
        }
    }
    TResultType Type = rtOK;
    int Value = 0;
    TError Error;
};

class TRqItem {
public:
    TRqItem(char code, TRqItemOwner owner) : Owner(owner), RqCode(uint8_t(code))
    {
        // Bytes 2-3 and 4-7 are zero placeholders that Prepare overwrites with the sequence number
        // and the body length.
        const uint8_t head[8] = {0x5F, uint8_t(code), 0, 0, 0, 0, 0, 0};
        Stream.Write(head, 8);
    }
    ~TRqItem() { delete[] AnsData; }
    void Prepare()
    {
        // The length leaves out the header: a 20-byte stream stores 12. Both fields are copied in
        // the machine's own byte order.
        const uint32_t len = uint32_t(Stream.Size() - 8);
        std::memcpy(Stream.Memory() + 4, &len, 4);
        std::memcpy(Stream.Memory() + 2, &Sequence, 2);
        // Rewinds so that the next read of Stream starts at the header.
        Stream.SetPosition(0);
    }
    bool IsDataChangePacket() const { return RqCode == 17 && AnsCode == 0x90; }

    int32_t Owner;
    int32_t State = 0;
    uint16_t Sequence = 0;
    uint8_t RqCode;
    TMemoryStream Stream;
    uint8_t AnsCode = 0;
    uint32_t AnsLength = 0;
    uint8_t* AnsData = nullptr;
};

inline UnicodeString GetDisconnectReasonText(int reason, int error)
{
    switch (reason) {
    // The error argument is an errno value and matters for this reason alone.
    case 1: return QString::fromLocal8Bit(std::strerror(error));
    case 2: return UnicodeString::fromUtf8("Сервер закрыл соединение");
    case 3: return UnicodeString::fromUtf8("Таймаут соединения с сервером");
    default: return UnicodeString::fromUtf8("Неизвестная ошибка");
    }
}

inline void WriteAppLog(uint32_t, const UnicodeString&) {}
inline void SaveExceptionPtr(std::exception_ptr) {}
inline void HandleExceptionPtr(std::exception_ptr) {}

inline AnsiString GetMD5Hash(const AnsiString& text)
{
    return QCryptographicHash::hash(QByteArray::fromStdString(text), QCryptographicHash::Md5)
        .toHex().toUpper().toStdString();
}
