// The moving demo fleet: every live vehicle gets one point a step and drives out and back along its
// road, with a stop and its events at each end.
#include "TsDemoData.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

std::vector<TTsRecord> Rows(TTsStore& store, int32_t vehicle, int16_t field)
{
    const TTsValue* slave = store.Get(tsTVehicle, vehicle)->Find(field);
    return slave && slave->log ? slave->log->Rows() : std::vector<TTsRecord>{};
}

double Dbl(const TTsRecord& r, int16_t id)
{
    const TTsValue* v = r.Find(id);
    return v ? v->d : NAN;
}

TEST(TsDemoLive, EveryLiveVehicleDrivesOnAndStopsAtTheEndsOfItsRoad)
{
    TTsStore store;
    TsSeedDemoData(store, TTsDemoOptions{});
    const std::vector<int32_t> live{41, 42, 43, 44};
    std::map<int32_t, size_t> moves0, events0;
    for (int32_t code : {41, 42, 43, 44, 45}) {
        moves0[code] = Rows(store, code, tsFVehMove).size();
        events0[code] = Rows(store, code, tsFVehEvent).size();
    }
    TTsLiveState state;
    const double start = 46000.0;
    const int steps = 60;
    for (int i = 0; i < steps; ++i)
        EXPECT_EQ(TsDemoLiveStep(store, state, start + i / 1440.0, 60), int(live.size()));
    EXPECT_EQ(Rows(store, 45, tsFVehMove).size(), moves0[45]) << "a deleted vehicle stands still";
    EXPECT_EQ(Rows(store, 45, tsFVehEvent).size(), events0[45]);
    for (int32_t code : live) {
        SCOPED_TRACE(code);
        const std::vector<TTsRecord> moves = Rows(store, code, tsFVehMove);
        ASSERT_EQ(moves.size(), moves0[code] + steps);
        int driving = 0;
        for (size_t i = moves0[code] + 1; i < moves.size(); ++i) {
            EXPECT_DOUBLE_EQ(Dbl(moves[i], tsFMoveTime), start + double(i - moves0[code]) / 1440);
            const double step = std::hypot(Dbl(moves[i], 4103) - Dbl(moves[i - 1], 4103),
                                           Dbl(moves[i], 4104) - Dbl(moves[i - 1], 4104));
            EXPECT_LT(step, 0.02) << "no jumps";
            if (Dbl(moves[i], 4105) > 0) {
                ++driving;
                EXPECT_GT(step, 0) << "a driving vehicle moves";
            }
        }
        EXPECT_GT(driving, steps / 2);
        // An hour is enough to reach an end of the road: the stop begins, then ends.
        const std::vector<TTsRecord> events = Rows(store, code, tsFVehEvent);
        std::vector<int64_t> types;
        for (size_t i = events0[code]; i < events.size(); ++i)
            types.push_back(events[i].IntOf(4001));
        ASSERT_GE(types.size(), 2u);
        EXPECT_EQ(types[0], 13);
        EXPECT_EQ(types[1], 12);
    }
}

} // namespace
