/*
 * Three editors that hold a date in days, a float stepped by arrows, and a time of day. In the
 * date editor value_ is the master and ShowValue derives the text from it; typed text returns
 * through PostEditValue on leaving the field or opening the calendar. Typing and calendar clicks
 * both end in SetEditValue, the one place that calls OnEditValueChanged. The editing_ flag decides
 * whether an empty value appears as the null text or as a blank mask. The spin button sends mouse,
 * timer and keyboard through Step.
 */
#include "platform/Editors.h"

#include "platform/DateTime.h"
#include "platform/FormatSettings.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QRegularExpression>
#include <QStyleOption>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

// ---- TcxDateEdit ----

namespace {

// Day, dash, three month letters (lower case), blank, hours and minutes; or day, month and year.
const QString DateTimeMask = QStringLiteral("00-<XXX! 00:00;_");
const QString DateMask = QStringLiteral("00.00.0000;_");

// The tolerance is 0.00001 day, about 0.86 seconds, so a value that went through arithmetic still
// counts as empty.
bool IsEmptyDate(TDateTime value)
{
    return std::fabs(value - EmptyDate) < 0.00001;
}

// A masked entry with nothing typed into it.
bool IsBlank(const QString& text)
{
    // The mask's own dash, colon or dots stay in the text of an untouched field, so only letters
    // and digits count as typed.
    for (QChar c : text)
        if (c.isLetterOrNumber())
            return false;
    return true;
}

} // namespace

TcxDateEdit::TcxDateEdit(QWidget* parent) : QWidget(parent)
{
    auto* lay = new QHBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    edit_ = new QLineEdit(this);
    edit_->setObjectName(QStringLiteral("qt_date_text"));
    edit_->setInputMask(DateTimeMask);
    edit_->installEventFilter(this);
    button_ = new QToolButton(this);
    button_->setObjectName(QStringLiteral("qt_date_button"));
    button_->setArrowType(Qt::DownArrow);
    button_->setFocusPolicy(Qt::NoFocus);
    button_->setAutoRaise(true);
    lay->addWidget(edit_, 1);
    lay->addWidget(button_);
    setFocusProxy(edit_);
    connect(button_, &QToolButton::clicked, this, [this] { DroppedDown() ? CloseUp() : DropDown(); });
    ShowValue();
}

UnicodeString TcxDateEdit::FormatValue(TDateTime value)
{
    return FormatDateTime(QStringLiteral("dd-mmm hh:nn"), value);
}

bool TcxDateEdit::ParseValue(const UnicodeString& text, int year, TDateTime& value)
{
    static const QRegularExpression re(
        QStringLiteral("^\\s*(\\d{1,2})-(\\S{3})\\s+(\\d{1,2}):(\\d{1,2})\\s*$"));
    const auto m = re.match(text);
    if (!m.hasMatch())
        return false;
    const QString mon = m.captured(2).toLower();
    int month = 0;
    for (int i = 1; i <= 12; ++i)
        if (ShortMonthName(i).toLower() == mon)
            month = i;
    const int day = m.captured(1).toInt();
    const int hour = m.captured(3).toInt();
    const int minute = m.captured(4).toInt();
    // The year comes from the caller because the text has none, and it decides leap days: 29
    // February passes for 2024 and fails for 2023.
    if (month == 0 || hour > 23 || minute > 59 || !QDate::isValid(year, month, day))
        return false;
    value = EncodeDateTime(year, month, day, hour, minute, 0);
    return true;
}

UnicodeString TcxDateEdit::FormatDate(TDateTime value)
{
    return FormatDateTime(QStringLiteral("dd.mm.yyyy"), value);
}

bool TcxDateEdit::ParseDate(const UnicodeString& text, TDateTime& value)
{
    static const QRegularExpression re(QStringLiteral("^\\s*(\\d{1,2})\\.(\\d{1,2})\\.(\\d{4})\\s*$"));
    const auto m = re.match(text);
    if (!m.hasMatch())
        return false;
    const int day = m.captured(1).toInt(), month = m.captured(2).toInt(), year = m.captured(3).toInt();
    if (year < 1 || !QDate::isValid(year, month, day))
        return false;
    value = EncodeDate(year, month, day);
    return true;
}

void TcxDateEdit::SetKind(TcxDateEditKind kind)
{
    kind_ = kind;
    ShowValue();
}

void TcxDateEdit::SetNullString(const UnicodeString& text)
{
    nullString_ = text;
    ShowValue();
}

bool TcxDateEdit::ShowsNull() const
{
    return !nullString_.isEmpty() && IsEmptyDate(value_);
}

UnicodeString TcxDateEdit::ShownText() const
{
    if (ShowsNull())
        return editing_ ? UnicodeString() : nullString_;
    return kind_ == ckDate ? FormatDate(value_) : FormatValue(value_);
}

