// Request functions that name a table: their frames, and what the answers do to the tables.
#include "domain/Employee.h"
#include "link/Clientrequest.h"
#include "link/MsgHandle.h"
#include "platform/EventLog.h"
#include "platform/Splash.h"

#include "../store/TestTables.h"
#include "support/ScriptPeer.h"

#include "support/Hex.h"
#include "support/LinkFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

using namespace std::chrono_literals;

namespace {

using testtables::MakeDictInfo;
using testtables::TTestDictTbl;

// Takes the first part by value, so the caller's array is unchanged and the calls can be nested,
// as in Cat(Cat(count, first), second).
TBytes Cat(TBytes a, const TBytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Device type 5 "ABC", all own fields, written out by hand.
const TBytes DeviceType5 = Hex("01 03 00 64 00 01 05 00 00 00 65 00 04 03 00 00 00 41 42 43 66 00 01 00 00 00 00");

// The definition outlives the table: it is a base that is built before it and freed after it.
struct TDictInfoHolder {
    // Freed by the holder's destructor. TPseudoTbl receives just the raw pointer from info.get().
    std::unique_ptr<TTblInfo> info{MakeDictInfo()};
};

// The base order matters: bases are built left to right, so the holder's info is ready when
// TPseudoTbl's constructor takes the pointer, and it is destroyed after TPseudoTbl. Swapping the
// two bases would pass a pointer read from a member that is not yet built.
class TTestPseudoTbl : private TDictInfoHolder, public TPseudoTbl {
public:
    TTestPseudoTbl() : TPseudoTbl(info.get()) {}
    // Clear() is called here, while this class's overrides and the definition still exist; by the
    // time the base destructor runs, the overrides are gone.
    ~TTestPseudoTbl() override { Clear(); }
    TBaseRec* CreateRecInstance(int32_t code) override { return new TDictRec(code); }
    TRec* GetRecSafe(int32_t code) const override { return GetRec(code); }
};

// Keeps the progress texts in the order they were shown. CheckAbort answers false, so no request
// in these tests is cancelled from the window.
class TRecordingHost : public TProgressHost {
public:
    void Show(const UnicodeString& text, int) override { shown.push_back(text); }
    void Hide() override {}
    void SetProgress(int) override {}
    bool CheckAbort(TCheckAbortOption) override { return false; }
    std::vector<UnicodeString> shown;
};

// Runs table requests against a peer whose next answer the test chooses with Answer(). Pings (code
// 2) get the peer's default reply, so they neither use up nor disturb the scripted answer.
class TableRequestTest : public TLinkFixture {
protected:
    // The peer must exist before PointAt, which needs its port, and the endpoint must be set
    // before SetMode opens the link. The handler reads answerCode_ and answer_ when a frame
    // arrives, so a test may change them between requests.
    void SetUp() override
    {
        TLinkFixture::SetUp();
        RecordPosted();
        TProgressHost::Register(&host_);
        peer_ = std::make_unique<TScriptPeer>([this](const TFrame& f) {
            if (f.code == 2)
                return TScriptPeer::Default(f);
            return TReply{TScriptPeer::Answer(answerCode_, f.seq, answer_)};
        });
        PointAt(peer_->Port());
        ASSERT_TRUE(TCSocket::SetMode(smOn, reinterpret_cast<TOwnerHandle>(this)).IsOK());
    }
    // The base teardown comes first, while the host is still registered and the peer still exists;
    // the peer, whose handler uses this fixture's members, goes last.
    void TearDown() override
    {
        TLinkFixture::TearDown();
        TProgressHost::Unregister(&host_);
        peer_.reset();
    }
    // Stays in force for all later requests except pings, until the next call. Leaving out the
    // body gives an empty answer, not the previous one.
    void Answer(uint8_t code, TBytes body = {})
    {
        answerCode_ = code;
        answer_ = std::move(body);
    }
    // Body of the last frame that is not a ping; empty when none was sent.
    TBytes LastBody(uint8_t* code = nullptr)
    {
        // One local copy supplies both rbegin() and rend(), so the two iterators belong to the
        // same list.
        const auto frames = peer_->Frames();
        for (auto it = frames.rbegin(); it != frames.rend(); ++it)
            if (it->code != 2) {
                // The code is written only when a frame is found; otherwise the caller's value
                // stays, which is why callers start from 0.
                if (code)
                    *code = it->code;
                return it->body;
            }
        return {};
    }
    size_t Sent()
    {
        // The comparison adds 1 for a frame that is not a ping and 0 for a ping.
        size_t n = 0;
        for (const TFrame& f : peer_->Frames())
            n += f.code != 2;
        return n;
    }

    TRecordingHost host_;
    std::unique_ptr<TScriptPeer> peer_;
    // Tests that never call Answer() get this code with an empty body, which the unlock, delete,
    // unique and update requests accept as success.
    uint8_t answerCode_ = 0xF0;
    TBytes answer_;
    TTestDictTbl table_;
};

TEST_F(TableRequestTest, TableLoadFillsTheTable)
{
    // A leftover record with another key: if loading merely added to the table, the size check
    // below would see two records.
    table_.AddNewRec(9);
    // The answer body is a four-byte little-endian record count, here 1, followed by the records
    // themselves.
    Answer(0x90, Cat(Hex("01 00 00 00"), DeviceType5));
    ASSERT_TRUE(TCRequest::RequestTable(&table_).IsOK());
    uint8_t code = 0;
    EXPECT_EQ(LastBody(&code), Hex("01"));
    EXPECT_EQ(code, 16);
    ASSERT_EQ(table_.Records.size(), 1u) << "the table is emptied first";
    EXPECT_EQ(table_.GetValue(5), QStringLiteral("ABC"));
    EXPECT_EQ(host_.shown.at(0), QString::fromUtf8("Загрузка типов устройств..."));
}

TEST_F(TableRequestTest, FailedOrBrokenLoadsLeaveTheTableEmpty)
{
    // The 0xF1 body starts with the error code, 0x11 = 17, then a text length of 0, so the
    // expected text is the client's own. The second case changes the record's leading table byte
    // from 01 to 02. The third announces two records and holds one. An empty answer is no error,
    // yet it too must empty the table.
    struct {
        const char* name;
        uint8_t code;
        TBytes body;
        int error;
        const char* text;
    } cases[] = {
        {"server error", 0xF1, Hex("11 00 00 00 00 00 00 00"), 17, "Неизвестная таблица"},
        {"other table's records", 0x90, Cat(Hex("01 00 00 00 02"), TBytes(DeviceType5.begin() + 1, DeviceType5.end())),
         1, "Ошибка в формате"},
        // The first record reads well: it must not stay behind.
        {"cut short", 0x90, Cat(Hex("02 00 00 00"), DeviceType5), 1, "Ошибка в формате"},
        {"empty answer", 0x90, {}, 0, ""},
    };
    for (const auto& c : cases) {
        // Put back in each round, so that an empty table afterwards is the work of this request
        // and not of the one before.
        table_.AddNewRec(9);
        Answer(c.code, c.body);
        const TSockResult r = TCRequest::RequestTable(&table_);
        EXPECT_EQ(r.Error.Code, c.error) << c.name;
        EXPECT_EQ(r.GetText(), QString::fromUtf8(c.text)) << c.name;
        EXPECT_TRUE(table_.Records.empty()) << c.name;
        // A ping that succeeds after the failure shows that the broken answer was consumed whole
        // and the link can still be used.
        EXPECT_TRUE(TCRequest::RequestPing().IsOK()) << c.name;
    }
}

// A device-type table that counts the records it makes.
class TCountingDictTbl : public TTestDictTbl {
public:
    TBaseRec* CreateRecInstance(int32_t code) override
    {
        ++made;
        return TTestDictTbl::CreateRecInstance(code);
    }
    // Atomic because the peer's hold polls it while RequestTable is still creating records.
    std::atomic<int> made{0};
};

// The records of a table answer are read while the rest of it is still on its way; an answer that breaks
// off after them leaves the table empty all the same.
TEST_F(TableRequestTest, RecordsAreReadWhileTheAnswerArrives)
{
    // Byte 6 is the low byte of the key, after five bytes of record head and the 01 before the
    // key; changing it from 5 to 6 gives a second record with its own key.
    TBytes type6 = DeviceType5;
    type6[6] = 6;
    const struct {
        const char* name;
        bool close;
        bool ok;
        size_t records;
    } cases[] = {
        {"answer completes", false, true, 2},
        {"connection closes", true, false, 0},
    };
    for (const auto& c : cases) {
        TCountingDictTbl table;
        bool readEarly = false;
        // The handler holds references to this round's locals and uses them for code 16 alone.
        // Pings may still come after the round, but a table load would need a new handler first.
        peer_->SetHandler([&](const TFrame& f) {
            if (f.code != 16)
                return TScriptPeer::Default(f);
            const TBytes block = Cat(Cat(Hex("02 00 00 00"), DeviceType5), type6);
            const TBytes whole = TScriptPeer::Answer(0x90, f.seq, block);
            // The first record and the start of the second, its key entry included, go first.
            const size_t split = 8 + 4 + DeviceType5.size() + 10;
            // The split is 8 bytes of frame head, 4 of count, 27 of the first record and 10 of the
            // second: 49 of 66 bytes. Those last 10 end just after the second record's key.
            TReply r{TBytes(whole.begin(), whole.begin() + long(split))};
            // Waits until a record has been created, for at most 5000 sleeps of 1 ms. A client
            // that read records only after the whole answer would leave made at 0 here, and
            // readEarly would stay false.
            r.hold = [&] {
                for (int i = 0; i < 5000 && table.made == 0; ++i)
                    std::this_thread::sleep_for(1ms);
                readEarly = table.made > 0;
            };
            // In the closing case rest stays empty, so the connection ends after the 49 bytes with
            // the second record incomplete.
            if (!c.close)
                r.rest.assign(whole.begin() + long(split), whole.end());
            r.close = c.close;
            return r;
        });
        const TSockResult r = TCRequest::RequestTable(&table);
        EXPECT_EQ(r.IsOK(), c.ok) << c.name;
        EXPECT_TRUE(readEarly) << c.name;
        EXPECT_EQ(table.Records.size(), c.records) << c.name;
        // Gives the next round a fresh connection; the closing case has ended the old one.
        TCSocket::SetMode(smOff, nullptr);
        ASSERT_TRUE(TCSocket::SetMode(smOn, reinterpret_cast<TOwnerHandle>(this)).IsOK());
    }
}

TEST_F(TableRequestTest, PseudoTableSendsItsParameterOnlyWhenGiven)
{
    TTestPseudoTbl lite;
    Answer(0x90, Cat(Hex("01 00 00 00"), DeviceType5));
    ASSERT_TRUE(TCRequest::RequestPseudoTable(&lite, nullptr).IsOK());
    EXPECT_EQ(LastBody(), Hex("01"));
    EXPECT_NE(lite.GetRec(5), nullptr);
    // Four different bytes make the order visible: 0x01020304 has to travel as 04 03 02 01.
    const int32_t contract = 0x01020304;
    ASSERT_TRUE(TCRequest::RequestPseudoTable(&lite, &contract).IsOK());
    EXPECT_EQ(LastBody(), Hex("01 04 03 02 01"));
}

// The key is passed by reference and works both ways: 0 is sent and replaced by 0x39 = 57, while
// an empty answer leaves 8 as it was. The refusal carries code 0x20 = 32, a text length of 4 and
// four Windows-1251 bytes, which become the error text and make IsLockError() true.
TEST_F(TableRequestTest, LockTakesAKeyOnlyWhenOneComes)
{
    int code = 0;
    Answer(0x95, Hex("39 00 00 00"));
    ASSERT_TRUE(TCRequest::RequestLockRecord(&table_, code).IsOK());
    EXPECT_EQ(code, 57);
    EXPECT_EQ(LastBody(), Hex("01 00 00 00 00"));
    EXPECT_EQ(host_.shown.back(), QString::fromUtf8("Блокировка записи в таблице типов устройств..."));
    Answer(0x95);
    code = 8;
    ASSERT_TRUE(TCRequest::RequestLockRecord(&table_, code).IsOK());
    EXPECT_EQ(code, 8);
    EXPECT_EQ(LastBody(), Hex("01 08 00 00 00"));
    Answer(0xF1, Cat(Hex("20 00 00 00 04 00 00 00"), {0xC0, 0xD0, 0xCC, 0x32}));
    const TSockResult locked = TCRequest::RequestLockRecord(&table_, code);
    EXPECT_TRUE(locked.IsLockError());
    EXPECT_EQ(locked.GetText(), QString::fromUtf8("АРМ2"));
}

// Bodies begin with the table byte 01. Keys follow as four little-endian bytes, so 258 = 0x102
// gives 02 01 00 00. Unlocking a new record appends one more 01, and an empty unique value is
// still sent, as a length of 0.
TEST_F(TableRequestTest, SmallBodiesAsTheServerExpectsThem)
{
    struct {
        const char* name;
        std::function<TSockResult()> call;
        uint8_t code;
        TBytes body;
    } cases[] = {
        {"unlock", [&] { return TCRequest::RequestCancelLockRecord(&table_, 5, false); }, 22, Hex("01 05 00 00 00")},
        {"unlock new", [&] { return TCRequest::RequestCancelLockRecord(&table_, 5, true); }, 22,
         Hex("01 05 00 00 00 01")},
        {"delete", [&] { return TCRequest::RequestDeleteRecord(&table_, 258); }, 34, Hex("01 02 01 00 00")},
        {"unique empty", [&] { return TCRequest::RequestCheckUnique(&table_, ""); }, 37, Hex("01 00 00 00 00")},
        {"unique", [&] { return TCRequest::RequestCheckUnique(&table_, "ABC"); }, 37,
         Hex("01 03 00 00 00 41 42 43")},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(c.call().IsOK()) << c.name;
        uint8_t code = 0;
        EXPECT_EQ(LastBody(&code), c.body) << c.name;
        EXPECT_EQ(code, c.code) << c.name;
    }
}

// The byte after the table byte is 01 for mask 0x1001 and 00 for mask 1; the record that follows
// is the same in both. Registration has no such byte.
TEST_F(TableRequestTest, UpdateAndRegistrationCarryTheRecord)
{
    auto* rec = static_cast<TDictRec*>(table_.AddNewRec(5));
    rec->VALUE = "ABC";
    ASSERT_TRUE(TCRequest::RequestUpdateRecord(&table_, 5, 0x1001).IsOK());
    EXPECT_EQ(LastBody(), Cat(Hex("01 01"), DeviceType5));
    ASSERT_TRUE(TCRequest::RequestUpdateRecord(&table_, 5, 1).IsOK());
    EXPECT_EQ(LastBody(), Cat(Hex("01 00"), DeviceType5));
    EXPECT_EQ(host_.shown.back(), QString::fromUtf8("Обновление записи в таблице типов устройств..."));

    TDictRec fresh(-50);
    fresh.VALUE = "ABC";
    ASSERT_TRUE(TCRequest::RequestRegistration(&table_, &fresh).IsOK());
    TBytes expected = DeviceType5;
    // The key -50 is 0xFFFFFFCE in two's complement, so the four key bytes at 6 to 9 are CE FF FF
    // FF.
    expected[6] = 0xCE, expected[7] = expected[8] = expected[9] = 0xFF;
    EXPECT_EQ(LastBody(), Cat(Hex("01"), expected));
}

// The failure is found while the request is being built, so it comes back as an error result, and
// the count of frames sent must not move.
TEST_F(TableRequestTest, RecordThatCannotBeWrittenSendsNothing)
{
    const size_t before = Sent();
    const TSockResult r = TCRequest::RequestUpdateRecord(&table_, 77, 1);  // no such record
    EXPECT_EQ(r.Type, rtError);
    EXPECT_EQ(r.Error.Code, 1);
    EXPECT_EQ(r.GetText(), QString::fromUtf8("Неизвестный запрос"));
    EXPECT_EQ(Sent(), before);
}

// A plain byte search, meant for ASCII text: where char is signed, a byte of 0x80 or more would
// not compare equal to its character.
bool Holds(const TBytes& body, const std::string& text)
{
    return std::search(body.begin(), body.end(), text.begin(), text.end()) != body.end();
}

// Every text that reaches the event log or the exception hooks.
std::vector<UnicodeString> loggedTexts;
// Installed as a plain function pointer, which can carry no state; that is why the list it fills
// stands at namespace scope.
void KeepText(const Exception* e)
{
    if (e)
        loggedTexts.push_back(e->Message());
}
// Catches logged texts for as long as it lives. The constructor empties the shared list, so two of
// these must not overlap; the destructor takes the hooks out again.
class TKeepingSink : public TEventLogSink {
public:
    TKeepingSink()
    {
        loggedTexts.clear();
        SetEventLogSink(this);
        SetExceptionHandlers(&KeepText, &KeepText);
    }
    ~TKeepingSink() override
    {
        SetExceptionHandlers(nullptr, nullptr);
        SetEventLogSink(nullptr);
    }
    void Report(const TEventRecord& event) override { loggedTexts.push_back(event.Text); }
};

// A typed password travels once, in the write whose mask asks for it, and is wiped from the stored
// record, the edit copy and the frame as soon as the exchange is over, answered or not.
TEST_F(TableRequestTest, EmployeePasswordTravelsOnceAndIsWiped)
{
    // Declared before the tables and records, so it is destroyed after them and also hears
    // anything reported while they go.
    TKeepingSink sink;
    TTblEmployee employees;
    auto* stored = static_cast<TEmployee*>(employees.AddNewRec(3));
    stored->LOGIN = "oper";

    stored->PASSWORD = "secret1";
    ASSERT_TRUE(TCRequest::RequestUpdateRecord(&employees, 3, 1).IsOK());
    EXPECT_FALSE(Holds(LastBody(), "secret1")) << "not without its bit";
    EXPECT_EQ(stored->PASSWORD, "");

    stored->PASSWORD = "secret2";
    // Bit 0x2000 of the mask is what lets the password into the frame; the write above, with mask
    // 1, left it out but still wiped it.
    ASSERT_TRUE(TCRequest::RequestUpdateRecord(&employees, 3, 0x2001).IsOK());
    EXPECT_TRUE(Holds(LastBody(), "secret2"));
    EXPECT_EQ(stored->PASSWORD, "");

    Answer(0xF1, Hex("10 00 00 00 00 00 00 00"));
    stored->PASSWORD = "secret3";
    EXPECT_FALSE(TCRequest::RequestUpdateRecord(&employees, 3, 0x2001).IsOK());
    EXPECT_EQ(stored->PASSWORD, "") << "also when the server refuses";

    // Back to success: registration takes no mask and sends the password of a new record. The same
    // answer stays for the last request, so that failure comes from the client and not from the
    // server.
    Answer(0xF0);
    TEmployee fresh;
    fresh.Code = -50;
    fresh.LOGIN = "first";
    fresh.PASSWORD = "secret4";
    ASSERT_TRUE(TCRequest::RequestRegistration(&employees, &fresh).IsOK());
    EXPECT_TRUE(Holds(LastBody(), "secret4"));
    EXPECT_EQ(fresh.PASSWORD, "");

    // A record that cannot be written raises inside the request: the password still goes, and the
    // error that is logged does not name it.
    TEmployee unknown;
    unknown.Code = 77;
    unknown.PASSWORD = "secret5";
    EXPECT_FALSE(TCRequest::RequestRegistration(&employees, &unknown).IsOK());
    EXPECT_EQ(unknown.PASSWORD, "");
    // Without this check the loop below would also pass if nothing had been logged at all.
    EXPECT_FALSE(loggedTexts.empty());
    for (const UnicodeString& text : loggedTexts)
        EXPECT_FALSE(text.contains(QStringLiteral("secret"))) << text.toStdString();
}

}  // namespace
