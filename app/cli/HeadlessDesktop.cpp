// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/cli/HeadlessDesktop.h"

#include <system_error>

// Answers the desktop's questions without windows: opening files yields no choice, saving turns
// the stored destination into a full path, and the clipboard and file manager calls do nothing.
std::optional<std::vector<std::filesystem::path>> HeadlessPanels::chooseFiles(
    const std::vector<std::string>& /*extensions*/) {
    return std::nullopt;
}

std::optional<std::filesystem::path> HeadlessPanels::chooseSave(const std::string& suggestedName,
                                                                const std::vector<std::string>& extensions) {
    std::error_code failed;
    std::filesystem::path chosen = std::filesystem::absolute(destination_, failed);
    // The error_code form does not throw; on failure the path is used as given.
    if (failed) {
        chosen = destination_;
    }
    // A path ending in a slash has no filename, so "out/" counts as a folder even before it
    // exists.
    if (std::filesystem::is_directory(chosen, failed) || !chosen.has_filename()) {
        chosen /= suggestedName;
    } else if (!chosen.has_extension() && !extensions.empty()) {
        // "clip" with "gif" becomes "clip.gif"; "clip.v2" already has an extension and stays.
        chosen += "." + extensions.front();
    }
    return chosen.lexically_normal();
}

std::filesystem::path HeadlessClipboard::copyFolder() const {
    // A folder of its own: the writer narrows the mode of the folder it is given.
    std::error_code ignored;
    return std::filesystem::temp_directory_path(ignored) / "orvigif-copies";
}

void HeadlessClipboard::setGIF(std::span<const uint8_t> /*bytes*/, const std::filesystem::path& /*file*/) {}

void HeadlessFileManager::reveal(const std::filesystem::path& /*file*/,
                                 std::function<void(const std::string& problem)> /*failed*/) {}
