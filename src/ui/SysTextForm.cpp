/*
 * Fills one popup window with an icon, a text and an optional countdown and shows it beside the
 * window in use. ShowText measures the text, sizes the panel and then either shows the window and
 * returns, or runs it modally while Timer counts down. While the popup is visible an event filter
 * on the whole application watches for input: CloseByInput hides it, and the hide event removes
 * the filter and hands activation back. Two window pointers are shared by these steps: anchor_
 * decides the position, workWindow_ decides where typed keys and activation go.
 */
#include "ui/SysTextForm.h"

#include "common/FormatREditClass.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QSoundEffect>
#include <QStyle>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>
#include <memory>

TFmSysText* FmSysText = nullptr;

// The sound lives in the resources of this static library, which must be registered by hand.
static void initResources()
{
    // The static initialiser runs the registration once, however often this is called. The
    // function stands outside the unnamed namespace because Q_INIT_RESOURCE cannot be used inside
    // one.
    static const bool done = [] {
        Q_INIT_RESOURCE(ui);
        return true;
    }();
    (void)done;
}

namespace {

// The holder is created on first use, so a player can be set before any popup exists. An empty
// function means the built-in sound.
std::function<void()>& soundPlayer()
{
    static std::function<void()> p;
    return p;
}

// An id not listed gives a null icon; ShowText then leaves the picture empty and iconShown_ at 0.
QIcon systemIcon(int id)
{
    QStyle* s = QApplication::style();
    switch (id) {
    case IDI_APPLICATION: return s->standardIcon(QStyle::SP_DesktopIcon);
    case IDI_HAND: return s->standardIcon(QStyle::SP_MessageBoxCritical);
    case IDI_QUESTION: return s->standardIcon(QStyle::SP_MessageBoxQuestion);
    case IDI_EXCLAMATION: return s->standardIcon(QStyle::SP_MessageBoxWarning);
    case IDI_ASTERISK: return s->standardIcon(QStyle::SP_MessageBoxInformation);
    default: return QIcon();
    }
}

// Lines of the text as the control wraps it at its width.
int lineCount(const TFormatREdit* edit)
{
    // A clone is laid out, so that setting the text width does not disturb the document the
    // control is showing.
    std::unique_ptr<QTextDocument> doc(edit->document()->clone());
    doc->setTextWidth(edit->width() - 2 * edit->frameWidth());
    doc->size(); // lays the text out
    int lines = 0;
    // A block without a layout or without lines still counts as one line, so an empty paragraph
    // keeps its height in the popup.
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        lines += b.layout() ? std::max(1, b.layout()->lineCount()) : 1;
    return std::max(1, lines);
}

// Keys that are passed on to the form the operator works in: digits, letters, the numeric pad.
bool passedOn(const QKeyEvent* k)
{
    const int key = k->key();
    if ((key >= Qt::Key_0 && key <= Qt::Key_9) || (key >= Qt::Key_A && key <= Qt::Key_Z))
        return true;
    if (k->modifiers() & Qt::KeypadModifier)
        return key < Qt::Key_Escape; // the pad's digits and operators, not its navigation keys
    // Letters outside A to Z, Cyrillic ones for example, are recognised by the text the key
    // produces, not by its code.
    const QString t = k->text();
    return t.size() == 1 && t.at(0).isLetterOrNumber();
}

} // namespace

QString TFmSysText::SoundFile()
{
    initResources();
    return QStringLiteral(":/sounds/10100.wav");
}

// Passing an empty function brings the built-in sound back.
void TFmSysText::SetSoundPlayer(std::function<void()> player)
{
    soundPlayer() = std::move(player);
}

TFmSysText::TFmSysText(QObject* owner)
    : TFmBase(owner, QStringLiteral("FmSysText"))
{
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);

    Panel = CreateControl<QFrame>(this, this, QStringLiteral("Panel"));
    Panel->setGeometry(0, 0, 443, 62);
    Panel->setFont(MakeFont(QStringLiteral("Verdana"), -16));
    Panel->setAutoFillBackground(true);

    Img = CreateControl<QLabel>(this, Panel, QStringLiteral("Img"));
    Img->setGeometry(10, 10, 39, 39);

    LbCount = CreateControl<QLabel>(this, Panel, QStringLiteral("LbCount"));
    LbCount->setGeometry(404, 11, 32, 36);
    LbCount->setAlignment(Qt::AlignCenter);
    LbCount->setTextFormat(Qt::PlainText);
    LbCount->setFont(MakeFont(QStringLiteral("Tahoma"), -29, true));
    LbCount->setText(QStringLiteral("1"));
    LbCount->hide();

    FREText = CreateControl<TFormatREdit>(this, Panel, QStringLiteral("FREText"));
    FREText->setGeometry(59, 10, 339, 40);
    FREText->SetStyle(fresLabel);
    FREText->setReadOnly(true);
    FREText->setFrameShape(QFrame::NoFrame);
    FREText->setFocusPolicy(Qt::ClickFocus);
    FREText->setFont(MakeFont(QStringLiteral("Tahoma"), -16));
    FREText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FREText->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    Timer = new QTimer(this);
    Timer->setObjectName(QStringLiteral("Timer"));
    // One tick a second, so the countdown given to ShowText is in seconds.
    Timer->setInterval(1000);
    // The countdown counts: a countdown popup closes itself at 0.
    connect(Timer, &QTimer::timeout, this, &TFmSysText::TimerTimer);
    FrontTimer = new QTimer(this);
    FrontTimer->setObjectName(QStringLiteral("FrontTimer"));
    FrontTimer->setInterval(100);

    connect(this, &TForm::Activated, this, &TFmSysText::FormActivate);
    resize(Panel->size());
    FormCreate();
    // Registered last, when the controls that ShowText writes to exist.
    TNoticeHost::Register(this);
}

