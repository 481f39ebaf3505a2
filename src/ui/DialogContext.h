#pragma once
#include "platform/Types.h"

#include <functional>

class TCSettings;
class TIniParam;
class TDMResources;

// What the start-up and settings dialogs take from the data container and the connection life
// cycle. The container fills it when it starts and clears it when it ends; tests fill it with their
// own objects. A missing part leaves the dialogs working with what they have.
struct TDialogContext {
    TCSettings* Settings = nullptr;
    TIniParam* IniParam = nullptr;
    TDMResources* CStyle = nullptr;
    // Restricted work mode: the built-in system user is logged in.
    std::function<bool()> ModeSystem;
    // Names of the logged-in employee and of this workstation.
    std::function<UnicodeString()> OperatorName;
    std::function<UnicodeString()> ComputerName;
    // The life cycle's change of the connection parameters (relinkOnCancel).
    std::function<bool(bool relinkOnCancel)> ChangeParameters;
};

TDialogContext& DialogContext();
