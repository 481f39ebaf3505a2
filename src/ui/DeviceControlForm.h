#pragma once
// The device control dialog: asks the server to have the vehicle's device load new firmware, through
// the command field of the vehicle record, saved under the vehicle's record lock.
#include "ui/BaseForm.h"

class QCheckBox;
class QPushButton;

class TFmDvcConfig : public TFmBase {
    Q_OBJECT
public:
    explicit TFmDvcConfig(int vehicleCode);
    ~TFmDvcConfig() override; // FormDestroy

    static constexpr const char* LoadFWCommand = "LoadFW";

    int Code;
    bool Ready = false;
    bool LockHeld = false;

    QCheckBox* CBLoadFW = nullptr;
    QPushButton* BtOK = nullptr;
    QPushButton* BtCancel = nullptr;

    void FormCreate();
    void BtOKClick();
};
