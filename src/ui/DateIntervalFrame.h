#pragma once
#include "platform/Components.h"
#include "platform/Types.h"
#include "ui/DatePlusTimeFrame.h"

#include <functional>

class QComboBox;
class QLabel;

// Kinds of interval, in the order of the frame's list; a kind is the index of its text.
enum TDateIntervalType : int {
    ditToNow = 0,
    ditDay = 1,
    ditToEndOfDay = 2,
    ditWeek = 3,
    ditToEndOfWeek = 4,
    ditMonth = 5,
    ditToEndOfMonth = 6,
    ditToDate = 7,
};

// The text of a kind, empty for a value that is no kind.
UnicodeString DateIntervalTypeToStr(int kind);
// The end of the interval that starts at `from`, for every kind but ditToDate (which returns from).
TDateTime DateIntervalEnd(TDateIntervalType kind, TDateTime from, TDateTime now);

// An interval from a start to an end that follows from the start by the chosen kind; for
// "До указанной даты" the operator sets the end in its own editor.
class TFrDateInterval : public TFrame {
    Q_OBJECT
public:
    TFrDateInterval(QObject* owner, QWidget* parent, const QString& name = QStringLiteral("FrDateInterval"));

    // Today 00:00 to now, kind 0, then OnChange.
    void Activate();
    void SetInterval(int kind);

    TDateTime DateFrom() const { return DateTimeFrom->DateTime(); }
    TDateTime DateTo() const { return DateTimeTo->DateTime(); }
    void SetDateFrom(TDateTime v) { DateTimeFrom->SetDateTime(v); }
    void SetDateTo(TDateTime v) { DateTimeTo->SetDateTime(v); }

    // Set by the host; called when a kind other than ditToDate has been chosen.
    std::function<void(QObject* sender)> OnChange;

    QLabel* LbFrom;
    TFrDatePlusTime* DateTimeFrom;
    QComboBox* CBInterval;
    TFrDatePlusTime* DateTimeTo;

    void CBIntervalPropertiesChange(QObject* sender);

protected:
    void resizeEvent(QResizeEvent* e) override;
};
