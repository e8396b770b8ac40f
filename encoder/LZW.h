// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <span>
#include <vector>

// Appends the GIF LZW code stream of `indices` (each below 2^minimumBits, minimumBits 2...8) to `out`.
// Internal to the encoder; GIFEncoder::lzw is the public form.
void lzwCompress(std::span<const uint8_t> indices, int minimumBits, std::vector<uint8_t>& out);

// Like lzwCompress, but pixel i may be written as `alternatives[i]` (as long as `indices`; equal to
// indices[i] where there is no choice) instead of indices[i]: it is when the string being coded has a
// child for it and none for indices[i]. Both must show the same. `indices` is left holding the indices
// written.
void lzwCompressChoosing(std::span<uint8_t> indices, std::span<const uint8_t> alternatives, int minimumBits,
                         std::vector<uint8_t>& out);
