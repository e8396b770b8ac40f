// SPDX-License-Identifier: GPL-3.0-or-later
// Preloaded into orvigif-cli by the signal tests: holds the save at one system call so that a signal
// arrives while it is under way. ORVI_HOLD names the call: "renameat2" (the move onto a .gif) or
// "fsync" (of the hidden copy made across file systems). The first such call writes "held" to stderr
// and waits for a byte on stdin before it goes on.

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/support/SystemFunction.h"

namespace {

bool holding(const char* call) {
    static bool held = false;
    const char* wanted = std::getenv("ORVI_HOLD");
    return !held && wanted != nullptr && std::strcmp(wanted, call) == 0 && (held = true);
}

void hold() {
    static const char message[] = "held\n";
    static_cast<void>(::write(STDERR_FILENO, message, sizeof message - 1));
    char byte = 0;
    static_cast<void>(::read(STDIN_FILENO, &byte, 1));
}

bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

extern "C" int renameat2(int oldDirectory, const char* oldPath, int newDirectory, const char* newPath,
                         unsigned int flags) noexcept {
    if (endsWith(newPath, ".gif") && holding("renameat2")) {
        hold();
    }
    using Renameat2 = int (*)(int, const char*, int, const char*, unsigned int);
    static const auto real = systemFunction<Renameat2>("renameat2");
    return real(oldDirectory, oldPath, newDirectory, newPath, flags);
}

extern "C" int fsync(int fd) {
    char target[4096] = {};
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t length = ::readlink(link.c_str(), target, sizeof target - 1);
    if (length > 0 && endsWith(std::string(target, static_cast<size_t>(length)), ".part") &&
        holding("fsync")) {
        hold();
    }
    using Fsync = int (*)(int);
    static const auto real = systemFunction<Fsync>("fsync");
    return real(fd);
}
