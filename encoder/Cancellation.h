// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <exception>
#include <stop_token>

// Cooperative cancellation. A job runner installs the job's stop token on the thread that runs the
// job; long loops anywhere below ask cheaply whether that job has been asked to stop.

// Thrown when the running job has been cancelled. It ends a job silently.
class TaskCancelled : public std::exception {
public:
    const char* what() const noexcept override { return "The operation was cancelled."; }
};

// Makes `token` the running job's token on this thread for the scope's lifetime; scopes nest.
class CancellationScope {
public:
    explicit CancellationScope(std::stop_token token) noexcept;
    ~CancellationScope();
    CancellationScope(const CancellationScope&) = delete;
    CancellationScope& operator=(const CancellationScope&) = delete;

private:
    std::stop_token token_;
    const std::stop_token* previous_;
};

// True when the job running on this thread has been asked to stop; false outside any job.
bool cancellationRequested() noexcept;

// The running job's token on this thread, so that work it hands to another thread stops with it; an
// empty token (never stopped) outside any job.
std::stop_token runningStopToken() noexcept;

// Throws TaskCancelled when cancellationRequested().
void checkCancellation();
