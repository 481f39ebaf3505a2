#include "map/Reportmoveengine.h"

#include "common/FormatREditClass.h"
#include "domain/Vehicle.h"
#include "platform/DateTime.h"
#include "platform/Exception.h"
#include "platform/Splash.h"

#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <memory>

UnicodeString MakeMoveReport(const TMoveStatContext& context, const TCodes& codes, int moveType,
                             TDateTime from, TDateTime to, const TDrawTrack& draw)
{
    const TDateTime utcFrom = LocalToUTC(from);
    const TDateTime utcTo = LocalToUTC(to);
    TMoveStat totals(context, -1, QStringLiteral(" "), utcFrom, utcTo);
    const bool several = codes.size() > 1;
    UnicodeString body;
    for (int32_t code : codes) {
        TSplash splash(QStringLiteral("Создаю отчёт..."), 0);
        TDateTime f = from;
        TDateTime t = to;
        TMoveList moves;
        TMoveCount counters{};
        if (moveType == rmtFiltered) {
            context.Vehicles->GetMovesFilter(code, &moves, f, t, &counters);
        } else {
            if (moveType == rmtAllPoints)
                context.Vehicles->GetMovesFilterAll(code, &moves, f, t);
            f = utcFrom;
            t = utcTo;
        }
        TMoveStat stat(context, code, QStringLiteral("<TAB>"), f, t);
        body += stat.GetVehicleReport(several, &moves);
        if (draw)
            draw(code, &moves);
        stat.AddToTotal(totals);
    }
    const UnicodeString header = MakeMoveReportHeader(context, codes, moveType == rmtFiltered, from, to);
    return header + body + totals.GetTotalReport(several);
}

void WriteReportPdf(const UnicodeString& text, const UnicodeString& fileName, int fontHeight)
{
    if (fileName.isEmpty())
        throw Exception(QStringLiteral("Не задано имя файла отчёта"));
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw Exception(QStringLiteral("Не удалось создать файл ") + fileName + QStringLiteral(": ")
                        + file.errorString());
    {
        QPdfWriter writer(&file);
        writer.setTitle(QStringLiteral("Отчёт по движению"));
        writer.setCreator(QStringLiteral("MirvaleAuto"));
        writer.setResolution(300);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                         QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter));
        QTextDocument doc;
        QFont base(QStringLiteral("Tahoma"));
        // Pixel heights of the screen are laid out at 96 dpi, then scaled to the writer's resolution.
        base.setPixelSize(fontHeight < 0 ? -fontHeight : (fontHeight > 0 ? fontHeight : 14));
        doc.setDefaultFont(base);
        RenderTagText(&doc, text, fontHeight < 0 ? fontHeight : -base.pixelSize());
        // The lines keep the glyphs of their layout, so that drawing the pages does not shape the
        // whole text a second time.
        for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
            b.layout()->setCacheEnabled(true);
        const QRect page = writer.pageLayout().paintRectPixels(writer.resolution());
        const double scale = writer.resolution() / 96.0;
        const QSizeF pageSize(page.width() / scale, page.height() / scale);
        doc.setPageSize(pageSize);
        QPainter painter;
        if (!painter.begin(&writer))
            throw Exception(QStringLiteral("Не удалось создать файл ") + fileName);
        painter.scale(scale, scale);
        const int pages = doc.pageCount();
        for (int i = 0; i < pages; ++i) {
            if (i > 0)
                writer.newPage();
            painter.save();
            painter.translate(0, -i * pageSize.height());
            doc.drawContents(&painter, QRectF(0, i * pageSize.height(), pageSize.width(), pageSize.height()));
            painter.restore();
        }
        painter.end();
    }
    if (!file.commit())
        throw Exception(QStringLiteral("Не удалось записать файл ") + fileName + QStringLiteral(": ")
                        + file.errorString());
}

UnicodeString MakeMoveReportPdf(const TMoveStatContext& context, const TCodes& codes, int moveType,
                                TDateTime from, TDateTime to, const UnicodeString& fileName,
                                int fontHeight)
{
    if (fileName.isEmpty())
        return {};
    const UnicodeString text = MakeMoveReport(context, codes, moveType, from, to);
    WriteReportPdf(text, fileName, fontHeight);
    return fileName;
}
