// Reading the address classifier at the real classifier's order of size, against a bare read of the
// same file (the whole file into memory, as the reader's Open does first).
// Usage: kladr_bench [city rows] [street rows] [rounds]; defaults 200000, 1000000, 9.
// Prints, per file, rows/s and MB/s of each way of reading, and its ratio to the bare read, as the
// median of the rounds.
#include "BenchArgs.h"
#include "DbfWriter.h"

#include "domain/Dbfreader.h"
#include "domain/Kladr.h"
#include "ui/SplashWnd.h"

#include <QApplication>

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

double Seconds(const std::function<void()>& fn)
{
    const auto t0 = std::chrono::steady_clock::now();
    fn();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Names of a realistic length in cp866, codes ascending as in the real files, over 80 subjects; streets
// 50 to a city.
std::string MakeFile(TKladrFile kind, int rows)
{
    TDbfWriter w(KladrFields(kind));
    const std::string name = "\x8F\xE0\xAE\xAB\xA5\xE2\xA0\xE0\xE1\xAA\xA0\xEF";  // "Пролетарская" in 866
    const int perSubject = std::max(1, rows / 80);
    char code[32];
    for (int i = 0; i < rows; ++i) {
        const int subject = 1 + i / perSubject;
        const int n = i % perSubject;
        const int actuality = i % 10 == 0 ? 51 : i % 13 == 0 ? 1 : 0;
        if (kind == TKladrFile::Cities)
            std::snprintf(code, sizeof code, "%02d%09d%02d", subject, n + 1, actuality);
        else
            std::snprintf(code, sizeof code, "%02d%09d%04d%02d", subject, n / 50 + 1, n % 50 + 1, actuality);
        w.AddRow({name, "\xE3\xAB", code, "150000", "7600", "", "78401000000"}, i % 97 == 0);
    }
    return w.Bytes();
}

struct TResult {
    const char* what;
    double seconds;
};

void Report(const char* file, int rows, double megabytes, double bare, const std::vector<TResult>& results)
{
    std::printf("%s: %d rows, %.1f MB\n", file, rows, megabytes);
    std::printf("  %-34s %10.0f rows/s %8.1f MB/s\n", "bare read", rows / bare, megabytes / bare);
    for (const auto& r : results)
        std::printf("  %-34s %10.0f rows/s %8.1f MB/s  speed ratio to the bare read %.2f\n", r.what,
                    rows / r.seconds, megabytes / r.seconds, bare / r.seconds);
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<TBenchArg> args{{"cities", "rows of the city file", 1, 100000000, 200000},
                                {"streets", "rows of the street file", 1, 100000000, 1000000},
                                {"rounds", "timed rounds (the median is shown)", 1, 1000, 9}};
    ParseBenchArgs(argc, argv, "Address classifier reading against a bare read of the same file.", args);
    const int cityRows = int(args[0].value);
    const int streetRows = int(args[1].value);
    const int rounds = int(args[2].value);
    // The progress window takes part in the classifier's reads (its abort check runs once a row);
    // offscreen unless a display is asked for.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TSplashWnd splash;

    QTemporaryDir dir;
    const QString folder = dir.path() + u'/';
    const std::string files[2] = {MakeFile(TKladrFile::Cities, cityRows),
                                  MakeFile(TKladrFile::Streets, streetRows)};
    const char* names[2] = {"KLADR.DBF", "STREET.DBF"};
    for (int f = 0; f < 2; ++f) {
        QFile out(folder + names[f]);
        const qint64 size = qint64(files[f].size());
        if (!out.open(QIODevice::WriteOnly) || out.write(files[f].data(), size) != size)
            return 1;
        out.flush();
        ::fsync(out.handle());  // no write-back of fresh pages during the timed reads
    }

    for (int f = 0; f < 2; ++f) {
        const QString path = folder + names[f];
        std::vector<double> bare, scan, codes, classifier;
        size_t sink = 0;
        // The whole file into memory and one byte of every row looked at.
        const auto bareRead = [&] {
            QFile in(path);
            in.open(QIODevice::ReadOnly);
            const QByteArray bytes = in.readAll();
            const qsizetype recordSize = f == 0 ? 90 : 93;
            for (qsizetype at = 0; at < bytes.size(); at += recordSize)
                sink += size_t(bytes[at] == '*');
        };
        // Round 0 warms the page cache, the allocator and the clock; it is not counted.
        for (int r = 0; r <= rounds; ++r) {
            // Timed on its second run: the first pays for the allocator giving back what the previous
            // round freed, which would flatter the ratios.
            bareRead();
            bare.push_back(Seconds(bareRead));
            // Every row, every field the classifier uses, converted.
            scan.push_back(Seconds([&] {
                TDBFReader reader;
                reader.Open(path, true);
                TDBFField* fld[4] = {reader.FieldByName("CODE"), reader.FieldByName("NAME"),
                                     reader.FieldByName("SOCR"), reader.FieldByName("INDEX")};
                while (reader.RecNo < reader.RecordCount) {
                    sink += reader.GetAnsiString(fld[0]).size();
                    for (int i = 1; i < 4; ++i)
                        sink += size_t(reader.GetString(fld[i]).size());
                    reader.Next();
                }
            }));
            // Only the code of every row: what a street read looks at for the rows of other cities.
            codes.push_back(Seconds([&] {
                TDBFReader reader;
                reader.Open(path, true);
                TDBFField* code = reader.FieldByName("CODE");
                while (reader.RecNo < reader.RecordCount) {
                    sink += reader.GetAnsiString(code).size();
                    reader.Next();
                }
            }));
            // The classifier's own read: all cities, or the streets of 100 cities in one pass.
            classifier.push_back(Seconds([&] {
                TTblDKladr kladr;
                kladr.SetFolder(folder);
                if (f == 0) {
                    kladr.ReadCity();
                    sink += kladr.Cities.size();
                } else {
                    QFile::rename(folder + "KLADR.DBF", folder + "KLADR.KEEP");
                    kladr.CitiesLoaded = true;  // the street pass alone
                    std::set<int64_t> cities;
                    for (int s = 1; s <= 100; ++s)
                        cities.insert(TTblDKladr::GetCodeAddress(uint32_t(1 + s % 80), uint32_t(1 + s), 0));
                    kladr.ReadStreet(cities);
                    sink += kladr.Streets.size();
                    QFile::rename(folder + "KLADR.KEEP", folder + "KLADR.DBF");
                }
            }));
        }
        for (auto* v : {&bare, &scan, &codes, &classifier})
            v->erase(v->begin());
        const double mb = double(files[f].size()) / 1e6;
        const int rows = f == 0 ? cityRows : streetRows;
        Report(names[f], rows, mb, Median(bare), {
            {"reader, all four fields converted", Median(scan)},
            {"reader, code only", Median(codes)},
            {f == 0 ? "classifier ReadCity" : "classifier ReadStreet, 100 cities", Median(classifier)},
        });
        if (sink == 0)
            std::printf("(nothing read)\n");
    }
    return 0;
}
