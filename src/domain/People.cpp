/*
 * Describes the fields of a person record and turns the people of one vehicle or contract into
 * formatted cards, code sets and role texts. A card is built from the role text, the full name,
 * the note and the phones, with stored strings converted from CP1251 on the way. Lookups by code
 * and walks over the table both work on the inherited Records, which run in ascending code.
 */
#include "domain/People.h"

#include "common/Gadget.h"
#include "domain/CardText.h"
#include "platform/Cp1251.h"
#include "platform/Exception.h"
#include "platform/TextUtils.h"

#include <memory>
#include <string>

TTblPeopleInfo::TTblPeopleInfo() : TTblInfo(tiPeople)
{
    Name = QStringLiteral("PEOPLE");
    Description = QStringLiteral("людей");
    KeyName = QStringLiteral("CODE_PEOPLE");
    auto& f = Fields;
    f.push_back(MakeFld<ftInt>("CODE_PEOPLE", 0, &TPeople::Code, 3000, foMain));
    f.push_back(MakeFld<ftString>("FIRST_NAME", 20, &TPeople::FIRST_NAME, 3001, foMain));
    f.push_back(MakeFld<ftString>("LAST_NAME", 20, &TPeople::LAST_NAME, 3002, foMain));
    f.push_back(MakeFld<ftString>("THIRD_NAME", 20, &TPeople::THIRD_NAME, 3003, foMain));
    f.push_back(MakeFld<ftString>("INFO", 256, &TPeople::INFO, 3005, foMain));
    f.push_back(MakeFld<ftInt>("STATUS", 0, &TPeople::STATUS, 3004, foMain));
    f.push_back(MakeFld<ftString>("WORK_PHONE", 40, &TPeople::WORK_PHONE, 3006, foMain));
    f.push_back(MakeFld<ftString>("HOME_PHONE", 40, &TPeople::HOME_PHONE, 3007, foMain));
    f.push_back(MakeFld<ftString>("MOBILE_PHONE", 40, &TPeople::MOBILE_PHONE, 3008, foMain));
    f.push_back(MakeFld<ftLink>("CODE_ADDRESS", 0, &TPeople::CODE_ADDRESS, 3011, foMain));
    f.push_back(MakeFld<ftLink>("CODE_OBJECT", 0, &TPeople::CODE_OBJECT, 3009, foMain));
    f.push_back(MakeFld<ftLink>("CODE_CONTRACT", 0, &TPeople::CODE_CONTRACT, 3010, foMain));
    f.push_back(MakeFld<ftString>("PASSPORT", 20, &TPeople::PASSPORT, 3013, foMain));
    // The server's field name carries a trailing blank.
    f.push_back(MakeFld<ftString>("PASSPORT_GIVEN ", 128, &TPeople::PASSPORT_GIVEN, 3014, foMain));
    f.push_back(MakeFld<ftInt>("DELETED", 0, &TPeople::Deleted, 3012, foMain));
}

TPeople::TPeople() = default;
TPeople::~TPeople() = default;

// The definition is shared and belongs to the vehicle table.
TTblPeople::TTblPeople(TTblInfo* info) : TTbl(info) {}
TTblPeople::~TTblPeople() = default;

TPeople* TTblPeople::CreateRecInstance(int32_t code)
{
    return NewRec<TPeople>(code, "TPeople");
}

TPeople* TTblPeople::GetRecSafe(int32_t code) const
{
    return FindRecSafe<TPeople>(code, "Несуществующий человек ");
}

// Bits outside the three roles are ignored as long as one role is present: 3 gives "Водитель,
// Владелец" and 9 just "Владелец", but 8 alone gives the unknown-code text with the number.
UnicodeString GetPeopleStatusText(TPeopleStatus status)
{
    if (status == 0)
        return QStringLiteral("Отсутствует");
    UnicodeString text;
    auto add = [&text](const char* part) {
        if (!text.isEmpty())
            text += QStringLiteral(", ");
        text += QString::fromUtf8(part);
    };
    if (status & psDriver)
        add("Водитель");
    if (status & psOwner)
        add("Владелец");
    if (status & psContracted)
        add("Заключивший договор");
    if (text.isEmpty())
        return QStringLiteral("Неизвестный код TPeopleStatus: ") + QString::number(status);
    return text;
}

void FillPeopleStatusList(QStringList* list)
{
    list->clear();
    // The order is by bit value, because a list position is read back as a bit;
    // GetPeopleStatusText puts the driver first instead, so the two orders must not be mixed up.
    for (TPeopleStatus bit : {psOwner, psDriver, psContracted})
        list->append(GetPeopleStatusText(bit));
}

UnicodeString TTblPeople::GetMainInfo(const TPeople* person) const
{
    if (!person)
        return QStringLiteral("Неизвестно");
    UnicodeString card;
    // A person without roles gets no title here, so the "Отсутствует" text for status 0 does not
    // reach the card.
    if (person->STATUS != 0)
        card += CardStyled(QStringLiteral("csColTitle"), GetPeopleStatusText(person->STATUS) + QStringLiteral(": "));
    card += CardStyled(QStringLiteral("csColName"), person->GetFullName());
    card += CardBlack();
    if (!person->INFO.empty())
        card += QStringLiteral(" (") + CardPlain(FromCp1251(person->INFO)) + QStringLiteral(")");
    // Mobile comes first, then work, then home. An empty field or one that FormatPhones does not
    // accept is left out together with its comma.
    for (const AnsiString* phones : {&person->MOBILE_PHONE, &person->WORK_PHONE, &person->HOME_PHONE}) {
        if (phones->empty())
            continue;
        bool ok = false;
        const UnicodeString formatted = FormatPhones(FromCp1251(*phones), ok);
        if (ok)
            card += QStringLiteral(", ") + CardStyled(QStringLiteral("csColPhone"), formatted);
    }
    card += CardBlack();
    return Trim(card);
}

void TTblPeople::GetMainInfoList(QStringList* list) const
{
    // The list is not cleared first, so cards of several tables can be gathered in one list;
    // GetCodes, by contrast, starts from an empty set.
    for (const auto& [code, rec] : Records)
        if (!rec->IsDeleted())
            list->append(GetMainInfo(static_cast<const TPeople*>(rec)));
}

void TTblPeople::GetCodes(TCodes* codes, bool withDeleted) const
{
    codes->clear();
    for (const auto& [code, rec] : Records)
        if (withDeleted || !rec->IsDeleted())
            codes->insert(codes->end(), code);
}

TPeopleStatus TTblPeople::GetStatus(int32_t code) const
{
    // Works on the plain lookup so that an absent code gives 0 and no exception. A deleted
    // person's roles are still reported.
    const auto* person = dynamic_cast<const TPeople*>(GetRec(code));
    return person ? person->STATUS : 0;
}
