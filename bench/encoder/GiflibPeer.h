// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <span>
#include <vector>

// giflib doing the same work as our encoder, and giflib's decoder as an independent check of our output.
// Every function throws std::runtime_error with giflib's own message when giflib reports an error.
namespace giflib {

// A whole one-image GIF of `indices` (width × height, row by row) written by giflib's encoder into memory,
// with a global table of 2^bits entries so that its LZW minimum code size is `bits` (2...8). giflib masks
// the indices in place, which leaves indices below 2^bits unchanged.
std::vector<uint8_t> encode(std::span<uint8_t> indices, int width, int height, int bits);

// The LZW code stream of the first image of a GIF as written by encode(): sub-block lengths removed.
std::vector<uint8_t> lzwPayload(std::span<const uint8_t> file, int bits);

// The indices of a bare LZW code stream (no sub-blocks) of a width × height image, decoded by giflib.
std::vector<uint8_t> decodeLZW(std::span<const uint8_t> codes, int bits, int width, int height);

// Colour planes of an RGBA raster, as GifQuantizeBuffer takes them.
struct Planes {
    std::vector<uint8_t> red, green, blue;
};
Planes planes(std::span<const uint8_t> rgba);

// giflib's median-cut quantizer: palette of at most `colours` entries (3 bytes each) and one index per
// pixel, written into `indices` and `table`, whose storage the caller keeps across calls.
void quantize(Planes& planes, int width, int height, int colours, std::vector<uint8_t>& indices,
              std::vector<uint8_t>& table);

}  // namespace giflib
