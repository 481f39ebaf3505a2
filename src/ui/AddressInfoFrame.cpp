/*
 * Shows an owner's address as read-only text and lets the user add or change it through
 * TFmAddressEdit. SetAddress must come first, since it supplies the owner, table and code that the
 * text and the dialog use. After an accepted dialog the frame takes over the new code, notes
 * whether anything changed and redraws the text.
 */
#include "ui/AddressInfoFrame.h"

#include "common/FormatREditClass.h"
#include "data/Clientgadget.h"
#include "domain/Contract.h"
#include "domain/Vehicle.h"
#include "platform/EditDialogs.h"
#include "platform/Exception.h"
#include "platform/TagText.h"
#include "ui/AddressEditForm.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>

#include <memory>

TFrAddressInfo::TFrAddressInfo(QObject* owner, QWidget* parent, const QString& name)
    : TFrame(owner, parent, name)
{
    CBNoAddr = CreateControl<QCheckBox>(this, this, QStringLiteral("CBNoAddr"), QStringLiteral("Без адреса"));
    CBNoAddr->move(4, 2);
    CBNoAddr->adjustSize();
    GBAddress = CreateControl<QGroupBox>(this, this, QStringLiteral("GBAddress"), QStringLiteral("Адрес"));
    GBAddress->move(2, CBNoAddr->geometry().bottom() + 4);
    auto* row = new QHBoxLayout(GBAddress);
    row->setContentsMargins(6, 4, 6, 6);
    FREAddr = CreateControl<TFormatREdit>(this, GBAddress, QStringLiteral("FREAddr"));
    FREAddr->setReadOnly(true);
    FREAddr->SetStyle(fresLabel);
    FREAddr->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    row->addWidget(FREAddr, 1);
    BtEdit = CreateControl<QPushButton>(this, GBAddress, QStringLiteral("BtEdit"));
    BtEdit->setAutoDefault(false);
    row->addWidget(BtEdit, 0, Qt::AlignTop);

    actionList_ = new TActionList(this);
    // Must be set before the first Update below, which is meant to give the action its initial
    // caption.
    actionList_->OnUpdate = [this] { ActionListUpdate(); };
    ActEdit = actionList_->Add(
        QStringLiteral("ActEdit"), QStringLiteral("Добавить..."), [this] { ActEditExecute(); });
    actionList_->Bind(BtEdit, ActEdit);
    actionList_->Update();
    connect(CBNoAddr, &QCheckBox::clicked, this, [this] { CBNoAddrClick(); });
    setMinimumHeight(96);
}

// The owner check comes before any assignment, so a failed call leaves the previous address in
// place. If both owners are given, the vehicle's table is used. Modified is not reset here.
void TFrAddressInfo::SetAddress(TVehicle* vehicle, TContract* contract, bool withIndex, int32_t code)
{
    if (!vehicle && !contract)
        throw Exception(QString::fromUtf8(TFmAddressEdit::NoOwnerText));
    OwnerVehicle = vehicle;
    OwnerContract = contract;
    AddressTable = vehicle ? vehicle->GetTblAddress() : contract->GetTblAddress();
    AddressCode = code;
    WithIndex = withIndex;
    RefreshText();
    CBNoAddr->setChecked(code == 0);
    // setChecked does not emit clicked, so the group box is shown or hidden by an explicit call.
    CBNoAddrClick();
    actionList_->Update();
}

void TFrAddressInfo::RefreshText()
{
    // The text holds record fields (a free-text address): shown as text, never as tags.
    FREAddr->SetText(QuoteTagText(GetAddressText(AddressTable, AddressCode, WithIndex)));
}

// The group box is in no layout, so it is sized by hand with a 2-pixel margin: in a frame 300
// wide, with the box at x = 2, it becomes 296 wide. Ticking the box hides the address but keeps
// AddressCode.
void TFrAddressInfo::CBNoAddrClick()
{
    GBAddress->setVisible(!CBNoAddr->isChecked());
    GBAddress->resize(width() - GBAddress->x() - 2, height() - GBAddress->y() - 2);
}

void TFrAddressInfo::resizeEvent(QResizeEvent* e)
{
    TFrame::resizeEvent(e);
    CBNoAddrClick();
}

void TFrAddressInfo::ActionListUpdate()
{
    ActEdit->setText(AddressCode != 0 ? QStringLiteral("Изменить...") : QStringLiteral("Добавить..."));
    ActEdit->setEnabled(true);
}

void TFrAddressInfo::ActEditExecute()
{
    auto dialog = std::make_unique<TFmAddressEdit>(OwnerVehicle, AddressCode, OwnerContract);
    // Ready is false when the dialog could not load its data; it is then not shown and the frame
    // stays as it was.
    if (dialog->Ready && dialog->ShowModal() == mrOk) {
        AddressCode = dialog->Code;
        // Accepting the dialog without edits leaves Modified as it was, so an earlier change is
        // not lost.
        if (dialog->Changed)
            Modified = true;
        RefreshText();
    }
    // A first address makes the code nonzero, which turns the button caption from "Добавить..."
    // into "Изменить...".
    actionList_->Update();
}
