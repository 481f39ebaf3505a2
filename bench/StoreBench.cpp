// Table-block codec throughput against memcpy of the same bytes.
// Usage: bench_store [records] [rounds]; prints MB/s of decode, encode and memcpy and decode/memcpy.
#include "BenchArgs.h"

#include "store/Dsusual.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// One member of each kind the codec has to carry here: text, links, coordinates, a time and a list
// of codes. Code and Deleted come from TRec, and MakeBenchInfo ties all of them to field numbers
// through member pointers.
class TBenchRec : public TRec {
public:
    explicit TBenchRec(int32_t code) : TRec(code) {}
    AnsiString AUTO_REG_NUMBER;
    AnsiString NAME;
    int32_t CODE_AUTO_MODEL = 0;
    int32_t CODE_CONTRACT = 0;
    double LATITUDE = 0.0;
    double LONGITUDE = 0.0;
    TDateTime LAST_TIME = 0.0;
    TCodes CODE_COMPUTER;
};

// The caller owns the returned description; TBenchTbl passes it to its base and deletes it in its
// destructor.
TTblInfo* MakeBenchInfo()
{
    using R = TBenchRec;
    auto* info = new TTblInfo(tiVehicle);
    info->Name = "OBJECT";
    info->Fields.push_back(MakeFld<ftInt>("CODE_OBJECT", 0, &R::Code, 2000, foMain));
    info->Fields.push_back(MakeFld<ftString>("AUTO_REG_NUMBER", 20, &R::AUTO_REG_NUMBER, 2001, foMain));
    info->Fields.push_back(MakeFld<ftString>("NAME", 100, &R::NAME, 2002, foMain));
    info->Fields.push_back(MakeFld<ftLink>("CODE_AUTO_MODEL", 0, &R::CODE_AUTO_MODEL, 2005, foMain));
    info->Fields.push_back(MakeFld<ftLink>("CODE_CONTRACT", 0, &R::CODE_CONTRACT, 2006, foMain));
    info->Fields.push_back(MakeFld<ftDouble>("LATITUDE", 0, &R::LATITUDE, 2007, foMain));
    info->Fields.push_back(MakeFld<ftDouble>("LONGITUDE", 0, &R::LONGITUDE, 2008, foMain));
    info->Fields.push_back(MakeFld<ftDateTime>("LAST_TIME", 0, &R::LAST_TIME, 2009, foMain));
    info->Fields.push_back(MakeFld<ftInt>("DELETED", 0, &R::Deleted, 2016, foMain));
    // The one field filed under foComputer instead of foMain, so a block carries it when the mask
    // names that group too.
    info->Fields.push_back(MakeFld<ftCodes>("CODE_COMPUTER", 0, &R::CODE_COMPUTER, 2050, foComputer));
    return info;
}

class TBenchTbl : public TPrimaryTbl {
public:
    TBenchTbl() : TPrimaryTbl(MakeBenchInfo()) {}
    // Clear comes first, so the records go while the field description still exists.
    ~TBenchTbl() override { TPrimaryTbl::Clear(); delete TblInfo; }
    // As the entity tables do: under the write lock, a copy of the stored record or a new one.
    TBaseRec* CreateRecInstance(int32_t code) override
    {
        // Held until the return, so that looking up the stored record and copying it happen under
        // one lock.
        TLockCtr lock(Sync, lkWrite);
        auto* rec = new TBenchRec(code);
        // For an unknown code the record keeps its member defaults and has just its code set.
        if (const TRec* stored = GetRec(code))
            CopyRec(stored, rec);
        return rec;
    }
    TRec* GetRecSafe(int32_t code) const override { return GetRec(code); }
};

// All values follow from the record number, so equal counts give equal tables. Record 1234 gets
// "A234BC34", model 34, contract 123, latitude 55.01234 and computers 1, 6 and 12.
void Fill(TBenchTbl& tbl, int count)
{
    char buf[64];
    for (int i = 1; i <= count; ++i) {
        auto* r = static_cast<TBenchRec*>(tbl.AddNewRec(i));
        std::snprintf(buf, sizeof buf, "A%03dBC%02d", i % 1000, i % 100);
        r->AUTO_REG_NUMBER = buf;
        std::snprintf(buf, sizeof buf, "Vehicle number %d of fleet", i);
        r->NAME = buf;
        r->CODE_AUTO_MODEL = i % 300;
        r->CODE_CONTRACT = i / 10;
        r->LATITUDE = 55.0 + i * 1e-5;
        r->LONGITUDE = 37.0 + i * 2e-5;
        // Times lie one second apart: record 86400 falls exactly one day after 46000.0.
        r->LAST_TIME = 46000.0 + i / 86400.0;
        // The three ranges, 1, 2 to 6 and 10 to 16, do not overlap, so the codes are distinct and
        // ascending in every record.
        r->CODE_COMPUTER = {1, 2 + i % 5, 10 + i % 7};
    }
}

