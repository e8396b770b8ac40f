// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/encoder/EncoderBenchmarks.h"

#include <optional>

#include <benchmark/benchmark.h>

#include "bench/encoder/SyntheticImages.h"
#include "encoder/GIFEncoder.h"
#include "encoder/GIFLoop.h"
#include "encoder/Histogram.h"
#include "encoder/NearestMapping.h"

namespace {

using benchmark::Counter;
using benchmark::State;

// Measures the encoder stage by stage on synthetic pictures: LZW coding, quantizing, mapping,
// single frames and whole clips. makeBenchInputs derives the palettes, index streams and colour
// planes first, so that a stage can be timed without the work before it. registerEncoderBenchmarks
// then only registers closures; nothing is measured until the benchmark library runs them. The
// closures hold references into the input vectors, so those must be neither resized nor destroyed
// before the run ends. Comparisons and breakdowns refer to benchmarks by their full name, so a
// changed name must change in both places.
constexpr int64_t kHistogramLimit = 100000;  // what the writer uses for a frame's own palette
constexpr int64_t kDelay = 10;

GIFRect whole(const GIFRaster& raster) {
    return GIFRect{0, 0, raster.width, raster.height};
}

std::string size(const GIFRaster& raster) {
    return std::to_string(raster.width) + "x" + std::to_string(raster.height);
}

// Canvas megapixels per second: the same unit for every stage, however few pixels a stage looks at.
void countPixels(State& state, const GIFRaster& raster) {
    // The library multiplies an iteration-invariant rate by the iterations and divides by the
    // time, so the value given is for one iteration. A 1920 × 1080 raster gives 2.0736, and ten
    // iterations in 0.1 s show as 207.36.
    state.counters["Mpx/s"] =
        Counter(static_cast<double>(raster.width * raster.height) / 1e6, Counter::kIsIterationInvariantRate);
}

void countBytes(State& state, size_t bytes) {
    // SetBytesProcessed wants the total over the run, hence the multiplication here; the counter
    // below takes the bytes of one iteration and is scaled by the library.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
    state.counters["MB/s"] = Counter(static_cast<double>(bytes) / 1e6, Counter::kIsIterationInvariantRate);
}

// Reads `raster` for all the derived members and moves it into the picture only at the end. With
// `streams` false the 16-colour palette, both index streams and the planes stay empty, so such a
// picture can't be given to registerLZW or registerQuantize.
BenchPicture makePicture(std::string name, GIFRaster raster, uint64_t seed, bool streams) {
    BenchPicture picture;
    picture.name = std::move(name);
    picture.next = synthetic::withChangedPatch(raster, seed, picture.changed);
    // One histogram serves all the palettes, so they differ only in size and in the reuse flag,
    // not in the colours they were made from.
    const Histogram histogram = raster.histogram(kHistogramLimit);
    picture.palette = GIFPalette::make(histogram, 256, false);
    picture.reusePalette = GIFPalette::make(histogram, 256, true);
    if (streams) {
        picture.small = GIFPalette::make(histogram, 16, false);
        picture.indices = picture.palette.indices(raster, whole(raster), false);
        picture.indices4 = picture.small.indices(raster, whole(raster), false);
        picture.planes = giflib::planes(raster.pixels);
    }
    // This has to come last: the histogram, the mappings and the planes above all read `raster`,
    // which is emptied by the move.
    picture.raster = std::move(raster);
    return picture;
}

// Times both coders on the same index stream. `bits` must be 8 or 4, the two streams a picture
// holds; another value would take the 4-bit stream under a wrong name.
void registerLZW(const BenchPicture& picture, int bits, std::vector<Comparison>& comparisons) {
    const std::vector<uint8_t>& indices = bits == 8 ? picture.indices : picture.indices4;
    const std::string suffix = "/" + picture.name + "/m" + std::to_string(bits);
    const int width = static_cast<int>(picture.raster.width);
    const int height = static_cast<int>(picture.raster.height);

    // The capture of `indices` binds to the vector inside the picture, not to the local name, so
    // it outlives this function. `bits` is a parameter and has to be copied.
    benchmark::RegisterBenchmark(("LZW/ours" + suffix).c_str(), [&indices, bits](State& state) {
        size_t out = 0;
        for (auto _ : state) {
            // The result is a new vector in each iteration, so its allocation and release are part
            // of the time.
            const std::vector<uint8_t> codes = GIFEncoder::lzw(indices, bits);
            out = codes.size();
            benchmark::DoNotOptimize(codes.data());
            benchmark::ClobberMemory();
        }
        // The rate counts input indices, one byte per pixel, rather than coded output. Both coders
        // thus share one numerator, 2,073,600 bytes at 1920 × 1080, even when their outputs differ
        // in length.
        countBytes(state, indices.size());
        state.counters["out_KB"] = static_cast<double>(out) / 1e3;
    })->Unit(benchmark::kMillisecond);

    benchmark::RegisterBenchmark(("LZW/giflib" + suffix).c_str(), [&indices, bits, width,
                                                                   height](State& state) {
        std::vector<uint8_t> lines(indices);  // giflib masks its input in place
        std::vector<uint8_t> file;
        for (auto _ : state) {
            // The timing covers a complete GIF in memory, with opening, header, colour table and
            // closing, because the library offers its coder only through a file object.
            file = giflib::encode(lines, width, height, bits);
            benchmark::DoNotOptimize(file.data());
            benchmark::ClobberMemory();
        }
        countBytes(state, indices.size());
        // Only the code bytes are counted, without header, colour table or sub-block lengths. They
        // are taken out after the loop, so that this costs no measured time.
        state.counters["out_KB"] = static_cast<double>(giflib::lzwPayload(file, bits).size()) / 1e3;
    })->Unit(benchmark::kMillisecond);

    comparisons.push_back({"LZW " + picture.name + ", code size " + std::to_string(bits), "LZW/ours" + suffix,
                           "LZW/giflib" + suffix, "MB/s", 1.0});
}

// Sets the whole path from pixels to indices against giflib's single call, and times the histogram
// and the palette alone for the breakdown.
void registerQuantize(const BenchPicture& picture, std::vector<Comparison>& comparisons,
                      std::vector<Breakdown>& breakdowns) {
    const GIFRaster& raster = picture.raster;
    const std::string suffix = "/" + picture.name;

    benchmark::RegisterBenchmark(("Quantize/ours" + suffix).c_str(), [&raster](State& state) {
        std::vector<uint8_t> out;
        size_t colours = 0;
        for (auto _ : state) {
            // Histogram and palette are rebuilt in each iteration because their cost belongs to
            // the result; only `out` is kept from one iteration to the next.
            const Histogram histogram = raster.histogram(kHistogramLimit);
            const GIFPalette palette = GIFPalette::make(histogram, 256, false);
            palette.indices(raster, whole(raster), false, out);
            colours = palette.colors.size();
            benchmark::DoNotOptimize(out.data());
            benchmark::ClobberMemory();
        }
        countPixels(state, raster);
        state.counters["colours"] = static_cast<double>(colours);
    })->Unit(benchmark::kMillisecond);

    benchmark::RegisterBenchmark(("Quantize/giflib" + suffix).c_str(), [&picture](State& state) {
        giflib::Planes planes = picture.planes;  // giflib takes them as mutable pointers
        std::vector<uint8_t> out;
        std::vector<uint8_t> table;
        const int width = static_cast<int>(picture.raster.width);
        const int height = static_cast<int>(picture.raster.height);
        for (auto _ : state) {
            giflib::quantize(planes, width, height, 256, out, table);
            benchmark::DoNotOptimize(out.data());
            benchmark::ClobberMemory();
        }
        countPixels(state, picture.raster);
        // The table holds three bytes per colour, so 768 bytes are 256 colours.
        state.counters["colours"] = static_cast<double>(table.size() / 3);
    })->Unit(benchmark::kMillisecond);

    benchmark::RegisterBenchmark(("Quantize/stage/histogram" + suffix).c_str(), [&raster](State& state) {
        for (auto _ : state) {
            // The histogram dies at the end of the iteration, so freeing it is timed along with
            // building it.
            const Histogram histogram = raster.histogram(kHistogramLimit);
            benchmark::DoNotOptimize(histogram.size());
        }
        countPixels(state, raster);
    })->Unit(benchmark::kMicrosecond);

    benchmark::RegisterBenchmark(("Quantize/stage/make" + suffix).c_str(), [&raster](State& state) {
        // Built once before the loop, so that only the making of the palette is timed.
        const Histogram histogram = raster.histogram(kHistogramLimit);
        for (auto _ : state) {
            const GIFPalette palette = GIFPalette::make(histogram, 256, false);
            benchmark::DoNotOptimize(palette.colors.data());
        }
        countPixels(state, raster);
        state.counters["buckets"] = static_cast<double>(histogram.size());
    })->Unit(benchmark::kMicrosecond);

    comparisons.push_back({"Quantize " + picture.name + ", 256 colours", "Quantize/ours" + suffix,
                           "Quantize/giflib" + suffix, "Mpx/s", 2.0});
    // The mapping stage has no benchmark here: its name is one that registerMapping registers, so
    // that function must run over the same pictures for the breakdown to be complete.
    breakdowns.push_back({"Quantize " + picture.name,
                          {{"histogram", "Quantize/stage/histogram" + suffix},
                           {"median cut", "Quantize/stage/make" + suffix},
                           {"mapping", "Map/plain" + suffix}},
                          "Quantize/ours" + suffix});
}

void registerMapping(const BenchPicture& picture) {
    for (const bool dither : {false, true}) {
        const std::string name = std::string("Map/") + (dither ? "dither/" : "plain/") + picture.name;
        benchmark::RegisterBenchmark(name.c_str(), [&picture, dither](State& state) {
            std::vector<uint8_t> out;
            for (auto _ : state) {
                picture.palette.indices(picture.raster, whole(picture.raster), dither, out);
                benchmark::DoNotOptimize(out.data());
                benchmark::ClobberMemory();
            }
            countPixels(state, picture.raster);
        })->Unit(benchmark::kMillisecond);
    }
    // The smaller file's exact mapping, its lists made in an earlier frame as in a clip (warm) or in
    // the frame itself (cold: the first frame's cost).
    for (const bool warm : {false, true}) {
        // These runs map onto `reusePalette`, not onto the palette of the plain and dithered runs
        // above, so the times differ by palette as well as by method.
        const std::string name = std::string("Map/exact/") + (warm ? "warm/" : "cold/") + picture.name;
        benchmark::RegisterBenchmark(name.c_str(), [&picture, warm](State& state) {
            std::vector<uint8_t> out;
            std::optional<NearestMapping> mapping;
            if (warm) {
                mapping.emplace(picture.reusePalette);
                // Frame 2 goes through first, outside the timing, so the mapping already holds
                // what it made for a frame that differs from the timed one only in a patch. The
                // same object then serves all the iterations.
                mapping->indices(picture.next, whole(picture.next), false, out);
            }
            for (auto _ : state) {
                if (!warm) {
                    // A cold run needs a new mapping in each iteration, or the second would profit
                    // from the first. Destroying the old one and making the new one both fall in
                    // the pause.
                    state.PauseTiming();
                    mapping.emplace(picture.reusePalette);
                    state.ResumeTiming();
                }
                mapping->indices(picture.raster, whole(picture.raster), false, out);
                benchmark::DoNotOptimize(out.data());
                benchmark::ClobberMemory();
            }
            countPixels(state, picture.raster);
        })->Unit(benchmark::kMillisecond);
    }
}

// One frame() call on a fresh copy of a prepared writer; copying and destroying it are not timed. Each
// also with reuse (and the palette it needs), lossy coding at 40, and both.
void registerFrame(const BenchPicture& picture) {
    const std::string suffix = "/" + picture.name + "/" + size(picture.raster);
    // `run` holds just a reference to the picture, so it can be copied into the registered
    // closures, which outlive this local variable.
    const auto run = [&picture](State& state, bool second, GIFCompression compression) {
        const GIFRaster& raster = picture.raster;
        const GIFPalette& palette = compression.reuse ? picture.reusePalette : picture.palette;
        GIFEncoder prepared(raster.width, raster.height, palette, false, false, GIFLoop::infinite, 0,
                            compression);
        // For the second frame the writer first takes frame 1, with frame 2 announced as its
        // follower. Its copies then start from the state a real export has at that point.
        if (second) {
            prepared.frame(raster, kDelay, &picture.next);
        }
        const GIFRaster& input = second ? picture.next : raster;
        const GIFRaster* following = second ? nullptr : &picture.next;
        std::optional<GIFEncoder> encoder;
        for (auto _ : state) {
            state.PauseTiming();
            // frame() adds to the writer's state and output, so calling it again on one writer
            // would time a third and a fourth frame. emplace() destroys the last copy and makes a
            // new one while the clock stands.
            encoder.emplace(prepared);
            state.ResumeTiming();
            encoder->frame(input, kDelay, following);
            benchmark::DoNotOptimize(encoder->data().data());
        }
        countPixels(state, raster);
        // Subtracting the prepared writer's output leaves the bytes this one call added: 520,000
        // after it and 500,000 before it would give 20 KB.
        state.counters["out_KB"] = static_cast<double>(encoder->data().size() - prepared.data().size()) / 1e3;
    };
    const std::pair<const char*, GIFCompression> variants[] = {
        {"", {}}, {"/reuse", {true, 0}}, {"/lossy40", {false, 40}}, {"/reuse+lossy40", {true, 40}}};
    for (const auto& [variant, compression] : variants) {
        for (const bool second : {false, true}) {
            const std::string name = std::string(second ? "Frame/second" : "Frame/first") + suffix + variant;
            // The closure copies `run`, since the local one is gone by the time benchmarks run.
            // `compression` is captured through an initializer because it is a structured binding,
            // which C++17 doesn't let a lambda capture directly.
            benchmark::RegisterBenchmark(name.c_str(), [run, second,
                                                        compression = compression](State& state) {
                run(state, second, compression);
            })->Unit(benchmark::kMillisecond);
        }
    }
}

// A whole export of twelve frames, the patch changing back and forth, writer made and finished inside
// the timing: what a clip with little motion costs per frame.
void registerClipRun(const std::string& name, const BenchPicture& picture, GIFCompression compression,
                     bool behind) {
    constexpr int kFrames = 12;
    benchmark::RegisterBenchmark(name.c_str(), [&picture, compression, behind](State& state) {
        const GIFPalette& palette = compression.reuse ? picture.reusePalette : picture.palette;
        size_t bytes = 0;
        for (auto _ : state) {
            GIFEncoder encoder(picture.raster.width, picture.raster.height, palette, false, false,
                               GIFLoop::infinite, 0, compression);
            // Chosen before the first frame, so the whole clip is written in the one mode.
            if (behind) {
                encoder.compressBehind();
            }
            for (int f = 0; f < kFrames; ++f) {
                // Even frames show the first picture and odd ones the second, so after the first
                // frame each differs from the one before only in the patch. No following frame is
                // announced.
                encoder.frame(f % 2 == 0 ? picture.raster : picture.next, kDelay, nullptr);
            }
            // finish() is inside the timing, so coding still under way on another thread counts
            // towards the clip and the two modes can be compared.
            bytes = encoder.finish().size();
            benchmark::DoNotOptimize(bytes);
        }
        // countPixels would count one frame only. Twelve frames of 1920 × 1080 are about 24.9
        // megapixels per iteration.
        state.counters["Mpx/s"] =
            Counter(static_cast<double>(kFrames * picture.raster.width * picture.raster.height) / 1e6,
                    Counter::kIsIterationInvariantRate);
        state.counters["out_KB"] = static_cast<double>(bytes) / 1e3;
    })->Unit(benchmark::kMillisecond);
}

// The clip with each size option and, without lossy coding, also with each frame coded on another thread
// while the next one is mapped, as the export does.
void registerClip(const BenchPicture& picture) {
    const std::string suffix = "/" + picture.name + "/" + size(picture.raster);
    const std::pair<const char*, GIFCompression> variants[] = {
        {"", {}}, {"/reuse", {true, 0}}, {"/lossy40", {false, 40}}, {"/reuse+lossy40", {true, 40}}};
    for (const auto& [variant, compression] : variants) {
        for (const bool behind : {false, true}) {
            // Lossy variants run only without the second thread, which leaves six clips per
            // picture: two lossless variants in both modes and two lossy ones in one.
            if (behind && compression.lossy > 0) {
                continue;
            }
            registerClipRun("Clip" + suffix + variant + (behind ? "/behind" : ""), picture, compression,
                            behind);
        }
    }
}

}  // namespace

