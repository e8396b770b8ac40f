// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Reading the options out of a program's --help text and out of its manual page, so that a test can hold
// the two to the same list.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

// The options of a --help text, in order, as written there ("-o, --output PATH"): every line indented
// by at most six spaces that continues with a dash, up to the two spaces before its description.
inline std::vector<std::string> helpOptions(const std::string& help) {
    std::vector<std::string> options;
    std::istringstream lines(help);
    for (std::string line; std::getline(lines, line);) {
        const size_t start = line.find_first_not_of(' ');
        if (start == std::string::npos || start > 6 || line[start] != '-') {
            continue;
        }
        const size_t end = line.find("  ", start);
        options.push_back(line.substr(start, end == std::string::npos ? std::string::npos : end - start));
    }
    return options;
}

// The options of a manual page, in order: the line after each .TP of its OPTIONS section, as it reads
// on screen (font changes dropped, "\-" a plain dash).
inline std::vector<std::string> manualOptions(const std::filesystem::path& page) {
    std::ifstream file(page);
    std::vector<std::string> options;
    bool inOptions = false;
    bool tagNext = false;
    for (std::string line; std::getline(file, line);) {
        if (line.starts_with(".SH")) {
            inOptions = line == ".SH OPTIONS";
            continue;
        }
        if (!inOptions) {
            continue;
        }
        if (line == ".TP") {
            tagNext = true;
            continue;
        }
        if (!tagNext) {
            continue;
        }
        tagNext = false;
        std::string tag;
        for (size_t i = 0; i < line.size(); ++i) {
            if (line.compare(i, 2, "\\f") == 0 && i + 2 < line.size()) {
                i += 2;
            } else if (line.compare(i, 2, "\\-") == 0) {
                tag += '-';
                ++i;
            } else {
                tag += line[i];
            }
        }
        options.push_back(tag);
    }
    return options;
}
