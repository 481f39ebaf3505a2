/*
 * Feeds raw strings with tags to a TFormatREdit through SetText and reads the resulting document
 * back. Text gives what is shown and TextWithTags the kept raw form, and many tests turn on the
 * difference between the two. The fixture makes a fresh edit for each test, while formatAt and
 * colorAt read the format of one character. Their positions count in the shown text, so a
 * recognised tag takes no position and a line break takes one. Text from outside goes through
 * QuoteTagText first, or its angle brackets would be parsed.
 */
#include "common/FormatREditClass.h"
#include "platform/Colors.h"
#include "platform/TagText.h"
#include "support/TestApp.h"

#include <QMenu>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace {

// The format of the character at a position of the shown text.
QTextCharFormat formatAt(const TFormatREdit& e, int pos)
{
    // charFormat describes the character in front of the cursor, so the cursor must end at pos + 1
    // to report on the one at pos. That character has to exist: pos stays below the length of the
    // text.
    QTextCursor c(e.document());
    c.setPosition(pos);
    c.setPosition(pos + 1, QTextCursor::KeepAnchor);
    return c.charFormat();
}

// An invalid QColor means that no colour was set, which keeps automatic text apart from text that
// was made black on purpose.
QColor colorAt(const TFormatREdit& e, int pos)
{
    const QTextCharFormat f = formatAt(e, pos);
    return f.hasProperty(QTextFormat::ForegroundBrush) ? f.foreground().color() : QColor();
}

class FormatREditTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The application object has to exist before any QWidget is made.
        TestApp();
        host = std::make_unique<QWidget>();
        edit = new TFormatREdit(host.get());
        edit->SetFontHeight(-14);
    }
    std::unique_ptr<QWidget> host;
    // Owned by host as its child widget, so no test deletes it.
    TFormatREdit* edit = nullptr;
};

struct VisibleCase {
    const char* raw;
    const char* shown;
};

// One edit runs through the whole table, so each case also has to replace what the case before it
// left. The raw text must come back unchanged from TextWithTags, whether or not its tags were
// recognised.
TEST_F(FormatREditTest, TagsLeaveTheVisibleText)
{
    const VisibleCase cases[] = {
        {"a<BR>b", "a\nb"},
        {"a<br>b", "a\nb"},
        {"a<Br>b", "a\nb"},
        {"a<TAB>b", "a\tb"},
        {"<b>x</b>", "x"},
        {"<B>x</b>", "x"},
        {"<COLOR=Red>ab<COLOR=Black>cd", "abcd"},
        {"<X>y</X>", "<X>y</X>"},       // other tags stay, with their partner
        {"<B>y", "<B>y"},               // no closing tag
        {"y</B>", "y</B>"},             // stray closing tag
        {"</COLOR>z", "</COLOR>z"},
        {"a<b", "a<b"},                 // "<" without ">" ends the parse
        {"<B>x <I>y</I></B>", "x y"},
        {"<SMALL>s</SMALL><BIG>g</BIG>", "sg"},
        {"<u>a<b</u>", "a<b"},
        {"x<COLOR=12AB>y", "xy"},
        {"", ""},
        {"<>", "<>"},
        {"</>", "</>"},
        {"<<B>>x</B>", "<>x"},          // "<<B>" is no tag; the "<B>" inside it is
        {"<X>a</X><B>b</B><BIG>c", "<X>a</X>b<BIG>c"},
    };
    for (const auto& c : cases) {
        edit->SetText(QString::fromUtf8(c.raw));
        EXPECT_EQ(edit->Text(), QString::fromUtf8(c.shown)) << c.raw;
        EXPECT_EQ(edit->TextWithTags(), QString::fromUtf8(c.raw));
        EXPECT_FALSE(edit->isHidden());
    }
}

