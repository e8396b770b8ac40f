// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <stdexcept>
#include <string>

// A failure of a platform library, carrying that library's own text (FFmpeg's av_strerror, strerror,
// a Qt error string) unchanged.
class PlatformError : public std::runtime_error {
public:
    explicit PlatformError(const std::string& text) : std::runtime_error(text) {}
};
