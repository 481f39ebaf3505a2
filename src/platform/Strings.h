#pragma once
#include "platform/Types.h"

#include <cstdint>
#include <vector>

// The class library's string list: texts, each with an object value, filled between BeginUpdate
// and EndUpdate. A list that stands for a control's items derives from it and shows the items
// once the last EndUpdate comes.
class TStrings {
public:
    virtual ~TStrings() = default;

    virtual void BeginUpdate() { ++updateCount_; }
    virtual void EndUpdate()
    {
        if (updateCount_ > 0)
            --updateCount_;
    }
    int UpdateCount() const { return updateCount_; }

    virtual void Clear() { items_.clear(); }
    // Returns the index of the new item.
    virtual int AddObject(const UnicodeString& text, intptr_t object);
    int Add(const UnicodeString& text) { return AddObject(text, 0); }

    // Every line followed by CR LF.
    UnicodeString Text() const;
    // Clears the list and adds the lines of the text: lines end with CR LF, LF or CR, and a line end
    // after the last line adds no empty line.
    void SetText(const UnicodeString& text);

    int Count() const { return static_cast<int>(items_.size()); }
    // index must lie below Count()
    const UnicodeString& Strings(int index) const { return items_.at(index).text; }
    intptr_t Objects(int index) const { return items_.at(index).object; }
    // Index of the first item with that text, or -1.
    int IndexOf(const UnicodeString& text) const;

private:
    struct TItem {
        UnicodeString text;
        intptr_t object;
    };
    std::vector<TItem> items_;
    int updateCount_ = 0;
};

// The plain list, as the class library names one that no control stands behind.
class TStringList : public TStrings {};

// Scoped BeginUpdate/EndUpdate pair, also when the filling raises.
class TStringsUpdate {
public:
    explicit TStringsUpdate(TStrings* list) : list_(list) { list_->BeginUpdate(); }
    ~TStringsUpdate() { list_->EndUpdate(); }
    TStringsUpdate(const TStringsUpdate&) = delete;
    TStringsUpdate& operator=(const TStringsUpdate&) = delete;

private:
    TStrings* list_;
};
