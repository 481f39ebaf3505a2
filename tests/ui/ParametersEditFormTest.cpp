/*
 * Drives the parameters dialog through its public controls and checks which page it opens on, how
 * it marks itself changed, what it asks before closing and what it stores. The fixture installs
 * global settings, styles, a message popup and a question hook, and the dialog works on these
 * instead of on real user input. Values go from a settings object into the controls on
 * construction, and from the controls back into that object and the registry store on saving.
 * Modal cases run through RunModal, which queues the user's action before the dialog starts its
 * own event loop.
 */
#include "common/FormatREditClass.h"
#include "data/Clientdata.h"
#include "link/Clientsettings.h"
#include "platform/DateTime.h"
#include "link/Regutils.h"
#include "platform/ConfigFolder.h"
#include "platform/EditDialogs.h"
#include "platform/TreeList.h"
#include "ui/DmResource.h"
#include "ui/ParametersEditForm.h"
#include "ui/SysTextForm.h"
#include "ui/TimeIntervalFrame.h"
#include "support/TestApp.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// The dialog reaches its settings, styles and popup through globals, so SetUp points these at
// members and TearDown must clear them before the members die. GoogleTest builds a new fixture for
// each test, so counters, questions and the configuration folder start fresh.
class ParametersEditFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Qt needs an application object before the first widget, so this has to precede the popup
        // and the dialogs.
        TestApp();
        ASSERT_TRUE(dir.isValid());
        qputenv(ConfigFolderVariable, dir.path().toUtf8());
        TCData::Settings = &settings;
        TCData::CStyle = &styles;
        // The styles take their font height from this hook, so counting its calls shows whether a
        // save applied the styles again.
        TDMResources::SetFontHeightSource([this]() -> std::optional<int> {
            ++restyled;
            return settings.FontHeight;
        });
        // Calls made while setting up do not count; tests expect exact numbers from here on.
        restyled = 0;
        popup = new TFmSysText(nullptr);
        FmSysText = popup;
        TFmSysText::SetSoundPlayer([] {});
        // Answers in place of a message box: the text is recorded for later checks and the current
        // value of answer is returned, so a test can change the reply between two questions.
        SetQuestionFunction([this](const UnicodeString& text) {
            questions.push_back(text);
            return answer;
        });
    }
    void TearDown() override
    {
        SetQuestionFunction({});
        TDMResources::SetFontHeightSource({});
        TCData::Settings = nullptr;
        TCData::CStyle = nullptr;
        FmSysText = nullptr;
        delete popup;
        TFmSysText::SetSoundPlayer({});
    }

    // Runs the dialog modally; `act` works it once it shows. Returns the modal result.
    int RunModal(TFmParametersEdit& f, const std::function<void()>& act)
    {
        // The zero timer is queued before ShowModal and fires inside its event loop. The captured
        // references stay valid because this function does not return until ShowModal does.
        QTimer::singleShot(0, [&] {
            act();
            if (f.IsModal()) {   // the dialog should have closed: end it anyway
                stuck = true;
                // With Changed still set, ending the dialog could raise the cancel question again,
                // so it is cleared before the result is forced.
                f.Changed = false;
                f.SetModalResult(mrAbort);
            }
        });
        return f.ShowModal();
    }

    static constexpr int mrAbort = 3;
    QTemporaryDir dir;
    TCSettings settings{UnicodeString()};
    TDMResources styles;
    TFmSysText* popup = nullptr;
    std::vector<QString> questions;
    bool answer = false;
    int restyled = 0;
    // Tells a dialog that closed by itself from one that RunModal had to end with mrAbort.
    bool stuck = false;
};

TEST_F(ParametersEditFormTest, OpensOnTheAskedPage)
{
    // The constructor argument selects both the visible page and the focused list row, and opening
    // must not count as a change.
    for (int page : {2, 3, 0}) {
        TFmParametersEdit f(page);
        ASSERT_TRUE(f.Ready);
        EXPECT_FALSE(f.Changed);
        EXPECT_EQ(f.PCParams->currentIndex(), page);
        EXPECT_EQ(f.List->FocusedNode(), f.List->Items(page));
    }
    TFmParametersEdit f(0);
    EXPECT_EQ(f.List->Items(2)->Texts(0), " Отчёт по движению");
    EXPECT_EQ(f.CBNotWorkingTime->itemText(0), "Как рабочее");
    EXPECT_EQ(f.CBWeekend->itemText(0), "Как рабочие");
    EXPECT_EQ(f.CBLineType->itemText(1), "Маршрут от Google");
    EXPECT_EQ(f.CBStoppingTime->count(), 5);
}

