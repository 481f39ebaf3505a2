#pragma once
// The address of a vehicle, contract or person as formatted text, with the "Без адреса" box and the
// button that opens the address dialog. The embedding form reads the box, AddressCode and Modified
// when it saves.
#include "platform/Components.h"

#include <cstdint>

class QAction;
class QCheckBox;
class QGroupBox;
class QPushButton;
class TActionList;
class TContract;
class TFormatREdit;
class TTblAddress;
class TVehicle;

class TFrAddressInfo : public TFrame {
    Q_OBJECT
public:
    TFrAddressInfo(QObject* owner, QWidget* parent, const QString& name = QStringLiteral("Address"));

    QCheckBox* CBNoAddr = nullptr;
    QGroupBox* GBAddress = nullptr;
    TFormatREdit* FREAddr = nullptr;
    QPushButton* BtEdit = nullptr;
    QAction* ActEdit = nullptr;

    TVehicle* OwnerVehicle = nullptr;
    TContract* OwnerContract = nullptr;
    TTblAddress* AddressTable = nullptr;
    int32_t AddressCode = 0;
    bool WithIndex = true;
    bool Modified = false;

    // One owner must be given; code 0 ticks "Без адреса".
    void SetAddress(TVehicle* vehicle, TContract* contract, bool withIndex, int32_t code);
    // The address text anew, for the embedding form's activation.
    void RefreshText();
    void CBNoAddrClick();
    void ActionListUpdate();
    void ActEditExecute();

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    TActionList* actionList_ = nullptr;
};
