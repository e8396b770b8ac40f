// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class ToolView;

// One of the application's windows as the delegate sees it. Closing a window only hides it; the object
// lives until the delegate goes.
class AppWindow {
public:
    virtual ~AppWindow() = default;

    // Shows the window in front of the others and gives it the keyboard, restoring it when minimised.
    virtual void bringToFront() = 0;

    // Takes the window off the screen without closing it.
    virtual void orderOut() = 0;

    // The editor the window holds (the workspace's); nullptr for the others.
    virtual ToolView* editor() const noexcept { return nullptr; }
};
