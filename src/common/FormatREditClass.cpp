#include "common/FormatREditClass.h"

#include "platform/Colors.h"
#include "platform/Components.h"
#include "platform/TagText.h"

#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <utility>
#include <vector>

namespace {


// Text search and edits on document positions, as the rich edit offers them.
int findText(const QTextDocument* doc, const QString& text, int start)
{
    const QTextCursor c = doc->find(text, start);
    return c.isNull() ? -1 : c.selectionStart();
}

QTextCursor range(QTextDocument* doc, int start, int length)
{
    QTextCursor c(doc);
    const int end = std::max(0, doc->characterCount() - 1);
    c.setPosition(std::clamp(start, 0, end));
    c.setPosition(std::clamp(start + length, 0, end), QTextCursor::KeepAnchor);
    return c;
}

QString subString(QTextDocument* doc, int start, int length)
{
    QString s = range(doc, start, length).selectedText();
    s.replace(QChar::ParagraphSeparator, QChar('\n'));
    return s.toUpper();
}

void deleteText(QTextDocument* doc, int start, int length)
{
    range(doc, start, length).removeSelectedText();
}

void insertText(QTextDocument* doc, const QString& text, int position)
{
    range(doc, position, 0).insertText(text);
}

// What the tags set on a character.
struct TRunFormat {
    enum : uint8_t { Bold = 1, Italic = 2, Underline = 4 };
    uint8_t Bits = 0;
    bool HasColor = false;
    int PixelSize = 0;  // 0: the base font's
    TColor Color = 0;
    bool operator==(const TRunFormat&) const = default;
};

// A tagged text taken apart into its characters and their formats. The tags are read one after
// the other as on the text itself: a tag that is taken out takes its characters with it, a line
// break or tab stands in the first character of its tag, and the text after the parse position is
// searched as it stands then. Taken-out characters are only marked, so that no edit moves the
// rest of the text; the document is built from the result in one go.
class TTagParse {
public:
    TTagParse(const QString& text, int fontHeight);
    // Appends the rendered text to the end of an empty document, in one edit block.
    void Build(QTextDocument* doc) const;

private:
    static bool IsSeparator(char16_t c) { return c == u'\n'; }
    int NextLive(int i) const
    {
        while (i < n_ && dead_[i])
            ++i;
        return i;
    }
    int PrevLive(int i) const
    {
        for (--i; i >= 0 && dead_[i]; --i) {}
        return i;
    }
    int Find(char16_t c, int from) const;
    int Find(const QString& folded, int from) const;
    // The live characters from a to b, both live, as one text; count gets their number.
    QString Live(int a, int b, int* count) const;
    void Kill(int a, int b);
    void KillLive(int from, int count);
    // The format that typing at the place of the dead character i would take: that of the next
    // character at the start of a line that has one, otherwise that of the character before.
    TRunFormat FormatAt(int i) const;
    void Parse(int fontHeight);

    QString chars_;
    std::vector<TRunFormat> formats_;
    std::vector<uint8_t> dead_;
    int n_ = 0;
};

TTagParse::TTagParse(const QString& text, int fontHeight)
{
    // Line ends as a plain-text document stores them: CR LF, CR and the paragraph and frame
    // separators all end a line.
    chars_.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        char16_t c = text[i].unicode();
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            continue;
        if (c == u'\r' || c == QChar::ParagraphSeparator || c == 0xFDD0 || c == 0xFDD1)
            c = u'\n';
        chars_.append(QChar(c));
    }
    n_ = int(chars_.size());
    formats_.resize(size_t(n_));
    dead_.assign(size_t(n_), 0);
    Parse(fontHeight);
}

int TTagParse::Find(char16_t c, int from) const
{
    for (int i = NextLive(from); i < n_; i = NextLive(i + 1))
        if (chars_[i].unicode() == c)
            return i;
    return -1;
}

int TTagParse::Find(const QString& folded, int from) const
{
    // The texts searched for begin with "<", which only "<" matches without regard to case.
    const char16_t first = folded[0].unicode();
    for (int i = Find(first, from); i >= 0; i = Find(first, i + 1)) {
        int j = i;
        qsizetype k = 1;
        for (; k < folded.size(); ++k) {
            j = NextLive(j + 1);
            if (j >= n_ || chars_[j].toCaseFolded() != folded[k])
                break;
        }
        if (k == folded.size())
            return i;
    }
    return -1;
}

