#pragma once
// Helpers of the entity tests: error texts, list dumps and fixed card styles.
#include "common/StyleTable.h"
#include "platform/Exception.h"
#include "platform/Strings.h"
#include "support/Errors.h"
#include "support/Text.h"

#include <QStringList>

#include <functional>

namespace entitytest {

using ::U;

// The message of the Exception that f raises.
inline QString ErrorOf(const std::function<void()>& f)
{
    return MessageOf(f);
}

// "text=object" per item.
inline QString Items(const TStrings& list)
{
    QStringList parts;
    for (int i = 0; i < list.Count(); ++i)
        parts << list.Strings(i) + u'=' + QString::number(list.Objects(i));
    return parts.join(u'|');
}

// Card styles with small colours; only the name style is bold, so that font tags show where they go.
inline void SetCardStyles()
{
    const struct {
        const char* name;
        TColor colour;
        bool bold;
    } styles[] = {
        {"csColMain", 1, false}, {"csColContract", 2, false}, {"csColDate", 3, false},
        {"csColPhone", 4, false}, {"csColTitle", 5, false}, {"csColName", 6, true},
    };
    TStyleTable::Clear();
    for (const auto& s : styles) {
        TTextStyle style;
        style.TextColor = s.colour;
        style.Font.Set(fsBold, s.bold);
        TStyleTable::Set(QString::fromUtf8(s.name), style);
    }
}

} // namespace entitytest