// The shown text is "x yzw": 0 is x, 2 is y, 3 is z and 4 is w. The y lies inside both tags and
// carries both styles, and z shows that closing the outer tag ends the bold. The pair "<u>" and
// "</U>" matches although the case differs.
TEST_F(FormatREditTest, StylesNestFromTheOutsideIn)
{
    edit->SetText("<B>x <I>y</I></B>z<u>w</U>");
    EXPECT_EQ(formatAt(*edit, 0).fontWeight(), QFont::Bold);
    EXPECT_FALSE(formatAt(*edit, 0).fontItalic());
    EXPECT_EQ(formatAt(*edit, 2).fontWeight(), QFont::Bold);
    EXPECT_TRUE(formatAt(*edit, 2).fontItalic());
    EXPECT_NE(formatAt(*edit, 3).fontWeight(), QFont::Bold);
    EXPECT_TRUE(formatAt(*edit, 4).fontUnderline());
    EXPECT_FALSE(formatAt(*edit, 3).fontUnderline());
}

TEST_F(FormatREditTest, ColourRunsToTheEndOrTheNextColourTag)
{
    edit->SetText("<COLOR=Red>ab<COLOR=Black>cd");
    EXPECT_EQ(colorAt(*edit, 0), QColor(255, 0, 0));
    EXPECT_EQ(colorAt(*edit, 1), QColor(255, 0, 0));
    EXPECT_EQ(colorAt(*edit, 2), QColor(0, 0, 0));
    EXPECT_EQ(colorAt(*edit, 3), QColor(0, 0, 0));

    struct ColourCase {
        const char* tag;
        QColor drawn;
    };
    const ColourCase cases[] = {
        {"<color=red>", QColor(255, 0, 0)},
        {"<COLOR=255>", QColor(255, 0, 0)},
        {"<COLOR=0x00FF00>", QColor(0, 255, 0)},     // 0x00BBGGRR: green
        {"<COLOR=9109504>", QColor(0, 0, 0x8B)},     // 0x8B0000
        {"<COLOR=Cyan>", QColor(0, 0, 0)},           // no such name
        {"<COLOR=-16777208>", QColor(0, 0, 0)},      // a system colour written signed reads as a name
        {"<COLOR=MoneyGreen>", QColor(0xC0, 0xDC, 0xC0)},
    };
    for (const auto& c : cases) {
        // The "x" gives the colour a character to sit on, as a tag alone leaves no text whose
        // format could be read.
        edit->SetText(QString::fromUtf8(c.tag) + "x");
        EXPECT_EQ(colorAt(*edit, 0), c.drawn) << c.tag;
    }
    // The window-text colour is the control's automatic colour.
    edit->SetText("<COLOR=WindowText>x");
    // No brush at all is expected here, not a brush of the same colour: without one the text
    // follows the control.
    EXPECT_FALSE(formatAt(*edit, 0).hasProperty(QTextFormat::ForegroundBrush));
    // Shown as "abcde", a line break and "f": b is at 1, d at 3, e at 4, the break at 5 and f at
    // 6. Red has to last through the bold pair, and the automatic colour has to last across the
    // line break.
    edit->SetText("<COLOR=Red>a<B>b</B>c<COLOR=WindowText>d<B>e</B><BR>f");
    EXPECT_EQ(colorAt(*edit, 1), QColor(255, 0, 0));
    EXPECT_EQ(formatAt(*edit, 1).fontWeight(), QFont::Bold);
    for (int pos : {3, 4, 6})
        EXPECT_FALSE(formatAt(*edit, pos).hasProperty(QTextFormat::ForegroundBrush)) << pos;
    EXPECT_EQ(formatAt(*edit, 4).fontWeight(), QFont::Bold); // the style stays
    edit->SetText("<COLOR=>x");
    EXPECT_EQ(colorAt(*edit, 0), SystemColor(0));
}

// Small is the control's size less 2 pixels and big is that size plus 4: 15 gives 13 and 19, and
// 20 gives 18 and 24. The plain "n" carries no size of its own, so it takes the control's font.
TEST_F(FormatREditTest, SmallAndBigFollowTheControlFont)
{
    edit->SetFontHeight(-15);
    edit->SetText("<SMALL>s</SMALL>n<BIG>g</BIG>");
    EXPECT_EQ(formatAt(*edit, 0).font().pixelSize(), 13);
    EXPECT_EQ(formatAt(*edit, 2).font().pixelSize(), 19);
    EXPECT_FALSE(formatAt(*edit, 1).hasProperty(QTextFormat::FontPixelSize));

    // Refresh renders the kept raw text at the new size.
    edit->SetFontHeight(-20);
    edit->Refresh();
    EXPECT_EQ(edit->Text(), "sng");
    EXPECT_EQ(formatAt(*edit, 0).font().pixelSize(), 18);
    EXPECT_EQ(formatAt(*edit, 2).font().pixelSize(), 24);
}

