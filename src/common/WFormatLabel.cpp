/*
 * Paints a tagged caption through a temporary text document and, in the wrapping variant, first
 * breaks it into lines that fit the widget's width. Painting asks the virtual GetLabelText for its
 * text, so TWFormatLabel replaces just that step: it measures the caption character by character
 * in canvasFont_, follows the style tags and inserts carriage returns into a copy. The stored
 * caption stays unwrapped, so the next call works from the width of that moment.
 */
#include "common/WFormatLabel.h"

#include "common/FormatREditClass.h"
#include "platform/Components.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QTextCursor>
#include <QTextDocument>

namespace {

// Link tags have no place in the rich edit's markup: their text is shown underlined.
QString linksToUnderline(const QString& text)
{
    QString r;
    r.reserve(text.size());
    int i = 0;
    while (i < text.size()) {
        if (text.at(i) == QChar('<')) {
            // A '<' with no '>' after it is copied as ordinary text.
            const int end = text.indexOf(QChar('>'), i);
            if (end > i) {
                const QString tag = text.mid(i, end - i + 1).toUpper();
                if (tag.startsWith(QLatin1String("<A"))) {
                    r += QLatin1String("<U>");
                    i = end + 1;
                    continue;
                }
                if (tag.startsWith(QLatin1String("</A"))) {
                    r += QLatin1String("</U>");
                    i = end + 1;
                    continue;
                }
            }
        }
        r += text.at(i++);
    }
    return r;
}

} // namespace

TFormatLabel::TFormatLabel(QWidget* parent)
    : QWidget(parent)
{
    InstallFontSubstitutes();
    // Gives GetLabelHeight a font to measure with when no wrapping walk has run.
    canvasFont_ = font();
}

TFormatLabel::~TFormatLabel() = default;

void TFormatLabel::SetCaption(const UnicodeString& c)
{
    caption_ = c;
    updateGeometry();
    update();
}

void TFormatLabel::SetWordWrap(bool on)
{
    wordWrap_ = on;
    update();
}

UnicodeString TFormatLabel::GetLabelText()
{
    return caption_;
}

void TFormatLabel::changeEvent(QEvent* e)
{
    QWidget::changeEvent(e);
    if (e->type() == QEvent::FontChange)
        update();
}

QSize TFormatLabel::sizeHint() const
{
    // Asks for the height of one line whatever the caption holds; the height of wrapped text comes
    // from GetLabelHeight.
    return QSize(width() > 0 ? width() : 100, QFontMetrics(font()).height());
}

void TFormatLabel::paintEvent(QPaintEvent*)
{
    QString text = GetLabelText();
    // Pairs go first: otherwise the return of a CR LF pair would become a second line break.
    text.replace(QLatin1String("\r\n"), QLatin1String("\r"));
    text.replace(QChar('\r'), QChar('\n'));
    QTextDocument doc;
    doc.setDefaultFont(font());
    doc.setDocumentMargin(0);
    RenderTagText(&doc, linksToUnderline(text), FontHeight(font()));
    QTextOption opt = doc.defaultTextOption();
    opt.setWrapMode(QTextOption::NoWrap);
    doc.setDefaultTextOption(opt);
    QPainter p(this);
    QAbstractTextDocumentLayout::PaintContext ctx;
    ctx.palette = palette();
    // The document layout draws text that has no colour of its own in the Text role, while a
    // label's foreground is WindowText.
    ctx.palette.setColor(QPalette::Text, palette().color(QPalette::WindowText));
    doc.documentLayout()->draw(&p, ctx);
}

// ---------------------------------------------------------------------------------------------

TWFormatLabel::TWFormatLabel(QWidget* parent)
    : TFormatLabel(parent)
{
}

TWFormatLabel::~TWFormatLabel() = default;

