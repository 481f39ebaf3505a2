#pragma once

// Registers with the data container the parts of the windows' layers that it creates and releases:
// the styles module (its font heights follow the workstation settings), the notification popup and
// the OBD parameter registry. Call once at program start, before TCData::Init.
void RegisterDataParts();
// Removes the registration (after TCData::DeInit).
void UnregisterDataParts();
