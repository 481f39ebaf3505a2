/*
 * Supports dialogs that edit slave records: it checks a text's length, obtains a new key from the
 * server and fills combo boxes in sorted order.
 */
#include "ui/SlaveRecords.h"

#include "link/Clientrequest.h"
#include "platform/Cp1251.h"
#include "platform/EditDialogs.h"
#include "platform/Exception.h"
#include "platform/Strings.h"

#include <algorithm>
#include <vector>

void CheckFldFits(const TBaseTbl* table, TFldId id, const UnicodeString& text)
{
    const int32_t size = table->GetFldStrSize(id);
    // Counted in Windows-1251 bytes, the stored form; a text of exactly the field size passes.
    if (int64_t(ToCp1251(text).size()) > size)
        throw Exception(
            QStringLiteral("Превышена длина строки. Максимальная длина ") + QString::number(size));
}

int RequestSlaveKey(TTblId table)
{
    int key = 0;
    const TSockResult r = TCRequest::RequestNewKey(table, key);
    if (!r.IsOK())
        throw Exception(r.GetText());
    return key;
}

void FillObjectCombo(TObjectComboBox* combo, const TStrings& items)
{
    std::vector<std::pair<QString, int>> sorted;
    for (int i = 0; i < items.Count(); ++i)
        sorted.emplace_back(items.Strings(i), int(items.Objects(i)));
    // The stable sort keeps items with equal texts in their original order.
    std::stable_sort(sorted.begin(), sorted.end(),
        [](const auto& a, const auto& b) { return QString::localeAwareCompare(a.first, b.first) < 0; });
    // Keeps the combo's change handlers quiet while it is rebuilt.
    const QSignalBlocker block(combo);
    combo->clear();
    for (const auto& item : sorted)
        combo->AddItem(item.first, item.second);
    // Adding the first item to an empty combo makes it current, so this is undone.
    combo->setCurrentIndex(-1);
}
