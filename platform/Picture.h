// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

// A decoded picture: width × height pixels of premultiplied RGBA, 4 bytes each in the memory order
// R, G, B, A, rows from the top without padding. Shared and immutable once made.
struct Picture {
    int64_t width = 0;
    int64_t height = 0;
    std::vector<uint8_t> rgba;
    // False when the source had no alpha channel (every alpha byte is then 255).
    bool hasAlpha = false;
};

using SharedPicture = std::shared_ptr<const Picture>;
