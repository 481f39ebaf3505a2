#include "platform/Strings.h"

void TStrings::EndUpdate()
{
    if (updates_ > 0 && --updates_ == 0 && pending_) {
        pending_ = false;
        if (OnChange)
            OnChange();
    }
}

void TStrings::Changed()
{
    if (updates_ > 0)
        pending_ = true;
    else if (OnChange)
        OnChange();
}

void TStrings::Clear()
{
    items_.clear();
    Changed();
}

int TStrings::AddObject(const UnicodeString& text, intptr_t object)
{
    items_.push_back({text, object});
    Changed();
    return int(items_.size()) - 1;
}

int TStrings::IndexOf(const UnicodeString& text) const
{
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i].Text == text)
            return int(i);
    return -1;
}

int TStrings::IndexOfObject(intptr_t object) const
{
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i].Object == object)
            return int(i);
    return -1;
}
