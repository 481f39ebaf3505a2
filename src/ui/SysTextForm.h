#pragma once
#include "platform/Notice.h"
#include "platform/Types.h"
#include "ui/BaseForm.h"

#include <QPointer>
#include <functional>

class QFrame;
class QLabel;
class QTimer;
class TFormatREdit;

// The program-wide notification popup: a borderless stay-on-top window with an icon and a tagged
// text, placed beside the window the operator works in. Any key, click or command closes it;
// a typed letter or digit still reaches the form the operator works in.
class TFmSysText : public TFmBase, public TNoticeHost {
    Q_OBJECT
public:
    explicit TFmSysText(QObject* owner = nullptr);
    ~TFmSysText() override;

    void ShowText(const UnicodeString& text, int icon, int countdown, int number, bool noAnchor) override;
    void SetScreenPos();
    void ClearByNum(int number);

    static constexpr int Offset = 15;
    static constexpr int InactiveOffset = 60;

    // Plays the notification sound; tests count the plays instead.
    static void SetSoundPlayer(std::function<void()> player);
    // The notification sound (a short WAVE file among the program's resources).
    static QString SoundFile();

    QFrame* Panel;
    QLabel* Img;
    QLabel* LbCount;
    TFormatREdit* FREText;
    QTimer* Timer;
    QTimer* FrontTimer;

    QWidget* AnchorWindow() const { return anchor_; }
    int MessageNumber() const { return number_; }
    int Countdown() const { return countdown_; }

    void TimerTimer();
    void FrontTimerTimer();

protected:
    void FormCreate();
    void FormShow();
    void FormHide();
    void FormActivate();
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    void PlayNotifySound();
    void CloseByInput();
    QPointer<QWidget> anchor_;
    // The window the operator was working in (also for a notice without anchor): typed keys go back to it.
    QPointer<QWidget> workWindow_;
    int number_ = 0;
    int countdown_ = 0;
    bool hooked_ = false;
    int iconShown_ = 0;
};

// The one popup of the process, from start-up to shutdown.
extern TFmSysText* FmSysText;
