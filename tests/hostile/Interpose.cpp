#include "tests/hostile/Interpose.h"

#include <dlfcn.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

std::function<void(const std::string&)>& hook() {
    static std::function<void(const std::string&)> current;
    return current;
}

using Renameat2 = int (*)(int, const char*, int, const char*, unsigned int);

Renameat2 systemRenameat2() {
    static const Renameat2 real = [] {
        void* symbol = ::dlsym(RTLD_NEXT, "renameat2");
        Renameat2 function = nullptr;
        // Object and function pointers do not convert into each other in standard C++.
        std::memcpy(&function, &symbol, sizeof function);
        return function;
    }();
    return real;
}

}  // namespace

void onRename(std::function<void(const std::string& target)> hook_) {
    hook() = std::move(hook_);
}

// Takes the place of the C library's renameat2 for the whole test executable.
extern "C" int renameat2(int oldDirectory, const char* oldPath, int newDirectory, const char* newPath,
                         unsigned int flags) noexcept {
    if (hook()) {
        hook()(newPath);
    }
    Renameat2 real = systemRenameat2();
    if (real == nullptr) {
        errno = ENOSYS;
        return -1;
    }
    return real(oldDirectory, oldPath, newDirectory, newPath, flags);
}
