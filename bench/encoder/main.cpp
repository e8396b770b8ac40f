// SPDX-License-Identifier: GPL-3.0-or-later
// The encoder's benchmarks: our LZW, quantizer, mapping and frame writer, with giflib doing the same
// work in the same run. Before timing anything it checks that giflib decodes our LZW output back to
// the same indices; a failed check makes the program exit with status 1 after the run.

#include <cmath>
#include <cstdio>
#include <iostream>
#include <stdexcept>
#include <string>

#include <benchmark/benchmark.h>

#include "bench/encoder/EncoderBenchmarks.h"
#include "bench/encoder/GiflibPeer.h"
#include "bench/encoder/SummaryReporter.h"
#include "encoder/GIFEncoder.h"

namespace {

// Peak signal-to-noise ratio of a quantized picture against its source, over red, green and blue.
double psnr(const GIFRaster& raster, const std::vector<uint8_t>& indices, const std::vector<uint8_t>& table) {
    // Needs one index per pixel and a table of 3 bytes per entry that covers every index used. The
    // raster has 4 bytes per pixel, and its alpha is left out.
    double squared = 0;
    for (size_t i = 0; i < indices.size(); ++i) {
        for (size_t c = 0; c < 3; ++c) {
            const int d = int{raster.pixels[4 * i + c]} - int{table[3 * size_t{indices[i]} + c]};
            squared += static_cast<double>(d * d);
        }
    }
    const double mse = squared / (3.0 * static_cast<double>(indices.size()));
    // An exact match has no error to divide by and counts as infinite. An error of one level in
    // every component gives a mean square of 1, about 48.1 dB.
    return mse == 0 ? INFINITY : 10 * std::log10(255.0 * 255.0 / mse);
}

std::vector<uint8_t> tableOf(const GIFPalette& palette) {
    // Flattens the palette to the 3-bytes-per-entry layout that giflib::quantize() also fills, so
    // that psnr() can score both results the same way.
    std::vector<uint8_t> table;
    for (const RGB& c : palette.colors) {
        table.insert(table.end(),
                     {static_cast<uint8_t>(c.r), static_cast<uint8_t>(c.g), static_cast<uint8_t>(c.b)});
    }
    return table;
}

std::string format(const char* pattern, auto... values) {
    char buffer[256];
    // Output beyond 255 bytes is cut off. The values go through C varargs, so their types must
    // match the pattern and strings must be passed as c_str().
    std::snprintf(buffer, sizeof buffer, pattern, values...);
    return buffer;
}

// Round trips, output sizes and quantizer quality, outside any timing. Returns false if a check failed.
bool check(const BenchInputs& inputs, std::ostream& out) {
    // Only ever goes from true to false; a failure does not end the loops, so the remaining
    // pictures are still reported.
    bool sound = true;
    out << "Checks (not timed)\n";
    for (const BenchPicture& picture : inputs.full) {
        const int width = static_cast<int>(picture.raster.width);
        const int height = static_cast<int>(picture.raster.height);
        out << format("  %s %dx%d: %zu histogram colours, palettes of %zu and %zu colours\n",
                      picture.name.c_str(), width, height, picture.raster.histogram(100000).size(),
                      picture.palette.colors.size(), picture.small.colors.size());
        for (const int bits : {8, 4}) {
            // Each code size has its own indices, because those coded with 4 bits must stay below
            // 16.
            const std::vector<uint8_t>& indices = bits == 8 ? picture.indices : picture.indices4;
            try {
                const std::vector<uint8_t> ours = GIFEncoder::lzw(indices, bits);
                // giflib::encode() takes a writable buffer and masks it in place, so it gets a
                // copy; the original is needed for the comparisons below.
                std::vector<uint8_t> lines(indices);
                const std::vector<uint8_t> theirs =
                    giflib::lzwPayload(giflib::encode(lines, width, height, bits), bits);
                // Both streams go through the same decoder and are compared with the same
                // original. Checking giflib's own stream too shows that the payload extraction
                // works and that the two sizes describe the same picture.
                const bool oursBack = giflib::decodeLZW(ours, bits, width, height) == indices;
                const bool theirsBack = giflib::decodeLZW(theirs, bits, width, height) == indices;
                sound = sound && oursBack && theirsBack;
                out << format(
                    "  LZW %s, code size %d: %zu indices; ours %zu bytes (%s), giflib %zu bytes (%s); "
                    "ours ÷ giflib %.4f\n",
                    picture.name.c_str(), bits, indices.size(), ours.size(),
                    oursBack ? "decodes with giflib to the same indices" : "DOES NOT ROUND-TRIP",
                    theirs.size(), theirsBack ? "round-trips" : "DOES NOT ROUND-TRIP",
                    static_cast<double>(ours.size()) / static_cast<double>(theirs.size()));
            } catch (const std::exception& error) {
                // An error thrown by giflib counts as a failed check for this code size only, and
                // the loop goes on.
                sound = false;
                out << "  LZW " << picture.name << ", code size " << bits << ": FAILED: " << error.what()
                    << "\n";
            }
        }
        // Copied because quantize() takes the planes as writable, while the inputs are shared with
        // the benchmarks and must stay as they are.
        giflib::Planes planes = picture.planes;
        std::vector<uint8_t> theirs;
        std::vector<uint8_t> table;
        giflib::quantize(planes, width, height, 256, theirs, table);
        // For information only: the quality figures do not affect the returned result.
        out << format("  Quantize %s: PSNR ours %.2f dB (%zu colours), giflib %.2f dB (%zu colours)\n",
                      picture.name.c_str(), psnr(picture.raster, picture.indices, tableOf(picture.palette)),
                      picture.palette.colors.size(), psnr(picture.raster, theirs, table), table.size() / 3);
    }
    out << "\n" << std::flush;
    return sound;
}

}  // namespace

int main(int argc, char** argv) {
    // Must come first: it takes the library's own flags out of argv, so that what remains is
    // unrecognized, and it sets the output format that the display reporter below is created from.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::BenchmarkReporter& display = *benchmark::CreateDefaultDisplayReporter();
    // With a machine-readable format the notes go to stderr, so that stdout can still be parsed.
    std::ostream& notes = dynamic_cast<benchmark::ConsoleReporter*>(&display) ? std::cout : std::cerr;

    const BenchInputs inputs = makeBenchInputs();
    const bool sound = check(inputs, notes);

    std::vector<Comparison> comparisons;
    std::vector<Breakdown> breakdowns;
    // Fills both lists, so it has to run before they are moved into the reporter, and before the
    // run, which covers only registered benchmarks.
    registerEncoderBenchmarks(inputs, comparisons, breakdowns);
    SummaryReporter reporter(display, std::move(comparisons), std::move(breakdowns));
    // The summary reporter stands in for the display reporter and forwards to it, so the usual
    // output still appears.
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    if (!sound) {
        std::cerr << "A check failed: see \"Checks\" above.\n";
        return 1;
    }
    return 0;
}
