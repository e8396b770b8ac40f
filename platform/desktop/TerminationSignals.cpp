// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/desktop/TerminationSignals.h"

#include "platform/Dispatcher.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace {

// A signal handler can reach only what is global: the pipe it writes the signal's number into, read by
// the watch, and whether a signal came before.
int pipeEnds[2] = {-1, -1};
std::atomic<bool> signalled{false};

// Stands for no signal: the watch ends when it reads it.
constexpr unsigned char kStop = 0;

void onSignal(int signal) {
    if (signalled.exchange(true)) {
        ::_exit(TerminationSignals::exitStatus(signal));
    }
    const int saved = errno;
    const auto number = static_cast<unsigned char>(signal);
    static_cast<void>(::write(pipeEnds[1], &number, 1));
    errno = saved;
}

}  // namespace

void TerminationSignals::install() noexcept {
    if (pipeEnds[0] >= 0 || ::pipe2(pipeEnds, O_CLOEXEC) != 0) {
        return;
    }
    struct sigaction action {};
    action.sa_handler = onSignal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        ::sigaction(signal, &action, nullptr);
    }
}

TerminationSignals::TerminationSignals(Dispatcher& dispatcher, std::function<void(int signal)> first) {
    if (pipeEnds[0] < 0) {
        return;
    }
    thread_ = std::thread([&dispatcher, first = std::move(first)] {
        for (;;) {
            unsigned char number = kStop;
            const ssize_t count = ::read(pipeEnds[0], &number, 1);
            if (count < 0 && errno == EINTR) {
                continue;
            }
            if (count != 1 || number == kStop) {
                return;
            }
            dispatcher.post([first, signal = int{number}] { first(signal); });
        }
    });
}

TerminationSignals::~TerminationSignals() {
    if (thread_.joinable()) {
        static_cast<void>(::write(pipeEnds[1], &kStop, 1));
        thread_.join();
    }
}
