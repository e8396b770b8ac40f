// SPDX-License-Identifier: GPL-3.0-or-later
#include "encoder/Cancellation.h"

namespace {
// Points to the token of the innermost CancellationScope on this thread, null outside any; the
// functions below read it.
thread_local const std::stop_token* current = nullptr;
}

CancellationScope::CancellationScope(std::stop_token token) noexcept
    : token_(std::move(token)), previous_(current) {
    current = &token_;
}

CancellationScope::~CancellationScope() {
    // Restores the enclosing scope's token, so scopes must end in reverse order, on their own
    // thread.
    current = previous_;
}

bool cancellationRequested() noexcept {
    return current != nullptr && current->stop_requested();
}

std::stop_token runningStopToken() noexcept {
    return current != nullptr ? *current : std::stop_token();
}

void checkCancellation() {
    if (cancellationRequested()) {
        throw TaskCancelled();
    }
}
