// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/hostile/Interpose.h"
#include "tests/support/SystemFunction.h"

#include <dlfcn.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// Stands between the file helpers and the C library: each wrapper below first fails with the errno
// a test has set, and otherwise forwards to the real function, which it looks up once and keeps. A
// rename also runs the test's hook, before the failure check, so the hook sees renames that are
// then made to fail. The hook and the three error numbers are plain shared state without a lock.
std::function<void(const std::string&)>& hook() {
    static std::function<void(const std::string&)> current;
    return current;
}

int renameFailure = 0;
int linkFailure = 0;
int fsyncFailure = 0;

using Renameat2 = int (*)(int, const char*, int, const char*, unsigned int);
using Link = int (*)(const char*, const char*);
using Fsync = int (*)(int);

// Fails the call with `error` when it is set: -1, else 0 to go on.
int injected(int error) {
    if (error == 0) {
        return 0;
    }
    errno = error;
    return -1;
}

}  // namespace

void onRename(std::function<void(const std::string& target)> hook_) {
    hook() = std::move(hook_);
}

void failRenames(int error) {
    renameFailure = error;
}

void failLinks(int error) {
    linkFailure = error;
}

void failFsyncs(int error) {
    fsyncFailure = error;
}

// These take the place of the C library's functions for the whole test executable.
extern "C" int renameat2(int oldDirectory, const char* oldPath, int newDirectory, const char* newPath,
                         unsigned int flags) noexcept {
    // A test can use the hook to change the target just before the real rename. An exception
    // leaving it would end the program, since this function is noexcept.
    if (hook()) {
        hook()(newPath);
    }
    if (injected(renameFailure) != 0) {
        return -1;
    }
    static const auto real = systemFunction<Renameat2>("renameat2");
    if (real == nullptr) {
        errno = ENOSYS;
        return -1;
    }
    return real(oldDirectory, oldPath, newDirectory, newPath, flags);
}

extern "C" int link(const char* oldPath, const char* newPath) noexcept {
    if (injected(linkFailure) != 0) {
        return -1;
    }
    static const auto real = systemFunction<Link>("link");
    return real(oldPath, newPath);
}

extern "C" int fsync(int fd) noexcept {
    if (injected(fsyncFailure) != 0) {
        return -1;
    }
    static const auto real = systemFunction<Fsync>("fsync");
    return real(fd);
}
