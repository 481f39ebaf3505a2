// The movement report over a vehicle table for both move types, the tracks it hands to the map, and
// the PDF document it writes, read back with pdftotext.
#include "ReportFixture.h"

#include "map/Reportmoveengine.h"
#include "platform/Exception.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <numeric>
#include <vector>

using namespace reporttest;

namespace {

// Every test starts from a newly filled table of two vehicles, 41 and 42, with two points each.
// The base SetUp has to run first, because the report settings and the fleet are laid over what it
// prepares.
class ReportEngineTest : public MoveStatTest {
protected:
    void SetUp() override
    {
        MoveStatTest::SetUp();
        SetReport(0, 0, 0, 0, 0);
        AddFleet(vehicles);
    }
};

TEST_F(ReportEngineTest, WholeReportForEachMoveType)
{
    // The codes go in as 42, 41 and the expected text still lists 41 first, so the report's order
    // does not follow the caller's.
    EXPECT_EQ(MakeMoveReport(context, TCodes{42, 41}, rmtAllPoints, ReportFrom, ReportTo), AllPointsReport());
    // The filter counts 42 from 8 March 15:00, which leaves 33 hours, reported as 2 days: 50 km
    // become 25 km a day. With all points the same 50 km are spread over 3 days, giving 16.67.
    EXPECT_EQ(MakeMoveReport(context, TCodes{41, 42}, rmtFiltered, ReportFrom, ReportTo), FilteredReport());
}

TEST_F(ReportEngineTest, TracksGoToTheMapInCodeOrderAfterTheirStatistics)
{
    // 7 stands for a move type that is neither of the two known ones. The casts give the list a
    // single element type.
    for (int type : {int(rmtAllPoints), int(rmtFiltered), 7}) {
        SCOPED_TRACE(type);
        std::vector<std::pair<int32_t, size_t>> drawn;
        // The callback notes the size while the call is running, so the test does not depend on
        // how long the engine keeps the move list alive.
        MakeMoveReport(context, TCodes{42, 41}, type, ReportFrom, ReportTo,
                       [&](int32_t code, const TMoveList* moves) {
                           drawn.emplace_back(code, moves->size());
                           return true;
                       });
        // Each vehicle has two stored moves, and both survive the filter. With type 7 the callback
        // is still called for both vehicles, but with empty lists.
        const size_t points = type == 7 ? 0 : 2;
        EXPECT_EQ(drawn, (std::vector<std::pair<int32_t, size_t>>{{41, points}, {42, points}}));
    }
    // An unknown move type still reports the vehicles, with empty tracks.
    const QString text = MakeMoveReport(context, TCodes{41}, 7, ReportFrom, ReportTo);
    EXPECT_TRUE(text.contains(U("Пройденное расстояние: 0 км"))) << text.toStdString();
}

// Text of a PDF page by pdftotext, or empty when the tool fails.
QString PdfText(const QString& file)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    // A tool that cannot be started also ends up here. Checks that some text is absent pass on an
    // empty result, so keep at least one check for present text beside them.
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

class ReportPdfTest : public ReportEngineTest {
protected:
    void SetUp() override
    {
        ReportEngineTest::SetUp();
        // QGuiApplication keeps references to argc and argv for its whole life, so they are
        // static. The application is created once, if none exists, and stays for the tests that
        // follow.
        static int argc = 1;
        static char arg0[] = "test";
        static char* argv[] = {arg0, nullptr};
        if (!QCoreApplication::instance())
            new QGuiApplication(argc, argv);
        // A fatal failure in SetUp keeps the test body from running without a folder to write to.
        ASSERT_TRUE(dir.isValid());
    }
    // Each test gets its own folder, deleted with its contents when the fixture object goes.
    QTemporaryDir dir;
};

TEST_F(ReportPdfTest, WritesTheReportTextOnA4)
{
    const QString name = dir.filePath(QStringLiteral("отчёт.pdf"));
    EXPECT_EQ(MakeMoveReportPdf(context, TCodes{41, 42}, rmtFiltered, ReportFrom, ReportTo, name, -14), name);
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF-"));
    // A4 portrait in points.
    EXPECT_TRUE(bytes.contains("/MediaBox [0 0 595") || bytes.contains("/MediaBox [0 0 594")) << "no A4 box";
    // The -layout option pads the text with spaces and keeps line ends. Folding them into single
    // spaces lets a phrase match even where it wraps.
    const QString text = PdfText(name).simplified();
    // The operator's name holds U+E03C in the tagged text, and the page must show a plain < in its
    // place.
    for (const char* expected : {"Отчёт по движению", "Для следующих транспортных средств:", "A123BC77",
                                 "K777KK (с 08 мар 2025 15:00)", "Пройденное расстояние: 50 км (25 км в день)",
                                 "Общее пройденное расстояние: 80 км", "Выполнил: Иванов <Иван>"})
        EXPECT_TRUE(text.contains(U(expected))) << expected << "\n" << text.toStdString();
    // The tags are formatting, never text.
    EXPECT_FALSE(text.contains(QStringLiteral("<B>"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("COLOR"))) << text.toStdString();
    // A page for a person to look at.
    if (qEnvironmentVariableIsSet("MIRVALE_SHOTS")) {
        // The result is ignored, so a missing pdftoppm does not fail the test. Only the first page
        // is drawn, at 60 dots per inch.
        QProcess::execute(QStringLiteral("pdftoppm"),
                          {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("60"),
                           QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
                           name, qEnvironmentVariable("MIRVALE_SHOTS") + QStringLiteral("/report-pdf")});
    }
}

TEST_F(ReportPdfTest, LongReportRunsOverSeveralPages)
{
    QString text;
    for (int i = 0; i < 200; ++i)
        text += QStringLiteral("<br><B>Строка %1</B>").arg(i);
    const QString name = dir.filePath(QStringLiteral("long.pdf"));
    WriteReportPdf(text, name, -14);
    const QString out = PdfText(name);
    // pdftotext puts a form feed after each page, so two of them mean at least two pages.
    EXPECT_GE(out.count(QChar::FormFeed), 2);
    EXPECT_TRUE(out.contains(QStringLiteral("Строка 0")));
    EXPECT_TRUE(out.contains(QStringLiteral("Строка 199")));
}

// The numbers that follow `prefix` in the text, in the order they are printed.
std::vector<int> NumbersAfter(const QString& text, const QString& prefix)
{
    std::vector<int> found;
    // The prefix is escaped because it is matched as plain text. Converting the digits to int
    // drops leading zeros, so "Строка 007" gives 7.
    const QRegularExpression re(QRegularExpression::escape(prefix) + QStringLiteral("(\\d+)"));
    for (auto it = re.globalMatch(text); it.hasNext();)
        found.push_back(it.next().captured(1).toInt());
    return found;
}

TEST_F(ReportPdfTest, EveryLineIsPrintedOnceInOrderOverThePageBreaks)
{
    // Lines of three heights, so that page breaks fall at different places and whole lines move on
    // to the next page, and a paragraph that wraps over a page break.
    QString text;
    for (int i = 0; i < 300; ++i) {
        // Padding to three digits keeps the printed numbers equally wide, from 000 to 299.
        const QString line = QStringLiteral("Строка %1.").arg(i, 3, 10, QChar('0'));
        text += i % 3 == 0 ? QStringLiteral("<BIG>") + line + QStringLiteral("</BIG>")
              : i % 3 == 1 ? QStringLiteral("<SMALL>") + line + QStringLiteral("</SMALL>")
                           : line;
        text += QStringLiteral("<br>");
        if (i == 150) {
            for (int w = 0; w < 400; ++w)
                text += QStringLiteral("слово%1 ").arg(w);
            text += QStringLiteral("<br>");
        }
    }
    const QString name = dir.filePath(QStringLiteral("breaks.pdf"));
    WriteReportPdf(text, name, -14);
    // The text is not simplified here, since that would turn the form feeds into spaces.
    const QString out = PdfText(name);
    EXPECT_GE(out.count(QChar::FormFeed), 4);
    std::vector<int> lines(300), words(400);
    std::iota(lines.begin(), lines.end(), 0);
    std::iota(words.begin(), words.end(), 0);
    // Comparing whole sequences catches a line that is lost, printed twice or moved at a page
    // break, which a search for single lines would miss.
    EXPECT_EQ(NumbersAfter(out, QStringLiteral("Строка ")), lines);
    EXPECT_EQ(NumbersAfter(out, QStringLiteral("слово")), words);
}

TEST_F(ReportPdfTest, UnwritableFileRaisesAndLeavesNothing)
{
    const QString name = dir.filePath(QStringLiteral("missing/report.pdf"));
    EXPECT_THROW(WriteReportPdf(QStringLiteral("x"), name, -14), Exception);
    EXPECT_FALSE(QFile::exists(name));
    // No name: nothing is built or written.
    EXPECT_EQ(MakeMoveReportPdf(context, TCodes{41}, rmtFiltered, ReportFrom, ReportTo, QString(), -14),
              QString());
    // The folder is new for this test, so a file in it could only come from one of the two calls
    // above.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

}  // namespace
