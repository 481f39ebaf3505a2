#pragma once
// The program MirvaleAuto: single instance, the first-connect chain, the main window, the end.
#include "platform/Types.h"

#include <functional>

class TFmMain;

// The whole run; 0 for a normal end (also a second start that handed over to the running copy),
// 1 for a start that failed or was refused. onStarted runs once the application object exists,
// before the first connection (a scripted session installs itself there).
int RunProgram(int argc, char** argv, const std::function<void()>& onStarted = {});

// The main window's life-cycle commands: a warning-box confirmation, views off, the chain, views
// on again when it succeeded. Exit ends the program once the loops have returned.
void MainExitCommand(TFmMain& form);
bool MainRestartCommand(TFmMain& form);
bool MainChangeEmployeeCommand(TFmMain& form);
bool MainClientParamCommand(TFmMain& form);

// Wires the main window into the program: its close requests run the exit command, and a second
// start brings it to the front. Null unwires it.
void InstallMainForm(TFmMain* form);

// The refusal text of a start beside another user's copy.
UnicodeString OtherUserText();
