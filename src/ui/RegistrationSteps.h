#pragma once
// The two registration steps of the connection set-up: the very first operator when the server has
// no users yet, and this workstation when the server does not know the name it identified itself by.

// The employee dialog in registration mode; true when the operator was registered.
bool OperatorRegistration();
// For an administrator, after a Yes to the question, the workstation dialog in registration mode;
// true when the workstation was registered. Otherwise raises with the text that says why work
// cannot go on.
bool ComputerRegistration();
