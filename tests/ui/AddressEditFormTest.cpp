// The address frame and dialog on a vehicle's edited copy: a classifier address chosen and shown
// again, the free-text form both ways, the validation text, the last region and the federal cities,
// and saves that fail without leaving a record behind.
#include "support/PeopleFixture.h"

#include "common/FormatREditClass.h"
#include "platform/Cp1251.h"
#include "link/Regutils.h"
#include "platform/Exception.h"
#include "ui/AddressEditForm.h"
#include "ui/AddressInfoFrame.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace {

// Region 76, then nine digits 000001000 for the city, then street 0123: 76 | 000001000 | 0123.
constexpr int64_t kSovetskaya = 760000010000123LL;
constexpr uint32_t kYaroslavl = 1000; // district, city and locality digits of the city

// Gives each test a logged-in connection and its own edited copy of vehicle 41. The dialogs add
// and change addresses in that copy, so the stored vehicle stays as loaded.
class AddressEditTest : public PeopleFixture {
protected:
    void SetUp() override
    {
        PeopleFixture::SetUp();
        // Connect clears the recorded frames once the tables are loaded, so the key requests
        // counted later are those of the test itself.
        Connect();
        vehicle_ = CopyOf(41);
    }
    TAddressRec* Rec(int code) { return vehicle_->GetTblAddress()->GetRecSafe(code); }
    // Chooses from the top down, because the cities depend on the region and the streets on the
    // city. A failed ASSERT leaves only this helper, not the calling test.
    static void ChooseSovetskaya(TFmAddressEdit* d, const char* house)
    {
        ASSERT_TRUE(d->CBRegion->SelectObject(76));
        ASSERT_TRUE(d->CBCity->SelectObject(int(kYaroslavl)));
        ASSERT_TRUE(d->CBStreet->SelectObject(123));
        d->EdBuild->setText(QString::fromUtf8(house));
        // The blanks are there to be trimmed: the record is expected to hold "7".
        d->EdFlat->setText(QStringLiteral(" 7 "));
    }
    std::unique_ptr<TVehicle> vehicle_;
};

TEST_F(AddressEditTest, ClassifierAddressIsWrittenShownAndOpenedAgainThroughTheFrame)
{
    TFrAddressInfo frame(nullptr, nullptr);
    frame.resize(400, 140);
    frame.SetAddress(vehicle_.get(), nullptr, true, 0);
    EXPECT_TRUE(frame.CBNoAddr->isChecked());
    EXPECT_FALSE(frame.GBAddress->isVisibleTo(&frame));
    EXPECT_EQ(frame.ActEdit->text(), QStringLiteral("Добавить..."));
    const size_t before = vehicle_->GetTblAddress()->Records.size();

    // Has to be queued before ActEditExecute, which returns only after the modal dialog has
    // closed; the timer fires inside the dialog's own event loop.
    WhenShown<TFmAddressEdit>([](TFmAddressEdit* d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Ввод адреса"));
        ChooseSovetskaya(d, " 5 ");
        Render(d, "address-edit-classifier");
        // Render ends by hiding the window, so the dialog is shown again before it is saved.
        d->show();
        d->BtSaveClick();
    });
    frame.ActEditExecute();
    ASSERT_NE(frame.AddressCode, 0);
    EXPECT_TRUE(frame.Modified);
    // A new record takes its code from the server with one request 32.
    EXPECT_EQ(KeyRequests(SentCodes()), 1);
    EXPECT_EQ(vehicle_->GetTblAddress()->Records.size(), before + 1);
    const TAddressRec* a = Rec(frame.AddressCode);
    EXPECT_EQ(a->STREET_KLADR, kSovetskaya);
    EXPECT_EQ(a->BUILDING_NUMBER, "5");
    EXPECT_EQ(a->BOX_NUMBER, "7");
    EXPECT_TRUE(frame.FREAddr->toPlainText().contains(QStringLiteral("Советская")))
        << frame.FREAddr->toPlainText().toStdString();
    EXPECT_EQ(frame.ActEdit->text(), QStringLiteral("Изменить..."));
    frame.CBNoAddr->setChecked(false);
    // setChecked does not emit clicked, so the click handler is called by hand.
    frame.CBNoAddrClick();
    Render(&frame, "address-frame");

    // A second run without a change keeps the frame modified, so the owner still sends its addresses.
    const int code = frame.AddressCode;
    WhenShown<TFmAddressEdit>([](TFmAddressEdit* d) {
        EXPECT_EQ(d->CBRegion->CurrentObject(), 76);
        EXPECT_EQ(d->CBCity->CurrentObject(), int(kYaroslavl));
        EXPECT_EQ(d->CBStreet->CurrentObject(), 123);
        EXPECT_EQ(d->EdBuild->text(), QStringLiteral("5"));
        EXPECT_FALSE(d->Changed) << "filling the lists is no change";
        d->BtSaveClick();
    });
    frame.ActEditExecute();
    EXPECT_EQ(frame.AddressCode, code);
    EXPECT_TRUE(frame.Modified);
    // The count covers both runs, so 1 means that the second added no request.
    EXPECT_EQ(KeyRequests(SentCodes()), 1) << "an existing address takes no key";
    // The streamed front() is evaluated only when the expectation fails, so an empty list is never
    // read.
    EXPECT_TRUE(HandledErrors().empty()) << HandledErrors().front().toStdString();
}

