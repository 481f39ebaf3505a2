/*
 * Makes the core application on first use, or takes the existing one.
 */
#include "support/TestApp.h"

#include <QCoreApplication>

namespace {

// QCoreApplication keeps a reference to argc, so these outlive it.
int argc = 1;
char arg0[] = "mirvale-test";
char* argv[] = {arg0, nullptr};

} // namespace

QCoreApplication* TestCoreApp()
{
    static QCoreApplication* app = QCoreApplication::instance() ? QCoreApplication::instance()
                                                                : new QCoreApplication(argc, argv);
    return app;
}
