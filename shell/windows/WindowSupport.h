#pragma once

class QWidget;

// Helpers the application's windows share.
namespace WindowSupport {

// Puts `window` in the middle of the screen it is on (the primary screen before it has one).
void centreOnScreen(QWidget* window);

// Lets the user move `area`'s window by dragging `area`'s background: presses that no child takes start
// the window manager's move.
void moveByBackground(QWidget* area);

}  // namespace WindowSupport
