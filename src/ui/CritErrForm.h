#pragma once
#include "platform/Types.h"
#include "ui/BaseForm.h"

#include <functional>

class QLabel;
class QPushButton;
class QTimer;
class TFormatREdit;

// The connection-failure dialog: reconnect, shut down, or edit the connection parameters first.
// Unanswered, it reconnects by itself after 30 seconds without input on the form, counted only
// while the program is the active application.
class TFmCritErr : public TFmBase {
    Q_OBJECT
public:
    explicit TFmCritErr(QObject* owner);
    ~TFmCritErr() override;

    // Shows the tagged text modally; 1 (mrOk) reconnect, 2 (mrCancel) shut down.
    static int ShowDialog(const UnicodeString& text);
    // The dialog while ShowDialog runs, else null.
    static TFmCritErr* Instance();

    static constexpr int OperatorTimeoutMs = 30000;
    // The life cycle's change of the connection parameters (relinkOnCancel), which the parameters
    // button runs; the life cycle sets it.
    static std::function<bool(bool relinkOnCancel)> ChangeParameters;

    QLabel* ImDlgType;
    TFormatREdit* FREText;
    QPushButton* BtOK;
    QPushButton* BtCancel;
    QPushButton* BtParams;
    // Ticks while the 30 s run; the time is taken from the program's clock, so that it can be set.
    QTimer* OperatorTimer;

    bool OperatorTimerEnabled() const { return timerOn_; }
    void SetOperatorTimerEnabled(bool on);
    // Milliseconds left until the dialog reconnects by itself, -1 while the count is off.
    qint64 OperatorTimeLeft() const;

    void BtOKClick();
    void BtParamsClick();
    void OperatorTimerTimer();
    void OperatorTimerTick();
    // Input received by the form itself.
    void FormInput();
    void ApplicationEventsActivate();
    void ApplicationEventsDeactivate();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* e) override;

private:
    bool timerOn_ = false;
    double deadline_ = 0;   // NowUTC at which the dialog reconnects
};
