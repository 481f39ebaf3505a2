#pragma once
#include "platform/Types.h"

#include <cstdint>
#include <functional>
#include <vector>

// A list of texts, each carrying an integer object, as combo boxes and name lists are filled. A control
// adapts to it through OnChange, which fires once per outermost BeginUpdate/EndUpdate bracket (or per
// change outside one).
class TStrings {
public:
    struct TItem {
        UnicodeString Text;
        intptr_t Object = 0;
    };

    void BeginUpdate() { ++updates_; }
    void EndUpdate();
    void Clear();
    int AddObject(const UnicodeString& text, intptr_t object);
    int Add(const UnicodeString& text) { return AddObject(text, 0); }

    int Count() const { return int(items_.size()); }
    const UnicodeString& Strings(int index) const { return items_.at(size_t(index)).Text; }
    intptr_t Objects(int index) const { return items_.at(size_t(index)).Object; }
    int IndexOf(const UnicodeString& text) const;
    int IndexOfObject(intptr_t object) const;
    int UpdateCount() const { return updates_; }

    std::function<void()> OnChange;

private:
    void Changed();
    std::vector<TItem> items_;
    int updates_ = 0;
    bool pending_ = false;
};