UnicodeString TWFormatLabel::GetLabelText()
{
    QString s = TFormatLabel::GetLabelText();
    if (!WordWrap() || width() < 5)
        return s;
    // Each walk starts from the widget's font, since the last one may have ended with a style
    // still switched on.
    canvasFont_ = font();
    const QChar CR('\r');
    // 1-based positions as the walk is described; S[i] is s[i - 1].
    auto at = [&s](int i) { return s.at(i - 1); };
    // p is the character being read, sum the width of the line so far, cand the last place that
    // allows a break (a blank or the end of a tag) and from the position the return is put in
    // front of. Zero in cand or from means none.
    int p = 0, sum = 0, cand = 0, from = 0;
    bool afterText = true, inLink = false;
    for (;;) {
        // Two pixels stay free: at width 100 a sum of 98 fits and 99 breaks. Without a candidate a
        // long word simply runs past the width.
        if (cand != 0 && sum + 2 > width()) {
            if (at(cand) == QChar(' '))
                from = cand;
            int next = cand; // measuring goes on after the candidate
            if (from != 0) {
                // No break before tags that would stand alone ahead of an existing line break.
                const QString t = s.mid(from - 1).trimmed();
                const int cr = t.indexOf(CR);
                // Stopping one short of the return leaves the last '>' unseen, so if only tags
                // precede the return inTag is still true and no break is made. Without a return
                // the limit is 0 and the break is made.
                const int limit = cr < 0 ? 0 : cr - 1;
                bool inTag = false;
                bool ended = false;
                for (int i = 0; i < limit && !ended; ++i) {
                    const QChar ch = t.at(i);
                    if (ch == QChar('<'))
                        inTag = true;
                    else if (ch == QChar('>'))
                        inTag = false;
                    else if (!inTag)
                        ended = true;
                }
                if (ended || !inTag) {
                    // In "ab cd" broken at its blank, from and cand are both 3: the return takes
                    // position 3, the blank moves to 4, is read next and removed, and "cd" starts
                    // the new line.
                    s.insert(from - 1, CR);
                    // A blank at the candidate now starts the line and is dropped below.
                    if (from < cand)
                        next = cand + 1;
                }
                from = 0;
            } else {
                s.insert(cand, CR); // after the tag that ends at the candidate
            }
            p = next;
            sum = 0;
            cand = 0;
        }
        ++p;
        if (p > int(s.size()))
            break;
        const QChar ch = at(p);
        if (ch == CR) {
            sum = 0;
            cand = 0;
            from = 0;
            afterText = true;
            continue;
        }
        if (ch == QChar('<')) {
            // Only the first tag of a run sets this, so a break goes ahead of the whole run and
            // the styles move down with their word.
            if (p > 1 && afterText)
                from = p;
            afterText = false;
            const int end = s.indexOf(QChar('>'), p - 1);
            if (end < 0)
                break;
            const QString tag = s.mid(p - 1, end - (p - 1) + 1).toUpper();
            if (tag == QLatin1String("<B>")) canvasFont_.setBold(true);
            else if (tag == QLatin1String("<I>")) canvasFont_.setItalic(true);
            else if (tag == QLatin1String("<U>")) canvasFont_.setUnderline(true);
            else if (tag == QLatin1String("</B>")) canvasFont_.setBold(false);
            else if (tag == QLatin1String("</I>")) canvasFont_.setItalic(false);
            else if (tag == QLatin1String("</U>")) canvasFont_.setUnderline(false);
            else if (tag.startsWith(QLatin1String("<A"))) inLink = true;
            else if (tag.startsWith(QLatin1String("</A"))) inLink = false;
            p = end + 1;
            // Tag ends inside a link are no candidates, but blanks in the link's text still are.
            if (!inLink)
                cand = p;
            continue;
        }
        afterText = true;
        if (ch == QChar(' ')) {
            if (sum == 0) {
                // Stepping back makes the loop read the character that has moved into the gap.
                s.remove(p - 1, 1);
                --p;
                continue;
            }
            cand = p;
        }
        sum += QFontMetrics(canvasFont_).horizontalAdvance(ch);
    }
    return s;
}

int TWFormatLabel::GetLabelHeight()
{
    // Must run before the count: it inserts the returns and leaves canvasFont_ set. Two returns
    // give three lines, an empty text one.
    const QString t = GetLabelText();
    return (1 + int(t.count(QChar('\r')))) * QFontMetrics(canvasFont_).height();
}
