// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/app/OpenMessage.h"

namespace OpenMessage {

// Packs file paths into one string of bytes and unpacks them again, with NUL as the end mark
// because no Linux path can contain it. An empty list becomes the magic alone, which decodes to an
// empty list rather than to nothing. One bad entry makes decode drop the files already read.
std::string encode(const std::vector<std::filesystem::path>& files) {
    std::string message(magic);
    for (const std::filesystem::path& file : files) {
        message += file.string();
        message.push_back('\0');
    }
    return message;
}

std::optional<std::vector<std::filesystem::path>> decode(std::string_view message) {
    if (message.size() > maximumSize || !message.starts_with(magic)) {
        return std::nullopt;
    }
    message.remove_prefix(magic.size());
    std::vector<std::filesystem::path> files;
    while (!message.empty()) {
        const size_t end = message.find('\0');
        if (end == std::string_view::npos) {
            return std::nullopt;  // cut short
        }
        const std::string_view entry = message.substr(0, end);
        if (entry.empty() || entry.front() != '/' || entry.size() > maximumPath) {
            return std::nullopt;
        }
        files.push_back(std::filesystem::path(std::string(entry)).lexically_normal());
        // The NUL goes too, so each round shortens the view and the loop ends.
        message.remove_prefix(end + 1);
    }
    return files;
}

}  // namespace OpenMessage