void TcxDateEdit::ShowValue()
{
    // The null text is shown without a mask, which would otherwise filter its characters. The mask
    // must be in place before the text is set.
    const QString mask = ShowsNull() && !editing_ ? QString() : kind_ == ckDate ? DateMask : DateTimeMask;
    if (edit_->inputMask() != mask)
        edit_->setInputMask(mask);
    edit_->setText(ShownText());
}

void TcxDateEdit::SetValue(TDateTime value)
{
    value_ = value;
    ShowValue();
}

void TcxDateEdit::SetEditValue(TDateTime value)
{
    const bool changed = value != value_;
    SetValue(value);
    if (changed && OnEditValueChanged)
        OnEditValueChanged();
}

bool TcxDateEdit::ReadOnly() const
{
    return edit_->isReadOnly();
}

void TcxDateEdit::SetReadOnly(bool on)
{
    edit_->setReadOnly(on);
}

void TcxDateEdit::PostEditValue()
{
    // Untouched text must not be parsed, since it shows less than the value holds: a value at
    // 10:15:30 appears as 10:15, and reading that back would drop the 30 seconds and report a
    // change.
    const QString text = edit_->text();
    // What the editor shows for its value reads back as that value (the mask keeps its separators).
    if (text == ShownText() || (ShowsNull() && IsBlank(text)))
        return;
    TDateTime v = 0;
    if (!nullString_.isEmpty() && IsBlank(text))
        v = EmptyDate;
    else if (kind_ == ckDate) {
        // The date alone: the time of the value stays.
        const double time = IsEmptyDate(value_) ? 0.0 : value_ - std::floor(value_);
        if (ParseDate(text, v))
            v += time;
        else
            v = Date();
    } else {
        // The entry takes the year of the current value: with a value in December 2023, typing a
        // day in January gives January 2023, not 2024.
        int y = 0, mo = 0, d = 0;
        DecodeDate(value_, y, mo, d);
        if (!ParseValue(text, y, v))
            v = Date();   // an invalid entry becomes today
    }
    SetEditValue(v);
    ShowValue();
}

bool TcxDateEdit::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edit_) {
        if (event->type() == QEvent::FocusIn && !editing_) {
            editing_ = true;
            if (ShowsNull()) {
                ShowValue();   // the blank mask to type into, in place of the null text
                edit_->setCursorPosition(0);
            }
        } else if (event->type() == QEvent::FocusOut) {
            // Posting comes while editing_ is still set, so the typed text is compared with what
            // the masked field shows; only then may the null text replace the mask.
            PostEditValue();
            editing_ = false;
            if (ShowsNull())
                ShowValue();
        } else if (event->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(event);
            if (k->key() == Qt::Key_Down && (k->modifiers() & Qt::AltModifier)) {
                DropDown();
                return true;
            }
        }
    }
    // A click outside hides the popup without CloseUp. The cleanup waits for the event loop so
    // that the hide can finish, and checks again because CloseUp may have run meanwhile or a new
    // popup may be open.
    if (popup_ && watched == popup_ && event->type() == QEvent::Hide)
        QTimer::singleShot(0, this, [this] { if (popup_ && !popup_->isVisible()) CloseUp(); });
    return QWidget::eventFilter(watched, event);
}

void TcxDateEdit::DropDown()
{
    if (popup_)
        return;
    // Typed text is posted first so the calendar opens on it, and OnPopup runs before the calendar
    // is built, so a value it sets is the one selected.
    PostEditValue();
    if (OnPopup)
        OnPopup();
    popup_ = new QWidget(this, Qt::Popup);
    popup_->setObjectName(QStringLiteral("qt_date_popup"));
    auto* lay = new QVBoxLayout(popup_);
    lay->setContentsMargins(1, 1, 1, 1);
    calendar_ = new QCalendarWidget(popup_);
    calendar_->setLocale(QLocale(QLocale::Russian, QLocale::Russia));
    calendar_->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    calendar_->setGridVisible(true);
    int y = 0, mo = 0, d = 0;
    DecodeDate(IsEmptyDate(value_) ? Date() : value_, y, mo, d);
    calendar_->setSelectedDate(QDate(y, mo, d));
    lay->addWidget(calendar_);
    connect(calendar_, &QCalendarWidget::clicked, this, [this](const QDate& date) {
        // The time is kept: 45000.75 with the next day clicked becomes 45001.75. CloseUp runs
        // first, so OnCloseUp comes before OnEditValueChanged.
        const double time = IsEmptyDate(value_) ? 0.0 : value_ - std::floor(value_);
        CloseUp();
        SetEditValue(EncodeDate(date.year(), date.month(), date.day()) + time);
    });
    popup_->installEventFilter(this);
    popup_->move(mapToGlobal(QPoint(0, height())));
    popup_->show();
}