// The first text leaves its colour open to the end and its last character bold, the state most
// likely to leak into the next text.
TEST_F(FormatREditTest, EveryNewTextStartsWithoutTheOldFormats)
{
    edit->SetText("<COLOR=Red><B>ab</B>");
    edit->SetText("cd");
    EXPECT_FALSE(formatAt(*edit, 0).hasProperty(QTextFormat::ForegroundBrush));
    EXPECT_NE(formatAt(*edit, 0).fontWeight(), QFont::Bold);
    // Assigning the text that is shown changes nothing.
    edit->SetText("<B>cd</B>");
    EXPECT_EQ(edit->TextWithTags(), "<B>cd</B>");
    // The comparison is with the shown "cd" and not with the raw text, so this call leaves both
    // the tags and the bold in place. A caller can't strip the formats by assigning the same
    // visible words.
    edit->SetText("cd");
    EXPECT_EQ(edit->TextWithTags(), "<B>cd</B>");
    EXPECT_EQ(formatAt(*edit, 0).fontWeight(), QFont::Bold);
}

TEST_F(FormatREditTest, OutsideTextIsShownAsWritten)
{
    // A vehicle named "<b>x</b> & <COLOR=Red>" inside a card.
    const QString name = "<b>x</b> & <COLOR=Red>&amp;<br>";
    // The quoted name stands outside the bold pair and before the colour tag. A bold or red
    // character within it would therefore mean that part of the name was parsed.
    edit->SetText("<B>Имя: </B>" + QuoteTagText(name) + "<BR><COLOR=Maroon>" + QuoteTagText("<i>"));
    EXPECT_EQ(edit->Text(), "Имя: " + name + "\n<i>");
    const int at = 5; // first character of the name
    EXPECT_EQ(formatAt(*edit, 0).fontWeight(), QFont::Bold);
    for (int i = 0; i < name.size(); ++i) {
        EXPECT_NE(formatAt(*edit, at + i).fontWeight(), QFont::Bold) << i;
        EXPECT_FALSE(formatAt(*edit, at + i).hasProperty(QTextFormat::ForegroundBrush)) << i;
    }
    // The last character is the ">" of the quoted "<i>", coloured by the real tag in front of it.
    EXPECT_EQ(colorAt(*edit, int(edit->Text().size()) - 1), QColor(0x80, 0, 0));
    // Two blocks come from the one real "<BR>"; the "<br>" within the name must not add a third.
    EXPECT_EQ(edit->document()->blockCount(), 2);
    EXPECT_EQ(UnquoteTagText(QuoteTagText(name)), name);
}

// The search ignores case and starts at the given index: "o" from 5 passes over the one at 4 and
// finds 7. SubString returns its part in upper case. InsertText goes by its position argument, so
// the selected "el" is not replaced.
TEST_F(FormatREditTest, TextOperationsOnPositions)
{
    edit->SetText("Hello world");
    EXPECT_EQ(edit->FindTextLocal("WORLD", 0), 6);
    EXPECT_EQ(edit->FindTextLocal("o", 5), 7);
    EXPECT_EQ(edit->FindTextLocal("xyz", 0), -1);
    EXPECT_EQ(edit->SubString(0, 5), "HELLO");
    edit->SetSelStart(1);
    edit->SetSelLength(2);
    edit->InsertText("__", 0);
    EXPECT_EQ(edit->Text(), "__Hello world");
    edit->DeleteText(0, 2);
    EXPECT_EQ(edit->Text(), "Hello world");
}

