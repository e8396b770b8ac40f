// SPDX-License-Identifier: GPL-3.0-or-later
// The size estimate against the export it predicts, on 750-frame documents (a 30 s clip taken at
// 25 fps) drawn onto 1280 × 720: a detailed clip with motion and noise, and a flat one like a screen
// recording. The estimate is timed with a fresh cache (as after an import) and with the document's
// cache after a change of timing, and at 960 × 540 after an estimate at 1280 × 720 with one cache, as a
// fit under a limit makes it (the small canvas's work kept, and made again). After the run a summary sets the times side by side (target: the
// estimate within a tenth of the export) and the estimated size beside the real one. The clips are
// made with ffmpeg; without it the benchmarks are skipped with a message.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/media/GeneratedClip.h"
#include "bench/media/RealMediaServices.h"
#include "media/GIFMedia.h"
#include "media/SizeEstimate.h"

namespace {

constexpr int32_t kFps = 25;
constexpr int64_t kSeconds = 30;

// A flat clip in a fresh temporary folder: a dark page, a coloured bar, a light card that slides and
// a small moving test card, as a screen recording has.
std::unique_ptr<GeneratedClip> flatClip() {
    const std::string seconds = std::to_string(kSeconds);
    return std::make_unique<GeneratedClip>(
        "flat.mp4",
        std::vector<std::string>{
            "-f",
            "lavfi",
            "-i",
            "color=c=0x2b3a55:s=1280x720:r=30:d=" + seconds,
            "-f",
            "lavfi",
            "-i",
            "color=c=0xe8e4d8:s=360x220:r=30",
            "-f",
            "lavfi",
            "-i",
            "testsrc=s=320x180:r=30",
            "-f",
            "lavfi",
            "-i",
            "color=c=0xd04a3a:s=1280x48:r=30",
            "-filter_complex",
            "[0][3]overlay=0:0[a];[a][1]overlay=x='60+mod(t*90,800)':y=200:eval=frame:shortest=1[b];"
            "[b][2]overlay=x=900:y=460:shortest=1",
            "-t",
            seconds});
}

// One document and what its runs measured, for the summary.
struct Document {
    std::string name;
    std::vector<GIFFrame> frames;
    double estimateSeconds = 0;  // per estimate with a fresh cache
    double warmSeconds = 0;      // per estimate with the document's cache, after a change of timing
    // Per estimate at 960 × 540 with the cache of one at 1280 × 720, as a fit makes them: with the small
    // canvas's work kept, and with it made again.
    double widthSeconds = 0;
    double widthAfreshSeconds = 0;
    double exportSeconds = 0;    // per full encode
    int64_t estimate = 0;        // bytes
    int64_t real = 0;            // bytes of the full export
};

GIFOptions canvas() {
    GIFOptions options;
    options.width = 1280;
    options.height = 720;
    return options;
}

// The export: one full encode.
void exportOnce(benchmark::State& state, RealMediaServices& real, Document& document) {
    const GIFOptions options = canvas();
    GIFMedia::Encoded encoded;
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        encoded = GIFMedia::encode(real.services, document.frames, options, false);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(encoded.data.data());
    }
    document.exportSeconds = seconds / static_cast<double>(state.iterations());
    document.real = static_cast<int64_t>(encoded.data.size());
    state.counters["MB"] = static_cast<double>(document.real) / 1e6;
}

// The estimate as the editor makes it after its pause: cold (a fresh cache, as after an import), or
// warm (the document's cache, after a change of timing).
void estimate(benchmark::State& state, RealMediaServices& real, Document& document, bool warm) {
    const GIFOptions options = canvas();
    GIFMedia::EstimateCache cache;
    if (warm) {
        GIFMedia::estimateSize(real.services, document.frames, options, &cache);
        for (GIFFrame& frame : document.frames) {
            frame.duration *= 1.5;
        }
    }
    int64_t bytes = 0;
    double seconds = 0;
    for (auto _ : state) {
        GIFMedia::EstimateCache fresh;
        const auto start = std::chrono::steady_clock::now();
        bytes = GIFMedia::estimateSize(real.services, document.frames, options, warm ? &cache : &fresh);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(bytes);
    }
    if (warm) {
        for (GIFFrame& frame : document.frames) {
            frame.duration /= 1.5;
        }
        document.warmSeconds = seconds / static_cast<double>(state.iterations());
    } else {
        document.estimateSeconds = seconds / static_cast<double>(state.iterations());
        document.estimate = bytes;
    }
    state.counters["estimate_MB"] = static_cast<double>(bytes) / 1e6;
}

