/*
 * Keeps service settings as coded text rows and looks them up by index. A lookup holds the read
 * lock, tries the stored row first and only then the short built-in list of defaults. Row text is
 * converted from CP1251, default text from UTF-8.
 */
#include "domain/OtherInfo.h"

#include "platform/Cp1251.h"
#include "platform/Exception.h"

#include <memory>

namespace {

// Index 0 closes the list, so a default cannot be given for index 0 itself.
struct TOtherInfoDefault {
    TOtherInfoIdx Index;
    const char* Text;
};

// Searched in order up to the closing entry of index 0.
constexpr TOtherInfoDefault OtherInfoDefaults[] = {
    {128, "0"},
    {0, nullptr},
};

} // namespace

TDOtherInfo::TDOtherInfo() = default;
TDOtherInfo::~TDOtherInfo() = default;

TTblDOtherInfo::TTblDOtherInfo() : TPrimaryTbl(new TTblInfo(tiOtherInfo))
{
    TblInfo->Name = QStringLiteral("OTHER_INFO");
    TblInfo->Description = QStringLiteral("настроек");
    TblInfo->KeyName = QStringLiteral("CODE_OTHER_INFO");
    auto& f = TblInfo->Fields;
    f.push_back(MakeFld<ftInt>("CODE_OTHER_INFO", 0, &TDOtherInfo::Code, 700, foMain));
    f.push_back(MakeFld<ftString>("VALUE", 256, &TDOtherInfo::VALUE, 701, foMain));
    f.push_back(MakeFld<ftInt>("DELETED", 0, &TDOtherInfo::Deleted, 702, foMain));
}

TTblDOtherInfo::~TTblDOtherInfo()
{
    // The constructor allocated this definition for this table alone, so it is freed here.
    delete TblInfo;
    TblInfo = nullptr;
}

TDOtherInfo* TTblDOtherInfo::CreateRecInstance(int32_t code)
{
    return NewRec<TDOtherInfo>(code, "TDOtherInfo", {.Lock = lkWrite});
}

TDOtherInfo* TTblDOtherInfo::GetRecSafe(int32_t code) const
{
    return dynamic_cast<TDOtherInfo*>(GetRec(code));
}

UnicodeString TTblDOtherInfo::GetParam(TOtherInfoIdx index) const
{
    TLockCtr lock(Sync, lkRead);
    if (const TDOtherInfo* rec = GetRecSafe(index))
        return FromCp1251(rec->VALUE);
    // Without a row, index 128 yields "0", while index 5 runs into the closing entry and on to the
    // exception.
    for (const TOtherInfoDefault* d = OtherInfoDefaults; d->Index != 0; ++d)
        if (d->Index == index)
            return UnicodeString::fromUtf8(d->Text);
    throw Exception(QStringLiteral("Неизвестный параметр ") + QString::number(index));
}
