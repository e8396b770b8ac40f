// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bench/encoder/GiflibPeer.h"
#include "bench/encoder/SummaryReporter.h"
#include "encoder/GIFPalette.h"
#include "encoder/GIFRaster.h"
#include "encoder/GIFRect.h"

// One synthetic picture at one size, with everything derived from it that the benchmarks start from.
struct BenchPicture {
    std::string name;               // "photo" or "flat"
    GIFRaster raster;               // frame 1
    GIFRaster next;                 // frame 2: frame 1 with a small patch changed
    GIFRect changed;                // where frame 2 differs
    GIFPalette palette;             // 256 colours made from frame 1, as the writer would use
    GIFPalette reusePalette;        // the same with the transparent entry that reuse needs
    GIFPalette small;               // 16 colours, for a 4-bit index stream
    std::vector<uint8_t> indices;   // frame 1 mapped onto `palette`: code size 8
    std::vector<uint8_t> indices4;  // frame 1 mapped onto `small`: code size 4
    giflib::Planes planes;          // frame 1 as giflib's quantizer takes it
};

// The pictures every benchmark shares, made once before any run.
struct BenchInputs {
    std::vector<BenchPicture> full;   // 1920 × 1080: photo, flat
    std::vector<BenchPicture> small;  // 640 × 360: photo, flat
};

// Builds the deterministic inputs (a few seconds at most). Needs the encoder's quantizer and mapping.
BenchInputs makeBenchInputs();

// Registers every benchmark over `inputs`, which must outlive the run, and returns what the summary
// should set side by side.
void registerEncoderBenchmarks(const BenchInputs& inputs, std::vector<Comparison>& comparisons,
                               std::vector<Breakdown>& breakdowns);
