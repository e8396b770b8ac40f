#include "platform/desktop/TerminationSignals.h"

#include "platform/Dispatcher.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace {

sigset_t terminationSet() noexcept {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    return set;
}

}  // namespace

void TerminationSignals::block() noexcept {
    sigset_t set = terminationSet();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

TerminationSignals::TerminationSignals(Dispatcher& dispatcher, std::function<void(int signal)> first) {
    sigset_t set = terminationSet();
    signals_ = ::signalfd(-1, &set, SFD_CLOEXEC);
    wake_ = ::eventfd(0, EFD_CLOEXEC);
    if (signals_ < 0 || wake_ < 0) {
        // Without a way to watch, the signals keep their default action.
        pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
        return;
    }
    thread_ = std::thread([this, &dispatcher, first = std::move(first)]() mutable {
        watch(dispatcher, std::move(first));
    });
}

TerminationSignals::~TerminationSignals() {
    if (thread_.joinable()) {
        const uint64_t one = 1;
        static_cast<void>(::write(wake_, &one, sizeof one));
        thread_.join();
    }
    for (int fd : {signals_, wake_}) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
}

void TerminationSignals::watch(Dispatcher& dispatcher, std::function<void(int)> first) {
    bool handed = false;
    for (;;) {
        pollfd waits[2] = {{signals_, POLLIN, 0}, {wake_, POLLIN, 0}};
        if (::poll(waits, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        if ((waits[1].revents & POLLIN) != 0) {
            return;
        }
        signalfd_siginfo info{};
        if (::read(signals_, &info, sizeof info) != static_cast<ssize_t>(sizeof info)) {
            continue;
        }
        const int signal = static_cast<int>(info.ssi_signo);
        if (handed) {
            ::_exit(exitStatus(signal));
        }
        handed = true;
        dispatcher.post([first, signal] { first(signal); });
    }
}
