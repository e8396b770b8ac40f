// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/app/MenuBar.h"

#include <array>
#include <utility>

// Finds the action by walking a table fixed at compile time. The comparison is exact, case and
// final colon included, so "cut:" is found while "cut" gives nothing. A value added to
// ResponderAction needs a row here, and a larger array size, to be reachable by name.
std::optional<ResponderAction> responderAction(std::string_view name) {
    static constexpr std::array<std::pair<std::string_view, ResponderAction>, 10> names{{
        {"hide:", ResponderAction::hide},
        {"terminate:", ResponderAction::terminate},
        {"performClose:", ResponderAction::performClose},
        {"undo:", ResponderAction::undo},
        {"redo:", ResponderAction::redo},
        {"cut:", ResponderAction::cut},
        {"copy:", ResponderAction::copy},
        {"paste:", ResponderAction::paste},
        {"selectAll:", ResponderAction::selectAll},
        {"performMiniaturize:", ResponderAction::performMiniaturize},
    }};
    for (const auto& [known, action] : names) {
        if (known == name) {
            return action;
        }
    }
    return std::nullopt;
}