TEST_F(ParametersEditFormTest, ProtocolDepthLabel)
{
    TFmParametersEdit f(0);
    // Depth 0 is worded as the whole time instead of as a number of days.
    EXPECT_EQ(f.LbProtDays->text(), "Отображать протокол в главном окне за всё время");
    for (int i = 0; i < 7; ++i)
        f.SBProtDays->Step(1, false);
    EXPECT_EQ(f.LbProtDays->text(), "Отображать протокол в главном окне за последние 7 д.");
    // From 7, twenty steps of one would end at 27; reaching 90 shows that the true flag makes the
    // steps larger.
    for (int i = 0; i < 20; ++i)
        f.SBProtDays->Step(1, true);
    EXPECT_EQ(f.LbProtDays->text(), "Отображать протокол в главном окне за последние 90 д.");
}

TEST_F(ParametersEditFormTest, SavingStoresTheExactSettingsText)
{
    // Starts at 0 so that the 1 expected after the save can only have been written by the dialog.
    settings.SearchStartType = 0;
    TFmParametersEdit f(1);
    f.CBShowSysCode->setChecked(true);
    f.CBLineType->setCurrentIndex(1);
    f.SEMinInterval->setValue(15);
    // Times are stored as a fraction of a day: 8:30 is 8.5 / 24 = 0.3541666666666667, and the
    // untouched end 0.75 is 18:00.
    f.FrTime->SetFrom(EncodeTime(8, 30, 0));
    f.CBWeekend->setCurrentIndex(2);
    f.CBStopping->setCurrentIndex(2);
    f.CBStoppingTime->setCurrentIndex(4);
    f.CBSearchResult->setCurrentIndex(0);
    f.CBCaseSense->setChecked(false);
    EXPECT_EQ(RunModal(f, [&] { f.BtAdd->click(); }), mrOk);
    EXPECT_TRUE(questions.empty());
    // The whole text is compared, so key order, CRLF line ends, the closing blank line and the
    // number format are part of what is fixed here.
    EXPECT_EQ(ReadRegStr(RegSystemSection, RegClientSettings, ""),
              "ShowSysCode=1\r\nLangChange=0\r\nMainProtDays=0\r\nMapLineType=1\r\nMinInterval=15\r\n"
              "FontHeight=-14\r\nStopping=2\r\nStoppingTime=4\r\nNotWorkingTime=1\r\n"
              "WorkTimeFrom=0.3541666666666667\r\n"
              "WorkTimeTo=0.75\r\nWeekend=2\r\nHoliday=1\r\nCaseSense=0\r\nCircled=1\r\nSearchAllWords=1\r\n"
              "SearchFullWord=1\r\nSearchStartType=1\r\nSearchResult=0\r\n\r\n");
    EXPECT_EQ(settings.SearchStartType, 1);
    EXPECT_EQ(restyled, 0);   // the font size did not change
}

TEST_F(ParametersEditFormTest, AStoredValueOutsideItsListSavesTheDefault)
{
    // The stopping time list has five entries, so -1 is below its valid indexes 0 to 4; 7 plays
    // the same part for the weekend list. Saving replaces both with defaults.
    settings.Weekend = 7;
    settings.StoppingTime = -1;
    TFmParametersEdit f(2);
    EXPECT_EQ(f.CBWeekend->currentText(), "Выделять отдельно");
    EXPECT_EQ(RunModal(f, [&] { f.BtAdd->click(); }), mrOk);
    EXPECT_EQ(settings.Weekend, TCSettings::DefWeekend);
    EXPECT_EQ(settings.StoppingTime, TCSettings::DefStoppingTime);
}

TEST_F(ParametersEditFormTest, ANewFontSizeIsStoredNegatedAndReappliesTheStyles)
{
    TFmParametersEdit f(1);
    // The control shows the positive size while the settings hold it negated: 14 for -14, then 16
    // for -16.
    EXPECT_EQ(f.SEFontHeight->value(), 14);
    f.SEFontHeight->setValue(16);
    EXPECT_EQ(RunModal(f, [&] { f.BtAdd->click(); }), mrOk);
    EXPECT_EQ(settings.FontHeight, -16);
    EXPECT_EQ(restyled, 1);
    EXPECT_EQ(styles.csColMain.FontHeight(), -16);
}

