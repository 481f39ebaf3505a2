// The straightforward tag rendering: the tags are found on a plain copy of the text and the document
// is edited in place, tag by tag. Slow, but plainly right; the tests hold the fast renderer to it.
#include "TagRenderReference.h"

#include "common/Graphics.h"
#include "platform/Colors.h"
#include "platform/TagText.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <vector>

namespace {

QTextCursor range(QTextDocument* doc, int start, int length)
{
    QTextCursor c(doc);
    const int end = std::max(0, doc->characterCount() - 1);
    c.setPosition(std::clamp(start, 0, end));
    c.setPosition(std::clamp(start + length, 0, end), QTextCursor::KeepAnchor);
    return c;
}

void deleteText(QTextDocument* doc, int start, int length)
{
    range(doc, start, length).removeSelectedText();
}

void insertText(QTextDocument* doc, const QString& text, int position)
{
    range(doc, position, 0).insertText(text);
}

void applyColor(QTextCursor& c, TColor color)
{
    if (color == clWindowText || color == clDefault || color == clNone) {
        // The automatic colour of the control: the foreground is taken off, fragment by fragment.
        QTextDocument* doc = c.document();
        const int from = c.selectionStart(), to = c.selectionEnd();
        struct Piece {
            int start, end;
            QTextCharFormat format;
        };
        std::vector<Piece> pieces; // collected first: changing formats splits and joins fragments
        for (QTextBlock b = doc->findBlock(from); b.isValid() && b.position() < to; b = b.next()) {
            for (auto it = b.begin(); !it.atEnd(); ++it) {
                const QTextFragment f = it.fragment();
                const int start = std::max(from, f.position());
                const int end = std::min(to, f.position() + f.length());
                if (start >= end || !f.charFormat().hasProperty(QTextFormat::ForegroundBrush))
                    continue;
                QTextCharFormat cf = f.charFormat();
                cf.clearForeground();
                pieces.push_back({start, end, cf});
            }
        }
        for (const Piece& p : pieces)
            range(doc, p.start, p.end - p.start).setCharFormat(p.format);
        return;
    }
    QTextCharFormat f;
    f.setForeground(ColorToQColor(color));
    c.mergeCharFormat(f);
}

// The document with a plain copy of its text: the searches run on the copy, because the
// document builds a block's whole text for every search, and one long block makes that quadratic.
struct TagDocument {
    QTextDocument* doc;
    QString text;

    int find(const QString& what, int from) const { return int(text.indexOf(what, from, Qt::CaseInsensitive)); }
    QString sub(int start, int length) const { return text.mid(start, length).toUpper(); }
    void remove(int start, int length)
    {
        deleteText(doc, start, length);
        text.remove(start, length);
    }
    void insert(const QString& what, int position)
    {
        insertText(doc, what, position);
        text.insert(position, what);
    }
};

void parse(QTextDocument* document, int fontHeight)
{
    QString plain = document->toRawText();
    plain.replace(QChar::ParagraphSeparator, QChar('\n'));
    TagDocument d{document, plain};
    QTextDocument* doc = document;
    // One edit block for the whole parse: inside it cursors do not lay out the text they move over.
    QTextCursor block(doc);
    block.beginEditBlock();
    // A colour tag colours everything from its place to the end, until the next colour tag.
    // Colouring to the end at each tag costs the whole rest of the text per tag; instead the places
    // are kept and the runs coloured at the end. The parse only moves forward and edits at or after
    // its position, so a kept place never moves.
    std::vector<std::pair<int, TColor>> colours;
    int p = 0;
    for (;;) {
        const int a = d.find(QStringLiteral("<"), p);
        if (a < 0)
            break;
        const int b = d.find(QStringLiteral(">"), a);
        if (b < 0)
            break;
        const int c = b - a + 1;
        const QString tag = d.sub(a, c);
        if (tag == QLatin1String("<BR>")) {
            d.remove(a, c);
            d.insert(QStringLiteral("\n"), a);
            p = a;
            continue;
        }
        if (tag == QLatin1String("<TAB>")) {
            d.remove(a, c);
            d.insert(QStringLiteral("\t"), a);
            p = a;
            continue;
        }
        if (tag.contains(QLatin1String("<COLOR="))) {
            // A value that is no number after all ("12AB") draws black.
            const TColor color = TagColorValue(tag.mid(7, std::max(0, c - 8)));
            d.remove(a, c);
            colours.emplace_back(a, color);
            p = a;
            continue;
        }
        // A tag of another name stays whether or not its partner follows: it is told apart before
        // the search for the partner, which would make a text of many such tags quadratic.
        QTextCharFormat f;
        if (tag == QLatin1String("<B>"))
            f.setFontWeight(QFont::Bold);
        else if (tag == QLatin1String("<I>"))
            f.setFontItalic(true);
        else if (tag == QLatin1String("<U>"))
            f.setFontUnderline(true);
        else if (tag == QLatin1String("<SMALL>"))
            f.setProperty(QTextFormat::FontPixelSize, std::max(1, -fontHeight - 2));
        else if (tag == QLatin1String("<BIG>"))
            f.setProperty(QTextFormat::FontPixelSize, std::max(1, -fontHeight + 4));
        else {
            p = a + 1;
            continue;
        }
        QString closing = tag;
        closing.insert(1, QChar('/'));
        const int h = d.find(closing, p);
        if (h < 0 || h <= b) {
            p = a + 1;
            continue;
        }
        range(doc, b + 1, h - (b + 1)).mergeCharFormat(f);
        d.remove(h, int(closing.size()));
        d.remove(a, c);
        p = a;
    }
    const int end = std::max(0, doc->characterCount() - 1);
    for (size_t i = 0; i < colours.size(); ++i) {
        const int from = colours[i].first;
        const int to = i + 1 < colours.size() ? colours[i + 1].first : end;
        if (to > from) {
            QTextCursor run = range(doc, from, to - from);
            applyColor(run, colours[i].second);
        }
    }
    // Quoted "<" of outside text: drawn as "<", keeping its format.
    const QString quote{QChar(TagQuoteChar)};
    for (int pos = d.find(quote, 0); pos >= 0; pos = d.find(quote, pos + 1)) {
        QTextCursor q = range(doc, pos, 1);
        const QTextCharFormat f = q.charFormat();
        q.insertText(QStringLiteral("<"), f);
    }
    block.endEditBlock();
}

} // namespace

void RenderTagTextReference(QTextDocument* doc, const QString& text, int fontHeight)
{
    doc->setUndoRedoEnabled(false);
    doc->setPlainText(text);
    parse(doc, fontHeight);
}
