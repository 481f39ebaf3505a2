/*
 * Keeps contracts, each with its own tables of addresses and people, passes those tables to and
 * from the byte stream, and composes the contract's card. The field list gives each slave table an
 * id, by which the stream methods choose the table. GetMainInfo, GetContractedInfo and
 * GetContracted call one another while holding Sync for reading, so a thread must be able to take
 * the read lock again. Code -1 is the system contract, which GetRecSafe refuses and GetCodes and
 * FindByNumber skip.
 */
#include "domain/Contract.h"

#include "common/Gadget.h"
#include "common/StyleTable.h"
#include "domain/CardText.h"
#include "domain/DomainText.h"
#include "domain/Vehicle.h"
#include "platform/Cp1251.h"
#include "platform/DateTime.h"
#include "platform/Exception.h"
#include "platform/FormatSettings.h"
#include "platform/TextUtils.h"
#include "store/Dsslaveblock.h"

#include <memory>
#include <string>

// Both dates start as the current UTC time. The vehicle table's shared definitions must exist
// before a contract is created.
TContract::TContract() : DATE_DEAL(NowUTC()), DATE_START(NowUTC())
{
    // The slave tables use the definitions shared through the vehicle table.
    std::unique_ptr<TTblAddress> address(new TTblAddress(TTblVehicle::AddressTblInfo));
    // If this allocation throws, the destructor does not run, so the address table stays in the
    // unique_ptr until both tables exist.
    PEOPLE = new TTblPeople(TTblVehicle::PeopleTblInfo);
    ADDRESS = address.release();
}

// The contract owns its two slave tables, but not the definitions they were built on.
TContract::~TContract()
{
    delete ADDRESS;
    delete PEOPLE;
}

TTblContract::TTblContract() : TPrimaryTbl(new TTblInfo(tiContract))
{
    TblInfo->Name = QStringLiteral("CONTRACT");
    TblInfo->Description = QStringLiteral("контрактов");
    TblInfo->KeyName = QStringLiteral("CODE_CONTRACT");
    auto& f = TblInfo->Fields;
    f.push_back(MakeFld<ftInt>("CODE_CONTRACT", 0, &TContract::Code, 2200, foMain));
    f.push_back(MakeFld<ftDateTime>("DATE_DEAL", 0, &TContract::DATE_DEAL, 2201, foMain));
    f.push_back(MakeFld<ftDateTime>("DATE_START", 0, &TContract::DATE_START, 2217, foMain));
    f.push_back(MakeFld<ftString>("CONTRACT_NUMBER", 18, &TContract::CONTRACT_NUMBER, 2214, foMain));
    f.push_back(MakeFld<ftString>("COMPANY_NAME", 128, &TContract::COMPANY_NAME, 2202, foMain));
    f.push_back(MakeFld<ftString>("PHONE", 40, &TContract::PHONE, 2203, foMain));
    f.push_back(MakeFld<ftLink>("CODE_ADDRESS", 0, &TContract::CODE_ADDRESS, 2205, foMain));
    f.push_back(MakeFld<ftString>("ACCOUNT", 20, &TContract::ACCOUNT, 2210, foMain));
    f.push_back(MakeFld<ftString>("ACCOUNT_BANK", 60, &TContract::ACCOUNT_BANK, 2206, foMain));
    f.push_back(MakeFld<ftString>("CORR_ACCOUNT", 20, &TContract::CORR_ACCOUNT, 2211, foMain));
    f.push_back(MakeFld<ftString>("CORR_BANK", 60, &TContract::CORR_BANK, 2207, foMain));
    f.push_back(MakeFld<ftString>("BIK", 10, &TContract::BIK, 2208, foMain));
    f.push_back(MakeFld<ftString>("INN", 12, &TContract::INN, 2209, foMain));
    f.push_back(MakeFld<ftString>("OKPO", 12, &TContract::OKPO, 2212, foMain));
    f.push_back(MakeFld<ftString>("OKONH", 12, &TContract::OKONH, 2213, foMain));
    f.push_back(MakeFld<ftString>("INFO", 256, &TContract::INFO, 2215, foMain));
    f.push_back(MakeFld<ftInt>("DELETED", 0, &TContract::Deleted, 2216, foMain));
    // These two ids must equal ContractAddressField and ContractPeopleField below. With a
    // differing id the slave methods would raise the unknown-subtable error.
    f.push_back(MakeFld<ftSlave>("ADDRESS", 0, &TContract::ADDRESS, 2250, foAddress));
    f.push_back(MakeFld<ftSlave>("PEOPLE", 0, &TContract::PEOPLE, 2251, foPeople));
}