// The seeds are fixed, so runs work on the same pictures and their times can be compared. The
// small pictures go without streams because only registerFrame uses them.
BenchInputs makeBenchInputs() {
    BenchInputs inputs;
    inputs.full.push_back(makePicture("photo", synthetic::photo(1920, 1080, 1), 11, true));
    inputs.full.push_back(makePicture("flat", synthetic::flat(1920, 1080, 2), 12, true));
    inputs.small.push_back(makePicture("photo", synthetic::photo(640, 360, 3), 13, false));
    inputs.small.push_back(makePicture("flat", synthetic::flat(640, 360, 4), 14, false));
    return inputs;
}

void registerEncoderBenchmarks(const BenchInputs& inputs, std::vector<Comparison>& comparisons,
                               std::vector<Breakdown>& breakdowns) {
    for (const int bits : {8, 4}) {
        // The loop variable has to be a reference: the closures keep its address, and a copy would
        // be gone before the run.
        for (const BenchPicture& picture : inputs.full) {
            registerLZW(picture, bits, comparisons);
        }
    }
    for (const BenchPicture& picture : inputs.full) {
        registerQuantize(picture, comparisons, breakdowns);
    }
    for (const BenchPicture& picture : inputs.full) {
        registerMapping(picture);
    }
    // The list holds pointers because a braced list of vectors would copy them, and the closures
    // would then refer to pictures destroyed after the loop.
    for (const auto* set : {&inputs.small, &inputs.full}) {
        for (const BenchPicture& picture : *set) {
            registerFrame(picture);
        }
    }
    for (const BenchPicture& picture : inputs.full) {
        registerClip(picture);
    }
}
