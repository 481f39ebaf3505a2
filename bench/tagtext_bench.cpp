// Tag-text rendering speed: a long report-like text with several tags per line in the rich edit.
//   tagtext_bench [lines]
#include "common/FormatREditClass.h"

#include <QApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int lines = argc > 1 ? std::atoi(argv[1]) : 2000;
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