TEST_F(FormatREditTest, PopupMenuAndCopyItem)
{
    QMenu* m = edit->PopupMenu();
    EXPECT_EQ(m->objectName(), "PMFormat");
    ASSERT_EQ(m->actions().size(), 2);
    EXPECT_EQ(m->actions()[0]->objectName(), "miCopy");
    EXPECT_EQ(m->actions()[0]->text(), "Копировать");
    EXPECT_EQ(m->actions()[1]->text(), "Выделить всё");
    EXPECT_FALSE(edit->MiCopy()->isEnabled());
    edit->SetText("<B>abc</B>");
    // Selecting everything covers the 3 shown characters, not the 10 of the raw text.
    edit->MiSelectAll()->trigger();
    EXPECT_EQ(edit->SelLength(), 3);
    EXPECT_TRUE(edit->MiCopy()->isEnabled());
    edit->SetSelLength(0);
    EXPECT_FALSE(edit->MiCopy()->isEnabled());
    edit->MiSelectAll()->trigger();
    edit->SetText("new");
    EXPECT_FALSE(edit->MiCopy()->isEnabled()); // a new text has no selection
}

TEST_F(FormatREditTest, LabelStyleAndVisibility)
{
    edit->setFrameShape(QFrame::StyledPanel);
    edit->SetStyle(fresLabel);
    EXPECT_EQ(edit->frameShape(), QFrame::NoFrame);
    EXPECT_EQ(edit->palette().color(QPalette::Base), SystemColor(15));
    edit->SetStyle(fresEdit);
    // The frame set before the label style comes back, so the style has to remember it.
    EXPECT_EQ(edit->frameShape(), QFrame::StyledPanel);

    edit->hide();
    edit->SetText("<B>shown</B>");
    // isHidden reports an explicit hide, so it is usable although the host was never shown;
    // isVisible would be false either way.
    EXPECT_FALSE(edit->isHidden());
    // Text from the form description is neither kept nor parsed.
    edit->SetLoading(true);
    edit->SetText("<B>design</B>");
    EXPECT_EQ(edit->Text(), "<B>design</B>");
    // The raw text of the last normal SetText survives, so while loading the two views belong to
    // different texts.
    EXPECT_EQ(edit->TextWithTags(), "<B>shown</B>");
}

} // namespace

TEST_F(FormatREditTest, TypedAndShownTextIsNeverTakenForTags)
{
    // Shown text holding a quoted vehicle name: neither a new font nor typing turns it into tags.
    const QString name = "<b>x</b>";
    edit->SetText("<B>a</B>" + QuoteTagText(name));
    host->show();
    // Both font calls may lead to a new rendering. Parsing the shown text instead of the kept raw
    // text would swallow the "<b>" and "</b>" of the name at this point.
    edit->SetFontHeight(-18);
    edit->setFont(edit->font());
    EXPECT_EQ(edit->Text(), "a" + name);
    EXPECT_EQ(edit->TextWithTags(), "<B>a</B>" + QuoteTagText(name));

    // The operator types at the end: the text is kept as typed and renders the same again.
    edit->setFocus();
    edit->moveCursor(QTextCursor::End);
    QTest::keyClicks(edit, "<i>y</i>");
    EXPECT_EQ(edit->Text(), "a" + name + "<i>y</i>");
    // Starts at 1 because the "a" at 0 is truly bold.
    for (int i = 1; i < edit->Text().size(); ++i) {
        EXPECT_NE(formatAt(*edit, i).fontWeight(), QFont::Bold) << i;
        EXPECT_FALSE(formatAt(*edit, i).fontItalic()) << i;
    }
    // Typed brackets have to be in the kept text in quoted form, or this rendering would turn
    // "<i>y</i>" into an italic "y".
    edit->Refresh();
    EXPECT_EQ(edit->Text(), "a" + name + "<i>y</i>");
}

namespace {

TEST_F(FormatREditTest, NewTextPutsTheCaretInFrontAndTypingGoesOnFromIt)
{
    host->show();
    edit->SetText("<B>ab</B><BR>cd");
    EXPECT_EQ(edit->SelStart(), 0);
    EXPECT_EQ(edit->SelLength(), 0);
    edit->setFocus();
    QTest::keyClicks(edit, "xy");
    EXPECT_EQ(edit->Text(), "xyab\ncd");
    EXPECT_EQ(edit->SelStart(), 2);
    // Text put in where the caret stands moves it on, as any caret.
    edit->SetText("<I>long</I> text");
    // The caret is at 0 again after SetText, and the two inserted characters push it to 2.
    edit->InsertText("er", 0);
    EXPECT_EQ(edit->SelStart(), 2);
}

} // namespace