TFmSysText::~TFmSysText()
{
    TNoticeHost::Unregister(this);
    // The filter is still installed when the popup is destroyed while visible, since only hiding
    // removes it otherwise.
    if (hooked_)
        qApp->removeEventFilter(this);
    Img->clear();
    if (FmSysText == this)
        FmSysText = nullptr;
}

void TFmSysText::FormCreate()
{
    anchor_ = nullptr;
    QPalette pal = Panel->palette();
    pal.setColor(QPalette::Window, QColor(240, 240, 128));
    Panel->setPalette(pal);
    // The value holds blue in its highest byte: 0x80 is 128, the two F0 are 240 for green and red.
    // It must match the panel colour above, or the text stands in a visible box.
    FREText->SetColor(0x80F0F0); // RGB(240, 240, 128)
}

void TFmSysText::ShowText(const UnicodeString& text, int icon, int countdown, int number, bool noAnchor)
{
    // A notice raised while this popup is active keeps the window the first one stood beside.
    QWidget* active = QApplication::activeWindow();
    if (active != this)
        workWindow_ = active;
    if (noAnchor)
        anchor_ = nullptr;
    else if (active != this)
        anchor_ = active;
    setEnabled(true);
    setAttribute(Qt::WA_ShowWithoutActivating, false);

    // The number identifies this notice for ClearByNum; a later notice overwrites it, so the
    // earlier one can no longer be withdrawn.
    number_ = number;
    Timer->stop();
    SetModalResult(mrNone);

    Img->clear();
    iconShown_ = 0;
    const QIcon ic = systemIcon(icon);
    if (!ic.isNull()) {
        Img->setPixmap(ic.pixmap(32, 32));
        iconShown_ = icon;
    }

    FREText->SetText(text);

    // Each line takes 19 pixels and two lines are the minimum. Three lines give 57, and the panel
    // becomes 57 + 10 + 8 = 75 high; one line gives 38 and a panel of 56.
    const int h = std::max(38, lineCount(FREText) * 19);
    FREText->resize(FREText->width(), h);
    Panel->resize(Panel->width(), h + FREText->y() + 8);
    countdown_ = countdown;
    if (isVisible()) {
        resize(width(), Panel->height());
        return; // text, icon and height change in place
    }

    if (countdown == 0) {
        // The text width stays 339, so the panel is 402 wide here, without room for the countdown
        // label.
        Panel->resize(FREText->width() + 63, Panel->height());
        LbCount->hide();
        resize(Panel->size());
        SetScreenPos();
        show();
        PlayNotifySound();
    } else {
        Panel->resize(FREText->width() + 85, Panel->height());
        LbCount->move(FREText->x() + FREText->width() + 5, LbCount->y());
        LbCount->setText(QString::number(countdown));
        LbCount->show();
        resize(Panel->size());
        // Timer, sound and position come before ShowModal, which does not return until the popup
        // is closed.
        Timer->start();
        PlayNotifySound();
        SetScreenPos();
        ShowModal();
    }
}

// Places the popup by the anchor's frame. With a popup 56 high, an anchor 600 high at (100, 100)
// is at least 3 * 56 = 168, so the popup goes inside it at left 115, top 700 - 56 - 15 = 629. An
// anchor only 100 high gets it underneath, 15 pixels below its bottom edge. Without an anchor it
// goes to the bottom left of the primary screen.
void TFmSysText::SetScreenPos()
{
    const QScreen* screen = anchor_ ? anchor_->screen() : QGuiApplication::primaryScreen();
    const QRect scr = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
    const int W = width(), H = height();
    int left, top;
    if (anchor_) {
        const QRect f = anchor_->frameGeometry();
        const int rl = f.left(), rt = f.top(), rb = f.top() + f.height();
        if (f.height() < 3 * H) {
            top = rb + Offset; // below the anchor
            left = rl;
        } else {
            top = rb - H - Offset; // inside its bottom-left corner
            left = rl + Offset;
        }
        if (top + H > scr.height())
            top = rt - H - Offset; // above the anchor
        left = std::max(left, Offset);
        if (left + W > scr.width())
            left = scr.width() - W;
    } else {
        top = scr.height() - H - InactiveOffset;
        left = InactiveOffset;
    }
    move(left, top);
}

