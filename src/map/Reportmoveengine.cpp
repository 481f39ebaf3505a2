#include "map/Reportmoveengine.h"

#include "common/FormatREditClass.h"
#include "domain/Vehicle.h"
#include "platform/DateTime.h"
#include "platform/Exception.h"
#include "platform/Splash.h"

#include <QAbstractTextDocumentLayout>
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
#include <vector>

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
        // Tagged text is plain blocks of formatted characters in the root frame: no tables, frames,
        // lists or block backgrounds, so the pages are drawn line by line from the blocks' layouts,
        // walking on from the previous page's. A line is drawn on the page its top falls on only: a
        // line ending on the page's lower edge would otherwise be written again, clipped out of sight,
        // on the next page, and found twice by a search or copy of the text.
        struct TPlaced {
            QTextLayout* Layout;
            QPointF Origin;  // of the block's lines on the pages
            qreal Top, Bottom;
        };
        std::vector<TPlaced> blocks;
        blocks.reserve(size_t(doc.blockCount()));
        QAbstractTextDocumentLayout* layout = doc.documentLayout();
        for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
            // The block's own rect begins at its layout's position, though a line the layout moved on
            // to the next page lies below it: the rect gives the frame's offset only.
            QTextLayout* l = b.layout();
            const QPointF origin = layout->blockBoundingRect(b).topLeft();
            const QRectF lines = l->boundingRect().translated(origin);
            blocks.push_back({l, origin, lines.top(), lines.bottom()});
        }
        // Text without a colour of its own prints black on paper, whatever the screen's palette.
        painter.setPen(Qt::black);
        size_t first = 0;
        for (int i = 0; i < pages; ++i) {
            if (i > 0)
                writer.newPage();
            const QRectF clip(0, i * pageSize.height(), pageSize.width(), pageSize.height());
            painter.save();
            painter.translate(0, -clip.top());
            painter.setClipRect(clip);
            while (first < blocks.size() && blocks[first].Bottom <= clip.top())
                ++first;
            for (size_t j = first; j < blocks.size() && blocks[j].Top < clip.bottom(); ++j) {
                const TPlaced& p = blocks[j];
                for (int k = 0; k < p.Layout->lineCount(); ++k) {
                    const QTextLine line = p.Layout->lineAt(k);
                    const qreal top = p.Origin.y() + line.y();
                    if (top >= clip.top() && top < clip.bottom())
                        line.draw(&painter, p.Origin);
                }
            }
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
