#include "common/StyleTable.h"

#include <QHash>

#include <mutex>

namespace {

// The styles module sets the table on the main thread while the link thread may build card texts.
struct TStyles {
    std::mutex Lock;
    QHash<UnicodeString, TTextStyle> ByName;
};

TStyles& styles()
{
    static TStyles s;
    return s;
}

} // namespace

TTextStyle TStyleTable::Get(const UnicodeString& name)
{
    TStyles& s = styles();
    std::lock_guard lock(s.Lock);
    return s.ByName.value(name);
}

void TStyleTable::Set(const UnicodeString& name, const TTextStyle& style)
{
    TStyles& s = styles();
    std::lock_guard lock(s.Lock);
    s.ByName.insert(name, style);
}

void TStyleTable::Clear()
{
    TStyles& s = styles();
    std::lock_guard lock(s.Lock);
    s.ByName.clear();
}
