#pragma once
#include "platform/Types.h"

#include <QStringList>

// The names of the ordinary files of a folder that match a mask (no folders, no hidden files).
class TFolderFileList {
public:
    const QStringList& Items() const { return items_; }

    UnicodeString Folder() const { return folder_; }
    // Trimmed, with a final "/" added to a non-empty folder; the list goes inactive.
    void SetFolder(const UnicodeString& folder);
    UnicodeString Mask() const { return mask_; }
    void SetMask(const UnicodeString& mask);   // the list goes inactive
    bool Active() const { return active_; }
    void SetActive(bool active);                // true refreshes, false empties

    virtual ~TFolderFileList() = default;
    virtual void Refresh();

private:
    QStringList items_;
    UnicodeString folder_;
    UnicodeString mask_ = QStringLiteral("*.*");
    bool active_ = false;
};
