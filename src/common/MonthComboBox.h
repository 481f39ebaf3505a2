#pragma once
#include "platform/Types.h"

#include <QComboBox>

enum TMonthType { mtMonth = 0, mtQuarter = 1, mtYear = 2 };

// A drop-down list of the months, quarters or years from MinDate up to today.
class TMonthComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit TMonthComboBox(QWidget* parent = nullptr);

    TDateTime MinDate() const { return minDate_; }
    void SetMinDate(TDateTime value);
    TMonthType MonthType() const { return monthType_; }
    void SetMonthType(TMonthType type);
    // The first day of the selected item's period; 0 when nothing is selected.
    TDateTime CurDate() const;
    // Selects the item that starts on the first day of the date's month, if there is one.
    void SetCurDate(TDateTime value);

    // The first day of the period an item text names ("Ноябрь 2025", "IV кв. 2025", "2025"); 0 when
    // the text holds no year.
    static TDateTime ExtractDate(const UnicodeString& text);
    // The month whose full or short name starts the text, and how many characters to skip; 0 for none.
    static int MonthStrToInt(const UnicodeString& text, int& skip);

private:
    void Rebuild();

    TDateTime minDate_;
    TMonthType monthType_ = mtMonth;
};
