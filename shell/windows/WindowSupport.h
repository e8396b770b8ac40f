// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QWidget;

// Helpers the application's windows share.
namespace WindowSupport {

// Puts `window` in the middle of the screen it is on (the primary screen before it has one).
void centreOnScreen(QWidget* window);

// Lets the user move `area`'s window by dragging `area`'s background: presses that no child takes start
// the window manager's move.
void moveByBackground(QWidget* area);

// Asks the window manager for a dark title bar on `window` (a top-level): on X11 the window property
// _GTK_THEME_VARIANT=dark, which GNOME's and other GTK-minded window managers honour; elsewhere, or when
// built without xcb, nothing. Makes the native window when it sets the property.
void preferDarkTitleBar(QWidget* window);

}  // namespace WindowSupport
