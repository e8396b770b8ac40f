// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/Observers.h"

// Whether launching has finished: the welcome window shows its starting indicator and refuses drops
// until it has. Interface thread only.
class WelcomeState {
public:
    // False until launching has finished.
    bool ready() const noexcept { return ready_; }

    // Sets `ready`, notifying the observers when it changes.
    void setReady(bool ready);

    // Notified after every change of `ready`.
    Observers& observers() noexcept { return observers_; }

private:
    bool ready_ = false;
    Observers observers_;
};
