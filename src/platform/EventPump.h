#pragma once

class QWidget;

// The GUI thread's wait without re-entry. While a caller waits on the link it calls
// ProcessWindowEvents for the progress window every few milliseconds:
//  - every event of that window and its children is dispatched (its abort button works);
//  - painting, exposing and layout events of all windows are dispatched, so the program stays painted;
//  - input to other windows (mouse, keys, wheel, touch, close requests) is discarded;
//  - posted messages (events of user types) and the timers of other windows are held back and
//    delivered in their order, once the GUI thread is back in a loop of its own.
// Messages posted while held ones are still waiting queue up behind them, so the order is kept.
namespace EventPump {

void ProcessWindowEvents(QWidget* window);

// Delivers the held events at once (normally the application's loop does it).
void DeliverHeld();

// Number of events held back at the moment.
int HeldCount();

}  // namespace EventPump
