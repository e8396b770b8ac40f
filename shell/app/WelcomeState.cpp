// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/app/WelcomeState.h"

// Stores the launch state before notifying, so observers read the new value.
void WelcomeState::setReady(bool ready) {
    if (ready_ == ready) {
        return;
    }
    ready_ = ready;
    observers_.notify();
}
