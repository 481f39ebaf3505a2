/*
 * Draws and drives the progress window. Show stores the text and flags and then either displays
 * the window at once or starts a one-shot timer that ends in the same ShowNow. Painting goes from
 * the widget back to the owner's Paint, which uses the stored text and flags and also sets the
 * visibility of the button and the bar. A click on the abort button just raises a flag, which the
 * working code collects by polling CheckAbort; Hide clears it and cancels a waiting display.
 */
#include "ui/SplashWnd.h"

#include "platform/EventPump.h"
#include "platform/Exception.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QWidget>

TSplashWnd* SplashWnd = nullptr;

namespace {

const QColor BackColor(0, 200, 240);
const QColor LightLine(30, 255, 255);
const QColor DarkLine(0, 120, 170);

QPixmap MakeAbortBitmap()
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(200, 20, 20), 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(3.5, 3.5), QPointF(12.5, 12.5));
    p.drawLine(QPointF(12.5, 3.5), QPointF(3.5, 12.5));
    return pm;
}

// The logo: a road sign-like roundel with a car silhouette, drawn at the style's icon size.
QPixmap MakeLogo(int size)
{
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    p.setPen(QPen(QColor(0, 70, 120), s / 16));
    p.setBrush(QColor(255, 255, 255));
    p.drawEllipse(QRectF(s * 0.05, s * 0.05, s * 0.9, s * 0.9));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 70, 120));
    p.drawRoundedRect(QRectF(s * 0.2, s * 0.45, s * 0.6, s * 0.2), s * 0.05, s * 0.05);
    p.drawRoundedRect(QRectF(s * 0.32, s * 0.32, s * 0.36, s * 0.18), s * 0.06, s * 0.06);
    p.setBrush(QColor(40, 40, 40));
    p.drawEllipse(QRectF(s * 0.27, s * 0.6, s * 0.14, s * 0.14));
    p.drawEllipse(QRectF(s * 0.59, s * 0.6, s * 0.14, s * 0.14));
    return pm;
}

QFont SplashFont()
{
    QFont font(QStringLiteral("Verdana"));
    font.setPointSize(10);
    font.setBold(true);
    return font;
}

}  // namespace

// A frameless tool window that does not take the focus from the window the operator works in.
class TSplashWidget : public QWidget {
public:
    explicit TSplashWidget(TSplashWnd* owner)
        : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
                               | Qt::WindowDoesNotAcceptFocus),
          owner_(owner)
    {
        setObjectName(QStringLiteral("SplashWindow"));
        setWindowTitle(QStringLiteral("SplashWindow"));
        // Paint fills the whole area itself, so Qt need not erase the background first.
        setAttribute(Qt::WA_OpaquePaintEvent);
        setAttribute(Qt::WA_ShowWithoutActivating);
        setFont(SplashFont());
        setFixedSize(TSplashWnd::Width, TSplashWnd::Height);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        owner_->Paint(painter);
    }
    // The operator cannot close the window.
    void closeEvent(QCloseEvent* ev) override { ev->ignore(); }

private:
    TSplashWnd* owner_;
};

TSplashWnd::TSplashWnd()
{
    // Widgets need a QApplication, not just a core or GUI application object. The check comes
    // before any allocation, so nothing is left behind when it throws.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        throw Exception(UnicodeString::fromUtf8("Не удается создать окно"));
    abortBitmap_ = new QPixmap(MakeAbortBitmap());
    const int iconSize = QApplication::style()->pixelMetric(QStyle::PM_LargeIconSize);
    // A style that reports no usable icon size gets 32.
    logo_ = new QPixmap(MakeLogo(iconSize > 0 ? iconSize : 32));

    window_ = new TSplashWidget(this);
    PlaceCentred();

    auto* button = new QToolButton(window_);
    button->setObjectName(QStringLiteral("BtAbort"));
    button->setIcon(QIcon(*abortBitmap_));
    button->setIconSize(abortBitmap_->size());
    button->setFocusPolicy(Qt::NoFocus);
    // With the 16-pixel bitmap this is a 20 by 20 button at x = 370 - 16 - 14 = 340 and y = 37 -
    // 10 = 27.
    button->setGeometry(Width - abortBitmap_->width() - 14, Height / 2 - (abortBitmap_->height() + 4) / 2,
                        abortBitmap_->width() + 4, abortBitmap_->height() + 4);
    button->hide();
    // Stops nothing by itself: the running work has to call CheckAbort to learn of the click.
    QObject::connect(button, &QToolButton::clicked, window_, [this] { abort_ = true; });
    button_ = button;

    progress_ = new QProgressBar(window_);
    progress_->setObjectName(QStringLiteral("ProgressBar"));
    progress_->setRange(0, 100);
    progress_->setValue(0);
    progress_->setTextVisible(false);
    progress_->setGeometry(10, Height - 15, Width - 20, 10);
    progress_->hide();

    timer_ = new QTimer(window_);
    timer_->setSingleShot(true);
    QObject::connect(timer_, &QTimer::timeout, window_, [this] { ShowNow(); });

    // Registered last, once every part exists, since callers reach the window through the host
    // from here on.
    TProgressHost::Register(this);
}

TSplashWnd::~TSplashWnd()
{
    // Unregistered before its parts are deleted, so that nobody is handed a half-destroyed window.
    TProgressHost::Unregister(this);
    delete window_;  // the button, the bar and the timer are its children
    delete abortBitmap_;
    delete logo_;
}