// A number that is not the current one is ignored, so a late call cannot close a newer notice. The
// modal result also ends a countdown popup's ShowModal.
void TFmSysText::ClearByNum(int number)
{
    if (number != number_)
        return;
    countdown_ = 0;
    Timer->stop();
    hide();
    number_ = 0;
    SetModalResult(mrOk);
}

// A countdown of 3 shows 2 and 1 on the first two ticks and closes on the third.
void TFmSysText::TimerTimer()
{
    if (countdown_ > 0)
        --countdown_;
    LbCount->setText(QString::number(countdown_));
    if (countdown_ <= 0) {
        Timer->stop();
        hide();
        SetModalResult(mrOk);
    }
}

void TFmSysText::FrontTimerTimer()
{
    QWidget* active = QApplication::activeWindow();
    if (isVisible() && active != ApplicationMainForm() && active != this) {
        FrontTimer->stop();
    }
}

void TFmSysText::showEvent(QShowEvent* e)
{
    TFmBase::showEvent(e);
    FormShow();
}

void TFmSysText::hideEvent(QHideEvent* e)
{
    TFmBase::hideEvent(e);
    FormHide();
}

void TFmSysText::FormShow()
{
    repaint();
    // A window can receive several show events; the flag keeps the filter installed once and
    // paired with its removal in FormHide.
    if (!hooked_) {
        qApp->installEventFilter(this);
        hooked_ = true;
    }
}

void TFmSysText::FormHide()
{
    if (hooked_) {
        qApp->removeEventFilter(this);
        hooked_ = false;
    }
    // The operator goes on in the window the notice stood beside.
    QWidget* back = workWindow_ ? workWindow_.data() : anchor_.data();
    // Activation is handed back only while the popup itself is active, so a window the operator
    // has meanwhile switched to is not pushed aside.
    if (back && QApplication::activeWindow() == this)
        back->activateWindow();
}

void TFmSysText::FormActivate()
{
    repaint();
}

// Hiding leads through hideEvent to FormHide, which removes the filter and may activate another
// window.
void TFmSysText::CloseByInput()
{
    SetModalResult(mrOk);
    hide();
}

// Sees the input of the whole application while the popup is visible. Closing is a side effect:
// false is returned in every case, so a click or key still reaches the widget it was meant for.
bool TFmSysText::eventFilter(QObject* watched, QEvent* event)
{
    // Only widgets: the same input also passes the window objects on its way.
    auto* w = qobject_cast<QWidget*>(watched);
    if (!w)
        return false;
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto* k = static_cast<QKeyEvent*>(event);
        const bool ownKey = w == this || isAncestorOf(w);
        // The target is chosen before the popup closes. The guarded pointer turns null if that
        // window is destroyed meanwhile, and the key is then dropped.
        QPointer<QWidget> target = workWindow_ ? workWindow_.data()
                                   : anchor_   ? anchor_.data()
                                               : static_cast<QWidget*>(ApplicationMainForm());
        CloseByInput();
        // A key that reached the popup itself belongs to the form the operator works in.
        if (ownKey && passedOn(k) && target) {
            QWidget* to = target->focusWidget() ? target->focusWidget() : target.data();
            // Posted, not sent, so the key is delivered after the current event has been dealt
            // with. The event queue owns the new event and deletes it.
            QCoreApplication::postEvent(to, new QKeyEvent(QEvent::KeyPress, k->key(), k->modifiers(),
                                                          k->text(), k->isAutoRepeat(), ushort(k->count())));
        }
        break;
    }
    case QEvent::MouseButtonPress: {
        const auto b = static_cast<QMouseEvent*>(event)->button();
        if (b == Qt::LeftButton || b == Qt::RightButton)
            CloseByInput();
        break;
    }
    // A key combination taken by a shortcut arrives as this event and not as a key press.
    case QEvent::Shortcut:
        CloseByInput();
        break;
    default:
        break;
    }
    return false; // never handled here
}

void TFmSysText::PlayNotifySound()
{
    if (soundPlayer()) {
        soundPlayer()();
        return;
    }
    static QSoundEffect* effect = nullptr;
    if (!effect) {
        initResources();
        // The effect is kept for later notices and belongs to the application: play() returns at
        // once, so a local object would be gone before the sound was heard.
        effect = new QSoundEffect(qApp);
        effect->setSource(QUrl(QStringLiteral("qrc:/sounds/10100.wav")));
    }
    effect->play();
}
