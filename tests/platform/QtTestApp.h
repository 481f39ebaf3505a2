#pragma once
#include <QApplication>

// One application object for all widget tests of an executable; kept to the end on purpose so
// that no widget outlives it.
inline QApplication* TestApp()
{
    static int argc = 1;
    static char arg0[] = "mirvale-test";
    static char* argv[] = {arg0, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return app;
}
