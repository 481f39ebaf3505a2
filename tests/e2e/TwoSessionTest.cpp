// Two workstations against one test server: this process is ARM1 with the real dialogs, the peer
// process is ARM2 with its vehicle list, information pane and map. What ARM1 saves reaches the
// server in the right frames and order, and ARM2's panes follow it and the server's own changes.
#include "support/EditFixture.h"
#include "PeerProcess.h"

#include "domain/Contract.h"
#include "domain/Vehicle.h"
#include "platform/Cp1251.h"
#include "platform/DateTime.h"
#include "ui/AddressEditForm.h"
#include "ui/AddressInfoFrame.h"
#include "ui/ContractEditForm.h"
#include "ui/ContractInfoFrame.h"
#include "ui/PeopleEditForm.h"
#include "ui/PeopleListFrame.h"
#include "ui/PeopleSelectFrame.h"
#include "ui/VehicleEditForm.h"

#include <QCheckBox>
#include <QJsonArray>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <cstring>

namespace {

// The full street code that the dialog's three choices add up to: region 76, city 1000 and street
// 123 give 76·10^13 + 1000·10^4 + 123 = 760000010000123.
constexpr int64_t kSovetskaya = 760000010000123LL;
constexpr uint32_t kYaroslavl = 1000;
// Both processes run on this one moment, so a date written by a save can be compared to the bit.
// The unit is days, hence 10 hours as 10.0 / 24.
const TDateTime kClock = EncodeDate(2025, 3, 14) + 10.0 / 24; // a Friday morning, UTC

// Plain byte search with no notion of field borders. The parts searched for therefore start with
// the field's id and type, which keeps a bare number or text from matching inside some other
// field.
bool Holds(const TBytes& body, const TBytes& part)
{
    return std::search(body.begin(), body.end(), part.begin(), part.end()) != body.end();
}
// Low byte first: 2200 is 0x0898 and goes out as 98 08.
TBytes Le16(int v)
{
    return {uint8_t(v), uint8_t(v >> 8)};
}
// A date field of a record on the wire: id, type 3, the double in little-endian order.
TBytes DateField(int id, TDateTime value)
{
    // The bits are copied rather than the double cast, and the shifts below put the lowest byte
    // first whatever the byte order of the host.
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    TBytes out = Cat({Le16(id), {3}});
    for (int i = 0; i < 8; ++i)
        out.push_back(uint8_t(bits >> (8 * i)));
    return out;
}
// A string field of a record on the wire: id, type 4, length, the cp1251 bytes.
TBytes StringField(int id, const char* utf8)
{
    // The length is taken after the conversion, since it counts cp1251 bytes: "ЯР-2025/020" is 11
    // bytes here but 13 in UTF-8.
    const TBytes text = Cp(utf8);
    return Cat({Le16(id), {4}, Le32(int32_t(text.size())), text});
}

// The order of the answer is kept. A value that is not an array gives an empty list, so a missing
// reply fails the comparison instead of stopping the test.
QStringList Names(const QJsonValue& people)
{
    QStringList out;
    for (const QJsonValue& p : people.toArray())
        out << p[QStringLiteral("name")].toString();
    return out;
}
// Sorted, so that expectations do not depend on the order in which the peer lists its rows.
std::vector<int> Codes(const QJsonValue& rows)
{
    std::vector<int> out;
    for (const QJsonValue& r : rows.toArray())
        out.push_back(r[QStringLiteral("code")].toInt());
    std::sort(out.begin(), out.end());
    return out;
}
// When no row has the code the result is a null value. Indexing it further yields undefined and
// then an empty string or zero, which lets the polling conditions read a field before the row has
// arrived.
QJsonValue RowOf(const QJsonValue& rows, int code)
{
    for (const QJsonValue& r : rows.toArray())
        if (r[QStringLiteral("code")].toInt() == code)
            return r;
    return QJsonValue();
}

// Adds the second workstation and a fixed clock to the single-session fixture. The tests act
// through ARM1's dialogs or through server commands, then question the peer process by text
// requests answered in JSON.
class TwoSessionTest : public EditFixture {
protected:
    void SetUp() override
    {
        // The clock is set after the base fixture's own setup and stays fixed until TearDown
        // resets it.
        EditFixture::SetUp();
        SetTestClock(kClock);
    }
    void TearDown() override
    {
        // The peer is stopped first, while the base fixture is still up. This also covers a test
        // that left early at a failed ASSERT, because TearDown runs then too.
        peer_.Stop();
        // The wizard hook is static and would otherwise carry over into the next test.
        TFrContractInfo::SetContractWizard(nullptr);
        ResetTestClock();
        EditFixture::TearDown();
    }
    void StartPeer()
    {
        // Called after Connect in each test. A failed ASSERT leaves just this helper, so the
        // reason is streamed here, where it is still known.
        QString why;
        ASSERT_TRUE(peer_.Start(server_->Port(),
                                {QStringLiteral("--workstation"), QStringLiteral("ARM2"),
                                 QStringLiteral("--clock"), QString::number(kClock, 'f', 8),
                                 QStringLiteral("--kladr"), QStringLiteral(MIRVALE_DEMO_KLADR_DIR)},
                                &why))
            << why.toStdString();
    }
    // ARM2 has handed on no exception.
    void ExpectPeerClean()
    {
        // A reply that is no array counts as a failure too, so a peer that does not answer
        // properly cannot pass for one without errors.
        const QJsonValue errors = peer_.Ask(QStringLiteral("errors"));
        EXPECT_TRUE(errors.isArray() && errors.toArray().isEmpty())
            << QJsonDocument(errors.toArray()).toJson().toStdString();
    }
    void Command(const std::string& line)
    {
        // Commands change the server's data directly, without passing through either workstation.
        // The test stops waiting on nothing sooner this way: a refused command is reported here
        // with its text.
        const std::string reply = server_->Command(line);
        ASSERT_EQ(reply.substr(0, 2), "OK") << line << ": " << reply;
    }

