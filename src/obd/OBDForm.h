#pragma once
// The on-board diagnostic data of one vehicle: its latest values and the history of chosen
// parameters, on pages of one window.
#include "ui/BaseForm.h"

class QLabel;
class QTabWidget;
class QWidget;
class TFrOBDActual;
class TFrOBDProt;

class TFmOBD : public TFmBase {
    Q_OBJECT
public:
    TFmOBD(QObject* owner, int vehicleCode);
    ~TFmOBD() override;

    bool Ready = false;
    int VehicleCode() const { return code_; }

    void FormCreate();
    void FormClose();
    void TSActualShow();
    void TSProtShow();

    QTabWidget* PCParams;
    QWidget* TSDescr;
    QWidget* TSErr;
    QWidget* TSActual;
    QLabel* PnActualTop;
    TFrOBDActual* FrOBDActual;
    QWidget* TSOxygen;
    QWidget* TSProt;
    QLabel* PnSystemTop;
    TFrOBDProt* FrOBDProt;

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    void PageChanged(int index);
    int code_;
};
