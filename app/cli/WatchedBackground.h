// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Background.h"

#include <functional>

class Dispatcher;

// Runs work on another Background and tells the interface thread when a piece of utility work has ended,
// after everything that work posted. The command line learns so that an estimate that stored nothing
// has failed.
class WatchedBackground final : public Background {
public:
    // `ended` runs on the interface thread through `dispatcher`; both must outlive the work.
    WatchedBackground(Background& inner, Dispatcher& dispatcher, std::function<void()> ended)
        : inner_(inner), dispatcher_(dispatcher), ended_(std::move(ended)) {}

    void run(Priority priority, std::function<void()> work) override;

private:
    Background& inner_;
    Dispatcher& dispatcher_;
    std::function<void()> ended_;
};
