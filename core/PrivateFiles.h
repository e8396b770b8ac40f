// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

// Files only their user may read, in folders only their user may enter: the clipboard's copies.

// Makes `folder` (and what is missing above it) with mode 0700, or takes the one there when it is a real
// folder (not a symlink) of this user's, narrowing its mode to 0700. PlatformError otherwise.
void makePrivateFolder(const std::filesystem::path& folder);

// Writes `bytes` to the new file `file` (created exclusively, never through a symlink, mode 0600) after
// makePrivateFolder of its folder; returns `file`. PlatformError with the system's text when it cannot;
// nothing is left behind then.
std::filesystem::path writePrivateFile(const std::filesystem::path& file, std::span<const uint8_t> bytes);

// Removes the regular files directly in `folder` whose names start with `prefix` (left from an earlier
// run); a missing folder is fine. Errors are ignored: a leftover is no reason to fail.
void removeLeftovers(const std::filesystem::path& folder, std::string_view prefix);
