// The date editor's date kind and null text: what it shows, what a typed entry posts, the blank
// entry and the mask while the operator is in the editor.
#include "platform/Editors.h"

#include "platform/DateTime.h"
#include "support/TestApp.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

class DateEditTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApp();
        SetTestClock(EncodeDateTime(2026, 12, 26, 16, 36, 0));  // UTC is local here
        edit = std::make_unique<TcxDateEdit>();
        edit->SetKind(ckDate);
        edit->OnEditValueChanged = [this] { ++changes; };
    }
    void TearDown() override
    {
        edit.reset();
        ResetTestClock();
    }
    // Types the text as the operator would and leaves the editor.
    void Post(const QString& text)
    {
        edit->Edit()->setText(text);
        edit->PostEditValue();
    }

    std::unique_ptr<TcxDateEdit> edit;
    int changes = 0;
};

TEST_F(DateEditTest, ShowsTheDateAloneAndAnEntryKeepsTheTime)
{
    edit->SetValue(EncodeDateTime(2027, 3, 10, 14, 35, 0));
    EXPECT_EQ(edit->Edit()->text(), QStringLiteral("10.03.2027"));
    Post(QStringLiteral("10.03.2027"));
    EXPECT_EQ(changes, 0) << "the text as shown is no change";

    Post(QStringLiteral("01.02.2028"));
    EXPECT_NEAR(edit->Value(), EncodeDateTime(2028, 2, 1, 14, 35, 0), 1e-9);
    EXPECT_EQ(edit->Edit()->text(), QStringLiteral("01.02.2028"));
    EXPECT_EQ(changes, 1);

    // No such day, or half a date: today, 00:00.
    for (const char* bad : {"30.02.2027", "12.13.2027", "1.1"}) {
        edit->SetValue(EncodeDateTime(2027, 3, 10, 14, 35, 0));
        Post(QString::fromUtf8(bad));
        EXPECT_DOUBLE_EQ(edit->Value(), EncodeDate(2026, 12, 26)) << bad;
    }
}

TEST_F(DateEditTest, TheEmptyDateShowsTheNullTextAndABlankEntryClears)
{
    edit->SetNullString(QStringLiteral("Дата не выбрана"));
    edit->SetValue(EmptyDate);
    EXPECT_EQ(edit->Edit()->text(), QStringLiteral("Дата не выбрана"));
    Post(QString());
    EXPECT_EQ(changes, 0);
    EXPECT_DOUBLE_EQ(edit->Value(), EmptyDate);

    Post(QStringLiteral("05.01.2027"));
    EXPECT_DOUBLE_EQ(edit->Value(), EncodeDate(2027, 1, 5)) << "no time of the empty date is kept";
    edit->Edit()->setText(QString());   // what is left of the mask when the operator erases it all
    EXPECT_EQ(edit->Edit()->text(), QStringLiteral(".."));
    edit->PostEditValue();
    EXPECT_DOUBLE_EQ(edit->Value(), EmptyDate);
    EXPECT_EQ(edit->Edit()->text(), QStringLiteral("Дата не выбрана"));
    EXPECT_EQ(changes, 2);

    // Without a null text a blank entry is no date: today.
    edit->SetNullString(QString());
    edit->SetValue(EncodeDate(2027, 1, 5));
    Post(QString());
    EXPECT_DOUBLE_EQ(edit->Value(), EncodeDate(2026, 12, 26));
}

TEST_F(DateEditTest, TheOperatorTypesIntoTheMaskInPlaceOfTheNullText)
{
    QWidget host;
    auto* e = new TcxDateEdit(&host);
    auto* other = new QLineEdit(&host);
    e->SetKind(ckDate);
    e->SetNullString(QStringLiteral("Дата не выбрана"));
    e->SetValue(EmptyDate);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    host.activateWindow();
    e->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(e->Edit()->hasFocus());
    EXPECT_FALSE(e->Edit()->inputMask().isEmpty());
    EXPECT_EQ(e->Edit()->displayText(), QStringLiteral("__.__.____"));
    QTest::keyClicks(e->Edit(), QStringLiteral("07042027"));
    other->setFocus();
    QApplication::processEvents();
    EXPECT_DOUBLE_EQ(e->Value(), EncodeDate(2027, 4, 7));
    EXPECT_EQ(e->Edit()->text(), QStringLiteral("07.04.2027"));

    // Left blank again: the null text comes back.
    e->SetValue(EmptyDate);
    e->setFocus();
    QApplication::processEvents();
    other->setFocus();
    QApplication::processEvents();
    EXPECT_DOUBLE_EQ(e->Value(), EmptyDate);
    EXPECT_EQ(e->Edit()->text(), QStringLiteral("Дата не выбрана"));
}

} // namespace
