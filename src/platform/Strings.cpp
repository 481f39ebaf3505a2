#include "platform/Strings.h"

int TStrings::AddObject(const UnicodeString& text, intptr_t object)
{
    items_.push_back({text, object});
    return Count() - 1;
}
