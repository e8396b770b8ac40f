// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What a second launch of the program sends to the one already running: the files to open, or none to
// bring the running instance forward. Only absolute paths travel; anything else makes the whole message
// invalid.
namespace OpenMessage {

// The first bytes of every message, so that stray connections are told apart.
inline constexpr std::string_view magic = "orvigif-open/1\n";
// Messages longer than this are refused before they are read to the end.
inline constexpr size_t maximumSize = 1 << 20;
// The longest path accepted, as Linux limits them.
inline constexpr size_t maximumPath = 4096;

// The message for `files`: magic, then each path followed by a NUL byte. Files must be absolute.
std::string encode(const std::vector<std::filesystem::path>& files);

// The files of a whole message, lexically normalised; nothing unless it is well formed: the magic, then
// only NUL-terminated, non-empty absolute paths of at most maximumPath bytes, in at most maximumSize.
std::optional<std::vector<std::filesystem::path>> decode(std::string_view message);

}  // namespace OpenMessage
