#pragma once
#include "platform/Types.h"
#include "ui/BaseForm.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class TFormatREdit;

// The about box: the program, its version, the server, the operator and the workstation.
class TFmAbout : public TFmBase {
    Q_OBJECT
public:
    explicit TFmAbout(QObject* owner = nullptr);

    static const UnicodeString ClientVersion;   // "0.83"

    UnicodeString AboutText;
    bool Ready = false;

    QTabWidget* PageControl;
    QWidget* TSInfo;
    QWidget* TSNews;
    QLabel* ImgLogo;
    TFormatREdit* FREAbout;
    QPlainTextEdit* MNews;
    QPushButton* BtClose;

    void FormCreate();
    void FormActivate();
    void ApplyFontSize();
    void FillAboutText();
};
