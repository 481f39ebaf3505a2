/*
 * Modal dialog for a failed server connection: the operator can reconnect, quit or edit the
 * connection parameters, and a countdown reconnects when nobody reacts. The button and the expired
 * countdown both end with mrOk, so the caller of ShowDialog cannot tell them apart. The countdown
 * runs only while the program is active: activation starts it, deactivation stops it and input
 * over the form starts the period afresh. Its state is timerOn_ and deadline_, which a short timer
 * polls.
 */
#include "ui/CritErrForm.h"

#include "common/FormatREditClass.h"
#include "common/VisualgadgetWidgets.h"
#include "platform/DateTime.h"
#include "platform/Exception.h"
#include "platform/EditDialogs.h"
#include "ui/DialogLook.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTimer>

namespace {

// The pointer turns null by itself when the dialog is destroyed elsewhere, so deleting through it
// never hits a dead object.
QPointer<TFmCritErr>& instance()
{
    static QPointer<TFmCritErr> p;
    return p;
}

// Times are counted in days here, so milliseconds are divided by this to move a deadline: 30000 ms
// is about 0.000347 day.
constexpr double MsPerDay = 86400000.0;

QPushButton* MakeButton(QObject* owner, QWidget* parent, const QString& name, const QString& caption,
                        QStyle::StandardPixmap icon)
{
    auto* b = CreateControl<QPushButton>(owner, parent, name, caption);
    b->setFont(MakeFont(QStringLiteral("Verdana"), -14));
    b->setIcon(QApplication::style()->standardIcon(icon));
    b->setAutoDefault(false);
    return b;
}

} // namespace

TFmCritErr::TFmCritErr(QObject* owner) : TFmBase(owner, QStringLiteral("FmCritErr"), true)
{
    setWindowTitle(QString());
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    setFont(MakeFont(QStringLiteral("Tahoma"), -12));
    setFixedSize(496, 188);

    ImDlgType = CreateControl<QLabel>(this, this, QStringLiteral("ImDlgType"));
    ImDlgType->setGeometry(6, 31, 52, 52);
    ImDlgType->setPixmap(QApplication::style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(48, 48));
    ImDlgType->setAlignment(Qt::AlignCenter);

    FREText = CreateControl<TFormatREdit>(this, this, QStringLiteral("FREText"));
    FREText->setGeometry(65, 11, 414, 130);
    FREText->SetStyle(fresLabel);
    FREText->setFrameShape(QFrame::NoFrame);
    FREText->setReadOnly(true);
    FREText->setFont(MakeFont(QStringLiteral("Tahoma"), -14));
    FREText->SetFontHeight(-14);
    CenterAllText(FREText);
    FREText->SetText(QStringLiteral("Не удалось подключиться к серверу"));

    BtOK = MakeButton(this, this, QStringLiteral("BtOK"), QStringLiteral("Подключиться"),
                      QStyle::SP_BrowserReload);
    BtOK->setGeometry(16, 151, 206, 27);
    BtCancel = MakeButton(this, this, QStringLiteral("BtCancel"), QStringLiteral("Завершить работу"),
                          QStyle::SP_DialogCloseButton);
    BtCancel->setGeometry(236, 151, 201, 27);
    BtParams = MakeButton(this, this, QStringLiteral("BtParams"), QString(), QStyle::SP_FileDialogDetailedView);
    BtParams->setGeometry(452, 151, 27, 27);
    BtParams->setToolTip(QStringLiteral("Редактировать параметры соединения"));
    DefaultButton = BtOK;
    CancelButton = BtCancel;
    BtOK->setDefault(true);

    connect(BtOK, &QPushButton::clicked, this, [this] { BtOKClick(); });
    connect(BtCancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
    connect(BtParams, &QPushButton::clicked, this, [this] { BtParamsClick(); });

    OperatorTimer = new QTimer(this);
    OperatorTimer->setObjectName(QStringLiteral("OperatorTimer"));
    // Polling interval and not the time-out: an expired deadline is noticed at the next tick,
    // normally within a quarter of a second. The timer is not started here but on activation.
    OperatorTimer->setInterval(250);
    connect(OperatorTimer, &QTimer::timeout, this, [this] { OperatorTimerTick(); });
    // Each state other than active, such as hidden or inactive, stops the countdown. With `this`
    // as context the connection ends with the dialog.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
        if (s == Qt::ApplicationActive)
            ApplicationEventsActivate();
        else
            ApplicationEventsDeactivate();
    });

    // Input over the form: the form itself and every control on it.
    setMouseTracking(true);
    installEventFilter(this);
    // Has to follow the creation of all controls, since findChildren sees only those that exist.
    // Without mouse tracking a move with no button pressed would raise no event and so not count
    // as input.
    for (QWidget* w : findChildren<QWidget*>()) {
        w->setMouseTracking(true);
        w->installEventFilter(this);
    }
}

