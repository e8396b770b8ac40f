// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <dlfcn.h>

#include <cstring>

// The C library's own `name`, looked up past the interposing library, for shims that wrap a system call.
template <typename Function>
Function systemFunction(const char* name) {
    void* symbol = ::dlsym(RTLD_NEXT, name);
    Function function = nullptr;
    // Object and function pointers do not convert into each other in standard C++.
    std::memcpy(&function, &symbol, sizeof function);
    return function;
}
