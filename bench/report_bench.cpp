// The whole movement report of a fleet as the report window makes it (filtered tracks, statistics,
// text, each track drawn on a map frame and the text rendered in the rich edit) against the statistics
// and text alone, and the report's PDF document against building the report; same run, medians of
// repeated rounds. REPORT_BENCH_KEEP_PDF=<file> keeps the last PDF written, to look at.
//   report_bench [vehicles] [rounds]
#include "common/FormatREditClass.h"
#include "data/Clientdata.h"
#include "data/Genericdata.h"
#include "link/Clientsettings.h"
#include "map/MapFrame.h"
#include "map/Reportmoveengine.h"
#include "platform/MapChannel.h"

#include "MoveFleet.h"

#include <QApplication>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Reads the monotonic clock, so a change of the system time during a run cannot distort a figure.
double Seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// Takes its vector by value, so sorting leaves the caller's samples in round order. The vector
// must not be empty. An even count gives the upper of the two middle samples: of 4 values, index
// 2, the third smallest.
double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// A loaded page that serialises every command as the browser channel does, and drops it.
class TSinkPage : public IMapPage {
public:
    IMapPageEvents* events = nullptr;
    size_t bytes = 0;
    // Decided by the variable's presence, so even an empty value turns serialising off. The byte
    // count then stays 0.
    bool serialise = !qEnvironmentVariableIsSet("REPORT_BENCH_NO_JSON");
    void SetEvents(IMapPageEvents* e) override { events = e; }
    void LoadPage() override {}
    void UnloadPage() override {}
    bool IsPageReady() const override { return true; }
    void Post(const QString& f, const QJsonValue& a) override
    {
        // A JSON document's root must be an array or an object, so the argument is wrapped in a
        // one-element array.
        if (serialise)
            bytes += size_t(f.size()) + size_t(QJsonDocument(QJsonArray{a}).toJson(QJsonDocument::Compact).size());
    }
};

// Stands in for the interface parts that TCData works with: no styles, popup or OBD objects are
// made, so the free methods have nothing to release.
class TNoParts : public TCDataParts {
public:
    TDMResources* CreateStyles() override { return nullptr; }
    void FreeStyles(TDMResources*) override {}
    void CreatePopup() override {}
    void FreePopup() override {}
    void InitObd() override {}
    void DeInitObd() override {}
};

} // namespace

using namespace benchfleet;

int main(int argc, char** argv)
{
    // Must precede the QApplication constructor, which chooses the platform plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // atoi gives 0 for text that is not a number, so the lower bound also covers bad arguments.
    // Median likewise relies on at least one round.
    const int vehicles = std::max(1, argc > 1 ? std::atoi(argv[1]) : 100);
    const int rounds = std::max(1, argc > 2 ? std::atoi(argv[2]) : 7);
    // Deleted with its contents when main returns, hence the separate copy for a PDF that is to be
    // kept.
    QTemporaryDir dir;
    qputenv("MIRVALE_CONFIG_DIR", (dir.path() + "/config").toUtf8());
    qputenv("XDG_CONFIG_HOME", (dir.path() + "/xdg").toUtf8());
    // POSIX offsets count westwards, so MSK-3 is three hours ahead of UTC: 00:00 UTC is 03:00
    // local time.
    setenv("TZ", "MSK-3", 1);
    SetTestClock(Day + 3);
    TNoParts parts;
    TCDataParts::Register(&parts);
    TCData::Init();
    TCodes codes;
    for (int32_t c = 1; c <= vehicles; ++c) {
        FillVehicle(*TGenericData::TblVehicle, c);
        codes.insert(c);
    }
    TCData::Settings->StoppingTime = 1;
    const TMoveStatContext context{TCData::Settings, TGenericData::TblVehicle, QStringLiteral("Оператор")};
    const TDateTime from = UTCToLocal(Day), to = UTCToLocal(Day + 1);

    QWidget owner;
    owner.setObjectName(QStringLiteral("FmReportMove"));
    // Declared before the map, which keeps using it, so that it is destroyed after the map.
    TSinkPage page;
    TFrMap map(&owner, &page);
    map.ShowVehicles = false;
    map.SetActive(true);
    // LoadPage does nothing, so readiness has to be announced by hand. The map must have called
    // SetEvents by now, as the pointer starts null.
    page.events->PageReady();
    TFormatREdit edit;
    edit.resize(357, 500);

    std::vector<double> alone, whole, pdf, draws, shown;
    size_t textSize = 0;
    const QString file = dir.filePath(QStringLiteral("report.pdf"));
    for (int r = 0; r < rounds; ++r) {
        auto t0 = Clock::now();
        const UnicodeString plain = MakeMoveReport(context, codes, rmtFiltered, from, to);
        alone.push_back(Seconds(t0));

        t0 = Clock::now();
        // Kept inside the timed span, so clearing the tracks of the round before counts as drawing
        // cost.
        map.HideTracks();
        const UnicodeString text = MakeMoveReport(context, codes, rmtFiltered, from, to,
                                                  [&](int32_t code, const TMoveList* moves) {
                                                      return map.ShowTrack(code, moves);
                                                  });
        // Taken before the text is set. The later reading from the same t0 covers both, so a whole
        // sample is about drawn plus shown.
        const double drawn = Seconds(t0);
        const auto t1 = Clock::now();
        // Times the call alone: the control is never shown and no events are processed here.
        edit.SetText(text);
        shown.push_back(Seconds(t1));
        draws.push_back(drawn);
        whole.push_back(Seconds(t0));

        t0 = Clock::now();
        WriteReportPdf(text, file, -14);
        pdf.push_back(Seconds(t0));
        textSize = size_t(text.size());
        // Drawing must not alter the text, or the ratio would compare different work. A mismatch
        // is only reported; the run and its exit code are unaffected.
        if (plain != text)
            std::fprintf(stderr, "the two reports differ\n");
    }
    const double a = Median(alone), w = Median(whole), p = Median(pdf);
    // The page's byte count grows over all rounds, so it is divided back to one round's share.
    std::printf("movement report: %d vehicles x 1440 moves, text %zu characters, %zu bytes to the map page\n",
                vehicles, textSize, page.bytes / size_t(rounds));
    // The goal is printed for the reader and not enforced. Medians of 0.2 s alone and 0.5 s whole
    // print a ratio of 2.50.
    std::printf("statistics and text %.1f ms, with tracks on the map and the text shown %.1f ms, "
                "ratio %.2f (goal <= 3), median of %d\n", a * 1e3, w * 1e3, w / a, rounds);
    std::printf("of which the report with its tracks drawn %.1f ms, the text shown %.1f ms\n",
                Median(draws) * 1e3, Median(shown) * 1e3);
    std::printf("PDF of the report %.1f ms, ratio to the whole report (tracks, statistics, text, text shown) "
                "%.2f (goal <= 1), ratio to the statistics and text alone %.2f\n", p * 1e3, p / w, p / a);
    const QString keep = qEnvironmentVariable("REPORT_BENCH_KEEP_PDF");
    if (!keep.isEmpty()) {
        // QFile::copy refuses to overwrite, so an earlier file of that name has to go first.
        QFile::remove(keep);
        if (!QFile::copy(file, keep))
            std::fprintf(stderr, "could not keep the PDF as %s\n", qPrintable(keep));
    }
    map.SetActive(false);
    TCData::DeInit();
    // Drops the pointer to the local object before it dies, but only after DeInit has run.
    TCDataParts::Register(nullptr);
    return 0;
}