    // The wizard run from the contract frame: a legal entity with its signer and its address.
    static void FillNewContract(TFmContractEdit* w)
    {
        // The wizard is walked page by page, and the page is checked after the moves, so a page
        // that refuses its input fails here and not later in the frames.
        w->BtNext->click();
        ASSERT_EQ(w->Page(), TFmContractEdit::pgCompany);
        // The signer is typed into the people fields of the company page without pressing any add
        // button; moving on with the Next button is what takes the person into the contract.
        w->CompanyPeople->EdSurname->setText(QStringLiteral("Лебедев"));
        w->CompanyPeople->EdName->setText(QStringLiteral("Андрей"));
        w->CompanyPeople->EdThirdName->setText(QStringLiteral("Петрович"));
        w->CompanyPeople->EdPhone->setText(QStringLiteral("+7 915 100-20-30"));
        w->EdName->setText(QStringLiteral("ООО «Северный путь»"));
        w->EdPhone->setText(QStringLiteral("8 (4852) 33-44-55"));
        // The handler is registered before the action that opens the address dialog, and it fills
        // and saves that dialog when it appears. The same order holds wherever WhenShown is used
        // here.
        WhenShown<TFmAddressEdit>([](TFmAddressEdit* d) {
            // Region, city and street are picked from the widest to the narrowest, by the parts of
            // kSovetskaya.
            ASSERT_TRUE(d->CBRegion->SelectObject(76));
            ASSERT_TRUE(d->CBCity->SelectObject(int(kYaroslavl)));
            ASSERT_TRUE(d->CBStreet->SelectObject(123));
            d->EdBuild->setText(QStringLiteral("12"));
            d->BtSaveClick();
        });
        w->Address->CBNoAddr->setChecked(false); // the address button shows once the box is unticked
        w->Address->ActEditExecute();
        w->BtNext->click();
        ASSERT_EQ(w->Page(), TFmContractEdit::pgFinance) << "the typed signer added";
        w->EdINN->setText(QStringLiteral("7604000010"));
        // Three more pages lie between the finance page and the last one, where the Add button
        // finishes the wizard.
        for (int i = 0; i < 3; ++i)
            w->BtNext->click();
        ASSERT_EQ(w->Page(), TFmContractEdit::pgInfo);
        w->BtAdd->click();
    }

