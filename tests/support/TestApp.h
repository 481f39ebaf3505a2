#pragma once
// The one application object of a test executable, made on first use and kept to the end on
// purpose, so that no object that needs it outlives it. An executable uses one of the two kinds.
class QApplication;
class QCoreApplication;

// For tests of the non-visual layers (event loop, timers, posted messages).
QCoreApplication* TestCoreApp();
// For widget tests (needs mirvale_test_support_widgets).
QApplication* TestApp();
