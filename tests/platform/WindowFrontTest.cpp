/*
 * Checks on a live QApplication that BringWindowToFront restores a minimised window and takes
 * activation from another window, and that it accepts null.
 */
#include "platform/WindowFront.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

TEST(WindowFront, MinimisedWindowIsRestoredAndActivated)
{
    // QApplication keeps using argc and argv, so both must outlive it.
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    QWidget other;
    other.show();
    QWidget main;
    main.showMinimized();
    QApplication::processEvents();
    other.activateWindow();
    QApplication::processEvents();
    ASSERT_TRUE(main.isMinimized());

    BringWindowToFront(&main);
    QApplication::processEvents();
    EXPECT_FALSE(main.isMinimized());
    EXPECT_TRUE(main.isVisible());
    EXPECT_EQ(QApplication::activeWindow(), &main);
    BringWindowToFront(nullptr);
}