    // Chooses an address on Sovetskaya street in the address dialog the frame opens.
    static void AddAddress(TFrAddressInfo* frame, const char* house)
    {
        frame->CBNoAddr->setChecked(false);
        // The handler holds its own copy of the text, so it does not depend on the caller's
        // pointer when the dialog appears.
        const QString h = QString::fromUtf8(house);
        WhenShown<TFmAddressEdit>([h](TFmAddressEdit* d) {
            ASSERT_TRUE(d->CBRegion->SelectObject(76));
            ASSERT_TRUE(d->CBCity->SelectObject(int(kYaroslavl)));
            ASSERT_TRUE(d->CBStreet->SelectObject(123));
            d->EdBuild->setText(h);
            d->BtSaveClick();
        });
        frame->ActEditExecute();
    }
    // A new vehicle's card filled in as the operator does: plate, VIN, name, a new contract made in
    // the wizard, its own address, the device and one driver.
    void FillNewVehicle(TFmVehicleEdit* card)
    {
        // Typed in lower case and, for the plate, in Cyrillic on purpose: the save is expected to
        // send "A777AA76" in Latin capitals and the VIN in capitals.
        card->EdNumber->setText(QStringLiteral("а777аа76"));
        card->EdVIN->setText(QStringLiteral("xta21099012345678"));
        card->EdName->setText(QStringLiteral("Эвакуатор 1"));
        card->ContractInfo->EdNumber->setText(QStringLiteral("ЯР-2025/020"));
        Answers = {true};
        WhenShown<TFmContractEdit>([](TFmContractEdit* w) { FillNewContract(w); });
        // The finished wizard leaves the contract pending in the frame. It goes to the server when
        // the vehicle's card is saved, which is why the tests can clear the received frames after
        // this and still see the contract's update.
        card->ContractInfo->EditContractExecute();
        ASSERT_NE(card->ContractInfo->PendingContract, nullptr);
        AddAddress(card->AddressInfo, "30");
        card->EdSerial->setText(QStringLiteral("T10-007777"));
        WhenShown<TFmPeopleEdit>([](TFmPeopleEdit* d) {
            d->EdSurname->setText(QStringLiteral("Сидоров"));
            d->EdName->setText(QStringLiteral("Павел"));
            d->EdMobilePhone->setText(QStringLiteral("+7 920 555-66-77"));
            d->CLBStatus->SetChecked(1, true); // driver
            d->BtSaveClick();
        });
        card->PeopleList->ActionList->Execute(card->PeopleList->ActAdd);
        // The message calls front() on the list, which is fine because the streamed part is
        // evaluated only after the expectation has failed, when the list cannot be empty.
        ASSERT_TRUE(HandledErrors().empty()) << HandledErrors().front().toStdString();
    }
    // What the card last showed or handed on, for a failed expectation.
    std::string Shown() const
    {
        // Both lists are checked before back(), as the text is wanted even when neither a notice
        // nor an error was recorded; the result is then a single space.
        return (Notices().empty() ? std::string() : Notices().back().text.toStdString()) + " "
               + (HandledErrors().empty() ? std::string() : HandledErrors().back().toStdString());
    }

