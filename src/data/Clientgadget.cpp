/*
 * Turns a model code or an address code into display text, using dictionary pointers that the data
 * container lends it. Model lookups let errors out to the caller, while address lookups report
 * them and fall back to a fixed text.
 */
#include "data/Clientgadget.h"

#include "domain/Address.h"
#include "domain/Dictionary.h"
#include "domain/Kladr.h"
#include "link/MsgHandle.h"
#include "platform/Exception.h"
#include "platform/Splash.h"

#include <string>

namespace {
// Borrowed pointers, all null outside the container's lifetime, hence the checks before use.
TClientGadgetSources g_sources;
}

void SetClientGadgetSources(const TClientGadgetSources& sources) { g_sources = sources; }

UnicodeString GetAutoModelText(int32_t modelCode, const UnicodeString& separator)
{
    if (modelCode == 0)
        return QStringLiteral("Неизвестная") + separator + QStringLiteral("модель");
    if (!g_sources.AutoModels)
        throw Exception("Несуществующая модель автомобиля " + std::to_string(modelCode));
    // The make is reached through the model, so an unknown model fails before the make is looked
    // up.
    const int32_t mark = g_sources.AutoModels->GetMark(modelCode);
    const UnicodeString model = g_sources.AutoModels->GetValue(modelCode);
    if (!g_sources.AutoMarks)
        throw Exception("Несуществующая марка автомобиля " + std::to_string(mark));
    const UnicodeString make = g_sources.AutoMarks->GetValue(mark);
    // Make A, separator "/" and model B give "A/B"; an empty model gives "A" without a trailing
    // separator.
    return model.isEmpty() ? make : make + separator + model;
}

UnicodeString GetAddressText(const TTblAddress* addressTable, int32_t addressCode, bool withIndex)
{
    if (addressCode == 0)
        return QStringLiteral("Нет адреса");
    TSplash splash(QStringLiteral("Получение адреса..."), 0);
    try {
        if (!addressTable)
            throw Exception("Несуществующий адрес " + std::to_string(addressCode));
        const int64_t street = addressTable->GetRecSafe(addressCode)->STREET_KLADR;
        UnicodeString streetText;
        if (street != 0) {
            // The classifier is required only for a coded street; with street 0 the address is
            // built from an empty street text.
            if (!g_sources.Kladr)
                throw Exception("Классификатор адресов не создан");
            streetText = g_sources.Kladr->GetAddress(street, withIndex);
        }
        return addressTable->GetAddrString(addressCode, streetText);
    } catch (...) {
        HandleExceptionPtr(std::current_exception());
    }
    return QStringLiteral("Нет адреса");
}
