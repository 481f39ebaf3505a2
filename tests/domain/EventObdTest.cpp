// Event and OBD windows and the OBD block reader with its latest values.
#include "WireBytes.h"

#include "domain/Event.h"
#include "domain/Obd.h"
#include "domain/Vehicle.h"
#include "platform/Exception.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// A whole number, so offsets such as 0.5 and 1 are exact in a double and the checks at the window
// ends do not depend on rounding.
constexpr double T0 = 45292.0;

// Returns the message of the Exception that f raises, or a marker when it raises none.
QString Message(const std::function<void()>& f)
{
    try {
        f();
    } catch (const Exception& e) {
        return e.Message();
    }
    return QStringLiteral("no exception");
}

// Reduces a list to its codes, keeping order and repeats, so a window can be compared in one line.
std::vector<int32_t> Codes(const TProtRecList& list)
{
    std::vector<int32_t> codes;
    for (const TProtRec* r : list)
        codes.push_back(r->Code);
    return codes;
}

// Members are built in the order declared: vehicles comes first because both tables take their
// definitions from TTblVehicle. Each test starts with empty tables.
class EventObdTest : public ::testing::Test {
protected:
    // Returns the number of bytes read. The cursor points into the block, which must live until
    // the call ends.
    size_t ReadObd(const Bytes& block)
    {
        return obd.BufToTable(TBufCursor(block.data(), block.size()));
    }
    TTblVehicle vehicles; // the shared definitions
    TTblEvent events{TTblVehicle::EventTblInfo};
    TTblObd obd{TTblVehicle::ObdTblInfo};
};

TEST_F(EventObdTest, EventWindowIncludesBothEndsOldestFirst)
{
    // An empty table answers with null, not with an error.
    EXPECT_EQ(events.GetFirstEvent(), nullptr);
    // Codes never go down; the newest code held may come again.
    const Bytes block = WireBlock({WireEvent(1, T0 - 1, 1), WireEvent(2, T0, 1), WireEvent(3, T0 + 0.5, 12),
                                   WireEvent(3, T0 + 1, 13), WireEvent(5, T0 + 1.5, 1)});
    events.BufToTable(TBufCursor(block.data(), block.size()));
    // Event 2 lies exactly on the start and the second event 3 exactly on the end, and both belong
    // to the window; 1 and 5 fall outside.
    EXPECT_EQ(Codes(events.GetEventsFilter(T0, T0 + 1, true)), (std::vector<int32_t>{2, 3, 3}));
    EXPECT_EQ(events.GetFirstEvent()->Code, 1);
    // The newest of a repeated code.
    EXPECT_EQ(events.GetEventByCode(3)->CODE_EVENT_TYPE, 13);
    // Code 4 falls in the gap between 3 and 5; the search must give null and not a neighbour.
    EXPECT_EQ(events.GetEventByCode(4), nullptr);
}

TEST_F(EventObdTest, ObdWindowExcludesItsEndAndFiltersByParameter)
{
    ReadObd(WireBlock({WireObd(1, T0 - 1, 0x010C, 1), WireObd(2, T0, 0x010D, 2), WireObd(3, T0 + 0.5, 0x010C, 3),
                       WireObd(4, T0 + 1, 0x010C, 4)}));
    // Row 4 lies exactly on the end and is left out, unlike in the event window, so adjoining OBD
    // windows share no row. A null filter takes every parameter.
    EXPECT_EQ(Codes(obd.GetFilter(nullptr, T0, T0 + 1)), (std::vector<int32_t>{2, 3}));
    const TCodes rpm{0x010C}, none;
    // Row 2 is inside this window but carries another parameter.
    EXPECT_EQ(Codes(obd.GetFilter(&rpm, T0 - 1, T0 + 2)), (std::vector<int32_t>{1, 3, 4}));
    // An empty set lets nothing through, while null lets everything through; a caller must not
    // swap the two.
    EXPECT_TRUE(obd.GetFilter(&none, 0, T0 + 2).empty());
}

