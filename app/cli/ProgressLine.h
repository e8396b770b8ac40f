// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>

// The progress bar the command line draws on a terminal: "[#####.....]  40%  Frame 2 of 5", `width`
// characters between the brackets; an unknown fraction shows an empty bar and no percentage.
std::string progressLine(std::optional<double> fraction, const std::string& text, int width = 30);