QString TTagParse::Live(int a, int b, int* count) const
{
    QString s;
    for (int i = a; i <= b; ++i)
        if (!dead_[i])
            s.append(chars_[i]);
    *count = int(s.size());
    return s;
}

void TTagParse::Kill(int a, int b)
{
    for (int i = a; i <= b; ++i)
        dead_[i] = 1;
}

void TTagParse::KillLive(int from, int count)
{
    for (int i = from; count > 0; i = NextLive(i + 1), --count)
        dead_[i] = 1;
}

TRunFormat TTagParse::FormatAt(int i) const
{
    const int prev = PrevLive(i);
    const int next = NextLive(i + 1);
    const bool lineStart = prev < 0 || IsSeparator(chars_[prev].unicode());
    if (lineStart && next < n_ && !IsSeparator(chars_[next].unicode()))
        return formats_[next];
    return prev >= 0 ? formats_[prev] : TRunFormat{};
}

void TTagParse::Parse(int fontHeight)
{
    // A colour tag colours everything from its place to the end, until the next colour tag; the
    // places are kept and the runs coloured at the end. A place is the index of the tag's first
    // character, and everything kept after it is coloured.
    std::vector<std::pair<int, TColor>> colours;
    int p = 0;
    for (;;) {
        const int a = Find(u'<', p);
        if (a < 0)
            break;
        const int b = Find(u'>', a);
        if (b < 0)
            break;
        int c = 0;
        const QString tag = Live(a, b, &c).toUpper();
        if (tag == QLatin1String("<BR>") || tag == QLatin1String("<TAB>")) {
            Kill(a, b);
            formats_[size_t(a)] = FormatAt(a);
            chars_[a] = tag == QLatin1String("<BR>") ? u'\n' : u'\t';
            dead_[size_t(a)] = 0;
            p = a;
            continue;
        }
        if (tag.contains(QLatin1String("<COLOR="))) {
            // A value that is no number after all ("12AB") draws black.
            colours.emplace_back(a, TagColorValue(tag.mid(7, std::max(0, c - 8))));
            Kill(a, b);
            p = a;
            continue;
        }
        // A tag of another name stays whether or not its partner follows: it is told apart before
        // the search for the partner, which would make a text of many such tags quadratic.
        uint8_t bit = 0;
        int size = 0;
        if (tag == QLatin1String("<B>"))
            bit = TRunFormat::Bold;
        else if (tag == QLatin1String("<I>"))
            bit = TRunFormat::Italic;
        else if (tag == QLatin1String("<U>"))
            bit = TRunFormat::Underline;
        else if (tag == QLatin1String("<SMALL>"))
            size = std::max(1, -fontHeight - 2);
        else if (tag == QLatin1String("<BIG>"))
            size = std::max(1, -fontHeight + 4);
        else {
            p = a + 1;
            continue;
        }
        QString closing = tag;
        closing.insert(1, QChar('/'));
        const int h = Find(closing.toCaseFolded(), p);
        if (h < 0 || h <= b) {
            p = a + 1;
            continue;
        }
        for (int i = b + 1; i < h; ++i) {
            if (dead_[i])
                continue;
            formats_[size_t(i)].Bits |= bit;
            if (size != 0)
                formats_[size_t(i)].PixelSize = size;
        }
        KillLive(h, int(closing.size()));
        Kill(a, b);
        p = a;
    }
    for (size_t k = 0; k < colours.size(); ++k) {
        const TColor color = colours[k].second;
        if (color == clWindowText || color == clDefault || color == clNone)
            continue;  // the control's automatic colour: nothing to set
        const int to = k + 1 < colours.size() ? colours[k + 1].first : n_;
        for (int i = colours[k].first; i < to; ++i) {
            if (!dead_[i]) {
                formats_[size_t(i)].HasColor = true;
                formats_[size_t(i)].Color = color;
            }
        }
    }
    // Quoted "<" of outside text: drawn as "<", keeping its format.
    for (int i = 0; i < n_; ++i)
        if (chars_[i].unicode() == TagQuoteChar)
            chars_[i] = u'<';
}