TEST_F(ParametersEditFormTest, OnlySomeControlsMarkTheDialogChanged)
{
    {
        // These three controls differ from the settings, yet none of them sets Changed, so Cancel
        // closes without a question.
        TFmParametersEdit f(1);
        f.CBLineType->setCurrentIndex(1);
        f.CBSearchAllWords->setCurrentIndex(0);
        f.CBShowSysCode->click();
        EXPECT_EQ(RunModal(f, [&] { f.BtCancel->click(); }), mrCancel);
        EXPECT_TRUE(questions.empty());
    }
    TFmParametersEdit f(2);
    f.CBWeekend->setCurrentIndex(0);
    EXPECT_TRUE(f.Changed);
    answer = false;
    EXPECT_EQ(RunModal(f, [&] {
        // The first Cancel is answered No and leaves the dialog running; the later close() is
        // answered Yes and ends it with mrCancel. That makes two questions.
        f.BtCancel->click();
        EXPECT_TRUE(f.IsModal());   // "No" keeps it open
        answer = true;
        f.close();                  // the close box asks too
    }), mrCancel);
    EXPECT_FALSE(stuck);
    ASSERT_EQ(questions.size(), 2u);
    EXPECT_EQ(questions[0], "Вы собираетесь отменить изменения. Продолжить?");
    EXPECT_EQ(settings.Weekend, 1);   // cancelled: the settings are as they were
}

TEST_F(ParametersEditFormTest, StopLengthAndCircledShowOnlyWhenTheyApply)
{
    TFmParametersEdit f(2);
    f.CBStopping->setCurrentIndex(0);
    EXPECT_TRUE(f.CBStoppingTime->isHidden());
    f.CBStopping->setCurrentIndex(1);
    EXPECT_FALSE(f.CBStoppingTime->isHidden());
    f.CBSearchResult->setCurrentIndex(0);
    EXPECT_TRUE(f.CBCircled->isHidden());
    f.CBSearchResult->setCurrentIndex(1);
    EXPECT_FALSE(f.CBCircled->isHidden());
    // Choosing result type 1 also fixes the search start at entry 1 and locks it.
    EXPECT_FALSE(f.CBSearchStartType->isEnabled());
    EXPECT_EQ(f.CBSearchStartType->currentIndex(), 1);
}

TEST_F(ParametersEditFormTest, AWrongWorkingTimeKeepsPageTwo)
{
    TFmParametersEdit f(2);
    f.FrTime->SetTo(EncodeTime(9, 0, 0));   // equal to the start
    // Moving the list focus is what tries to leave the page; a refused time puts both the page and
    // the focused row back to 2.
    f.List->SetFocusedNode(f.List->Items(3));
    EXPECT_EQ(f.PCParams->currentIndex(), 2);
    EXPECT_EQ(f.List->FocusedNode(), f.List->Items(2));
    EXPECT_TRUE(popup->isVisible());
    EXPECT_EQ(popup->FREText->Text(), "Неверно указано рабочее время");
    // Hidden first, so that the visible popup after BtOkClick proves a second refusal.
    popup->hide();

    f.BtOkClick();
    EXPECT_TRUE(popup->isVisible());
    // The fallback text comes back because the refused save wrote nothing to the store.
    EXPECT_EQ(ReadRegStr(RegSystemSection, RegClientSettings, "none"), "none");
    EXPECT_DOUBLE_EQ(settings.WorkTimeTo, 0.75);

    f.FrTime->SetTo(EncodeTime(18, 0, 0));
    f.List->SetFocusedNode(f.List->Items(3));
    EXPECT_EQ(f.PCParams->currentIndex(), 3);
}

} // namespace

namespace {

TEST_F(ParametersEditFormTest, ASavedPlacementWinsOverCentring)
{
    {
        // The placement is stored when this form is destroyed at the end of the block, and the
        // next one reads it while being built.
        TFmParametersEdit f(0);
        f.move(210, 140);
        f.resize(700, 400);
    }
    TFmParametersEdit f(0);
    EXPECT_EQ(f.pos(), QPoint(210, 140));
    EXPECT_EQ(f.size(), QSize(700, 400));
}

} // namespace
