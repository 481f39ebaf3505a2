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

void applyColor(QTextCursor& c, TColor color)
{
    QTextCharFormat f;
    if (color == clWindowText || color == clDefault || color == clNone) {
        // The automatic colour of the control.
        QTextCursor it(c);
        const int from = c.selectionStart(), to = c.selectionEnd();
        for (int pos = from; pos < to; ++pos) {
            it.setPosition(pos);
            it.setPosition(pos + 1, QTextCursor::KeepAnchor);
            QTextCharFormat cf = it.charFormat();
            cf.clearForeground();
            it.setCharFormat(cf);
        }
        return;
    }
    f.setForeground(ColorToQColor(color));
    c.mergeCharFormat(f);
}

void parse(QTextDocument* doc, int fontHeight)
{
    int p = 0;
    for (;;) {
        const int a = findText(doc, QStringLiteral("<"), p);
        if (a < 0)
            break;
        const int b = findText(doc, QStringLiteral(">"), a);
        if (b < 0)
            break;
        const int c = b - a + 1;
        const QString tag = subString(doc, a, c);
        if (tag == QLatin1String("<BR>")) {
            deleteText(doc, a, c);
            insertText(doc, QStringLiteral("\n"), a);
            p = a;
            continue;
        }
        if (tag == QLatin1String("<TAB>")) {
            deleteText(doc, a, c);
            insertText(doc, QStringLiteral("\t"), a);
            p = a;
            continue;
        }
        if (tag.contains(QLatin1String("<COLOR="))) {
            // A value that is no number after all ("12AB") draws black.
            const TColor color = TagColorValue(tag.mid(7, std::max(0, c - 8)));
            deleteText(doc, a, c);
            QTextCursor sel = range(doc, a, doc->characterCount());
            applyColor(sel, color);
            p = a;
            continue;
        }
        QString closing = tag;
        closing.insert(1, QChar('/'));
        const int h = findText(doc, closing, p);
        if (h < 0 || h <= b) {
            p = a + 1;
            continue;
        }
        QTextCursor sel = range(doc, b + 1, h - (b + 1));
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
        sel.mergeCharFormat(f);
        deleteText(doc, h, int(closing.size()));
        deleteText(doc, a, c);
        p = a;
    }
    // Quoted "<" of outside text: drawn as "<", keeping its format.
    const QString quote{QChar(TagQuoteChar)};
    for (int pos = findText(doc, quote, 0); pos >= 0; pos = findText(doc, quote, pos + 1)) {
        QTextCursor q = range(doc, pos, 1);
        const QTextCharFormat f = q.charFormat();
        q.insertText(QStringLiteral("<"), f);
    }
}

} // namespace

void RenderTagText(QTextDocument* doc, const UnicodeString& text, int fontHeight)
{
    doc->setUndoRedoEnabled(false);
    doc->setPlainText(text);
    parse(doc, fontHeight);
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
    document()->setPlainText(text);
    setCurrentCharFormat(QTextCharFormat());
    reentry_ = true;
    if (loading_)
        return;
    reentry_ = false;
    textWithTags_ = text;
    setUpdatesEnabled(false);
    ParseText();
    setUpdatesEnabled(true);
    if (isHidden() && parentWidget())
        show();
    reentry_ = true;
    SelectionChange();
}

void TFormatREdit::Change()
{
    // Text typed or pasted by the operator.
    if (loading_ || !reentry_)
        return;
    reentry_ = false;
    setUpdatesEnabled(false);
    QString raw = document()->toRawText();
    raw.replace(QChar::ParagraphSeparator, QChar('\n'));
    textWithTags_ = raw;
    ParseText();
    setUpdatesEnabled(true);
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
    parse(document(), FontHeight());
    QTextCursor c(document());
    c.setPosition(0);
    setTextCursor(c);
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
