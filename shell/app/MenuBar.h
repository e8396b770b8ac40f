// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The standard actions that go to whatever is in front rather than to the delegate: the application,
// the active window or the focused text field. Undo and redo go to the focused text field when there is
// one, else to the workspace's editor.
enum class ResponderAction {
    hide,
    terminate,
    performClose,
    undo,
    redo,
    cut,
    copy,
    paste,
    selectAll,
    performMiniaturize
};

// The responder action of an action name ("hide:", "terminate:", "performClose:", "undo:", "redo:",
// "cut:", "copy:", "paste:", "selectAll:", "performMiniaturize:"); nothing for any other name.
std::optional<ResponderAction> responderAction(std::string_view name);

// What an item that follows the program shows.
struct MenuItemState {
    std::string title;
    bool enabled = true;
};

// One entry of a menu: a separator, or an item sent either to the delegate (`action`) or to what is
// in front (`responder`).
struct MenuItem {
    std::string title;
    std::string actionName;              // "showAbout", "cut:" ...; empty for a separator
    char key = 0;                        // a lower-case letter used with Ctrl; 0: none
    std::vector<std::string> otherKeys;  // further key equivalents in portable text ("Ctrl+Shift+Z")
    std::function<void()> action;        // delegate items; holds the delegate weakly
    std::optional<ResponderAction> responder;
    // When set, the title and enabled state follow it (Undo and Redo); asked again whenever they may
    // have moved. Holds the delegate weakly.
    std::function<MenuItemState()> state;

    bool separator() const noexcept { return actionName.empty(); }
};

// One menu of the bar. The windows menu also lists the open windows.
struct Menu {
    std::string title;
    std::vector<MenuItem> items;
    bool windowsMenu = false;
};

// The application's menu bar, menus in order.
using MenuBar = std::vector<Menu>;
