#pragma once
class QWidget;

// Brings a top-level window to the front: restored when minimised, raised, activated and given the
// keyboard focus. Nothing for null.
void BringWindowToFront(QWidget* window);
