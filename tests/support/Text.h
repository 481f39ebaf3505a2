#pragma once
#include <QString>

// Russian texts in test sources are UTF-8.
inline QString U(const char* s)
{
    return QString::fromUtf8(s);
}