TEST_F(AddressEditTest, FreeTextIsRegionCommaMemoAndSwitchesBackToTheClassifier)
{
    // Code 0 opens the dialog for a new address; the save puts the real code into d.Code. The
    // inner block ends the first dialog before a second one opens the same record.
    int code = 0;
    {
        TFmAddressEdit d(vehicle_.get(), 0, nullptr);
        ASSERT_TRUE(d.Ready);
        ASSERT_TRUE(d.CBRegion->SelectObject(76));
        d.CBAlter->setChecked(true);
        d.CBAlterClick();
        EXPECT_TRUE(d.PnAlter->isVisibleTo(&d));
        EXPECT_FALSE(d.PnMain->isVisibleTo(&d));
        d.MemAlter->setPlainText(QStringLiteral("пос. Дачный, участок 5"));
        Render(&d, "address-edit-free");
        d.BtSaveClick();
        ASSERT_EQ(d.ModalResult(), mrOk);
        code = d.Code;
        EXPECT_EQ(FromCp1251(Rec(code)->ALTER_ADR),
            d.CBRegion->currentText() + QStringLiteral(", пос. Дачный, участок 5"));
        // A free-text address has street code 0 and its text in ALTER_ADR; the choice back to the
        // classifier below fills the street code again.
        EXPECT_EQ(Rec(code)->STREET_KLADR, 0);
        EXPECT_EQ(ReadRegStr(QStringLiteral("FmAddressEdit"), QStringLiteral("LastRegion"), QString()),
                  d.CBRegion->currentText());
    }
    TFmAddressEdit d(vehicle_.get(), code, nullptr);
    ASSERT_TRUE(d.Ready);
    EXPECT_TRUE(d.CBAlter->isChecked());
    // The single stored text has to come back in two parts, the region selected in its list and
    // the memo without the region and comma.
    EXPECT_EQ(d.CBRegion->CurrentObject(), 76);
    EXPECT_EQ(d.MemAlter->toPlainText(), QStringLiteral("пос. Дачный, участок 5"));
    d.CBAlter->setChecked(false);
    d.CBAlterClick();
    ASSERT_GT(d.CBCity->count(), 0) << "back in the classifier form the cities are filled again";
    ChooseSovetskaya(&d, "9");
    d.BtSaveClick();
    ASSERT_EQ(d.ModalResult(), mrOk);
    // The same code is used, so the existing record changes its form and no second one is added.
    EXPECT_EQ(Rec(code)->STREET_KLADR, kSovetskaya);
    EXPECT_EQ(Rec(code)->BUILDING_NUMBER, "9");
}

TEST_F(AddressEditTest, StoredFreeTextWithoutACommaIsAllMemoAndSavedWhole)
{
    // The record is changed directly in the copy, since the dialog itself puts a region and a
    // comma before the text.
    TAddressRec* a = vehicle_->GetTblAddress()->GetRecSafe(vehicle_->CODE_ADDRESS);
    a->STREET_KLADR = 0;
    a->ALTER_ADR = ToCp1251(QStringLiteral("Хутор у реки"));
    TFmAddressEdit d(vehicle_.get(), vehicle_->CODE_ADDRESS, nullptr);
    ASSERT_TRUE(d.Ready);
    // With no comma there is no region to split off, so none is selected and the whole text goes
    // to the memo.
    EXPECT_EQ(d.CBRegion->currentIndex(), -1);
    EXPECT_EQ(d.MemAlter->toPlainText(), QStringLiteral("Хутор у реки"));
    // The missing region stops this save, and the stored text has to survive the refusal
    // unchanged.
    d.BtSaveClick();
    ASSERT_FALSE(Notices().empty());
    EXPECT_EQ(Notices().back().text, QStringLiteral("Нужно указать следующее: регион"));
    EXPECT_EQ(FromCp1251(a->ALTER_ADR), QStringLiteral("Хутор у реки"));
}

