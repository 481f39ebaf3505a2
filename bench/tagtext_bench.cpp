// Tag-text rendering speed: a long report-like text with several tags per line in the rich edit.
//   tagtext_bench [lines]
#include "BenchArgs.h"

#include "common/FormatREditClass.h"

#include <QApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    std::vector<TBenchArg> args{{"lines", "lines of tagged text", 1, 1000000, 2000}};
    ParseBenchArgs(argc, argv, "Tag-text rendering speed in the rich edit.", args);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int lines = int(args[0].value);
    QString text;
    for (int i = 0; i < lines; ++i)
        text += QStringLiteral("<b><COLOR=32768>Стоянка %1:</b><COLOR=Black> с <COLOR=38550>10:%2</COLOR>"
                               "<TAB><SMALL>(%3 мин)</SMALL><BR>")
                    .arg(i)
                    .arg(i % 60, 2, 10, QChar('0'))
                    .arg(i % 90);
    QWidget host;
    TFormatREdit edit(&host);
    const auto t = std::chrono::steady_clock::now();
    edit.SetText(text);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
    std::printf("render %d lines (%lld characters, 6 tags a line): %.1f ms\n", lines,
                static_cast<long long>(text.size()), ms);
    return 0;
}
