#pragma once
#include "platform/Types.h"

#include <cstdint>

class TTblAddress;
class TTblDAutoMark;
class TTblDAutoModel;
class TTblDKladr;

// Vehicle data as text: the model with its make, and an address as one line. The utility half of this
// unit (registration numbers, VINs) is common/Clientgadget.h.

// The data container's parts these functions read: it sets them in Init and clears them in DeInit.
struct TClientGadgetSources {
    const TTblDAutoMark* AutoMarks = nullptr;
    const TTblDAutoModel* AutoModels = nullptr;
    TTblDKladr* Kladr = nullptr;
};
void SetClientGadgetSources(const TClientGadgetSources& sources);

// Make, separator and model; the make alone when the model's name is empty; "Неизвестная" separator
// "модель" for code 0. A code the dictionaries do not hold raises their lookup error.
UnicodeString GetAutoModelText(int32_t modelCode, const UnicodeString& separator);
// The address of a vehicle or contract as one line: classifier street (with its postal index when
// asked), house, flat and the rest, or the free-text address. "Нет адреса" for code 0 or on any error,
// which is handed to HandleExceptionPtr.
UnicodeString GetAddressText(const TTblAddress* addressTable, int32_t addressCode, bool withIndex);
