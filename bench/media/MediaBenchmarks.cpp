// SPDX-License-Identifier: GPL-3.0-or-later
// Quick benchmarks of the media layer over the real decoders and canvas: importing a short clip,
// exporting it in full, the sampled estimate of the same document, and drawing one large picture small.
// The clip is made with ffmpeg before the run; without ffmpeg the clip cases are skipped with a message.
// bench/compare-media measures the long case against ffmpeg itself.

#include <cstdint>
#include <exception>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/media/GeneratedClip.h"
#include "bench/media/RealMediaServices.h"
#include "media/GIFMedia.h"
#include "platform/Drawing.h"

namespace {

constexpr int32_t kFps = 15;

// What the clip cases share: the clip, its imported document and the services, made once per run.
struct ClipBench {
    RealMediaServices real;
    std::unique_ptr<GeneratedClip> clip;
    std::vector<GIFFrame> document;
    std::string problem;  // why the clip cases are skipped, when they are
};

GIFOptions exportOptions() {
    GIFOptions options;
    options.width = 640;
    options.height = 360;
    options.transparent = false;
    return options;
}

void importClip(benchmark::State& state, ClipBench& bench) {
    if (!bench.problem.empty()) {
        state.SkipWithError(bench.problem.c_str());
        return;
    }
    size_t frames = 0;
    for (auto _ : state) {
        std::vector<GIFFrame> imported = GIFMedia::load(bench.real.services, bench.clip->path(), kFps);
        frames = imported.size();
        benchmark::DoNotOptimize(imported.data());
    }
    state.counters["frames"] = static_cast<double>(frames);
    state.counters["frames_per_s"] =
        benchmark::Counter(static_cast<double>(frames) * state.iterations(), benchmark::Counter::kIsRate);
}

void encodeDocument(benchmark::State& state, ClipBench& bench, bool sample) {
    if (!bench.problem.empty()) {
        state.SkipWithError(bench.problem.c_str());
        return;
    }
    const GIFOptions options = exportOptions();
    GIFMedia::Encoded encoded;
    for (auto _ : state) {
        encoded = GIFMedia::encode(bench.real.services, bench.document, options, sample);
        benchmark::DoNotOptimize(encoded.data.data());
    }
    state.counters["written"] = static_cast<double>(encoded.written);
    state.counters["bytes"] = static_cast<double>(encoded.data.size());
    state.counters["frames_per_s"] = benchmark::Counter(
        static_cast<double>(encoded.written) * state.iterations(), benchmark::Counter::kIsRate);
}

// An opaque photo-sized picture with per-pixel detail, so that a poor reduction would alias visibly and
// a shortcut that skips source pixels would show up in the time.
Picture detailedPicture(int64_t width, int64_t height) {
    Picture picture;
    picture.width = width;
    picture.height = height;
    picture.rgba.resize(static_cast<size_t>(width * height * 4));
    uint32_t state = 2463534242u;
    size_t i = 0;
    for (int64_t y = 0; y < height; ++y) {
        for (int64_t x = 0; x < width; ++x) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            const uint32_t noise = state & 31u;
            picture.rgba[i++] = static_cast<uint8_t>((x * 255 / width + noise) & 255);
            picture.rgba[i++] = static_cast<uint8_t>((y * 255 / height + noise) & 255);
            picture.rgba[i++] = static_cast<uint8_t>(((x ^ y) & 1 ? 200 : 40) + noise);
            picture.rgba[i++] = 255;
        }
    }
    return picture;
}

void drawPicture(benchmark::State& state, Drawing& drawing) {
    const Picture picture = detailedPicture(1920, 1080);
    constexpr int64_t width = 640, height = 360;
    std::vector<uint8_t> pixels(static_cast<size_t>(width * height * 4));
    for (auto _ : state) {
        // As the renderer does it: a fresh zeroed canvas for every frame.
        std::fill(pixels.begin(), pixels.end(), uint8_t{0});
        std::unique_ptr<Canvas> canvas = drawing.canvas(pixels.data(), width, height);
        canvas->draw(picture, RectF{0, 0, 640, 360});
        benchmark::DoNotOptimize(pixels.data());
    }
    state.counters["pictures_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }

    ClipBench bench;
    try {
        bench.clip = std::make_unique<GeneratedClip>(1280, 720, 5);
        bench.document = GIFMedia::load(bench.real.services, bench.clip->path(), kFps);
    } catch (const std::exception& error) {
        bench.problem = error.what();
        std::cerr << bench.problem << "\n";
    }

    benchmark::RegisterBenchmark("Media/Import 5 s 1280x720 clip at 15 fps",
                                 [&](benchmark::State& state) { importClip(state, bench); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("Media/Export in full onto 640x360",
                                 [&](benchmark::State& state) { encodeDocument(state, bench, false); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("Media/Estimate (sampled encode) onto 640x360",
                                 [&](benchmark::State& state) { encodeDocument(state, bench, true); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("Media/Draw one 1920x1080 picture into 640x360",
                                 [&](benchmark::State& state) { drawPicture(state, bench.real.drawing); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
