// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <string>

// Seams in the system calls that move a finished file into the user's folder: the test executable
// defines renameat2, link and fsync itself, so every call the file helpers make passes through here
// first. Set them only from tests that run on one thread, and reset them afterwards.

// Called with the target of every renameat2 before the real call runs; empty for none.
void onRename(std::function<void(const std::string& target)> hook);

// Makes every renameat2, link or fsync fail with `error` without reaching the system; 0 lets them through.
void failRenames(int error);
void failLinks(int error);
void failFsyncs(int error);
