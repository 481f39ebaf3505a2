/*
 * Describes the address record to the generic store and turns stored addresses into display text.
 * The definition binds each column name to a record member and an id, and the tables built on it
 * create and find records by code. The text methods look the record up first, so an unknown code
 * raises an error and does not give an empty string. Only the street's classifier code is stored,
 * so the caller supplies the street's name.
 */
#include "domain/Address.h"

#include "platform/Cp1251.h"
#include "platform/Exception.h"
#include "platform/TextUtils.h"

#include <memory>
#include <string>

// Each column has its own id, and only string columns carry a size. All are in the group foMain,
// so an address has no finer change groups.
TTblAddressInfo::TTblAddressInfo() : TTblInfo(tiAddress)
{
    Name = QStringLiteral("ADDRESS");
    Description = QStringLiteral("адресов");
    KeyName = QStringLiteral("CODE_ADDRESS");
    auto& f = Fields;
    f.push_back(MakeFld<ftInt>("CODE_ADDRESS", 0, &TAddressRec::Code, 3100, foMain));
    f.push_back(MakeFld<ftInt64>("STREET_KLADR", 0, &TAddressRec::STREET_KLADR, 3101, foMain));
    f.push_back(MakeFld<ftString>("BUILDING_NUMBER", 20, &TAddressRec::BUILDING_NUMBER, 3102, foMain));
    f.push_back(MakeFld<ftString>("BOX_NUMBER", 10, &TAddressRec::BOX_NUMBER, 3103, foMain));
    f.push_back(MakeFld<ftString>("PORCH", 10, &TAddressRec::PORCH, 3104, foMain));
    f.push_back(MakeFld<ftString>("FLOOR_NUM", 10, &TAddressRec::FLOOR_NUM, 3105, foMain));
    f.push_back(MakeFld<ftString>("LOCK_CODE", 50, &TAddressRec::LOCK_CODE, 3106, foMain));
    f.push_back(MakeFld<ftString>("ALTER_ADR", 512, &TAddressRec::ALTER_ADR, 3107, foMain));
    f.push_back(MakeFld<ftDouble>("X", 0, &TAddressRec::X, 3108, foMain));
    f.push_back(MakeFld<ftDouble>("Y", 0, &TAddressRec::Y, 3109, foMain));
    f.push_back(MakeFld<ftInt>("DELETED", 0, &TAddressRec::Deleted, 3111, foMain));
}

TAddressRec::TAddressRec() = default;
TAddressRec::~TAddressRec() = default;

// The definition is shared and belongs to the vehicle table.
TTblAddress::TTblAddress(TTblInfo* info) : TTbl(info) {}
TTblAddress::~TTblAddress() = default;

TAddressRec* TTblAddress::CreateRecInstance(int32_t code)
{
    return NewRec<TAddressRec>(code, "TAddress");
}

// The methods below use the result without a null test and rely on the exception for a missing
// code.
TAddressRec* TTblAddress::GetRecSafe(int32_t code) const
{
    return FindRecSafe<TAddressRec>(code, "Несуществующий адрес ");
}

namespace {

// ", " between parts, none before the first.
void AppendPart(UnicodeString& text, const char* label, const AnsiString& value)
{
    // An empty value adds neither its label nor a separator.
    if (value.empty())
        return;
    if (!text.isEmpty())
        text += QStringLiteral(", ");
    text += QString::fromUtf8(label);
    text += FromCp1251(value);
}

} // namespace

// Street text takes precedence over ALTER_ADR. Street "Садовая" with building "5" and porch "2"
// gives "Садовая, дом 5, подъезд 2".
UnicodeString TTblAddress::GetAddrString(int32_t code, const UnicodeString& streetText) const
{
    const TAddressRec* rec = GetRecSafe(code);
    if (!streetText.isEmpty()) {
        UnicodeString text = streetText;
        AppendPart(text, "дом ", rec->BUILDING_NUMBER);
        AppendPart(text, "кв. ", rec->BOX_NUMBER);
        AppendPart(text, "подъезд ", rec->PORCH);
        AppendPart(text, "этаж ", rec->FLOOR_NUM);
        AppendPart(text, "домофон ", rec->LOCK_CODE);
        return Trim(text);
    }
    // Without a street the house parts are not shown, even when they are filled in.
    if (!rec->ALTER_ADR.empty())
        return Trim(FromCp1251(rec->ALTER_ADR));
    return QStringLiteral("Неизвестно");
}

UnicodeString TTblAddress::GetExtAddrString(int32_t code) const
{
    const TAddressRec* rec = GetRecSafe(code);
    UnicodeString text;
    if (rec->ALTER_ADR.empty()) {
        AppendPart(text, "п-д ", rec->PORCH);
        AppendPart(text, "этаж ", rec->FLOOR_NUM);
        AppendPart(text, "код ", rec->LOCK_CODE);
    }
    return text;
}

bool TTblAddress::IsAlterAddr(int32_t code) const
{
    return !GetRecSafe(code)->ALTER_ADR.empty();
}

// Adds to the set without clearing it, so one set can gather the streets of several tables, each
// code once.
void TTblAddress::CollectKladrAdresses(TKladrCodes* codes) const
{
    for (const auto& [code, rec] : Records)
        codes->insert(static_cast<const TAddressRec*>(rec)->STREET_KLADR);
}
