#pragma once
#include "platform/Components.h"
#include "platform/Editors.h"
#include "platform/Types.h"

#include <QTimer>
#include <functional>

// One date-and-time editor with a spin button that steps it by 5 minutes (30 with Ctrl). The value
// never goes past the end of the current day.
class TFrDatePlusTime : public TFrame {
    Q_OBJECT
public:
    TFrDatePlusTime(QObject* owner, QWidget* parent, const QString& name = QStringLiteral("FrDatePlusTime"));

    TDateTime DateTime() const { return GetDateTime(); }
    void SetDateTime(TDateTime value);
    TDateTime GetDateTime() const;
    void SetHint(const UnicodeString& hint);

    // The editor's upper limit: today 23:59. Taken anew at each write, so a frame left open past
    // midnight still reaches the new day.
    static TDateTime EndOfToday();

    // Called with the date editor as sender after every change of the value.
    std::function<void(QObject* sender)> OnChange;

    TcxDateEdit* DtDate;
    TcxSpinButton* SBUpDown;
    QTimer* TmAuto;
    int TmAutoTag = 0;   // ticks of TmAuto since the button went down

    void DtDatePropertiesChange();
    void SBUpDownClick();
    void DtDatePropertiesPopup();
    void DtDatePropertiesCloseUp();
    void SBUpDownMouseDown();
    void SBUpDownMouseUp();
    void TmAutoTimer();

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    bool inChange_ = false;
};
