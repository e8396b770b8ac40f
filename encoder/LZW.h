// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <span>
#include <vector>

// Appends the GIF LZW code stream of `indices` (each below 2^minimumBits, minimumBits 2...8) to `out`.
// Internal to the encoder; GIFEncoder::lzw is the public form.
void lzwCompress(std::span<const uint8_t> indices, int minimumBits, std::vector<uint8_t>& out);
