// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <thread>

class Dispatcher;

// SIGINT, SIGTERM and SIGHUP as an orderly end: the first of them is handed to the interface thread, so
// that the running job is cancelled and what it staged removed; a second one ends the process at once
// with 128 + its number, as the default action would have.
class TerminationSignals {
public:
    // Takes the three signals over for the whole process (programs it starts get the default action back
    // as they always do). Call it first in main; a signal that comes before the watch is kept for it.
    static void install() noexcept;

    // Watches for the signals on a thread of its own; `first(signal)` runs through `dispatcher` once.
    // install() must have been called. The thread ends with the object.
    TerminationSignals(Dispatcher& dispatcher, std::function<void(int signal)> first);
    ~TerminationSignals();
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    // The exit status that stands for `signal`: 128 + its number (130 for SIGINT, 143 for SIGTERM).
    static constexpr int exitStatus(int signal) noexcept { return 128 + signal; }

private:
    std::thread thread_;
};
