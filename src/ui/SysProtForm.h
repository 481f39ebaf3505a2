#pragma once
#include "ui/BaseForm.h"

class TFrVehicleProt;

// The system protocol: the events of the system object as they stood when the window opened.
class TFmSysProt : public TFmBase {
    Q_OBJECT
public:
    explicit TFmSysProt(QObject* owner);

    void FormCreate();

    bool Ready = false;
    TFrVehicleProt* VProt;
};

// Opens the window modally when it could be made, and frees it.
void ShowSystemProtocol(QObject* owner);
