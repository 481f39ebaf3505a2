#pragma once
#include "platform/Types.h"

// Values of the report settings NotWorkingTime, Weekend, Holiday (0 counted as working, 1 shown
// apart, 2 kept out of the report), Stopping (0 not apart, 1 apart, 2 kept out) and StoppingTime
// (0 to 4: every stop, from 5, 10, 30 minutes, from 1 hour): their texts in the settings dialog,
// their phrases in the report's footnotes, the stop lengths. A value outside its table raises.

UnicodeString NotWorkDayTypeToStr(int value, bool singular);
UnicodeString NotWorkDayTypeReportPhrase(int value, bool singular);
UnicodeString StoppingTypeToStr(int value);
UnicodeString StoppingTypeReportPhrase(int value);
UnicodeString StoppingTimeToStr(int index);
TDateTime StoppingTimeToDuration(int index);

// The fillers empty the list and add the texts in value order, each with its value as the object.
template <class TList>
void FillNotWorkDayTypes(TList* items, bool singular);
template <class TList>
void FillStoppingTypes(TList* items);
template <class TList>
void FillStoppingTimes(TList* items);

namespace ReportconstDetail {
template <class TList, class F>
void fill(TList* items, int count, F text)
{
    items->BeginUpdate();
    try {
        items->Clear();
        for (int v = 0; v < count; ++v)
            items->AddObject(text(v), v);
    } catch (...) {
        items->EndUpdate();
        throw;
    }
    items->EndUpdate();
}
} // namespace ReportconstDetail

template <class TList>
void FillNotWorkDayTypes(TList* items, bool singular)
{
    ReportconstDetail::fill(items, 3, [singular](int v) { return NotWorkDayTypeToStr(v, singular); });
}

template <class TList>
void FillStoppingTypes(TList* items)
{
    ReportconstDetail::fill(items, 3, [](int v) { return StoppingTypeToStr(v); });
}

template <class TList>
void FillStoppingTimes(TList* items)
{
    ReportconstDetail::fill(items, 5, [](int v) { return StoppingTimeToStr(v); });
}