TEST_F(AddressEditTest, ValidationNamesEveryMissingItemInOrder)
{
    TFmAddressEdit d(vehicle_.get(), 0, nullptr);
    ASSERT_TRUE(d.Ready);
    // A new address starts with a region selected, so it is cleared to have every item missing.
    d.CBRegion->setCurrentIndex(-1);
    EXPECT_EQ(d.CheckInput(), QStringLiteral("Нужно указать следующее: регион, город, улицу, дом"));
    d.CBAlter->setChecked(true);
    d.CBAlterClick();
    // In the free form one item stands in for city, street and house, while the region is needed
    // in both. The flat is named in neither.
    EXPECT_EQ(d.CheckInput(), QStringLiteral("Нужно указать следующее: регион, адрес в произвольной форме"));
    d.BtSaveClick();
    EXPECT_EQ(Notices().back().icon, IDI_HAND);
    EXPECT_NE(d.ModalResult(), mrOk);
    // The input is checked before a key is asked for, so a refused save costs no request.
    EXPECT_EQ(KeyRequests(SentCodes()), 0);
}

TEST_F(AddressEditTest, NewAddressPreselectsTheLastRegionAndAFederalCityItself)
{
    QString moscow;
    {
        TFmAddressEdit d(vehicle_.get(), 0, nullptr);
        ASSERT_TRUE(d.Ready);
        EXPECT_EQ(d.CBRegion->currentIndex(), 0) << "no region saved yet: the first";
        ASSERT_TRUE(d.CBRegion->SelectObject(77));
        // This dialog closes without a save, so the region is written to the registry store by
        // hand below, under the name shown in the list.
        moscow = d.CBRegion->currentText();
    }
    WriteRegStr(QStringLiteral("FmAddressEdit"), QStringLiteral("LastRegion"), moscow);
    TFmAddressEdit d(vehicle_.get(), 0, nullptr);
    EXPECT_EQ(d.CBRegion->CurrentObject(), 77);
    // Region 77 has its city selected without a choice by the user, and that in turn fills the
    // streets.
    EXPECT_GE(d.CBCity->currentIndex(), 0) << "Moscow is its own city";
    EXPECT_GT(d.CBStreet->count(), 0);
    // What the dialog selects by itself does not count as an edit.
    EXPECT_FALSE(d.Changed);
}

TEST_F(AddressEditTest, AFailedKeyRequestShowsItsOwnTextAndARetryAddsOneRecord)
{
    // times=1 makes the first key request fail and lets the next one through, which is what the
    // retry at the end relies on.
    server_->AddFault(TsParseFault("error,req=32,times=1,code=7,text=Ключей нет"));
    TFmAddressEdit d(vehicle_.get(), 0, nullptr);
    ChooseSovetskaya(&d, "1");
    const size_t before = vehicle_->GetTblAddress()->Records.size();
    d.BtSaveClick();
    ASSERT_EQ(HandledErrors().size(), 1u);
    EXPECT_TRUE(HandledErrors()[0].contains(QStringLiteral("Ключей нет")))
        << HandledErrors()[0].toStdString();
    EXPECT_NE(d.ModalResult(), mrOk);
    // The key comes before the record, so a failed request leaves nothing to remove from the copy.
    EXPECT_EQ(vehicle_->GetTblAddress()->Records.size(), before);

    // A free text longer than the field is refused before a key is asked for.
    d.CBAlter->setChecked(true);
    d.CBAlterClick();
    d.MemAlter->setPlainText(QString(600, QLatin1Char('x')));
    EXPECT_EQ(int(d.MemAlter->toPlainText().size()), d.MemoLimit()) << "the memo keeps room for the region";
    // Region and memo share 512 bytes in code page 1251, with 2 for the comma and blank between
    // them: a region name of 20 bytes leaves 490 for the memo.
    EXPECT_EQ(
        int(d.MemAlter->toPlainText().size()) + int(ToCp1251(d.CBRegion->currentText()).size()) + 2, 512);
    d.CBAlter->setChecked(false);
    d.CBAlterClick();
    // The address is chosen anew because the switch between the forms fills the lists again.
    ChooseSovetskaya(&d, "1");
    d.BtSaveClick();
    ASSERT_EQ(d.ModalResult(), mrOk);
    EXPECT_EQ(vehicle_->GetTblAddress()->Records.size(), before + 1);
    // One request failed and one succeeded; the long free text in between was not saved and asked
    // for none.
    EXPECT_EQ(KeyRequests(SentCodes()), 2);
}

TEST_F(AddressEditTest, WithoutAnOwnerNothingOpens)
{
    TFrAddressInfo frame(nullptr, nullptr);
    try {
        frame.SetAddress(nullptr, nullptr, true, 0);
        // Reached only when SetAddress returns without raising.
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Не указано ТС или договор, к которому относится адрес"));
    }
    TFmAddressEdit d(nullptr, 0, nullptr);
    EXPECT_FALSE(d.Ready);
    // The dialog reports the missing owner through the error hook and stays not Ready, where the
    // frame raises. The frame's exception was caught above, so the one entry here is the dialog's.
    ASSERT_EQ(HandledErrors().size(), 1u);
}

} // namespace