TTblContract::~TTblContract()
{
    // The records' slave tables go while the shared definitions still exist.
    Clear();
    delete TblInfo;
    TblInfo = nullptr;
}

TContract* TTblContract::CreateRecInstance(int32_t code)
{
    return NewRec<TContract>(code, "TContract");
}

TContract* TTblContract::GetRecSafe(int32_t code) const
{
    // Tested before the lookup, so -1 raises its own text whether or not such a record is stored.
    if (code == -1)
        throw Exception("Попытка обращения к системному договору");
    return FindRecSafe<TContract>(code, "Несуществующий договор ");
}

// Copies the code as well, so the target takes on the source's identity. A record already held in
// a table under another code would no longer match its key.
void TContract::CopyFrom(const TContract* source)
{
    if (!source)
        throw Exception("Отсутствует запись");
    // Copying onto itself must stop here, before the slave tables are assigned to themselves.
    if (source == this)
        return;
    Code = source->Code;
    DATE_DEAL = source->DATE_DEAL;
    DATE_START = source->DATE_START;
    COMPANY_NAME = source->COMPANY_NAME;
    PHONE = source->PHONE;
    CODE_ADDRESS = source->CODE_ADDRESS;
    ACCOUNT_BANK = source->ACCOUNT_BANK;
    CORR_BANK = source->CORR_BANK;
    BIK = source->BIK;
    INN = source->INN;
    ACCOUNT = source->ACCOUNT;
    CORR_ACCOUNT = source->CORR_ACCOUNT;
    OKPO = source->OKPO;
    OKONH = source->OKONH;
    CONTRACT_NUMBER = source->CONTRACT_NUMBER;
    INFO = source->INFO;
    Deleted = source->Deleted;
    // The tables are assigned through TTbl, not the pointers. Copied pointers would leave two
    // contracts owning one table, and both destructors would delete it.
    static_cast<TTbl&>(*ADDRESS) = *source->ADDRESS;
    static_cast<TTbl&>(*PEOPLE) = *source->PEOPLE;
}

// Slave blocks ------------------------------------------------------------------------------

namespace {

constexpr TFldId ContractAddressField = 2250;
constexpr TFldId ContractPeopleField = 2251;
constexpr int32_t SystemContractCode = -1;

// Being noreturn, it lets the switches below end in a default branch without a return value.
[[noreturn]] void ThrowUnknownSlave(TFldId id)
{
    throw Exception(QStringLiteral("Неизвестный тип подтаблицы ") + QString::number(id));
}

} // namespace

// A null record and a record of another class both fail the cast. The message shows code 0 for
// null.
TContract* TTblContract::ContractOf(TBaseRec* rec)
{
    auto* contract = dynamic_cast<TContract*>(rec);
    if (!contract)
        throw Exception("Несуществующий договор " + std::to_string(rec ? rec->Code : 0));
    return contract;
}

// The last-code and request-type arguments are not used: what is written depends on the record and
// the field alone.
bool TTblContract::SlaveTblToStream(TBaseRec* rec, TStream* stream, const TFldDef& def, TLastCode*,
                                    TRequestType) const
{
    TLockCtr lock(Sync, lkRead);
    TContract* contract = ContractOf(rec);
    switch (def.Id) {
    case ContractAddressField: return TSlaveBlock::WriteKeyed(*contract->ADDRESS, stream);
    case ContractPeopleField: return TSlaveBlock::WriteKeyed(*contract->PEOPLE, stream);
    default: ThrowUnknownSlave(def.Id);
    }
}

size_t TTblContract::BufToSlaveTable(const TBufCursor& buf, TBaseRec* rec, TFldId id, int32_t* changes)
{
    // A write lock, because ReadKeyed is given the record's own table to fill. The group passed
    // with it matches the one in the field list.
    TLockCtr lock(Sync, lkWrite);
    TContract* contract = ContractOf(rec);
    switch (id) {
    case ContractAddressField: return TSlaveBlock::ReadKeyed(buf, *contract->ADDRESS, foAddress, changes);
    case ContractPeopleField: return TSlaveBlock::ReadKeyed(buf, *contract->PEOPLE, foPeople, changes);
    default: ThrowUnknownSlave(id);
    }
}

// Queries and the card ----------------------------------------------------------------------

UnicodeString TTblContract::GetMainInfo(int32_t code) const
{
    return GetMainInfo(GetRecSafe(code));
}

