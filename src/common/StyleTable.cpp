/*
 * Keeps one process-wide table of text styles by name; each access holds its mutex, and Get
 * returns a copy.
 */
#include "common/StyleTable.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>

namespace {

struct TStyles {
    QMutex mutex;
    QHash<UnicodeString, TTextStyle> styles;
};

TStyles& Styles()
{
    // Built on first use, so it is ready even for calls made during static initialisation.
    static TStyles styles;
    return styles;
}

} // namespace

TTextStyle TStyleTable::Get(const UnicodeString& name)
{
    TStyles& s = Styles();
    QMutexLocker lock(&s.mutex);
    return s.styles.value(name, TTextStyle{});
}

void TStyleTable::Set(const UnicodeString& name, const TTextStyle& style)
{
    TStyles& s = Styles();
    QMutexLocker lock(&s.mutex);
    s.styles.insert(name, style);
}

void TStyleTable::Clear()
{
    TStyles& s = Styles();
    QMutexLocker lock(&s.mutex);
    s.styles.clear();
}
