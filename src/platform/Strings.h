#pragma once
// String lists in the class library's terms: the name lists of the tables fill them, combo boxes and
// list controls wrap them. Each item carries an object word; the tables put the record's code there.
#include "platform/Types.h"

#include <cstdint>
#include <vector>

class TStrings {
public:
    virtual ~TStrings();

    // Brackets a series of changes; a control repaints once when the outermost pair ends.
    virtual void BeginUpdate();
    virtual void EndUpdate();
    int UpdateCount() const { return updateCount_; }

    virtual void Clear() = 0;
    virtual int AddObject(const UnicodeString& text, intptr_t object) = 0;
    int Add(const UnicodeString& text) { return AddObject(text, 0); }
    virtual int Count() const = 0;
    virtual UnicodeString Strings(int index) const = 0;
    virtual intptr_t Objects(int index) const = 0;

private:
    int updateCount_ = 0;
};

// The plain list: items in the order added.
class TStringList : public TStrings {
public:
    void Clear() override { items_.clear(); }
    int AddObject(const UnicodeString& text, intptr_t object) override;
    int Count() const override { return int(items_.size()); }
    // An index outside the list raises "Индекс списка вне границ " + index.
    UnicodeString Strings(int index) const override;
    intptr_t Objects(int index) const override;

private:
    struct TItem {
        UnicodeString text;
        intptr_t object;
    };
    const TItem& At(int index) const;
    std::vector<TItem> items_;
};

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