// Returns seconds. The steady clock keeps a change of the system time out of the figure.
double Time(const std::function<void()>& work)
{
    const auto t0 = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Takes a copy, so the caller's order survives the sort. An even count gives the upper of the two
// middle values: 1, 2, 3, 4 gives 3. The list must not be empty, which the lower limit of 1 round
// ensures.
double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<TBenchArg> args{{"records", "records in the block", 1, 10000000, 100000},
                                {"rounds", "timed runs of each step (the median is shown)", 1, 1000, 15}};
    // The parser fills both numbers before it hands back words, so a step can be named only after
    // them, as in "100000 15 decode".
    std::vector<std::string> words;
    ParseBenchArgs(argc, argv, "Table block decode and encode speed against memcpy.", args,
                   "decode|update|fresh: repeat only that step, for a profiler (fresh: decode into a new table each round)", &words);
    const int count = int(args[0].value);
    const int rounds = int(args[1].value);
    const std::string only = words.empty() ? "" : words[0];
    if (words.size() > 1 || (!only.empty() && only != "decode" && only != "update" && only != "fresh")) {
        std::fprintf(stderr, "%s: the step to repeat is decode, update or fresh\n", argv[0]);
        return 2;
    }
    const int32_t mask = foMain | foComputer;

    TBenchTbl source;
    Fill(source, count);
    // Serves twice: as the input of every decode and as the reference each later encode is
    // compared with.
    TStream block;
    source.TableToStream(&block, mask);
    const size_t bytes = size_t(block.Size());
    const double mb = double(bytes) / 1e6;

    // Each table is destroyed at the end of its pass, so a profile of this step shows the teardown
    // as well as the reading.
    if (only == "fresh") {
        for (int i = 0; i < rounds; ++i) {
            auto fresh = std::make_unique<TBenchTbl>();
            fresh->BufToTable(TBufCursor(block.Memory(), bytes), nullptr);
        }
        return 0;
    }
    if (only == "decode" || only == "update") {
        // decode needs an empty table for every pass and keeps them all alive, so memory grows
        // with the rounds. update uses a single table: its first pass fills it, and the later ones
        // meet records that are already there.
        std::vector<std::unique_ptr<TBenchTbl>> tables(size_t(only == "decode" ? rounds : 1));
        for (auto& t : tables)
            t = std::make_unique<TBenchTbl>();
        for (int i = 0; i < rounds; ++i)
            tables[only == "decode" ? size_t(i) : 0]->BufToTable(TBufCursor(block.Memory(), bytes), nullptr);
        std::quick_exit(0); // the tables are not torn down: only the reading is profiled
    }

    // The steps alternate within each round, so that a busy machine slows them alike; each
    // figure is the median over the rounds.
    std::vector<double> decodes, updates, encodes, copies;
    // Filling the buffer touches its pages before the first timed memcpy.
    std::vector<uint8_t> copy(bytes, 1);
    TStream out;
    for (int round = 0; round < rounds; ++round) {
        auto fresh = std::make_unique<TBenchTbl>();
        decodes.push_back(Time([&] { fresh->BufToTable(TBufCursor(block.Memory(), bytes), nullptr); }));
        // Fill used the distinct codes 1 to count, so a complete decode leaves exactly that many
        // records.
        if (fresh->Records.size() != size_t(count)) {
            std::fprintf(stderr, "decode read %zu records\n", fresh->Records.size());
            return 1;
        }
        // memcpy at its best: the fastest of a few copies back to back, with warm caches.
        double fastest = 1e30;
        for (int k = 0; k < 5; ++k)
            fastest = std::min(fastest, Time([&] {
                std::memcpy(copy.data(), block.Memory(), bytes);
                // Tells the compiler that the copied bytes may be read, so it cannot drop a memcpy
                // whose result nothing uses.
                asm volatile("" : : "r"(copy.data()) : "memory");
            }));
        copies.push_back(fastest);
        // Must follow the decode above: the same block goes into the table that decode filled, so
        // every code is already present.
        updates.push_back(Time([&] { fresh->BufToTable(TBufCursor(block.Memory(), bytes), nullptr); }));
        // Emptied outside the timing; the comparison below expects exactly one block in the
        // stream.
        out.Clear();
        encodes.push_back(Time([&] { source.TableToStream(&out, mask); }));
        // The size is compared first, so memcmp stays within both buffers. This checks that
        // encoding the source again gives the same bytes; the decoded table is not compared.
        if (size_t(out.Size()) != bytes || std::memcmp(out.Memory(), block.Memory(), bytes) != 0) {
            std::fprintf(stderr, "encode differs\n");
            return 1;
        }
    }
    const double decode = Median(decodes), update = Median(updates), encode = Median(encodes);
    const double memcpyTime = Median(copies);

    std::printf("table block: %d records, %zu bytes, median of %d rounds\n", count, bytes, rounds);
    std::printf("decode (new table):      %9.1f MB/s\n", mb / decode);
    std::printf("decode (update records): %9.1f MB/s\n", mb / update);
    std::printf("encode:                  %9.1f MB/s\n", mb / encode);
    std::printf("memcpy:                  %9.1f MB/s\n", mb / memcpyTime);
    // A ratio of times: a decode of 40 ms beside a memcpy of 10 ms prints 1/4.0, a quarter of the
    // memcpy speed.
    std::printf("ratio decode/memcpy:     1/%.1f (update 1/%.1f)\n", decode / memcpyTime, update / memcpyTime);
    return 0;
}
