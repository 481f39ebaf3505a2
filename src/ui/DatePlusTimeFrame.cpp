/*
 * Keeps a date editor and a spin button on the same value, no later than today 23:59. Changes
 * reported by the editor and writes through SetDateTime both go through DtDatePropertiesChange,
 * which limits the value, copies it to the spin button and then calls OnChange. While the spin
 * button is held down, TmAuto repeats its click.
 */
#include "ui/DatePlusTimeFrame.h"

#include "platform/DateTime.h"

#include <QLineEdit>

namespace {
constexpr double Minute = 1.0 / 1440;
}

TFrDatePlusTime::TFrDatePlusTime(QObject* owner, QWidget* parent, const QString& name)
    : TFrame(owner, parent, name)
{
    resize(167, 28);
    setMaximumHeight(40);
    DtDate = CreateControl<TcxDateEdit>(this, this, QStringLiteral("DtDate"));
    QFont f = MakeFont(QStringLiteral("Verdana"), -14, true);
    DtDate->setFont(f);
    DtDate->Edit()->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    DtDate->Edit()->setFrame(false);
    QPalette pal = DtDate->Edit()->palette();
    pal.setColor(QPalette::Base, pal.color(QPalette::Button));
    DtDate->Edit()->setPalette(pal);
    SBUpDown = CreateControl<TcxSpinButton>(this, this, QStringLiteral("SBUpDown"));
    TmAuto = new QTimer(this);
    TmAuto->setObjectName(QStringLiteral("TmAuto"));
    TmAuto->setInterval(150);

    DtDate->OnEditValueChanged = [this] { DtDatePropertiesChange(); };
    DtDate->OnPopup = [this] { DtDatePropertiesPopup(); };
    DtDate->OnCloseUp = [this] { DtDatePropertiesCloseUp(); };
    SBUpDown->OnClick = [this] { SBUpDownClick(); };
    SBUpDown->OnMouseDown = [this] { SBUpDownMouseDown(); };
    SBUpDown->OnMouseUp = [this] { SBUpDownMouseUp(); };
    connect(TmAuto, &QTimer::timeout, this, &TFrDatePlusTime::TmAutoTimer);

    // Increments are fractions of a day, the unit of TDateTime.
    SBUpDown->Increment = 5 * Minute;
    SBUpDown->LargeIncrement = 30 * Minute;
    OnChange = nullptr;
    DtDate->MaxDate = EndOfToday();
    DtDatePropertiesChange();
}

TDateTime TFrDatePlusTime::EndOfToday()
{
    return Date() + 1 - Minute;
}

void TFrDatePlusTime::resizeEvent(QResizeEvent* e)
{
    TFrame::resizeEvent(e);
    DtDate->setGeometry(0, 0, width() - 24, height());
    SBUpDown->setGeometry(width() - 24, 0, 24, height());
}

void TFrDatePlusTime::SetDateTime(TDateTime value)
{
    DtDate->SetValue(value);
    // Called directly so that the limits and the spin button are brought up to date even if the
    // editor reports no change.
    DtDatePropertiesChange();
}

TDateTime TFrDatePlusTime::GetDateTime() const
{
    return DtDate->Value();
}

void TFrDatePlusTime::SetHint(const UnicodeString& hint)
{
    DtDate->setToolTip(hint);
}

void TFrDatePlusTime::DtDatePropertiesChange()
{
    // Writing a limited value back to the editor can raise this handler again; the flag ends that
    // inner call.
    if (inChange_)
        return;
    inChange_ = true;
    DtDate->MaxDate = EndOfToday();
    TDateTime v = DtDate->Value();
    if (v > DtDate->MaxDate)
        v = DtDate->MaxDate;
    if (v < DtDate->MinDate)
        v = DtDate->MinDate;
    if (v != DtDate->Value())
        DtDate->SetValue(v);
    SBUpDown->SetValue(v);
    inChange_ = false;
    // Runs after the flag is cleared, so a callback that sets another value gets it limited and
    // shown too.
    if (OnChange)
        OnChange(DtDate);
}

void TFrDatePlusTime::SBUpDownClick()
{
    DtDate->SetEditValue(SBUpDown->Value());
    // An unchanged value posts no change; the spin button still shows the editor's value.
    SBUpDown->SetValue(DtDate->Value());
}

void TFrDatePlusTime::DtDatePropertiesPopup()
{
    // The editor is writable while its calendar is open; DtDatePropertiesCloseUp makes it
    // read-only again.
    DtDate->SetReadOnly(false);
}

void TFrDatePlusTime::DtDatePropertiesCloseUp()
{
    DtDate->SetReadOnly(true);
}

void TFrDatePlusTime::SBUpDownMouseDown()
{
    TmAutoTag = 0;
    TmAuto->start();
}

void TFrDatePlusTime::SBUpDownMouseUp()
{
    TmAuto->stop();
}

void TFrDatePlusTime::TmAutoTimer()
{
    // The first five ticks only count, raising the tag from 0 to 5. The sixth, about 900 ms after
    // the press, makes the first repeated click, and further ones follow every 150 ms until the
    // button is released.
    if (TmAutoTag > 4)
        SBUpDownClick();
    else
        ++TmAutoTag;
}
