/*
 * Fills a combo box with period names and turns those names back into dates. The item texts are
 * the only record of the periods: Rebuild writes them, and CurDate and SetCurDate parse them again
 * through ExtractDate, so writing and parsing have to change together. Both setters empty the list
 * before they call Rebuild, which only appends.
 */
#include "common/MonthComboBox.h"

#include "platform/DateTime.h"
#include "platform/FormatSettings.h"

#include <cmath>

namespace {

const char16_t* const kQuarters[4] = {u"I кв.", u"II кв.", u"III кв.", u"IV кв."};

} // namespace

// No items are added here; the list fills once a setter gets a value that differs from the current
// one.
TMonthComboBox::TMonthComboBox(QWidget* parent) : QComboBox(parent), minDate_(Date())
{
    setEditable(false);
}

void TMonthComboBox::SetMinDate(TDateTime value)
{
    if (value == minDate_)
        return;
    clear();
    minDate_ = value;
    Rebuild();
    if (count() > 0)
        setCurrentIndex(0);
}

void TMonthComboBox::SetMonthType(TMonthType type)
{
    if (type == monthType_)
        return;
    monthType_ = type;
    clear();
    Rebuild();
}

void TMonthComboBox::Rebuild()
{
    const TDateTime today = Date();
    int year, month, day;
    DecodeDate(minDate_, year, month, day);
    if (monthType_ == mtYear) {
        int thisYear, m, d;
        DecodeDate(today, thisYear, m, d);
        for (int y = year; y <= thisYear; ++y)
            addItem(QString::number(y));
        return;
    }
    TDateTime d = minDate_;
    while (d < today + 1) {
        DecodeDate(d, year, month, day);
        if (monthType_ == mtMonth) {
            addItem(FormatDateTime(QStringLiteral("mmmm yyyy"), d));
            ++month;
        } else {
            addItem(QString::fromUtf16(kQuarters[(month - 1) / 3]) + " " + QString::number(year));
            // For November (11 - 1) / 3 is 3, the fourth quarter, and the next month is 13, which
            // the wrap below turns into January of the next year.
            month = ((month - 1) / 3 + 1) * 3 + 1;
        }
        if (month > 12) {
            month -= 12;
            ++year;
        }
        // Stepping from the first of the month keeps a start on the 31st from producing a date
        // that does not exist.
        d = EncodeDate(year, month, 1);
    }
}

TDateTime TMonthComboBox::CurDate() const
{
    if (currentIndex() < 0)
        return 0;
    return ExtractDate(currentText());
}

void TMonthComboBox::SetCurDate(TDateTime value)
{
    int year, month, day;
    DecodeDate(value, year, month, day);
    const TDateTime first = EncodeDate(year, month, 1);
    for (int i = 0; i < count(); ++i) {
        const TDateTime d = ExtractDate(itemText(i));
        // A failed parse gives 0 and never matches; without a match the selection stays as it was.
        if (d > 1 && std::floor(d) == std::floor(first)) {
            setCurrentIndex(i);
            return;
        }
    }
}

int TMonthComboBox::MonthStrToInt(const UnicodeString& text, int& skip)
{
    skip = 0;
    for (int m = 1; m <= 12; ++m) {
        // The full name goes first: if a short form that begins it were tried before, skip would
        // end inside the word and the year would not parse.
        for (const UnicodeString& name : {LongMonthName(m), ShortMonthName(m)}) {
            if (!name.isEmpty() && text.startsWith(name)) {
                skip = int(name.size()) + 1;
                return m;
            }
        }
    }
    return 0;
}

TDateTime TMonthComboBox::ExtractDate(const UnicodeString& text)
{
    int skip = 0;
    int month = MonthStrToInt(text, skip);
    if (month == 0) {
        for (int q = 0; q < 4; ++q) {
            const QString name = QString::fromUtf16(kQuarters[q]);
            if (text.startsWith(name)) {
                month = q * 3 + 1;
                skip = int(name.size()) + 1;
                break;
            }
        }
    }
    bool ok = false;
    const int year = text.mid(skip).toInt(&ok);
    if (!ok || year == 0)
        return 0;
    if (year < 1 || year > 9999)
        return 0;
    return EncodeDate(year, month == 0 ? 1 : month, 1);
}
