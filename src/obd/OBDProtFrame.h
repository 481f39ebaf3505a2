#pragma once
// The history of chosen OBD parameters of a vehicle over an interval, with the parameter filter.
#include "obd/OBDActualFrame.h"
#include "store/Dsstreamutil.h"

class QAction;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QPushButton;
class QSplitter;
class TFrDateInterval;

class TFrOBDProt : public TFrame {
    Q_OBJECT
public:
    TFrOBDProt(QObject* owner, QWidget* parent, const QString& name = QStringLiteral("FrOBDProt"));
    ~TFrOBDProt() override;

    bool Active() const { return active_; }
    void SetActive(bool value);
    int VCode = -1;

    void FillFilterList();
    // The history of the codes of the set, or of every code for null.
    void ShowHistory(const TCodes* codes);

    void ActShowSelectedExecute();
    void ActShowCurrentExecute();
    void ActSelectAllExecute();
    void ActDeselectAllExecute();
    void ActionListUpdate();

    int EnabledCount() const { return enabledCount_; }
    int CheckedCount() const;
    // The filter item of a parameter code, or null.
    QListWidgetItem* FilterItem(int code) const;

    QWidget* PnInterval;
    TFrDateInterval* FrInterval;
    QPushButton* BtMake;
    QWidget* PnAllFilter;
    QListWidget* CLBParamFilter;
    QMenu* PMFilter;
    QSplitter* SplAll;
    QWidget* PnAllBody;
    TcxTreeList* TlOBD;
    TOBDListColumns Columns;

    QAction* ActShowSelected;
    QAction* ActShowCurrent;
    QAction* ActSelectAll;
    QAction* ActDeselectAll;

private:
    void ShowOnly(int code);
    void CheckAll(bool checked);
    int FilterWidth() const;
    void SetFilterWidth(int width);

    bool active_ = false;
    int enabledCount_ = 0;
};
