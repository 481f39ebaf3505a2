/*
 * Checks how a label breaks its caption into lines, with '\r' as the line separator in the text it
 * returns. Each test sets a caption and a width, then reads the wrapped text back; tags such as
 * <B> stay in that text. Widths are derived from the font's own metrics, not from fixed pixel
 * counts, so the expected breaks follow whatever font the machine supplies. The fixture gives
 * every test a fresh label with wrapping switched on.
 */
#include "common/WFormatLabel.h"
#include "platform/Components.h"
#include "support/TestApp.h"

#include <QFontMetrics>
#include <gtest/gtest.h>

namespace {

class WFormatLabelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        label.setFont(MakeFont("Tahoma", -14));
        label.SetWordWrap(true);
    }
    // Measures with the label's current font, so the font has to be set before this is called.
    int widthOf(const QString& s, bool bold = false)
    {
        QFont f = label.font();
        f.setBold(bold);
        return QFontMetrics(f).horizontalAdvance(s);
    }
    QApplication* app = TestApp(); // before the label
    TWFormatLabel label;
};

TEST_F(WFormatLabelTest, TextComesBackUnchangedWithoutWrapping)
{
    label.SetCaption("alpha beta gamma delta");
    label.resize(20, 20);
    label.SetWordWrap(false);
    EXPECT_EQ(label.GetLabelText(), "alpha beta gamma delta");
    label.SetWordWrap(true);
    // Even with wrapping on, a label only 4 pixels wide hands the caption back unbroken.
    label.resize(4, 20);
    EXPECT_EQ(label.GetLabelText(), "alpha beta gamma delta");
}

TEST_F(WFormatLabelTest, FittingTextLosesOnlyItsLeadingBlanks)
{
    // Blanks are dropped at the start of each line, including the one after '\r'; the blank
    // between words stays.
    label.SetCaption("  one two\r  three");
    label.resize(500, 20);
    EXPECT_EQ(label.GetLabelText(), "one two\rthree");
}

TEST_F(WFormatLabelTest, OverflowBreaksAtTheLastBlank)
{
    label.SetCaption("aaaa bbbb cccc");
    // The blank at the break is replaced by '\r', not kept beside it. The 4 extra pixels cover the
    // 2 that a line keeps free.
    label.resize(widthOf("aaaa bbbb") + 4, 20);
    EXPECT_EQ(label.GetLabelText(), "aaaa bbbb\rcccc");
    // Three lines: three times the height of "0".
    label.resize(widthOf("aaaa") + 4, 20);
    EXPECT_EQ(label.GetLabelText(), "aaaa\rbbbb\rcccc");
    EXPECT_EQ(label.GetLabelHeight(), 3 * QFontMetrics(label.font()).height());
}

TEST_F(WFormatLabelTest, LineKeepsTwoPixelsFree)
{
    // A line wraps once its measured characters come within 2 pixels of the width.
    label.SetCaption("aaaa bbbb");
    int sum = 0;
    // Advances are added one character at a time, because the advance of the whole string can
    // differ through kerning and would move the one-pixel boundary tested below.
    for (const QChar c : QStringLiteral("aaaa bbbb"))
        sum += QFontMetrics(label.font()).horizontalAdvance(c);
    label.resize(sum + 2, 20);
    EXPECT_EQ(label.GetLabelText(), "aaaa bbbb");
    label.resize(sum + 1, 20);
    EXPECT_EQ(label.GetLabelText(), "aaaa\rbbbb");
}

TEST_F(WFormatLabelTest, LongRunWithoutBlanksStaysWhole)
{
    label.SetCaption("abcdefghijklmnopqrstuvwxyz");
    label.resize(30, 20);
    EXPECT_EQ(label.GetLabelText(), "abcdefghijklmnopqrstuvwxyz");
}

TEST_F(WFormatLabelTest, BoldTextWrapsEarlier)
{
    const QString words = "mmmm mmmm mmmm mmmm";
    const int w = widthOf("mmmm mmmm mmmm") + 4;
    // Guards the premise: if three bold words also fitted this width, the bold caption would break
    // in the same place as the plain one and the test would show nothing.
    ASSERT_LT(w, widthOf("mmmm mmmm mmmm", true) + 2);
    label.resize(w, 20);
    label.SetCaption(words);
    EXPECT_EQ(label.GetLabelText(), "mmmm mmmm mmmm\rmmmm");
    label.SetCaption("<B>" + words + "</B>");
    EXPECT_EQ(label.GetLabelText(), "<B>mmmm mmmm\rmmmm mmmm</B>");
}

TEST_F(WFormatLabelTest, BreakAfterATagNeverSplitsIt)
{
    label.SetCaption("aaaa<B>bbbb</B>cccc");
    // The caption has no blanks, so a tag boundary is the only place left for a break.
    label.resize(widthOf("aaaabbbb") + 3, 20);
    const QString t = label.GetLabelText();
    // No blank is consumed here, so removing the '\r' has to give back the caption exactly.
    EXPECT_EQ(QString(t).remove('\r'), "aaaa<B>bbbb</B>cccc");
    const int cr = t.indexOf('\r');
    ASSERT_GE(cr, 0);
    // The break sits at a tag boundary, never inside a tag.
    EXPECT_TRUE(t.at(cr - 1) == '>' || t.at(cr + 1) == '<') << t.toStdString();
}

TEST_F(WFormatLabelTest, TagAloneBeforeALineBreakCausesNoBreak)
{
    // Without the 2 free pixels, "aaaa" alone already overflows. A tag directly followed by '\r'
    // has no text to carry down, so no extra line appears.
    label.resize(widthOf("aaaa"), 20);
    label.SetCaption("aaaa<B>\rcc</B>");
    EXPECT_EQ(label.GetLabelText(), "aaaa<B>\rcc</B>");
    // With text after the tag on that line, the line breaks before the tag.
    label.SetCaption("aaaa<B>cc\rdd</B>");
    EXPECT_EQ(label.GetLabelText(), "aaaa\r<B>cc\rdd</B>");
}

} // namespace
