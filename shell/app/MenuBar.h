#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The standard actions that go to whatever is in front rather than to the delegate: the application,
// the active window or the focused text field.
enum class ResponderAction { hide, terminate, performClose, cut, copy, paste, selectAll, performMiniaturize };

// The responder action of an action name ("hide:", "terminate:", "performClose:", "cut:", "copy:",
// "paste:", "selectAll:", "performMiniaturize:"); nothing for any other name.
std::optional<ResponderAction> responderAction(std::string_view name);

// One entry of a menu: a separator, or an item sent either to the delegate (`action`) or to what is
// in front (`responder`).
struct MenuItem {
    std::string title;
    std::string actionName;        // "showAbout", "cut:" ...; empty for a separator
    char key = 0;                  // a lower-case letter used with Ctrl; 0: none
    std::function<void()> action;  // delegate items; holds the delegate weakly
    std::optional<ResponderAction> responder;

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
