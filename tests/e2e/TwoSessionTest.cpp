// Two workstations against one test server: this process is ARM1 with the real dialogs, the peer
// process is ARM2 with its vehicle list, information pane and map. What ARM1 saves reaches the
// server in the right frames and order, and ARM2's panes follow it and the server's own changes.
#include "EditFixture.h"
#include "PeerProcess.h"

#include "domain/Contract.h"
#include "domain/Vehicle.h"
#include "link/Clientrequest.h"
#include "platform/Cp1251.h"
#include "platform/DateTime.h"
#include "platform/TextUtils.h"
#include "ui/AddressEditForm.h"
#include "ui/AddressInfoFrame.h"
#include "ui/ContractEditForm.h"
#include "ui/ContractInfoFrame.h"
#include "ui/PeopleSelectFrame.h"

#include <QCheckBox>
#include <QJsonArray>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

namespace {

constexpr int64_t kSovetskaya = 760000010000123LL;
constexpr uint32_t kYaroslavl = 1000;
const TDateTime kClock = EncodeDate(2025, 3, 14) + 10.0 / 24; // a Friday morning, UTC

bool Holds(const TBytes& body, const TBytes& part)
{
    return std::search(body.begin(), body.end(), part.begin(), part.end()) != body.end();
}
TBytes Le16(int v)
{
    return {uint8_t(v), uint8_t(v >> 8)};
}
// A string field of a record on the wire: id, type 4, length, the cp1251 bytes.
TBytes StringField(int id, const char* utf8)
{
    const TBytes text = Cp(utf8);
    return Cat({Le16(id), {4}, Le32(int32_t(text.size())), text});
}

QStringList Names(const QJsonValue& people)
{
    QStringList out;
    for (const QJsonValue& p : people.toArray())
        out << p[QStringLiteral("name")].toString();
    return out;
}
std::vector<int> Codes(const QJsonValue& rows)
{
    std::vector<int> out;
    for (const QJsonValue& r : rows.toArray())
        out.push_back(r[QStringLiteral("code")].toInt());
    std::sort(out.begin(), out.end());
    return out;
}
QJsonValue RowOf(const QJsonValue& rows, int code)
{
    for (const QJsonValue& r : rows.toArray())
        if (r[QStringLiteral("code")].toInt() == code)
            return r;
    return QJsonValue();
}

class TwoSessionTest : public EditFixture {
protected:
    void SetUp() override
    {
        EditFixture::SetUp();
        SetTestClock(kClock);
    }
    void TearDown() override
    {
        peer_.Stop();
        TFrContractInfo::SetContractWizard(nullptr);
        ResetTestClock();
        EditFixture::TearDown();
    }
    void StartPeer()
    {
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
        const QJsonValue errors = peer_.Ask(QStringLiteral("errors"));
        EXPECT_TRUE(errors.isArray() && errors.toArray().isEmpty())
            << QJsonDocument(errors.toArray()).toJson().toStdString();
    }
    void Command(const std::string& line)
    {
        const std::string reply = server_->Command(line);
        ASSERT_EQ(reply.substr(0, 2), "OK") << line << ": " << reply;
    }

