#pragma once
#include "platform/Strings.h"

class QComboBox;

// The items of a combo box as a string list: the box shows them when the last update ends (or at
// once, outside an update). The box's current item is kept when it still exists.
class TComboItems : public TStrings {
public:
    explicit TComboItems(QComboBox* combo) : combo_(combo) {}

    void EndUpdate() override;
    void Clear() override;
    int AddObject(const UnicodeString& text, intptr_t object) override;

private:
    void Show();
    QComboBox* combo_;
};
