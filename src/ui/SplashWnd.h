#pragma once
#include "platform/Splash.h"

#include <QRect>

class QPixmap;
class QTimer;
class QWidget;
class QAbstractButton;
class QProgressBar;
class TSplashWidget;

// The one progress window of the process: a small frameless top-most window of its own drawing with a
// one- or two-line text, the logo, an optional abort button and an optional progress bar.
class TSplashWnd : public TProgressHost {
public:
    TSplashWnd();
    ~TSplashWnd() override;
    TSplashWnd(const TSplashWnd&) = delete;
    TSplashWnd& operator=(const TSplashWnd&) = delete;

    void Show(const UnicodeString& text, int flags) override;
    void Hide() override;
    void SetProgress(int percent) override;
    bool CheckAbort(TCheckAbortOption option) override;
    bool GetVisible() const;
    void SetVisible(bool visible);

    const UnicodeString& Text() const { return text_; }
    int Flags() const { return flags_; }

    // Layout of the text: one line when it fits the area, else two lines centred on the window.
    static QRect TextArea(int textWidth, int textHeight, int iconWidth, int bitmapWidth);

    static constexpr int Width = 370;
    static constexpr int Height = 75;
    static constexpr int DelayTimerId = 241;

    // The parts, for the window's own code and for tests.
    QWidget* Window() const;
    QAbstractButton* AbortButton() const { return button_; }
    QProgressBar* ProgressBar() const { return progress_; }
    QTimer* DelayTimer() const { return timer_; }

private:
    friend class TSplashWidget;
    void Paint(class QPainter& painter);
    void PlaceCentred();
    void ShowNow();

    QPixmap* abortBitmap_ = nullptr;
    QPixmap* logo_ = nullptr;
    UnicodeString text_;
    bool hasText_ = false;
    int flags_ = 0;
    TSplashWidget* window_ = nullptr;
    QAbstractButton* button_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QTimer* timer_ = nullptr;
    bool abort_ = false;
};

// The instance, valid while the connection life cycle runs; null before and after.
extern TSplashWnd* SplashWnd;