TFmCritErr::~TFmCritErr() = default;

std::function<bool(bool)> TFmCritErr::ChangeParameters;

TFmCritErr* TFmCritErr::Instance()
{
    return instance().data();
}

// Removes a dialog left from an earlier call, then publishes the new one so that Instance() finds
// it while it is up. The result is taken before the dialog is deleted, and the failing path
// deletes it as well before the exception goes on.
int TFmCritErr::ShowDialog(const UnicodeString& text)
{
    delete instance().data();
    auto* dlg = new TFmCritErr(nullptr);
    instance() = dlg;
    int result = mrCancel;
    try {
        SetAppWindowStyle(dlg);
        dlg->FREText->SetText(text);
        CenterAllText(dlg->FREText);
        if (const QScreen* s = QGuiApplication::primaryScreen())
            dlg->move(s->availableGeometry().center() - dlg->rect().center());
        result = dlg->ShowModal();
    } catch (...) {
        delete instance().data();
        instance() = nullptr;
        throw;
    }
    delete instance().data();
    instance() = nullptr;
    return result;
}

void TFmCritErr::showEvent(QShowEvent* e)
{
    TFmBase::showEvent(e);
    // The program may be active already when the dialog comes up.
    if (QGuiApplication::applicationState() == Qt::ApplicationActive)
        ApplicationEventsActivate();
}

void TFmCritErr::BtOKClick()
{
    SetModalResult(mrOk);
}

// ChangeParameters may be empty; a confirmed question then has no effect.
void TFmCritErr::BtParamsClick()
{
    const bool timer = timerOn_;
    SetOperatorTimerEnabled(false);   // no reconnect behind the operator's back
    if (AskYesNo(QStringLiteral("Вы действительно хотите редактировать параметры?"))) {
        if (ChangeParameters)
            ChangeParameters(false);
    }
    // Restores whether the countdown ran, not the time it had left: a running one gets a full
    // period again, a stopped one stays stopped.
    SetOperatorTimerEnabled(timer);
}

// The deadline is an absolute UTC time, so a change between summer and winter time does not shift
// it. Switching on while already on simply moves the deadline forward.
void TFmCritErr::SetOperatorTimerEnabled(bool on)
{
    timerOn_ = on;
    if (on) {
        deadline_ = NowUTC() + OperatorTimeoutMs / MsPerDay;
        OperatorTimer->start();
    } else {
        OperatorTimer->stop();
    }
}

// Returns -1 while stopped, otherwise the milliseconds left and never less than 0, so a late tick
// still reads as expired. A deadline 0.0001 day ahead gives 8640.
qint64 TFmCritErr::OperatorTimeLeft() const
{
    if (!timerOn_)
        return -1;
    return std::max<qint64>(0, qint64(std::llround((deadline_ - NowUTC()) * MsPerDay)));
}

void TFmCritErr::OperatorTimerTick()
{
    if (timerOn_ && OperatorTimeLeft() == 0)
        OperatorTimerTimer();
}

void TFmCritErr::OperatorTimerTimer()
{
    // Stopped first, so that no further tick can expire again while the dialog closes.
    SetOperatorTimerEnabled(false);
    SetModalResult(mrOk);
}

void TFmCritErr::FormInput()
{
    // Restarts the 30 s; input does not start a count that the program's deactivation stopped.
    if (timerOn_)
        SetOperatorTimerEnabled(true);
}

// A running countdown keeps its deadline, because showEvent and the state signal may both report
// the same activation.
void TFmCritErr::ApplicationEventsActivate()
{
    if (!timerOn_)
        SetOperatorTimerEnabled(true);
}

// The dialog never closes by itself while the operator works in another program; coming back
// grants the full period.
void TFmCritErr::ApplicationEventsDeactivate()
{
    SetOperatorTimerEnabled(false);
}

bool TFmCritErr::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::KeyPress:
        FormInput();
        break;
    default:
        break;
    }
    // The filter only watches: the event goes on to the base class and the controls react to it as
    // usual.
    return TFmBase::eventFilter(watched, event);
}