TEST_F(EventObdTest, TheValueReadLastIsTheLatestWhateverItsTime)
{
    // A block without rows is just its four-byte row count.
    EXPECT_EQ(ReadObd(WireBlock({})), 4u);
    EXPECT_TRUE(obd.GetAllActualData().empty());
    // A parameter never read gives time 0 and an empty value, so a caller can tell it by the time.
    const TOBDActual none = obd.GetActualData(0x00FF0101);
    EXPECT_EQ(none.Time, 0.0);
    EXPECT_EQ(none.Value, TBinData());

    // Row 2 is older by its time than row 1 but is read after it, and so replaces it as the latest
    // value.
    const Bytes block = WireBlock({WireObd(1, T0 + 1, 0x00FF0101, 0x11), WireObd(2, T0, 0x00FF0101, 0x22),
                                   WireObd(3, T0, 0x0105, 0x33)});
    EXPECT_EQ(ReadObd(block), block.size());
    // Replacing the latest value takes nothing from the history: all three rows stay.
    EXPECT_EQ(obd.GetCount(), 3u);
    const TOBDActual latest = obd.GetActualData(0x00FF0101);
    EXPECT_EQ(latest.Time, T0);
    EXPECT_EQ(latest.Value.Count, 2);
    EXPECT_EQ(latest.Value.Data[0], 0x22);
    // One entry per parameter, ordered by its number: 0x0105 comes before 0x00FF0101 although it
    // was read last.
    const TOBDActualMap all = obd.GetAllActualData();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all.begin()->first, 0x0105);
}

TEST_F(EventObdTest, ARowThatCarriesItsKeyTwiceIsRefused)
{
    // Code 0 is never a key: a row that writes it over its key could not be written back.
    const Bytes event = TWireRec(40).Int(4000, 5).Int(4000, 0).Time(4003, T0).Done();
    const Bytes value = TWireRec(42).Int(4200, 5).Int(4200, 0).Time(4202, T0).Done();
    // The blocks are named variables because the cursors only point into them.
    const Bytes eventBlock = WireBlock({event}), obdBlock = WireBlock({value});
    EXPECT_EQ(Message([&] { events.BufToTable(TBufCursor(eventBlock.data(), eventBlock.size())); }),
              "Ошибка в формате");
    EXPECT_EQ(Message([&] { ReadObd(obdBlock); }), "Ошибка в формате");
    // The refused row leaves no trace, neither in the tables nor among the latest values.
    EXPECT_EQ(events.GetCount(), 0u);
    EXPECT_EQ(obd.GetCount(), 0u);
    EXPECT_TRUE(obd.GetAllActualData().empty());
}

TEST_F(EventObdTest, ObdBlockErrorsKeepWhatWasReadBefore)
{
    const Bytes good = WireObd(1, T0, 0x0105, 0x11);
    // The second row belongs to the event table, so the reader fails after it has already taken
    // the first.
    const Bytes block = WireBlock({good, WireEvent(2, T0, 1)});
    EXPECT_EQ(Message([&] { ReadObd(block); }), "Код таблицы не совпадает");
    // A failed block is not rolled back: the rows before the error stay, and so do their latest
    // values.
    EXPECT_EQ(obd.GetCount(), 1u);
    EXPECT_EQ(obd.GetActualData(0x0105).Value.Data[0], 0x11);

    // Every cut of a one-row block, the value block included, is a format error.
    const Bytes one = WireBlock({WireObd(2, T0, 0x0106, 0x44)});
    // Takes every length from 0 to one byte short of the whole block.
    for (size_t n = 0; n < one.size(); ++n) {
        // A new table for each cut, so the zero counts below speak of this cut alone.
        TTblObd fresh(TTblVehicle::ObdTblInfo);
        // A heap copy of just n bytes, so that a memory checker can catch a read past the cut. For
        // n = 0 one byte is allocated and the cursor is still given length 0.
        std::unique_ptr<uint8_t[]> copy(new uint8_t[n ? n : 1]);
        std::memcpy(copy.get(), one.data(), n);
        EXPECT_EQ(Message([&] { fresh.BufToTable(TBufCursor(copy.get(), n)); }), "Ошибка в формате") << n;
        EXPECT_EQ(fresh.GetCount(), 0u);
        EXPECT_TRUE(fresh.GetAllActualData().empty());
    }
}

} // namespace

TEST_F(EventObdTest, ObdBlockOutOfOrderOrKeyedZeroIsRefused)
{
    const QString format = QStringLiteral("Ошибка в формате");
    // The order goes by code and not by time: 4 after 5 is refused although its time is later.
    EXPECT_EQ(Message([&] { ReadObd(WireBlock({WireObd(5, T0, 0x010C, 1), WireObd(4, T0 + 0.1, 0x010C, 2)})); }),
              format);   // below the newest row held
    EXPECT_EQ(Message([&] { ReadObd(WireBlock({WireObd(0, T0, 0x010C, 1)})); }), format);
    // The row left is 5 from the first block; the second block, whose only row has key 0, added
    // nothing.
    ASSERT_EQ(obd.GetCount(), 1u);   // the row before the refused one stays
    EXPECT_EQ(obd.GetRecords()[0]->Code, 5);
}
