/*
 * Clears only the minimised bit, so a window that was also maximised returns maximised, then shows
 * and raises it.
 */
#include "platform/WindowFront.h"

#include <QWidget>

void BringWindowToFront(QWidget* window)
{
    if (!window)
        return;
    if (window->isMinimized())
        window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window->show();
    window->raise();
    window->activateWindow();
    window->setFocus(Qt::ActiveWindowFocusReason);
}