// Unlike the overload by code, which raises for an unknown contract, a null one gives
// "Отсутствует". The card is one line about the contract and a second one about the signer. Styled
// pieces are followed by CardBlack wherever plain text comes next.
UnicodeString TTblContract::GetMainInfo(const TContract* c) const
{
    if (!c)
        return QStringLiteral("Отсутствует");
    TLockCtr lock(Sync, lkRead);
    const UnicodeString date = QStringLiteral("dd mmm yyyy");
    UnicodeString card = QStringLiteral("Договор с ");
    card += CardStyled(QStringLiteral("csColMain"), FromCp1251(c->COMPANY_NAME));
    // The number sign is inside the styled piece, so it takes the colour of the number.
    card += CardStyled(QStringLiteral("csColContract"), QStringLiteral(" №") + FromCp1251(c->CONTRACT_NUMBER));
    card += CardBlack() + QStringLiteral(" от ");
    // Dates are the calendar dates the contract dialog wrote: shown as stored.
    card += CardStyled(QStringLiteral("csColDate"), FormatDateTime(date, c->DATE_DEAL));
    card += CardBlack() + QStringLiteral(" (вступил в силу с ");
    card += CardStyled(QStringLiteral("csColDate"), FormatDateTime(date, c->DATE_START));
    card += CardBlack() + u')';
    if (!c->PHONE.empty()) {
        bool ok = false;
        const UnicodeString phones = FormatPhones(FromCp1251(c->PHONE), ok);
        // A phone text that FormatPhones does not accept is left off the card without an error.
        if (ok)
            card += QStringLiteral(", ") + CardStyled(QStringLiteral("csColPhone"), phones);
    }
    card += u'\n' + GetContractedInfo(c, true);
    return Trim(card);
}

// Gives the signer as a tagged card or, with asCard false, as the plain full name. Without a
// signer both forms say "Не указан", and the card puts the status title before it.
UnicodeString TTblContract::GetContractedInfo(const TContract* c, bool asCard) const
{
    TLockCtr lock(Sync, lkRead);
    const int32_t signer = GetContracted(c);
    // GetContracted gives 0 for a null contract too, so `c` is not dereferenced in that case.
    if (signer != 0) {
        const TPeople* person = c->PEOPLE->GetRecSafe(signer);
        return asCard ? c->PEOPLE->GetMainInfo(person) : person->GetFullName();
    }
    const UnicodeString none = QStringLiteral("Не указан");
    if (!asCard)
        return none;
    // Only the title colour of the style is used here, not its font. The label and the text are
    // fixed, so neither needs quoting.
    return QStringLiteral("<COLOR=") + QString::number(TStyleTable::Get(QStringLiteral("csColTitle")).TextColor)
           + u'>' + GetPeopleStatusText(psContracted) + QStringLiteral(": ") + CardBlack() + none;
}

// The status is a set of bits, so a person with psContracted among other statuses counts. The
// first match in the order of TCodes is returned. 0 means none.
int32_t TTblContract::GetContracted(const TContract* c) const
{
    if (!c)
        return 0;
    TLockCtr lock(Sync, lkRead);
    TCodes codes;
    c->PEOPLE->GetCodes(&codes, true);
    for (int32_t code : codes)
        if (c->PEOPLE->GetStatus(code) & psContracted)
            return code;
    return 0;
}

void TTblContract::GetCodes(TCodes* codes, bool withDeleted) const
{
    TLockCtr lock(Sync, lkRead);
    // The list is replaced, not extended.
    codes->clear();
    // Codes come in ascending order, so inserting at the end keeps them sorted.
    for (const auto& [code, rec] : Records)
        if (code != SystemContractCode && (withDeleted || !rec->IsDeleted()))
            codes->insert(codes->end(), code);
}

// The number has to match exactly, letter case and spaces included, and deleted contracts are
// passed over. The result is the table's own record, not a copy, so the caller must not delete it.
TContract* TTblContract::FindByNumber(const UnicodeString& number) const
{
    TLockCtr lock(Sync, lkRead);
    // Converted once before the walk, since the stored numbers are compared in CP1251.
    const AnsiString wanted = ToCp1251(number);
    for (const auto& [code, rec] : Records) {
        if (code == SystemContractCode)
            continue;
        auto* c = dynamic_cast<TContract*>(rec);
        if (!c)
            throw Exception("Несуществующий договор " + std::to_string(code));
        if (!c->IsDeleted() && c->CONTRACT_NUMBER == wanted)
            return c;
    }
    return nullptr;
}

bool TTblContract::CheckContractExist(int32_t code) const
{
    TLockCtr lock(Sync, lkRead);
    // GetRec is used so that an unknown code gives false where GetRecSafe would raise. Code -1 is
    // not singled out here.
    auto* c = dynamic_cast<const TContract*>(GetRec(code));
    return c && !c->IsDeleted();
}
