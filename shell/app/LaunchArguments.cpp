// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/app/LaunchArguments.h"

#include <cctype>
#include <string_view>

namespace {

// Turns the words of a command line into a LaunchArguments value by text alone, without looking at
// the disk. parseLaunchArguments walks the words once, in order, testing each for an option, then
// a URL, then a plain path. isURL sends a word to localFile, which takes off scheme, host, query
// and fragment and leaves the escapes to percentDecoded. A URL that cannot be used costs only its
// own word, reported in `skipped`, while an unknown option ends the parse with `error`.
const std::string prefix = "orvigif: ";

// The value of one hexadecimal digit in either case, so 'b' gives 98 - 97 + 10 = 11. Other
// characters give -1, which percentDecoded tests for before it combines two digits.
int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Percent-decodes `text`; nothing when an escape is malformed or decodes to a NUL byte.
std::optional<std::string> percentDecoded(std::string_view text) {
    std::string decoded;
    decoded.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            decoded.push_back(text[i]);
            continue;
        }
        // Both digits must be present before they are read: in "a%4" the escape starts at 1, and 1
        // + 2 reaches the size 3, so the text is refused.
        if (i + 2 >= text.size()) {
            return std::nullopt;
        }
        const int high = hexValue(text[i + 1]);
        const int low = hexValue(text[i + 2]);
        if (high < 0 || low < 0 || (high == 0 && low == 0)) {
            return std::nullopt;
        }
        // "%20" gives 2 * 16 + 0 = 32, a space. Bytes of 128 and above are rebuilt one at a time,
        // so a UTF-8 name comes out whole.
        decoded.push_back(static_cast<char>(high * 16 + low));
        i += 2;
    }
    return decoded;
}

// Whether `argument` starts with a URL scheme followed by "://".
bool isURL(std::string_view argument) {
    const size_t colon = argument.find("://");
    if (colon == std::string_view::npos || colon == 0) {
        return false;
    }
    if (std::isalpha(static_cast<unsigned char>(argument[0])) == 0) {
        return false;
    }
    for (size_t i = 1; i < colon; ++i) {
        const auto c = static_cast<unsigned char>(argument[i]);
        if (std::isalnum(c) == 0 && c != '+' && c != '-' && c != '.') {
            return false;
        }
    }
    return true;
}

// The local path a file URL names; nothing for another scheme, another host or a malformed URL.
std::optional<std::filesystem::path> localFile(std::string_view url) {
    const size_t colon = url.find("://");
    std::string scheme(url.substr(0, colon));
    for (char& c : scheme) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (scheme != "file") {
        return std::nullopt;
    }
    std::string_view rest = url.substr(colon + 3);
    const size_t slash = rest.find('/');
    if (slash == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view host = rest.substr(0, slash);
    if (!host.empty() && host != "localhost") {
        return std::nullopt;
    }
    std::string_view path = rest.substr(slash);
    // A query or fragment is no part of a file's name.
    path = path.substr(0, path.find_first_of("?#"));
    // Decoding comes after the cut, so an escaped "%23" ends up as a '#' in the name instead of
    // starting a fragment.
    const std::optional<std::string> decoded = percentDecoded(path);
    if (!decoded) {
        return std::nullopt;
    }
    return std::filesystem::path(*decoded).lexically_normal();
}

}  // namespace

LaunchArguments parseLaunchArguments(const std::vector<std::string>& arguments,
                                     const std::filesystem::path& workingDirectory) {
    LaunchArguments result;
    // Cleared by the first "--". From then on a word such as "-x.png", or a second "--", is taken
    // as a file.
    bool options = true;
    for (const std::string& argument : arguments) {
        if (options && argument == "--") {
            options = false;
            continue;
        }
        if (options && (argument == "--help" || argument == "-h")) {
            result.help = true;
            continue;
        }
        if (options && argument == "--version") {
            result.version = true;
            continue;
        }
        // A lone "-" has size 1 and so passes on as a file name. What was gathered before the
        // unknown option stays in the result beside the error.
        if (options && argument.size() > 1 && argument.front() == '-') {
            result.error = prefix + "unknown option “" + argument + "”. Try “orvigif --help”.";
            return result;
        }
        // An empty word would otherwise resolve to the working directory itself.
        if (argument.empty()) {
            continue;
        }
        if (isURL(argument)) {
            if (std::optional<std::filesystem::path> file = localFile(argument)) {
                result.files.push_back(std::move(*file));
            } else {
                result.skipped.push_back(prefix + "only files on this computer can be opened: " + argument);
            }
            continue;
        }
        const std::filesystem::path path(argument);
        // With "/home/a" as working directory, "../b.png" becomes "/home/b.png". Symbolic links
        // are not consulted and the file need not exist.
        result.files.push_back((path.is_absolute() ? path : workingDirectory / path).lexically_normal());
    }
    return result;
}

std::string launchUsage() {
    return "Usage: orvigif [FILE]...\n"
           "Opens the OrviGIF window; any images or video clips given are opened in its workspace.\n"
           "When OrviGIF is already running, the files are handed to it instead.\n"
           "\n"
           "  -h, --help     show this text and exit\n"
           "      --version  show the version and exit\n";
}
