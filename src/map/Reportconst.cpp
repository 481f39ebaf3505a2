/*
 * Turns the report settings' integer values into Russian texts, phrases and stop lengths through
 * small fixed tables. The functions follow one pattern: the value is checked against its table's
 * size and then used directly as the index, so no table is read out of bounds. The functions share
 * no mutable state and can be called in any order.
 */
#include "map/Reportconst.h"

#include "platform/Exception.h"

namespace {

// Valid values run from 0 to count - 1; with count 3, the value 3 raises and the message ends in
// "3". A new table row needs the count raised at each caller.
void checkRange(int value, int count, const char16_t* message)
{
    if (value < 0 || value >= count)
        throw Exception(QString::fromUtf16(message) + QString::number(value));
}

const char16_t* const kNotWorkError = u"Неверный тип работы с нерабочими днями: ";
const char16_t* const kStoppingError = u"Неверный тип работы с остановками: ";
const char16_t* const kStopTimeError = u"Неверная длительность остановки: ";

} // namespace

UnicodeString NotWorkDayTypeToStr(int value, bool singular)
{
    checkRange(value, 3, kNotWorkError);
    // The row is the value and the column is the grammatical number, plural first: value 0 with
    // singular true reads texts[0][1].
    static const char16_t* const texts[3][2] = {{u"Как рабочие", u"Как рабочее"},
                                                {u"Выделять отдельно", u"Выделять отдельно"},
                                                {u"Не включать в отчет", u"Не включать в отчет"}};
    return QString::fromUtf16(texts[value][singular ? 1 : 0]);
}

UnicodeString NotWorkDayTypeReportPhrase(int value, bool singular)
{
    checkRange(value, 3, kNotWorkError);
    static const char16_t* const texts[3][2] = {{u"считаются рабочими", u"считается рабочим"},
                                                {u"выделены отдельно", u"выделено отдельно"},
                                                {u"не включены в отчет", u"не включено в отчет"}};
    return QString::fromUtf16(texts[value][singular ? 1 : 0]);
}

UnicodeString StoppingTypeToStr(int value)
{
    checkRange(value, 3, kStoppingError);
    static const char16_t* const texts[3] = {u"Не учитывать", u"Выделять отдельно", u"Не включать в отчет"};
    return QString::fromUtf16(texts[value]);
}

UnicodeString StoppingTypeReportPhrase(int value)
{
    checkRange(value, 3, kStoppingError);
    static const char16_t* const texts[3] = {u"не учитываются", u"выделены отдельно", u"не включены в отчет"};
    return QString::fromUtf16(texts[value]);
}

UnicodeString StoppingTimeToStr(int index)
{
    checkRange(index, 5, kStopTimeError);
    static const char16_t* const texts[5] = {
        u"Учитываются все остановки", u"Учитываются остановки от 5 мин", u"Учитываются остановки от 10 мин",
        u"Учитываются остановки от 30 мин", u"Учитываются остановки от 1 часа"};
    return QString::fromUtf16(texts[index]);
}

TDateTime StoppingTimeToDuration(int index)
{
    checkRange(index, 5, kStopTimeError);
    static const int minutes[5] = {0, 5, 10, 30, 60};
    // TDateTime counts in days of 1440 minutes, so index 3 gives 30 / 1440, about 0.0208.
    return minutes[index] / 1440.0;
}