// An estimate at another width after one at 1280 × 720 with the same cache, as a fit under a limit makes
// it; `keepSmall` false drops the small canvas's work from the cache in between.
void anotherWidth(benchmark::State& state, RealMediaServices& real, Document& document, bool keepSmall) {
    GIFOptions narrower = canvas();
    narrower.width = 960;
    narrower.height = 540;
    int64_t bytes = 0;
    double seconds = 0;
    for (auto _ : state) {
        GIFMedia::EstimateCache cache;
        GIFMedia::estimateSize(real.services, document.frames, canvas(), &cache);
        if (!keepSmall) {
            cache.small = {};
        }
        const auto start = std::chrono::steady_clock::now();
        bytes = GIFMedia::estimateSize(real.services, document.frames, narrower, &cache);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(bytes);
    }
    (keepSmall ? document.widthSeconds : document.widthAfreshSeconds) =
        seconds / static_cast<double>(state.iterations());
    state.counters["estimate_MB"] = static_cast<double>(bytes) / 1e6;
}

void summary(const std::vector<Document>& documents) {
    std::printf("\nEstimate against export, 750 frames onto 1280 x 720 (target: estimate <= 0.1 x export)\n");
    std::printf("%-9s %12s %10s %12s %8s %6s %14s %14s %8s\n", "clip", "estimate s", "warm s", "export s",
                "ratio", "met", "estimate B", "real B", "est/real");
    for (const Document& d : documents) {
        if (d.exportSeconds <= 0 || d.real <= 0) {
            continue;
        }
        const double ratio = d.estimateSeconds / d.exportSeconds;
        std::printf("%-9s %12.3f %10.3f %12.3f %8.3f %6s %14lld %14lld %8.3f\n", d.name.c_str(),
                    d.estimateSeconds, d.warmSeconds, d.exportSeconds, ratio, ratio <= 0.1 ? "yes" : "NO",
                    static_cast<long long>(d.estimate), static_cast<long long>(d.real),
                    static_cast<double>(d.estimate) / static_cast<double>(d.real));
    }
    std::printf("\nAt 960 x 540 after 1280 x 720 with the same cache, as a fit estimates\n");
    std::printf("%-9s %20s %22s\n", "clip", "small canvas kept s", "small canvas again s");
    for (const Document& d : documents) {
        if (d.widthSeconds > 0) {
            std::printf("%-9s %20.3f %22.3f\n", d.name.c_str(), d.widthSeconds, d.widthAfreshSeconds);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }

    RealMediaServices real;
    std::unique_ptr<GeneratedClip> detailed;
    std::unique_ptr<GeneratedClip> flat;
    std::vector<Document> documents;
    try {
        detailed = std::make_unique<GeneratedClip>(1920, 1080, kSeconds);
        flat = flatClip();
        documents.push_back({"detailed", GIFMedia::load(real.services, detailed->path(), kFps)});
        documents.push_back({"flat", GIFMedia::load(real.services, flat->path(), kFps)});
    } catch (const std::exception& error) {
        std::cerr << error.what() << "\n";
        return 0;
    }

    for (Document& document : documents) {
        const std::string size = std::to_string(document.frames.size()) + " frames onto 1280x720";
        benchmark::RegisterBenchmark(("Estimate/" + document.name + "/" + size).c_str(),
                                     [&](benchmark::State& state) { estimate(state, real, document, false); })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark(("Estimate/warm/" + document.name + "/" + size).c_str(),
                                     [&](benchmark::State& state) { estimate(state, real, document, true); })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        for (const bool keepSmall : {true, false}) {
            benchmark::RegisterBenchmark(
                ("Estimate/another width/" + std::string(keepSmall ? "small canvas kept/" : "small canvas again/") +
                 document.name + "/" + size)
                    .c_str(),
                [&, keepSmall](benchmark::State& state) { anotherWidth(state, real, document, keepSmall); })
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        }
        benchmark::RegisterBenchmark(("Export/" + document.name + "/" + size).c_str(),
                                     [&](benchmark::State& state) { exportOnce(state, real, document); })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(1);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    summary(documents);
    return 0;
}
