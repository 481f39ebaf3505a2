// The tag renderer against the reference rendering, on many small texts of tags, near-tags, line
// ends and quoted characters: the same characters, character formats and line formats.
#include "common/FormatREditClass.h"
#include "platform/TagText.h"
#include "support/TestApp.h"

#include "TagRenderReference.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <gtest/gtest.h>

#include <random>

namespace {

// Where two renderings of a text part, or empty when they agree.
std::string Difference(QTextDocument& a, QTextDocument& b)
{
    // Equal raw text is settled first: it gives both documents the same positions and the same
    // number of lines, so the loops below can walk them in step and y needs no check of its own.
    if (a.toRawText() != b.toRawText())
        return "text \"" + a.toRawText().toStdString() + "\" against \"" + b.toRawText().toStdString() + "\"";
    // characterCount includes the final paragraph separator, so the last one is left out; an empty
    // document has a count of 1 and gives no round.
    for (int i = 0; i + 1 < a.characterCount(); ++i) {
        QTextCursor ca(&a), cb(&b);
        ca.setPosition(i);
        ca.setPosition(i + 1, QTextCursor::KeepAnchor);
        cb.setPosition(i);
        cb.setPosition(i + 1, QTextCursor::KeepAnchor);
        if (ca.charFormat().properties() != cb.charFormat().properties())
            return "format of character " + std::to_string(i);
    }
    for (QTextBlock x = a.begin(), y = b.begin(); x.isValid(); x = x.next(), y = y.next()) {
        if (x.charFormat().properties() != y.charFormat().properties())
            return "line format of line at " + std::to_string(x.position());
        if (x.blockFormat().properties() != y.blockFormat().properties())
            return "paragraph format of line at " + std::to_string(x.position());
    }
    return {};
}

// The long s upper-cases to S, so the reference takes "<ſMALL>" for "<SMALL>". In "<<B>>" it first
// reads the unknown tag "<<B>", moves on by one character and then finds "<B>".
const char* const Pieces[] = {
    "<B>", "</B>", "<b>", "</b>", "<I>", "</i>", "<U>", "</U>", "<SMALL>", "</small>", "<BIG>", "</BIG>",
    "<BR>", "<br>", "<TAB>", "<COLOR=Red>", "<COLOR=32768>", "<COLOR=0X00FF00>", "<COLOR=>", "<COLOR=12AB>",
    "<COLOR=WindowText>", "<COLOR=Default>", "<COLOR=BtnFace>", "x<COLOR=Navy", "<X>", "</X>", "<", ">",
    "<B", "</", "a", "bc", " ", "\n", "\r\n", "\r", "\u2029", "\uE03C", "\u017F", "<ſMALL>", "</ſmall>",
    "\t", "<<B>>", "<</B>",
};

TEST(TagRender, AgreesWithTheReferenceOnManyTexts)
{
    TestApp();
    // The fixed seed gives the same texts on each run, so a failure can be repeated.
    std::mt19937 random(20261226);
    for (int round = 0; round < 3000; ++round) {
        QString text;
        // From 0 to 23 pieces, so the empty text is drawn too.
        const int pieces = int(random() % 24);
        for (int k = 0; k < pieces; ++k)
            text += QString::fromUtf8(Pieces[random() % std::size(Pieces)]);
        QTextDocument fast, reference;
        RenderTagText(&fast, text, -14);
        // With a height of -14 the reference draws SMALL at 14 - 2 = 12 pixels and BIG at 14 + 4 =
        // 18.
        RenderTagTextReference(&reference, text, -14);
        const std::string d = Difference(fast, reference);
        ASSERT_TRUE(d.empty()) << d << " for " << text.toStdString();
    }
}

TEST(TagRender, RichEditShowsWhatTheReferenceRenders)
{
    TestApp();
    QWidget host;
    // One control takes all 300 texts, so a format left over from the previous text would show up
    // as a difference too.
    TFormatREdit edit(&host);
    // This must equal the height given to the reference below, or the SMALL and BIG sizes would
    // differ.
    edit.SetFontHeight(-14);
    QTextEdit plain(&host);
    std::mt19937 random(7);
    for (int round = 0; round < 300; ++round) {
        QString text;
        const int pieces = int(random() % 24);
        for (int k = 0; k < pieces; ++k)
            text += QString::fromUtf8(Pieces[random() % std::size(Pieces)]);
        edit.SetText(text);
        RenderTagTextReference(plain.document(), text, -14);
        const std::string d = Difference(*edit.document(), *plain.document());
        ASSERT_TRUE(d.empty()) << d << " for " << text.toStdString();
    }
}

} // namespace
