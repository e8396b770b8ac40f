// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

// A file size in decimal units as file managers show it: "Zero KB", "1 byte", "999 bytes", then whole
// kilobytes ("480 KB"), megabytes with one decimal ("14.9 MB"), gigabytes and above with two
// ("1.25 GB"); trailing zeros are dropped ("2 MB") and a value that rounds to 1000 moves up a unit.
std::string formatByteCount(int64_t bytes);
