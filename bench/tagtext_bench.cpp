// Tag-text rendering speed: a long report-like text with several tags a line, shown by the rich edit
// (SetText) and, as the baseline of the same run, the same content as HTML through QTextEdit::setHtml;
// both in a hidden and in a shown control. A render is timed until the control is ready to paint
// (the call and the events that follow it), and once more until the whole text is laid out, as
// scrolling to its end needs. Prints the median of repeated runs and the ratio.
//   tagtext_bench [lines] [runs]
#include "BenchArgs.h"

#include "common/FormatREditClass.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

// One line of the text in both forms: 6 tags (bold, three colours, tab, small) and a line break.
QString TagLine(int i)
{
    return QStringLiteral("<b><COLOR=32768>Стоянка %1:</b><COLOR=Black> с <COLOR=38550>10:%2</COLOR>"
                          "<TAB><SMALL>(%3 мин)</SMALL><BR>")
        .arg(i)
        .arg(i % 60, 2, 10, QChar('0'))
        .arg(i % 90);
}

QString HtmlLine(int i)
{
    return QStringLiteral("<span style=\"color:#008000\"><b>Стоянка %1:</b></span>"
                          "<span style=\"color:#000000\"> с </span><span style=\"color:#966300\">10:%2"
                          "&#9;<span style=\"font-size:12px\">(%3 мин)</span><br></span>")
        .arg(i)
        .arg(i % 60, 2, 10, QChar('0'))
        .arg(i % 90);
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Milliseconds of one render, including the event processing (layout, paint) that follows it.
double Time(const std::function<void()>& render)
{
    const auto t = std::chrono::steady_clock::now();
    render();
    QCoreApplication::processEvents();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<TBenchArg> args{{"lines", "lines of tagged text", 1, 1000000, 2000},
                                {"runs", "timed runs of each render (the median is shown)", 1, 1000, 9}};
    ParseBenchArgs(argc, argv, "Tag-text rendering speed of the rich edit against setHtml.", args);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int lines = int(args[0].value);
    const int runs = int(args[1].value);
    QString tagText, html;
    for (int i = 0; i < lines; ++i) {
        tagText += TagLine(i);
        html += HtmlLine(i);
    }

    for (const bool shown : {false, true}) {
        QWidget host;
        host.resize(800, 600);
        TFormatREdit edit(&host);
        edit.setGeometry(0, 0, 400, 600);
        QTextEdit htmlEdit(&host);
        htmlEdit.setGeometry(400, 0, 400, 600);
        if (shown) {
            host.show();
            if (!QTest::qWaitForWindowExposed(&host))
                std::fprintf(stderr, "window not exposed\n");
        }
        auto layOut = [](QTextEdit& e) {
            QTextDocument* doc = e.document();
            doc->documentLayout()->blockBoundingRect(doc->lastBlock());
        };
        for (const bool whole : {false, true}) {
            std::vector<double> tags, htmls;
            auto tag = [&] {
                edit.SetText(tagText);
                if (whole)
                    layOut(edit);
            };
            auto htm = [&] {
                htmlEdit.setHtml(html);
                if (whole)
                    layOut(htmlEdit);
            };
            for (int r = 0; r < runs; ++r) {
                edit.SetText(QString());
                htmlEdit.clear();
                QCoreApplication::processEvents();
                // Alternate the order, so that neither side always runs on a warmer cache.
                if (r % 2 == 0) {
                    tags.push_back(Time(tag));
                    htmls.push_back(Time(htm));
                } else {
                    htmls.push_back(Time(htm));
                    tags.push_back(Time(tag));
                }
            }
            const double t = Median(tags), h = Median(htmls);
            std::printf("%s control, %s, %d lines (%lld characters, 6 tags a line), median of %d runs: "
                        "SetText %.1f ms, setHtml %.1f ms, setHtml/SetText %.2f\n",
                        shown ? "shown" : "hidden", whole ? "laid out to the end" : "ready to paint", lines,
                        static_cast<long long>(tagText.size()), runs, t, h, h / t);
        }
    }
    return 0;
}
