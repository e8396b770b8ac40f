// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// What the command line of the desktop program asks for: `orvigif [FILE|URL]...`, as the desktop entry
// (Exec=orvigif %U) or a person starts it.
struct LaunchArguments {
    bool help = false;
    bool version = false;
    // The files to open, absolute and in the order given.
    std::vector<std::filesystem::path> files;
    // One message per argument that names no local file (another computer's or a web address).
    std::vector<std::string> skipped;
    // A usage error (an unknown option); nothing else is then done.
    std::optional<std::string> error;
};

// Reads `arguments` (without the program name): "--help"/"-h", "--version", "--" ending the options,
// plain paths (relative ones resolved against `workingDirectory`, which must be absolute) and file URLs
// ("file:///…" or "file://localhost/…", percent-decoded).
LaunchArguments parseLaunchArguments(const std::vector<std::string>& arguments,
                                     const std::filesystem::path& workingDirectory);

// The text of "--help".
std::string launchUsage();
