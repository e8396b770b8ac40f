// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <optional>
#include <string>

// Progress of long work: an optional fraction in 0...1 (none: indeterminate) and one line of text.
// May be called from any thread.
using ProgressReporter = std::function<void(std::optional<double> fraction, const std::string& text)>;