    // Idle until StartPeer; TearDown stops it.
    TPeerProcess peer_;
};

// Each step changes the server by a command and waits for the change to surface. Nothing is edited
// in a dialog, so what is seen comes from the server's own announcements.
TEST_F(TwoSessionTest, TheOtherSessionsListCardAndMapFollowTheServer)
{
    Connect();
    StartPeer();
    const QJsonValue rows = peer_.Ask(QStringLiteral("rows"));
    EXPECT_EQ(Codes(rows), (std::vector<int>{42, 43, 44})) << "the vehicles of ARM2";
    EXPECT_EQ(RowOf(rows, 42)[QStringLiteral("name")].toString(), QStringLiteral("Доставка 3"));

    // A field changed on the server: the row follows on both workstations.
    Command("set 20 42 2002 Развозка 5");
    // A change reaches the peer some time after the command, so it is polled for. The answer is
    // then checked again by an ordinary expectation, which shows the value actually held.
    const QJsonValue renamed = peer_.Until(QStringLiteral("rows"), [](const QJsonValue& v) {
        return RowOf(v, 42)[QStringLiteral("name")].toString() == QStringLiteral("Развозка 5");
    });
    EXPECT_EQ(RowOf(renamed, 42)[QStringLiteral("name")].toString(), QStringLiteral("Развозка 5"));
    // ARM1 runs in this process, so its table is read directly. Names are stored in cp1251 and
    // need converting before the comparison.
    EXPECT_TRUE(ApplyUntil([] {
        return FromCp1251(TGenericData::TblVehicle->GetRecSafe(42)->NAME) == QStringLiteral("Развозка 5");
    }));

    // A new GPS point moves the vehicle's marker.
    Command("move 43 57.7012 39.9105 35");
    const QJsonValue marker = peer_.Until(QStringLiteral("map 43"), [](const QJsonValue& v) {
        // Exact comparison of doubles works because the coordinate comes from the same decimal
        // text and is not rounded on its way to the map.
        return v[QStringLiteral("lat")].toDouble() == 57.7012;
    });
    EXPECT_TRUE(marker[QStringLiteral("found")].toBool());
    EXPECT_DOUBLE_EQ(marker[QStringLiteral("lat")].toDouble(), 57.7012);
    EXPECT_DOUBLE_EQ(marker[QStringLiteral("lng")].toDouble(), 39.9105);

    // A person added to the vehicle shown in the card.
    ASSERT_EQ(peer_.Ask(QStringLiteral("select 42")), QJsonValue(true));
    // Vehicle 42 was selected just before, and the card's text is awaited without selecting it
    // again: the open card must refresh by itself.
    Command("person 42 0 Новиков");
    const QJsonValue card = peer_.Until(QStringLiteral("card"), [](const QJsonValue& v) {
        return v.toString().contains(QStringLiteral("Новиков"));
    });
    EXPECT_TRUE(card.toString().contains(QStringLiteral("Новиков"))) << card.toString().toStdString();

    // Workstation sets: 44 leaves ARM2 for ARM1, 41 joins ARM2 with its people.
    Command("computers 44 3");
    // Code 3 is ARM1 and 7 is ARM2. The set {3} takes 44 out of the peer's {42, 43, 44} and the
    // set {3, 7} brings 41 in, which leaves {41, 42, 43}.
    Command("computers 41 3,7");
    const QJsonValue moved = peer_.Until(QStringLiteral("rows"), [](const QJsonValue& v) {
        return Codes(v) == std::vector<int>{41, 42, 43};
    });
    EXPECT_EQ(Codes(moved), (std::vector<int>{41, 42, 43}));
    const QJsonValue v41 = peer_.Ask(QStringLiteral("vehicle 41"));
    EXPECT_FALSE(v41[QStringLiteral("people")].toArray().isEmpty()) << "sent in full";
    // Vehicle 41 was unknown to ARM2 until now, so its track has to come along with the record.
    EXPECT_GT(v41[QStringLiteral("moves")].toInt(), 0);
    // The lookup gives null as long as ARM1 does not hold the vehicle.
    EXPECT_TRUE(ApplyUntil([] { return TGenericData::TblVehicle->GetRec(44) != nullptr; }));
    ExpectPeerClean();
}

TEST_F(TwoSessionTest, ANewVehicleWithANewContractGoesOutContractFirstAndTheOtherSessionFollows)
{
    Connect();
    StartPeer();
    // Code 0 opens the card for a new vehicle. The card then has a real code before anything is
    // saved, and the update is expected to carry that same code.
    auto card = std::make_unique<TFmVehicleEdit>(0);
    ASSERT_TRUE(card->Ready);
    const int32_t code = card->Code;
    ASSERT_GT(code, 0) << "the key of the vehicle's lock";
    FillNewVehicle(card.get());
    // Noted now because the card is destroyed before the frames and the peer's answers are
    // compared with it.
    const int32_t contract = card->ContractInfo->PendingContract->Code;

    // Drops what opening the card and running the wizard sent, so that the list below holds the
    // traffic of the save alone.
    server_->ClearReceivedFrames();
    card->BtAddClick();
    ASSERT_EQ(card->ModalResult(), int(mrOk)) << Shown();
    // The card is closed before the frames are counted; a lock released separately on closing
    // would then appear as an extra frame.
    card.reset();
    ASSERT_TRUE(HandledErrors().empty()) << HandledErrors().front().toStdString();
    // The number checked, the contract, then the vehicle; both locks consumed by the updates.
    ASSERT_EQ(SentCodes(), (std::vector<int>{37, 33, 33}));
    const std::vector<TBytes> updates = Sent(33);
    const TBytes& c = updates[0];
    const TBytes& v = updates[1];
    // Guards the iterator arithmetic below, which would run past the end of a shorter body.
    ASSERT_GT(c.size(), 12u);
    // The contract, new (4095 | 0x1000): all 19 fields, both slave tables holding a row, the key first.
    EXPECT_EQ(TBytes(c.begin(), c.begin() + 12),
              Cat({{22, 1, 22}, Le16(19), Le16(2200), {1}, Le32(contract)}));
    EXPECT_TRUE(Holds(c, StringField(2214, "ЯР-2025/020")));
    EXPECT_TRUE(Holds(c, StringField(2202, "ООО «Северный путь»")));
    // Typed as "8 (4852) 33-44-55": the punctuation and the leading 8 go, and ten digits remain.
    EXPECT_TRUE(Holds(c, StringField(2203, "4852334455"))) << "the stored form of the phone";
    // A slave table is sent as field id, type 9, row count and a table byte. That byte is 31 for
    // addresses and 30 for people, in the contract and in the vehicle alike.
    EXPECT_TRUE(Holds(c, Cat({Le16(2250), {9}, Le32(1), {31}}))) << "one address";
    EXPECT_TRUE(Holds(c, Cat({Le16(2251), {9}, Le32(1), {30}}))) << "one person";
    // The vehicle, new (0x1000), with its own fields, address, people and workstation set (0x71): 17 own
    // fields, ADDRESS, PEOPLE and CODE_COMPUTER, which comes last and is empty ("Любой АРМ").
    ASSERT_GT(v.size(), 12u);
    EXPECT_EQ(TBytes(v.begin(), v.begin() + 12), Cat({{20, 1, 20}, Le16(20), Le16(2000), {1}, Le32(code)}));
    // The reason for the order of the two updates: the vehicle names the contract by its code, so
    // the contract has to be on the server first.
    EXPECT_TRUE(Holds(v, Cat({Le16(2008), {7}, Le32(contract)}))) << "the saved contract's code";
    EXPECT_TRUE(Holds(v, StringField(2012, "A777AA76"))) << "the plate in Latin letters";
    EXPECT_TRUE(Holds(v, StringField(2013, "XTA21099012345678")));
    // Compared bit for bit, which the fixed clock makes possible.
    EXPECT_TRUE(Holds(v, DateField(2009, kClock))) << "registered now, in UTC";
    EXPECT_TRUE(Holds(v, Cat({Le16(2052), {9}, Le32(1), {31}})));
    EXPECT_TRUE(Holds(v, Cat({Le16(2054), {9}, Le32(1), {30}})));
    // The pattern stops before the row count, so even an empty events table in the frame would be
    // noticed.
    EXPECT_FALSE(Holds(v, Cat({Le16(2051), {9}}))) << "no events";
    EXPECT_FALSE(Holds(v, Cat({Le16(2055), {9}}))) << "no moves";
    // An empty list takes 7 bytes: 2 of id, 1 of type and 4 for the count of zero. Comparing the
    // tail also proves that the field comes last.
    EXPECT_EQ(TBytes(v.end() - 7, v.end()), Cat({Le16(2050), {6}, Le32(0)}));

    // ARM2: the new row with its contract, the card with the contract's client and the driver, and the
    // marker once the vehicle reports a position.
    const QString number = QString::number(code);
    const QJsonValue rows = peer_.Until(QStringLiteral("rows"), [code](const QJsonValue& r) {
        return RowOf(r, code).isObject();
    });
    const QJsonValue row = RowOf(rows, code);
    ASSERT_TRUE(row.isObject());
    EXPECT_EQ(row[QStringLiteral("reg")].toString(), QStringLiteral("A777AA76"));
    EXPECT_EQ(row[QStringLiteral("name")].toString(), QStringLiteral("Эвакуатор 1"));
    EXPECT_TRUE(row[QStringLiteral("contract")].toString().contains(QStringLiteral("ЯР-2025/020")))
        << row[QStringLiteral("contract")].toString().toStdString();
    // Asked once, without polling, since the row that was waited for above shows that the vehicle
    // has arrived.
    const QJsonValue stored = peer_.Ask(QStringLiteral("vehicle ") + number);
    EXPECT_EQ(stored[QStringLiteral("contract")].toInt(), contract);
    EXPECT_EQ(Names(stored[QStringLiteral("people")]), QStringList{QStringLiteral("Сидоров Павел")});
    ASSERT_EQ(stored[QStringLiteral("addresses")].toArray().size(), 1);
    EXPECT_EQ(stored[QStringLiteral("addresses")][0][QStringLiteral("house")].toString(),
              QStringLiteral("30"));
    // The vehicle's own address is a reference into its address table and must point to the one
    // row there.
    EXPECT_EQ(stored[QStringLiteral("address")].toInt(),
              stored[QStringLiteral("addresses")][0][QStringLiteral("code")].toInt());
    EXPECT_TRUE(stored[QStringLiteral("computers")].toArray().isEmpty());
    const QJsonValue held = peer_.Ask(QStringLiteral("contract ") + QString::number(contract));
    EXPECT_EQ(held[QStringLiteral("number")].toString(), QStringLiteral("ЯР-2025/020"));
    EXPECT_EQ(held[QStringLiteral("company")].toString(), QStringLiteral("ООО «Северный путь»"));
    EXPECT_EQ(held[QStringLiteral("phone")].toString(), QStringLiteral("4852334455"));
    EXPECT_EQ(held[QStringLiteral("inn")].toString(), QStringLiteral("7604000010"));
    EXPECT_EQ(Names(held[QStringLiteral("people")]), QStringList{QStringLiteral("Лебедев Андрей Петрович")});
    // A bit test, as the status may carry other marks beside the signer's.
    EXPECT_EQ(held[QStringLiteral("people")][0][QStringLiteral("status")].toInt() & 4, 4) << "the signer";
    const QJsonArray contractAddresses = held[QStringLiteral("addresses")].toArray();
    ASSERT_EQ(contractAddresses.size(), 1);
    EXPECT_EQ(held[QStringLiteral("address")].toInt(), contractAddresses[0][QStringLiteral("code")].toInt());
    // The street returns as the full code in text form, although the dialog chose it by its last
    // part, 123.
    EXPECT_EQ(contractAddresses[0][QStringLiteral("street")].toString(), QString::number(kSovetskaya));
    EXPECT_EQ(contractAddresses[0][QStringLiteral("house")].toString(), QStringLiteral("12"));

    ASSERT_EQ(peer_.Ask(QStringLiteral("select ") + number), QJsonValue(true));
    const QString cardText = peer_.Ask(QStringLiteral("card")).toString();
    EXPECT_TRUE(cardText.contains(QStringLiteral("Северный путь"))) << cardText.toStdString();
    EXPECT_TRUE(cardText.contains(QStringLiteral("Сидоров"))) << cardText.toStdString();
    EXPECT_EQ(peer_.Ask(QStringLiteral("shot TwoSessionsPeer.png")), QJsonValue(true));
    // Taken before the move command, so that the marker seen later is known to come from the
    // reported position.
    const QJsonValue none = peer_.Ask(QStringLiteral("map ") + number);
    EXPECT_FALSE(none[QStringLiteral("visible")].toBool()) << "no position yet";
    Command("move " + std::to_string(code) + " 57.6500 39.8700 15");
    const QJsonValue marker = peer_.Until(QStringLiteral("map ") + number, [](const QJsonValue& m) {
        return m[QStringLiteral("visible")].toBool();
    });
    EXPECT_DOUBLE_EQ(marker[QStringLiteral("lat")].toDouble(), 57.65);
    EXPECT_DOUBLE_EQ(marker[QStringLiteral("lng")].toDouble(), 39.87);
    ExpectPeerClean();
}

TEST_F(TwoSessionTest, AContractChangedFromACardShowsInTheOtherSessionsCard)
{
    Connect();
    StartPeer();
    // Vehicle 42 of contract 1 is shown on both workstations; ARM2 looks at its card.
    ASSERT_EQ(peer_.Ask(QStringLiteral("select 42")), QJsonValue(true));
    // The old name is confirmed first; without this the later wait for the new name would not
    // prove a change.
    ASSERT_TRUE(peer_.Ask(QStringLiteral("card")).toString().contains(QStringLiteral("Волга-Логистик")));

    auto card = std::make_unique<TFmVehicleEdit>(42);
    ASSERT_TRUE(card->Ready);
    ASSERT_EQ(card->ContractInfo->GetContractCode(), 1);
    WhenShown<TFmContractEdit>([](TFmContractEdit* w) {
        w->BtNext->click();
        ASSERT_EQ(w->Page(), TFmContractEdit::pgCompany);
        w->EdName->setText(QStringLiteral("ООО «Волга-Транзит»"));
        for (int i = 0; i < 5; ++i)
            w->BtNext->click();
        ASSERT_EQ(w->Page(), TFmContractEdit::pgInfo);
        w->BtAdd->click();
    });
    card->ContractInfo->EditContractExecute();
    // The edit of a stored contract is held back in the frame just like a new one, and differs by
    // PendingIsNew.
    ASSERT_NE(card->ContractInfo->PendingContract, nullptr);
    ASSERT_FALSE(card->ContractInfo->PendingIsNew);
    ASSERT_TRUE(card->CBAnswer->SelectObject(12)) << "the demo vehicle has no responsible employee";
    server_->ClearReceivedFrames();
    card->BtAddClick();
    ASSERT_EQ(card->ModalResult(), int(mrOk)) << Shown();
    card.reset();
    // A new contract gives {37, 33, 33}; here the number was not touched and two updates remain,
    // the contract's still ahead of the vehicle's.
    EXPECT_EQ(SentCodes(), (std::vector<int>{33, 33})) << "no uniqueness check for a stored contract";
    const std::vector<TBytes> updates = Sent(33);
    EXPECT_EQ(TBytes(updates[0].begin(), updates[0].begin() + 3), (TBytes{22, 0, 22}));
    EXPECT_TRUE(Holds(updates[0], StringField(2203, "74852451230"))) << "the stored phone, not its display";
    EXPECT_EQ(TBytes(updates[1].begin(), updates[1].begin() + 3), (TBytes{20, 0, 20}));
    // The vehicle keeps pointing to contract 1, so the peer's card changes through the contract's
    // record and not through a new reference.
    EXPECT_TRUE(Holds(updates[1], Cat({Le16(2008), {7}, Le32(1)})));

    // ARM2 has not selected the vehicle again since the start, so the open card has to follow a
    // change in a linked record.
    const QJsonValue shown = peer_.Until(QStringLiteral("card"), [](const QJsonValue& v) {
        return v.toString().contains(QStringLiteral("Волга-Транзит"));
    });
    EXPECT_TRUE(shown.toString().contains(QStringLiteral("Волга-Транзит"))) << shown.toString().toStdString();
    EXPECT_TRUE(shown.toString().contains(QStringLiteral("ЯР-2024/001")));
    EXPECT_EQ(peer_.Ask(QStringLiteral("contract 1"))[QStringLiteral("phone")].toString(),
              QStringLiteral("74852451230"));
    ExpectPeerClean();
}

TEST_F(TwoSessionTest, APersonsNewAddressTravelsWithTheVehicleAlthoughItsOwnAddressStays)
{
    Connect();
    StartPeer();
    auto card = std::make_unique<TFmVehicleEdit>(42);
    ASSERT_TRUE(card->Ready);
    WhenShown<TFmPeopleEdit>([](TFmPeopleEdit* d) {
        d->EdSurname->setText(QStringLiteral("Кравцов"));
        d->EdName->setText(QStringLiteral("Игорь"));
        d->EdMobilePhone->setText(QStringLiteral("+7 920 444-55-66"));
        d->CLBStatus->SetChecked(1, true);
        // A dialog within a dialog: this handler runs inside the person's dialog and registers the
        // one for the address dialog before opening it.
        AddAddress(d->Address, "44");
        d->BtSaveClick();
    });
    card->PeopleList->ActionList->Execute(card->PeopleList->ActAdd);
    ASSERT_TRUE(HandledErrors().empty()) << HandledErrors().front().toStdString();
    // The card's address frame reports no change, so the address table must go out on account of
    // the person alone.
    ASSERT_FALSE(card->AddressInfo->Modified) << "the card's own address is untouched";
    ASSERT_TRUE(card->CBAnswer->SelectObject(12));
    server_->ClearReceivedFrames();
    card->BtAddClick();
    ASSERT_EQ(card->ModalResult(), int(mrOk)) << Shown();
    card.reset();
    ASSERT_EQ(Updates(20).size(), 1u);
    const TBytes v = Updates(20)[0];
    // Two rows are the vehicle's own address and the new one; the three people below are the two
    // stored ones and the one just added.
    EXPECT_TRUE(Holds(v, Cat({Le16(2052), {9}, Le32(2), {31}}))) << "both addresses, the person's new one";
    EXPECT_TRUE(Holds(v, Cat({Le16(2054), {9}, Le32(3), {30}}))) << "driver, owner and the new driver";

    // ARM2: the new person points to an address it holds.
    const QJsonValue after = peer_.Until(QStringLiteral("vehicle 42"), [](const QJsonValue& x) {
        return Names(x[QStringLiteral("people")]).contains(QStringLiteral("Кравцов Игорь"));
    });
    // Zero stands for a person not found or without an address, and the ASSERT after the loop
    // rejects both.
    int personAddress = 0;
    for (const QJsonValue& p : after[QStringLiteral("people")].toArray())
        if (p[QStringLiteral("name")].toString() == QStringLiteral("Кравцов Игорь"))
            personAddress = p[QStringLiteral("address")].toInt();
    ASSERT_NE(personAddress, 0);
    // Collects the house of each address with the person's code. Equality with a one-item list
    // proves that the reference resolves, and to a single row.
    QStringList houses;
    for (const QJsonValue& a : after[QStringLiteral("addresses")].toArray())
        if (a[QStringLiteral("code")].toInt() == personAddress)
            houses << a[QStringLiteral("house")].toString();
    EXPECT_EQ(houses, QStringList{QStringLiteral("44")});
    ExpectPeerClean();
}

TEST_F(TwoSessionTest, AfterAFailedVehicleUpdateTheNextSaveSendsTheContractNoMore)
{
    Connect();
    StartPeer();
    auto card = std::make_unique<TFmVehicleEdit>(0);
    ASSERT_TRUE(card->Ready);
    FillNewVehicle(card.get());
    const int32_t contract = card->ContractInfo->PendingContract->Code;
    // The contract's update passes, the vehicle's is refused once.
    server_->AddFault(TsParseFault("error,req=33,skip=1,times=1,code=16,text=Отказ сервера"));
    server_->ClearReceivedFrames();
    card->BtAddClick();
    EXPECT_NE(card->ModalResult(), int(mrOk)) << "the card stays open";
    ASSERT_EQ(HandledErrors().size(), 1u);
    EXPECT_EQ(HandledErrors().back(), QStringLiteral("Отказ сервера"));
    EXPECT_EQ(card->ContractInfo->GetContractCode(), contract) << "the frame names the saved contract";

    // Counting the updates since the fault was set: the contract's passed, the vehicle's was
    // refused, and the coming one is the third, beyond the single refusal.
    server_->ClearReceivedFrames();
    card->BtAddClick();
    ASSERT_EQ(card->ModalResult(), int(mrOk));
    // Neither the number check nor the contract goes out again, because the frame now refers to
    // the saved contract instead of a pending one.
    EXPECT_EQ(SentCodes(), std::vector<int>{33}) << "the vehicle alone";
    ASSERT_EQ(Updates(20).size(), 1u);
    // The refused update left no vehicle on the server, so the card must still send it as new,
    // with 1 in the middle header byte.
    EXPECT_EQ(Updates(20)[0][1], 1) << "still a new vehicle";
    card.reset();
    const QJsonValue held = peer_.Until(QStringLiteral("contract ") + QString::number(contract),
                                        [](const QJsonValue& c) {
                                            return c[QStringLiteral("found")].toBool();
                                        });
    EXPECT_EQ(held[QStringLiteral("number")].toString(), QStringLiteral("ЯР-2025/020"));
    ExpectPeerClean();
}

TEST_F(TwoSessionTest, ACardOpenWhileEventsAndMovesArriveKeepsThemAfterItsSave)
{
    Connect();
    StartPeer();
    // This pointer is used again after the save, so the save has to update the record in place;
    // replacing the object would leave the later checks reading a dead one.
    TVehicle* stored = TGenericData::TblVehicle->GetRecSafe(42);
    const size_t events = stored->EVENT->GetCount();
    const size_t moves = stored->MOVE->GetCount();
    const QJsonValue before = peer_.Ask(QStringLiteral("vehicle 42"));
    ASSERT_TRUE(before[QStringLiteral("found")].toBool());

    // Opened before the event and the move arrive, so the card starts from a state that lacks
    // both.
    auto card = std::make_unique<TFmVehicleEdit>(42);
    ASSERT_TRUE(card->Ready);
    Command("event 42 3 Тревожная кнопка");
    Command("move 42 57.6402 39.8731 25");
    // Both arrivals must be in ARM1's table before the save; otherwise the test could pass merely
    // because they came after it.
    ASSERT_TRUE(ApplyUntil([&] {
        return stored->EVENT->GetCount() == events + 1 && stored->MOVE->GetCount() == moves + 1;
    }));
    card->EdName->setText(QStringLiteral("Доставка 3А"));
    ASSERT_TRUE(card->CBAnswer->SelectObject(13)) << "the demo vehicle has no responsible employee";
    server_->ClearReceivedFrames();
    card->BtAddClick();
    ASSERT_EQ(card->ModalResult(), int(mrOk)) << Shown();
    card.reset();
    EXPECT_EQ(FromCp1251(stored->NAME), QStringLiteral("Доставка 3А"));
    EXPECT_EQ(stored->EVENT->GetCount(), events + 1) << "the event that came while the card was open";
    EXPECT_EQ(stored->MOVE->GetCount(), moves + 1) << "the move that came while the card was open";
    ASSERT_EQ(Updates(20).size(), 1u);
    const TBytes v = Updates(20)[0];
    EXPECT_EQ(TBytes(v.begin(), v.begin() + 3), (TBytes{20, 0, 20})) << "an existing vehicle";
    // Events and moves stay out of the update, so a card opened earlier cannot carry its older
    // lists to the server.
    EXPECT_FALSE(Holds(v, Cat({Le16(2051), {9}})));
    EXPECT_FALSE(Holds(v, Cat({Le16(2055), {9}})));
    // Two codes make the field 15 bytes long: 2 of id, 1 of type, 4 of count and 4 for each code.
    // Workstations 3 and 7 are kept as they were.
    EXPECT_EQ(TBytes(v.end() - 15, v.end()), Cat({Le16(2050), {6}, Le32(2), Le32(3), Le32(7)}));

    // ARM2 has the new name, the event and the move, and the marker at the new point.
    const QJsonValue after = peer_.Until(QStringLiteral("vehicle 42"), [](const QJsonValue& x) {
        return x[QStringLiteral("name")].toString() == QStringLiteral("Доставка 3А");
    });
    EXPECT_EQ(after[QStringLiteral("name")].toString(), QStringLiteral("Доставка 3А"));
    // Compared with the counts taken before the card was opened, so the demo data may grow without
    // changing the test.
    EXPECT_EQ(after[QStringLiteral("events")].toInt(), before[QStringLiteral("events")].toInt() + 1);
    EXPECT_EQ(after[QStringLiteral("moves")].toInt(), before[QStringLiteral("moves")].toInt() + 1);
    const QJsonValue marker = peer_.Ask(QStringLiteral("map 42"));
    EXPECT_DOUBLE_EQ(marker[QStringLiteral("lat")].toDouble(), 57.6402);
    EXPECT_DOUBLE_EQ(marker[QStringLiteral("lng")].toDouble(), 39.8731);
    ExpectPeerClean();
}

} // namespace