void TTagParse::Build(QTextDocument* doc) const
{
    std::vector<std::pair<TRunFormat, QTextCharFormat>> made;
    auto charFormat = [&made](const TRunFormat& r) -> const QTextCharFormat& {
        for (const auto& m : made)
            if (m.first == r)
                return m.second;
        QTextCharFormat f;
        if (r.Bits & TRunFormat::Bold)
            f.setFontWeight(QFont::Bold);
        if (r.Bits & TRunFormat::Italic)
            f.setFontItalic(true);
        if (r.Bits & TRunFormat::Underline)
            f.setFontUnderline(true);
        if (r.PixelSize != 0)
            f.setProperty(QTextFormat::FontPixelSize, r.PixelSize);
        if (r.HasColor)
            f.setForeground(ColorToQColor(r.Color));
        made.emplace_back(r, f);
        return made.back().second;
    };
    QTextCursor cur(doc);
    cur.movePosition(QTextCursor::End);
    QString run;
    TRunFormat runFormat;
    auto flush = [&] {
        if (!run.isEmpty())
            cur.insertText(run, charFormat(runFormat));
        run.clear();
    };
    for (int i = 0; i < n_;) {
        if (dead_[i]) {
            ++i;
            continue;
        }
        const TRunFormat& f = formats_[size_t(i)];
        if (IsSeparator(chars_[i].unicode())) {
            flush();
            cur.insertBlock(QTextBlockFormat(), charFormat(f));
            ++i;
            continue;
        }
        if (!(f == runFormat)) {
            flush();
            runFormat = f;
        }
        // The live characters of one format up to the next dead one or line end go in at once.
        int j = i + 1;
        while (j < n_ && !dead_[j] && formats_[size_t(j)] == f && !IsSeparator(chars_[j].unicode()))
            ++j;
        run.append(QStringView(chars_).mid(i, j - i));
        i = j;
    }
    flush();
}

// Replaces the document's content by the rendered text in one edit block from the empty document
// on, so that the layout sees one new text instead of many edits. A view of the document keeps its
// cursor in front of the new text (keepCursor): moving it there afterwards would measure the
// cursor's old place at the end, which lays the whole text out at once.
void Render(QTextDocument* doc, const QString& text, int fontHeight, QTextEdit* keepCursor)
{
    doc->setUndoRedoEnabled(false);
    const TTagParse parsed(text, fontHeight);
    QTextCursor block(doc);
    block.beginEditBlock();
    doc->clear();
    if (keepCursor) {
        QTextCursor start(doc);
        start.setKeepPositionOnInsert(true);
        keepCursor->setTextCursor(start);
    }
    parsed.Build(doc);
    if (keepCursor)
        keepCursor->setTextCursor(QTextCursor(doc));
    block.endEditBlock();
}

} // namespace

void RenderTagText(QTextDocument* doc, const UnicodeString& text, int fontHeight)
{
    Render(doc, text, fontHeight, nullptr);
}

// ---------------------------------------------------------------------------------------------

TFormatREdit::TFormatREdit(QWidget* parent)
    : QTextEdit(parent)
{
    setAcceptRichText(false);
    setUndoRedoEnabled(false);
    menu_ = new QMenu(this);
    menu_->setObjectName(QStringLiteral("PMFormat"));
    miCopy_ = menu_->addAction(QStringLiteral("Копировать"), this, &TFormatREdit::miCopyClick);
    miCopy_->setObjectName(QStringLiteral("miCopy"));
    miCopy_->setEnabled(false);
    miSelectAll_ = menu_->addAction(QStringLiteral("Выделить всё"), this, &TFormatREdit::miSelectAllClick);
    miSelectAll_->setObjectName(QStringLiteral("miSelectAll"));
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { menu_->popup(viewport()->mapToGlobal(pos)); });
    connect(this, &QTextEdit::textChanged, this, &TFormatREdit::Change);
    connect(this, &QTextEdit::selectionChanged, this, &TFormatREdit::SelectionChange);
    InstallFontSubstitutes();
    reentry_ = true;
}

TFormatREdit::~TFormatREdit() = default;

UnicodeString TFormatREdit::Text() const
{
    return toPlainText();
}

