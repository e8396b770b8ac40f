// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

// Lower-case extensions (without the dot) that media import treats as video clips: mp4, mov, m4v, webm,
// mkv, avi, ts, mts, m2ts, 3gp, ogv.
const std::unordered_set<std::string>& videoExtensions();

// Lower-case extensions of the images media import accepts, in the editor's order:
// png, jpg, jpeg, heic, tif, tiff, bmp, webp, avif, gif, apng.
const std::vector<std::string>& imageExtensions();

// The image extensions whose files may hold an animation: gif, webp, png, apng.
const std::unordered_set<std::string>& animatedImageExtensions();

// Every accepted extension, images first, then videos, as open panels offer them.
const std::vector<std::string>& acceptedExtensions();

// MIME types of the accepted files (images, then videos), for drop targets and the desktop entry.
const std::vector<std::string>& acceptedMimeTypes();

// Runs `operation` with access to `file`. Access is always granted on this platform.
template <typename Operation>
decltype(auto) withFileAccess(const std::filesystem::path& /*file*/, Operation&& operation) {
    return std::forward<Operation>(operation)();
}

// The system's text for why `file` cannot be opened for reading ("No such file or directory",
// "Permission denied"), or nothing when it can.
std::optional<std::string> whyUnreadable(const std::filesystem::path& file);

// A new staged-file path for `destination`: the temporary folder / "orvi-" + UUID + "." + the
// destination's extension (no dot when it has none). Creates nothing; PlatformError without a temporary
// folder.
std::filesystem::path stagedFile(const std::filesystem::path& destination);

// Moves `staged` into the destination's folder under the first free name of destination, "stem 2.ext"
// ... "stem 10000.ext", never replacing an existing file, also across file systems. Returns the path
// used. Throws ToolError "Couldn’t find an unused filename in the selected folder." when all are taken,
// PlatformError with the system's text when the move fails otherwise, TaskCancelled before and between
// tries (the staged file then stays); a move that completes after cancellation was asked for is undone
// before TaskCancelled. The installed file gets the mode of a new document (0644 & ~umask).
std::filesystem::path installOutput(const std::filesystem::path& staged,
                                    const std::filesystem::path& destination);

// Writes `bytes` to a private staged file (created exclusively, in the temporary folder or, without one,
// hidden in the destination's folder) and installs it as `destination`; returns the path written. Throws as
// installOutput, or PlatformError when the write fails. On any failure the destination folder is untouched
// and no staged file is left.
std::filesystem::path publish(std::span<const uint8_t> bytes, const std::filesystem::path& destination);
