// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Desktop.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

// The desktop of a program without windows: the save panel answers with the path from the command line,
// and nothing else is ever shown.
class HeadlessPanels final : public FilePanels {
public:
    // `destination` as the save panel would hand it back: an existing folder gets the suggested name
    // inside it, and a name without an extension gets the first allowed one.
    explicit HeadlessPanels(std::filesystem::path destination) : destination_(std::move(destination)) {}

    // Nothing: there is no one to ask.
    std::optional<std::vector<std::filesystem::path>> chooseFiles(
        const std::vector<std::string>& extensions) override;

    // The destination, absolute, completed as described above.
    std::optional<std::filesystem::path> chooseSave(const std::string& suggestedName,
                                                    const std::vector<std::string>& extensions) override;

private:
    std::filesystem::path destination_;
};

// A clipboard that keeps nothing: the command line never copies.
class HeadlessClipboard final : public Clipboard {
public:
    // A folder in the temporary folder; nothing is ever written there.
    std::filesystem::path copyFolder() const override;
    void setGIF(std::span<const uint8_t> bytes, const std::filesystem::path& file) override;
};

// A file manager that shows nothing: the command line prints the path instead.
class HeadlessFileManager final : public FileManager {
public:
    void reveal(const std::filesystem::path& file,
                std::function<void(const std::string& problem)> failed) override;
};
