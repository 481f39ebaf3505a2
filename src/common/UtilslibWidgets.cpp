/*
 * Derives the registry keys under which window placements are kept, and asks the operator for a
 * folder. The free functions extend base by the program's name and then by the control's key,
 * while TWindowPosition puts the control's key directly below BaseKey. Loading and saving must
 * build the key in the same way, or a saved placement is not found again. ChangeDirectoryDialog
 * uses the function stored by SetDirectoryChooser when there is one.
 */
#include "common/UtilslibWidgets.h"

#include "platform/WindowPlacement.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>

UnicodeString GetAppRegPath(const UnicodeString& base)
{
    // Only the last extension is cut off: "app.1.exe" gives "app.1".
    return base + "\\" + QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}

UnicodeString GetDefRegKey(const QWidget* control, const UnicodeString& base)
{
    return PlacementKey(control, base);
}

void LoadWindowPosition(QWidget* control, const UnicodeString& base, bool positionOnly)
{
    LoadPlacementAt(control, GetDefRegKey(control, GetAppRegPath(base)), positionOnly);
}

void SaveWindowPosition(QWidget* control, const UnicodeString& base)
{
    SavePlacementAt(control, GetDefRegKey(control, GetAppRegPath(base)));
}

UnicodeString TWindowPosition::GetDefRegKey(const QWidget* control) const
{
    return PlacementKey(control, BaseKey);
}

void TWindowPosition::LoadWindowPosition(QWidget* control, bool positionOnly) const
{
    LoadPlacementAt(control, GetDefRegKey(control), positionOnly);
}

void TWindowPosition::SaveWindowPosition(QWidget* control) const
{
    SavePlacementAt(control, GetDefRegKey(control));
}

namespace {

std::function<UnicodeString(const UnicodeString&)>& chooser()
{
    static std::function<UnicodeString(const UnicodeString&)> c;
    return c;
}

} // namespace

UnicodeString ChangeDirectoryDialog()
{
    const UnicodeString title = QStringLiteral("Выберите директорию...");
    UnicodeString folder = chooser() ? chooser()(title)
                                     : QFileDialog::getExistingDirectory(nullptr, title, {},
                                                                         QFileDialog::ShowDirsOnly);
    // Strips repeated separators, also from an installed chooser's answer: "/home/a//" becomes
    // "/home/a".
    while (folder.size() > 1 && (folder.endsWith(u'/') || folder.endsWith(u'\\')))
        folder.chop(1);
    return folder;
}

void SetDirectoryChooser(std::function<UnicodeString(const UnicodeString& title)> c)
{
    chooser() = std::move(c);
}