void TFormatREdit::SetText(const UnicodeString& text)
{
    if (text == toPlainText())
        return;
    // A whole new text drops every earlier format.
    reentry_ = false;
    if (loading_) {
        document()->setPlainText(text);
        setCurrentCharFormat(QTextCharFormat());
        reentry_ = true;
        return;
    }
    textWithTags_ = text;
    setUpdatesEnabled(false);
    Render(document(), text, FontHeight(), this);
    setUpdatesEnabled(true);
    if (isHidden() && parentWidget())
        show();
    reentry_ = true;
    SelectionChange();
}

void TFormatREdit::Change()
{
    // Text typed or pasted by the operator, or any other change of the shown text. It is outside
    // text: kept as written (quoted) and never parsed, so neither a typed "<b>" nor a "<" of shown
    // outside text becomes a tag, and the caret stays where the operator types.
    if (loading_ || !reentry_)
        return;
    reentry_ = false;
    QString raw = document()->toRawText();
    raw.replace(QChar::ParagraphSeparator, QChar('\n'));
    textWithTags_ = QuoteTagText(raw);
    if (isHidden() && parentWidget())
        show();
    reentry_ = true;
}

void TFormatREdit::SelectionChange()
{
    if (loading_ || !reentry_)
        return;
    for (QAction* a : menu_->actions())
        if (a->text() == QStringLiteral("Копировать"))
            a->setEnabled(textCursor().hasSelection());
}

void TFormatREdit::ParseText()
{
    QString raw = document()->toRawText();
    raw.replace(QChar::ParagraphSeparator, QChar('\n'));
    Render(document(), raw, FontHeight(), this);
}

void TFormatREdit::Refresh()
{
    const UnicodeString raw = textWithTags_;
    if (raw == toPlainText()) {
        // Nothing to render but the new base font.
        return;
    }
    SetText(raw);
}

void TFormatREdit::SetStyle(TFreStyle style)
{
    if (style == fresLabel && style_ != fresLabel) {
        savedPalette_ = palette();
        savedFrameShape_ = frameShape();
        savedAutoFill_ = autoFillBackground();
        SetColor(clBtnFace);
        setFrameShape(QFrame::NoFrame);
    } else if (style == fresEdit && style_ == fresLabel) {
        setPalette(savedPalette_);
        setFrameShape(QFrame::Shape(savedFrameShape_));
        setAutoFillBackground(savedAutoFill_);
    }
    style_ = style;
}

int TFormatREdit::FontHeight() const
{
    return ::FontHeight(font());
}

void TFormatREdit::SetFontHeight(int height)
{
    QFont f = font();
    ::SetFontHeight(f, height);
    setFont(f);
    document()->setDefaultFont(f);
}

void TFormatREdit::SetColor(TColor color)
{
    QPalette pal = palette();
    const QColor c = ColorToQColor(color, pal.color(QPalette::Base));
    pal.setColor(QPalette::Base, c);
    pal.setColor(QPalette::Window, c);
    setPalette(pal);
}

int TFormatREdit::FindTextLocal(const UnicodeString& text, int start) const
{
    return findText(document(), text, start);
}

UnicodeString TFormatREdit::SubString(int start, int length)
{
    return subString(document(), start, length);
}

void TFormatREdit::DeleteText(int start, int length)
{
    deleteText(document(), start, length);
}

void TFormatREdit::InsertText(const UnicodeString& text, int position)
{
    insertText(document(), text, position);
}

int TFormatREdit::SelStart() const
{
    return textCursor().selectionStart();
}

int TFormatREdit::SelLength() const
{
    const QTextCursor c = textCursor();
    return c.selectionEnd() - c.selectionStart();
}

void TFormatREdit::SetSelStart(int start)
{
    QTextCursor c = textCursor();
    c.setPosition(std::clamp(start, 0, std::max(0, document()->characterCount() - 1)));
    setTextCursor(c);
    SelectionChange();
}

void TFormatREdit::SetSelLength(int length)
{
    QTextCursor c = textCursor();
    const int from = c.selectionStart();
    c.setPosition(from);
    c.setPosition(std::clamp(from + length, 0, std::max(0, document()->characterCount() - 1)),
                  QTextCursor::KeepAnchor);
    setTextCursor(c);
    SelectionChange();
}

void TFormatREdit::miCopyClick()
{
    copy();
}

void TFormatREdit::miSelectAllClick()
{
    SetSelStart(0);
    SetSelLength(int(toPlainText().size()));
}
