#pragma once

#include <functional>
#include <string>

// A seam in the system call that moves a finished file into the user's folder: the test executable
// defines renameat2 itself, so every move the file helpers make passes through here first. Set it only
// from tests that run on one thread, and reset it afterwards.

// Called with the target of every renameat2 before the real call runs; empty for none.
void onRename(std::function<void(const std::string& target)> hook);
