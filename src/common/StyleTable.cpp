#include "common/StyleTable.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>

namespace {

struct TStyles {
    QMutex Lock;
    QHash<UnicodeString, TTextStyle> Styles;
};

TStyles& Instance()
{
    static TStyles styles;
    return styles;
}

} // namespace

TTextStyle TStyleTable::Get(const UnicodeString& name)
{
    TStyles& s = Instance();
    QMutexLocker lock(&s.Lock);
    return s.Styles.value(name);
}

void TStyleTable::Set(const UnicodeString& name, const TTextStyle& style)
{
    TStyles& s = Instance();
    QMutexLocker lock(&s.Lock);
    s.Styles.insert(name, style);
}

void TStyleTable::Clear()
{
    TStyles& s = Instance();
    QMutexLocker lock(&s.Lock);
    s.Styles.clear();
}
