// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// Test support: decodes a GIF with giflib, independently of our writer, and composites its frames as
// a viewer would (disposal methods 1 and 2, transparency), so tests can compare what a user would see.

struct DecodedImage {
    int64_t left = 0, top = 0, width = 0, height = 0;
    bool hasLocalTable = false;
    int disposal = 0;          // 0 none, 1 leave in place, 2 restore to background
    bool transparent = false;  // transparency flag of its graphic control block
    int transparentIndex = -1;
    int delay = 0;  // hundredths of a second
    int minimumCodeSize = 0;
    std::vector<uint8_t> indices;  // width × height, row by row
    std::vector<uint8_t> table;    // the colour table in effect, 3 bytes per entry
};

struct DecodedGif {
    int64_t width = 0, height = 0;
    std::vector<uint8_t> globalTable;  // 3 bytes per entry
    int loopCount = -1;                // -1 when there is no looping extension
    std::vector<DecodedImage> images;
    // One canvas per image after compositing it: width × height RGBA, transparent pixels (0,0,0,0).
    std::vector<std::vector<uint8_t>> composited;
};

// Decodes `file` with giflib. Throws std::runtime_error with giflib's message when it cannot.
DecodedGif decodeGif(std::span<const uint8_t> file);

// Decodes a bare LZW code stream (no sub-blocks) with giflib's decoder, by wrapping it into a one-image
// GIF of width count × height 1. Throws std::runtime_error on a decoding error.
std::vector<uint8_t> decodeLZW(std::span<const uint8_t> codes, int minimumBits, int64_t count);
