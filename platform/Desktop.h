// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

// Modal file panels. Called on the interface thread.
class FilePanels {
public:
    virtual ~FilePanels() = default;

    // Lets the user pick files (several allowed) with one of `extensions` (lower case, no dot);
    // nothing when cancelled.
    virtual std::optional<std::vector<std::filesystem::path>> chooseFiles(
        const std::vector<std::string>& extensions) = 0;

    // Lets the user pick where to save, starting from `suggestedName`, for files of `extensions`;
    // nothing when cancelled.
    virtual std::optional<std::filesystem::path> chooseSave(const std::string& suggestedName,
                                                            const std::vector<std::string>& extensions) = 0;
};

// The system clipboard. Called on the interface thread.
class Clipboard {
public:
    virtual ~Clipboard() = default;

    // Where the copies handed to setGIF are written: a folder of the user's own that no one else may
    // enter (the writer makes it, mode 0700). Only names the folder; touches nothing.
    virtual std::filesystem::path copyFolder() const = 0;

    // Replaces the clipboard's contents with the GIF bytes (image/gif), also offering `file` (which
    // holds the same bytes) for programs that paste files.
    virtual void setGIF(std::span<const uint8_t> bytes, const std::filesystem::path& file) = 0;
};

// The desktop's file manager.
class FileManager {
public:
    virtual ~FileManager() = default;

    // Shows `file` selected in its folder, or opens the folder where that is not possible. Returns at
    // once; when neither can be done, `failed` later gets a line saying why (on the interface thread).
    virtual void reveal(const std::filesystem::path& file,
                        std::function<void(const std::string& problem)> failed) = 0;
};
