/*
 * Lists the file names of one folder under one mask. A new folder or mask empties the list, which
 * stays empty until SetActive(true) or a direct Refresh reads the directory.
 */
#include "common/FolderFileList.h"

#include "platform/TextUtils.h"

#include <QDir>

void TFolderFileList::SetFolder(const UnicodeString& folder)
{
    folder_ = Trim(folder);
    if (!folder_.isEmpty() && !folder_.endsWith(u'/'))
        folder_ += u'/';
    SetActive(false);
}

void TFolderFileList::SetMask(const UnicodeString& mask)
{
    mask_ = mask;
    SetActive(false);
}

void TFolderFileList::SetActive(bool active)
{
    if (active)
        Refresh();
    else
        items_.clear();
    active_ = active;
}

void TFolderFileList::Refresh()
{
    items_.clear();
    // QDir reads an empty path as the current directory, whose files would be listed without this
    // return.
    if (folder_.isEmpty())
        return;
    // "*.*" is every file, as the mask means on the system it comes from.
    const QString mask = mask_ == QLatin1String("*.*") ? QStringLiteral("*") : mask_;
    const QDir dir(folder_, mask, QDir::Unsorted, QDir::Files | QDir::NoDotAndDotDot);
    items_ = dir.entryList();
}
