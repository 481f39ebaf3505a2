#pragma once
// For the demo run: the first login dialog is filled in key by key, as an operator types, with the
// login and password that MIRVALE_DEMO_LOGIN and MIRVALE_DEMO_PASSWORD name, and confirmed. Nothing
// without MIRVALE_DEMO_LOGIN. The password variable is removed from the environment when read.
#include <QString>

void InstallDemoLogin();

// Types the text into the widget as key presses and releases.
class QWidget;
void TypeText(QWidget* target, const QString& text);
