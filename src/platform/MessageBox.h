#pragma once
#include "platform/Types.h"

#include <functional>

// The application's message box: a text, a caption, buttons and an icon as the system's flags name
// them; the result names the button pressed.
constexpr int MB_OK = 0x0;
constexpr int MB_YESNO = 0x4;
constexpr int MB_ICONERROR = 0x10;
constexpr int MB_ICONQUESTION = 0x20;
constexpr int MB_ICONWARNING = 0x30;
constexpr int MB_ICONINFORMATION = 0x40;
constexpr int IDOK = 1;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

int ApplicationMessageBox(const UnicodeString& text, const UnicodeString& caption, int flags);

// Answers the boxes instead of the operator (tests); null restores the real box.
using TMessageBoxHandler = std::function<int(const UnicodeString& text, const UnicodeString& caption, int flags)>;
void SetMessageBoxHandler(TMessageBoxHandler handler);
