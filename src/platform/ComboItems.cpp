/*
 * Mirrors a string list into a combo box by rebuilding the whole box after a change, so many
 * additions are best wrapped in one update.
 */
#include "platform/ComboItems.h"

#include <QComboBox>
#include <QSignalBlocker>

void TComboItems::EndUpdate()
{
    TStrings::EndUpdate();
    Show();
}

void TComboItems::Clear()
{
    TStrings::Clear();
    Show();
}

int TComboItems::AddObject(const UnicodeString& text, intptr_t object)
{
    const int i = TStrings::AddObject(text, object);
    Show();
    return i;
}

void TComboItems::Show()
{
    if (UpdateCount() > 0 || !combo_)
        return;
    const int current = combo_->currentIndex();
    const QString text = combo_->currentText();
    {
        // Keeps the clearing and refilling from reaching listeners as selection changes.
        const QSignalBlocker block(combo_);
        combo_->clear();
        for (int i = 0; i < Count(); ++i)
            combo_->addItem(Strings(i), qlonglong(Objects(i)));
    }
    // Editable boxes keep their typed text; others keep the position, not the text, and select
    // nothing when that row is gone.
    if (combo_->isEditable())
        combo_->setCurrentText(text);
    else
        combo_->setCurrentIndex(current < Count() ? current : -1);
}
