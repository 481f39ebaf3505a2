/*
 * Makes the QApplication once, with static arguments that stay valid for it.
 */
#include "support/TestApp.h"

#include <QApplication>

QApplication* TestApp()
{
    static int argc = 1;
    static char arg0[] = "mirvale-test";
    static char* argv[] = {arg0, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return app;
}
