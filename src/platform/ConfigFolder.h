#pragma once
#include "platform/Types.h"

// The program's per-user folder: the folder named by MIRVALE_CONFIG_DIR when that is set, else
// "Orvant/MirvaleAuto" below the user's XDG configuration folder. Empty when neither can be found.
// The folder is not created here.
UnicodeString UserConfigFolder();

// The user's XDG configuration folder ($XDG_CONFIG_HOME or ~/.config); empty when unknown.
UnicodeString XdgConfigHome();

constexpr const char* ConfigFolderVariable = "MIRVALE_CONFIG_DIR";