void TcxDateEdit::CloseUp()
{
    if (!popup_)
        return;
    QWidget* p = popup_;
    // Cleared before hiding, so a nested CloseUp returns at once and DroppedDown is already false
    // in OnCloseUp. deleteLater is needed because the call can come from the calendar's own
    // clicked signal.
    popup_ = nullptr;
    calendar_ = nullptr;
    p->removeEventFilter(this);
    p->hide();
    p->deleteLater();
    if (OnCloseUp)
        OnCloseUp();
}

// ---- TcxSpinButton ----

TcxSpinButton::TcxSpinButton(QWidget* parent) : QWidget(parent), repeat_(new QTimer(this))
{
    setFocusPolicy(Qt::TabFocus);
    repeat_->setInterval(100);
    // A mouse press starts the timer with the style's first delay; from the first tick on it runs
    // every 100 ms.
    connect(repeat_, &QTimer::timeout, this, [this] {
        repeat_->setInterval(100);
        if (held_)
            Step(held_, heldLarge_);
    });
}

void TcxSpinButton::Step(int direction, bool large)
{
    // With increment 1 and limits 0 to 10, a step up from 9.5 stops at 10. OnClick runs even when
    // the limit leaves the value as it was.
    value_ += direction * (large ? LargeIncrement : Increment);
    if (MaxValue > MinValue)
        value_ = std::clamp(value_, MinValue, MaxValue);
    if (OnClick)
        OnClick();
}

void TcxSpinButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const int h = height() / 2;
    for (int i = 0; i < 2; ++i) {
        QStyleOption opt;
        opt.initFrom(this);
        opt.rect = QRect(0, i * h, width(), i == 0 ? h : height() - h);
        if (held_ == (i == 0 ? 1 : -1))
            opt.state |= QStyle::State_Sunken;
        style()->drawPrimitive(QStyle::PE_PanelButtonBevel, &opt, &p, this);
        style()->drawPrimitive(i == 0 ? QStyle::PE_IndicatorArrowUp : QStyle::PE_IndicatorArrowDown,
                               &opt, &p, this);
    }
}

void TcxSpinButton::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(e);
    held_ = e->position().y() < height() / 2 ? 1 : -1;
    heldLarge_ = e->modifiers() & Qt::ControlModifier;
    // One hold gives one OnMouseDown, then an OnClick for each step, then one OnMouseUp after the
    // timer has stopped; the keyboard raises OnClick alone. Whether Ctrl counts is fixed at the
    // press.
    if (OnMouseDown)
        OnMouseDown();
    Step(held_, heldLarge_);
    repeat_->start(QApplication::style()->styleHint(QStyle::SH_SpinBox_ClickAutoRepeatThreshold));
    update();
}

void TcxSpinButton::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton || !held_)
        return QWidget::mouseReleaseEvent(e);
    held_ = 0;
    repeat_->stop();
    update();
    if (OnMouseUp)
        OnMouseUp();
}

void TcxSpinButton::keyPressEvent(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_Up: Step(1, e->modifiers() & Qt::ControlModifier); break;
    case Qt::Key_Down: Step(-1, e->modifiers() & Qt::ControlModifier); break;
    case Qt::Key_PageUp: Step(1, true); break;
    case Qt::Key_PageDown: Step(-1, true); break;
    default: QWidget::keyPressEvent(e);
    }
}

// ---- TcxTimeEdit ----

TcxTimeEdit::TcxTimeEdit(QWidget* parent) : QTimeEdit(parent)
{
    setDisplayFormat(QStringLiteral("hh:mm"));
    setTime(QTime(0, 0));
    setWrapping(false);
}

double TcxTimeEdit::Value() const
{
    return time().msecsSinceStartOfDay() / MSecsPerDay;
}

void TcxTimeEdit::SetValue(double dayFraction)
{
    const double f = dayFraction - std::floor(dayFraction);
    // Rounded to whole minutes, where the modulo catches the end of the day: 0.9999 gives 1439.86,
    // rounds to 1440 and becomes 00:00 rather than an invalid time.
    setTime(QTime::fromMSecsSinceStartOfDay(int(std::llround(f * 1440)) % 1440 * 60000));
}

void TcxTimeEdit::stepBy(int steps)
{
    if (QApplication::keyboardModifiers() & Qt::ControlModifier) {
        // Counted in minutes of the day and held within it: 23:50 plus 15 stops at 23:59, 00:10
        // minus 15 at 00:00.
        const int m = time().hour() * 60 + time().minute() + steps * LargeIncrementMinutes;
        setTime(QTime(0, 0).addSecs(std::clamp(m, 0, 1439) * 60));
        return;
    }
    QTimeEdit::stepBy(steps);
}
