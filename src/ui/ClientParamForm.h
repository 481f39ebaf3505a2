#pragma once
#include "platform/Components.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The connection-parameter dialog: the workstation's registered name, the server and its port, and
// the start with the desktop session. It keeps no window placement.
class TFmClientParam : public TForm {
    Q_OBJECT
public:
    explicit TFmClientParam(QObject* owner = nullptr);

    QLabel* Label4;
    QComboBox* CBComp;
    QLabel* Label5;
    QComboBox* CBServer;
    QLabel* Label6;
    QLineEdit* EClientPort;
    QCheckBox* CBAutoRun;
    QWidget* Panel1;
    QPushButton* BtOK;
    QPushButton* BtCancel;

    void FormCreate();
    void FillFromParams();
    // Saves the parameters, the file, the autostart entry and the histories; all or nothing: an
    // error leaves the parameters, the file and the entry as they were, and reaches the caller.
    void SaveParams();
    void BtOKClick();

    // The port typed, when it is one (1 to 65535); else 0.
    static int ParsePort(const QString& text);
};