    // The wizard run from the contract frame: a legal entity with its signer and its address.
    static void FillNewContract(TFmContractEdit* w)
    {
        w->BtNext->click();
        ASSERT_EQ(w->Page(), TFmContractEdit::pgCompany);
        w->CompanyPeople->EdSurname->setText(QStringLiteral("Лебедев"));
        w->CompanyPeople->EdName->setText(QStringLiteral("Андрей"));
        w->CompanyPeople->EdThirdName->setText(QStringLiteral("Петрович"));
        w->CompanyPeople->EdPhone->setText(QStringLiteral("+7 915 100-20-30"));
        w->EdName->setText(QStringLiteral("ООО «Северный путь»"));
        w->EdPhone->setText(QStringLiteral("8 (4852) 33-44-55"));
        WhenShown<TFmAddressEdit>([](TFmAddressEdit* d) {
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
        for (int i = 0; i < 3; ++i)
            w->BtNext->click();
        ASSERT_EQ(w->Page(), TFmContractEdit::pgInfo);
        w->BtAdd->click();
    }

    // The pending contract of the frame saved as the vehicle card saves it before its vehicle.
    int32_t SaveContractAsTheCard(TFrContractInfo& frame)
    {
        TContract* pending = frame.PendingContract.get();
        const int32_t code = pending->Code;
        const bool isNew = frame.PendingIsNew;
        if (isNew) {
            const AnsiString number = ToCp1251(Trim(FromCp1251(pending->CONTRACT_NUMBER)));
            EXPECT_TRUE(TCRequest::RequestCheckUnique(TGenericData::TblContract, number).IsOK());
        }
        auto* client = dynamic_cast<IClient*>(TGenericData::TblContract);
        auto* stored = client ? dynamic_cast<TContract*>(client->GetClientRec(code, isNew)) : nullptr;
        EXPECT_NE(stored, nullptr);
        if (!stored)
            return 0;
        stored->CopyFrom(pending);
        const TSockResult r =
            TCRequest::RequestUpdateRecord(TGenericData::TblContract, code, 4095 | (isNew ? 0x1000 : 0));
        EXPECT_TRUE(r.IsOK()) << r.GetText().toStdString();
        frame.FreeNewContract();
        TChangeItem item;
        item.Code = code;
        item.Changes = 1;
        TCViewer::NotifyViewers(tiContract, &item);
        return code;
    }

    TPeerProcess peer_;
};

TEST_F(TwoSessionTest, ANewContractFromTheWizardGoesOutWholeAndTheOtherSessionHoldsIt)
{
    Connect();
    StartPeer();
    TFrContractInfo::SetContractWizard(&RunContractWizard);
    TFrContractInfo frame(nullptr, nullptr);
    frame.EdNumber->setText(QStringLiteral("ЯР-2025/010"));
    ASSERT_EQ(frame.EditAction(), frame.ActAdd);
    Answers = {true};
    WhenShown<TFmContractEdit>([](TFmContractEdit* w) { FillNewContract(w); });
    frame.EditContractExecute();
    ASSERT_NE(frame.PendingContract, nullptr);
    ASSERT_TRUE(frame.PendingIsNew);
    ASSERT_TRUE(HandledErrors().empty()) << HandledErrors().front().toStdString();
    EXPECT_TRUE(Sent(33).empty()) << "the wizard sends nothing";

    server_->ClearReceivedFrames();
    const int32_t code = SaveContractAsTheCard(frame);
    ASSERT_GT(code, 0);
    const std::vector<TBytes> updates = Sent(33);
    ASSERT_EQ(updates.size(), 1u);
    const TBytes& body = updates[0];
    // Table 22, new; the record of table 22 with all 19 fields (both slave tables hold rows), the key
    // first.
    ASSERT_GT(body.size(), 12u);
    EXPECT_EQ(TBytes(body.begin(), body.begin() + 12),
              Cat({{22, 1, 22}, Le16(19), Le16(2200), {1}, Le32(code)}));
    EXPECT_TRUE(Holds(body, StringField(2214, "ЯР-2025/010")));
    EXPECT_TRUE(Holds(body, StringField(2202, "ООО «Северный путь»")));
    EXPECT_TRUE(Holds(body, StringField(2203, "4852334455"))) << "the stored form of the phone";
    EXPECT_TRUE(Holds(body, Cat({Le16(2250), {9}, Le32(1), {31}}))) << "one address";
    EXPECT_TRUE(Holds(body, Cat({Le16(2251), {9}, Le32(1), {30}}))) << "one person";

    // ARM2 gets the contract with its signer and address as the server keeps them.
    const QJsonValue c = peer_.Until(QStringLiteral("contract ") + QString::number(code),
                                     [](const QJsonValue& v) { return v[QStringLiteral("found")].toBool(); });
    ASSERT_TRUE(c[QStringLiteral("found")].toBool());
    EXPECT_EQ(c[QStringLiteral("number")].toString(), QStringLiteral("ЯР-2025/010"));
    EXPECT_EQ(c[QStringLiteral("company")].toString(), QStringLiteral("ООО «Северный путь»"));
    EXPECT_EQ(c[QStringLiteral("phone")].toString(), QStringLiteral("4852334455"));
    EXPECT_EQ(c[QStringLiteral("inn")].toString(), QStringLiteral("7604000010"));
    EXPECT_EQ(Names(c[QStringLiteral("people")]), QStringList{QStringLiteral("Лебедев Андрей Петрович")});
    EXPECT_EQ(c[QStringLiteral("people")][0][QStringLiteral("status")].toInt() & 4, 4) << "the signer";
    const QJsonArray addresses = c[QStringLiteral("addresses")].toArray();
    ASSERT_EQ(addresses.size(), 1);
    EXPECT_EQ(c[QStringLiteral("address")].toInt(), addresses[0][QStringLiteral("code")].toInt());
    EXPECT_EQ(addresses[0][QStringLiteral("street")].toString(), QString::number(kSovetskaya));
    EXPECT_EQ(addresses[0][QStringLiteral("house")].toString(), QStringLiteral("12"));
    ExpectPeerClean();
    EXPECT_TRUE(HandledErrors().empty());
}

TEST_F(TwoSessionTest, AContractChangedInTheWizardShowsInTheOtherSessionsCard)
{
    Connect();
    StartPeer();
    // Vehicle 42 of contract 1 is shown on both workstations; ARM2 looks at its card.
    ASSERT_EQ(peer_.Ask(QStringLiteral("select 42")), QJsonValue(true));
    ASSERT_TRUE(peer_.Ask(QStringLiteral("card")).toString().contains(QStringLiteral("Волга-Логистик")));

    TFrContractInfo::SetContractWizard(&RunContractWizard);
    TFrContractInfo frame(nullptr, nullptr);
    frame.SetContractCode(1);
    WhenShown<TFmContractEdit>([](TFmContractEdit* w) {
        w->BtNext->click();
        ASSERT_EQ(w->Page(), TFmContractEdit::pgCompany);
        w->EdName->setText(QStringLiteral("ООО «Волга-Транзит»"));
        for (int i = 0; i < 5; ++i)
            w->BtNext->click();
        ASSERT_EQ(w->Page(), TFmContractEdit::pgInfo);
        w->BtAdd->click();
    });
    frame.EditContractExecute();
    ASSERT_NE(frame.PendingContract, nullptr);
    ASSERT_FALSE(frame.PendingIsNew);
    server_->ClearReceivedFrames();
    ASSERT_EQ(SaveContractAsTheCard(frame), 1);
    const std::vector<TBytes> updates = Sent(33);
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(TBytes(updates[0].begin(), updates[0].begin() + 3), (TBytes{22, 0, 22})) << "not new";
    EXPECT_TRUE(Holds(updates[0], StringField(2203, "74852451230"))) << "the stored phone, not its display";

    const QJsonValue card = peer_.Until(QStringLiteral("card"), [](const QJsonValue& v) {
        return v.toString().contains(QStringLiteral("Волга-Транзит"));
    });
    EXPECT_TRUE(card.toString().contains(QStringLiteral("Волга-Транзит"))) << card.toString().toStdString();
    EXPECT_TRUE(card.toString().contains(QStringLiteral("ЯР-2024/001")));
    ExpectPeerClean();
}

TEST_F(TwoSessionTest, TheOtherSessionsListCardAndMapFollowTheServer)
{
    Connect();
    StartPeer();
    const QJsonValue rows = peer_.Ask(QStringLiteral("rows"));
    EXPECT_EQ(Codes(rows), (std::vector<int>{42, 43, 44})) << "the vehicles of ARM2";
    EXPECT_EQ(RowOf(rows, 42)[QStringLiteral("name")].toString(), QStringLiteral("Доставка 3"));

    // A field changed on the server: the row follows on both workstations.
    Command("set 20 42 2002 Развозка 5");
    const QJsonValue renamed = peer_.Until(QStringLiteral("rows"), [](const QJsonValue& v) {
        return RowOf(v, 42)[QStringLiteral("name")].toString() == QStringLiteral("Развозка 5");
    });
    EXPECT_EQ(RowOf(renamed, 42)[QStringLiteral("name")].toString(), QStringLiteral("Развозка 5"));
    EXPECT_TRUE(ApplyUntil([] {
        return FromCp1251(TGenericData::TblVehicle->GetRecSafe(42)->NAME) == QStringLiteral("Развозка 5");
    }));

    // A new GPS point moves the vehicle's marker.
    Command("move 43 57.7012 39.9105 35");
    const QJsonValue marker = peer_.Until(QStringLiteral("map 43"), [](const QJsonValue& v) {
        return v[QStringLiteral("lat")].toDouble() == 57.7012;
    });
    EXPECT_TRUE(marker[QStringLiteral("found")].toBool());
    EXPECT_DOUBLE_EQ(marker[QStringLiteral("lat")].toDouble(), 57.7012);
    EXPECT_DOUBLE_EQ(marker[QStringLiteral("lng")].toDouble(), 39.9105);

    // A person added to the vehicle shown in the card.
    ASSERT_EQ(peer_.Ask(QStringLiteral("select 42")), QJsonValue(true));
    Command("person 42 0 Новиков");
    const QJsonValue card = peer_.Until(QStringLiteral("card"), [](const QJsonValue& v) {
        return v.toString().contains(QStringLiteral("Новиков"));
    });
    EXPECT_TRUE(card.toString().contains(QStringLiteral("Новиков"))) << card.toString().toStdString();

    // Workstation sets: 44 leaves ARM2 for ARM1, 41 joins ARM2 with its people.
    Command("computers 44 3");
    Command("computers 41 3,7");
    const QJsonValue moved = peer_.Until(QStringLiteral("rows"), [](const QJsonValue& v) {
        return Codes(v) == std::vector<int>{41, 42, 43};
    });
    EXPECT_EQ(Codes(moved), (std::vector<int>{41, 42, 43}));
    const QJsonValue v41 = peer_.Ask(QStringLiteral("vehicle 41"));
    EXPECT_FALSE(v41[QStringLiteral("people")].toArray().isEmpty()) << "sent in full";
    EXPECT_GT(v41[QStringLiteral("moves")].toInt(), 0);
    EXPECT_TRUE(ApplyUntil([] { return TGenericData::TblVehicle->GetRec(44) != nullptr; }));
    ExpectPeerClean();
}

} // namespace
