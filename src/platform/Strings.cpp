#include "platform/Strings.h"

int TStrings::AddObject(const UnicodeString& text, intptr_t object)
{
    items_.push_back({text, object});
    return Count() - 1;
}

int TStrings::IndexOf(const UnicodeString& text) const
{
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i].text == text)
            return int(i);
    return -1;
}
