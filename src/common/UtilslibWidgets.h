#pragma once
#include "platform/Types.h"

#include <functional>

class QWidget;

// Window and panel placements below a base key of the per-user registry.

// base + "\" + the program file's name without its extension.
UnicodeString GetAppRegPath(const UnicodeString& base);
// The control's key below base (see PlacementKey); empty for no control.
UnicodeString GetDefRegKey(const QWidget* control, const UnicodeString& base);
// Below GetAppRegPath(base). Nothing raises: a key that does not open leaves the control as it is.
void LoadWindowPosition(QWidget* control, const UnicodeString& base, bool positionOnly);
void SaveWindowPosition(QWidget* control, const UnicodeString& base);

// The same below a base key used as it is.
class TWindowPosition {
public:
    explicit TWindowPosition(const UnicodeString& baseKey) : BaseKey(baseKey) {}
    UnicodeString GetDefRegKey(const QWidget* control) const;
    void LoadWindowPosition(QWidget* control, bool positionOnly) const;
    void SaveWindowPosition(QWidget* control) const;

    UnicodeString BaseKey;
};

// The folder chooser titled "Выберите директорию..."; the chosen folder without a final
// separator (the root stays "/"), empty when the operator cancels.
UnicodeString ChangeDirectoryDialog();
// Replaces the dialog (tests); null restores it.
void SetDirectoryChooser(std::function<UnicodeString(const UnicodeString& title)> chooser);