QWidget* TSplashWnd::Window() const { return window_; }

// Uses the full screen geometry, including its offset. On a 1920 by 1080 screen at the origin the
// window lands at 775, 503.
void TSplashWnd::PlaceCentred()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->geometry() : QRect(0, 0, Width, Height);
    window_->setGeometry(area.x() + area.width() / 2 - Width / 2, area.y() + area.height() / 2 - Height / 2,
                         Width, Height);
}

void TSplashWnd::ShowNow()
{
    // Showing directly must cancel a delayed show still waiting.
    timer_->stop();
    button_->setVisible(flags_ & sfAbortButton);
    progress_->setVisible(flags_ & sfProgressBar);
    window_->show();
    window_->raise();
    // Paints immediately, because the caller may go on working without returning to the event
    // loop.
    window_->repaint();
}

void TSplashWnd::Show(const UnicodeString& text, int flags)
{
    if (!window_)
        return;
    flags_ = flags;
    // A visible window is repainted only for a changed text. hasText_ makes the first call count
    // as a change even if its text equals the initial one.
    if (!hasText_ || text != text_) {
        text_ = text;
        hasText_ = true;
        if (window_->isVisible())
            window_->repaint();
    }
    if (flags & (sfDelay100 | sfDelay500)) {
        // If both delay flags are set, 500 ms wins. A further delayed call restarts the wait, and
        // the timer fires only when events are processed, so short work ends in Hide without the
        // window flashing up.
        timer_->start((flags & sfDelay500) ? 500 : 100);
        return;
    }
    ShowNow();
}

void TSplashWnd::Hide()
{
    // An abort click left unread must not cancel the next operation.
    abort_ = false;
    if (!window_)
        return;
    window_->hide();
    // Without this a delayed show could bring the window up after the work has ended.
    timer_->stop();
}

void TSplashWnd::SetProgress(int percent)
{
    // Out-of-range values are clamped: 130 shows as 100, -5 as 0.
    percent = qBound(0, percent, 100);
    if (progress_->value() != percent)
        progress_->setValue(percent);
}

// Reports a click once, since reading resets the flag. caoAll handles all pending events, so other
// handlers may run inside this call; caoSplashOnly handles those of this window; any other option
// just reads the flag.
bool TSplashWnd::CheckAbort(TCheckAbortOption option)
{
    if (option == caoAll)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    else if (option == caoSplashOnly)
        EventPump::ProcessWindowEvents(window_);
    const bool result = abort_;
    abort_ = false;
    return result;
}

bool TSplashWnd::GetVisible() const { return window_ && window_->isVisible(); }

// Shows the window with the current text and flags and without a delay; hiding goes through Hide,
// so the abort flag and the timer are reset too.
void TSplashWnd::SetVisible(bool visible)
{
    if (!window_ || GetVisible() == visible)
        return;
    if (visible) {
        window_->show();
        window_->repaint();
    } else {
        Hide();
    }
}

// With a 32-pixel logo and a 16-pixel bitmap the area is 308 wide from x = 42. A text 200 wide and
// 16 high fits and gets y 24 to 39; one 400 wide gets two lines, y 16 to 47. The -1 is there
// because QRect corners are inclusive.
QRect TSplashWnd::TextArea(int textWidth, int textHeight, int iconWidth, int bitmapWidth)
{
    const int a = 356 - iconWidth - bitmapWidth;
    const int left = iconWidth + 10;
    int top, bottom;
    if (a < textWidth) {
        top = Height / 2 - textHeight - 5;
        bottom = top + 2 * textHeight;
    } else {
        top = Height / 2 - textHeight / 2 - 5;
        bottom = top + textHeight;
    }
    return QRect(QPoint(left, top), QPoint(left + a - 1, bottom - 1));
}

void TSplashWnd::Paint(QPainter& painter)
{
    // Every paint puts the window back in the middle of the screen.
    PlaceCentred();
    const int w = Width, h = Height;
    painter.fillRect(QRect(QPoint(0, 0), QPoint(w - 1, h - 1)), BackColor);

    // Two light lines on the left and top and two dark ones on the right and bottom give a raised
    // edge.
    painter.setPen(LightLine);
    painter.drawLine(0, h - 1, 0, 0);
    painter.drawLine(0, 0, w - 1, 0);
    painter.drawLine(1, h - 2, 1, 1);
    painter.drawLine(1, 1, w - 2, 1);
    painter.setPen(DarkLine);
    painter.drawLine(w - 1, 0, w - 1, h - 1);
    painter.drawLine(w - 1, h - 1, 0, h - 1);
    painter.drawLine(w - 2, 1, w - 2, h - 2);
    painter.drawLine(w - 2, h - 2, 1, h - 2);

    painter.setFont(window_->font());
    painter.setPen(Qt::black);
    const QFontMetrics fm(window_->font());
    // The abort bitmap's width is taken off even when the button is hidden, so the text keeps its
    // place when the flag changes.
    const QRect area = TextArea(fm.horizontalAdvance(text_), fm.height(), logo_->width(), abortBitmap_->width());
    // Plain text only: whatever the caller passes is never taken as markup.
    painter.setClipRect(area);
    // A text that wraps to more than two lines is cut off by the clip.
    painter.drawText(area, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, text_);
    painter.setClipping(false);

    button_->setVisible(flags_ & sfAbortButton);
    progress_->setVisible(flags_ & sfProgressBar);
    painter.drawPixmap(10, h / 2 - logo_->height() / 2, *logo_);
}
