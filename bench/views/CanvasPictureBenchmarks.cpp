// SPDX-License-Identifier: GPL-3.0-or-later
// How soon the canvas gets its sharp picture, over the real decoders: each step shows the next frame,
// asks for its picture at the canvas's size in a 1175 × 735 window (634 × 357 device pixels), decodes
// it (on this thread, so that the time is the decode's) and takes it in. The clip and the photo are made
// with ffmpeg before the run; without ffmpeg the cases are skipped with a message.

#include "bench/media/GeneratedClip.h"
#include "bench/media/RealMediaServices.h"
#include "editor/CanvasPictures.h"
#include "editor/EditorServices.h"
#include "editor/ToolView.h"
#include "core/Workbench.h"
#include "tests/support/Fakes.h"

#include <benchmark/benchmark.h>

#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int64_t kWidth = 634;
constexpr int64_t kHeight = 357;

// An editor over the real media services and manual threads.
class Document : public FakeDesktop {
public:
    explicit Document(const std::vector<std::filesystem::path>& files, int64_t fps) {
        editor.setFps(fps);
        editor.importFiles(files);
        settle();
    }

    void settle() {
        while (background.runNext() || dispatcher.runAll() > 0) {
        }
    }

    RealMediaServices real_;
    Workbench workbench_{dispatcher, background, panels};
    ToolView editor{workbench_, editorServices(real_.services)};
};

// The 30 s 1280 × 720 clip imported at 25 fps (750 frames), and a 1920 × 1080 photo sixteen times.
struct Inputs {
    std::unique_ptr<GeneratedClip> clip;
    std::filesystem::path photo;
    std::string problem;
};

Inputs& inputs() {
    static Inputs made = [] {
        Inputs in;
        try {
            in.clip = std::make_unique<GeneratedClip>(1280, 720, 30);
            in.photo = in.clip->path().parent_path() / "photo.jpg";
            if (runProgram("ffmpeg", {"-loglevel", "error", "-f", "lavfi", "-i", "testsrc2=size=1920x1080",
                                      "-frames:v", "1", "-y", in.photo.string()}) != 0) {
                in.problem = "ffmpeg could not make the benchmark photo.";
            }
        } catch (const std::exception& e) {
            in.problem = e.what();
        }
        return in;
    }();
    return made;
}

// Steps `stride` frames at a time through the document, each step until the frame's sharp picture is in.
void step(benchmark::State& state, Document& document, size_t stride) {
    std::vector<GIFFrame> frames = document.editor.frames();
    if (frames.empty()) {
        state.SkipWithError("nothing was imported");
        return;
    }
    size_t index = 0;
    int64_t sharp = 0;
    for (auto _ : state) {
        const GIFFrame& frame = frames[index % frames.size()];
        index += stride;
        document.editor.select(frame.id);
        CanvasPictures& pictures = document.editor.canvasPictures();
        pictures.picture(frame, kWidth, kHeight);
        document.settle();
        sharp += pictures.picture(frame, kWidth, kHeight).sharp ? 1 : 0;
    }
    state.counters["frames"] = static_cast<double>(frames.size());
    state.counters["sharp"] = static_cast<double>(sharp) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations());
}

void clipStep(benchmark::State& state) {
    Inputs& in = inputs();
    if (!in.problem.empty()) {
        state.SkipWithError(in.problem.c_str());
        return;
    }
    static Document document({in.clip->path()}, 25);
    step(state, document, static_cast<size_t>(state.range(0)));
}
// 1: the next frame (the clip decodes forward); 37: jumps of 1.5 s (mostly a seek to a key frame).
BENCHMARK(clipStep)->Name("CanvasPicture/clip")->Arg(1)->Arg(37)->ArgName("stride")->Unit(benchmark::kMillisecond);

void photoStep(benchmark::State& state) {
    Inputs& in = inputs();
    if (!in.problem.empty()) {
        state.SkipWithError(in.problem.c_str());
        return;
    }
    // More frames than are kept, so that every step decodes.
    static Document document(std::vector<std::filesystem::path>(2 * CanvasPictures::capacity, in.photo), 25);
    step(state, document, 1);
}
BENCHMARK(photoStep)->Name("CanvasPicture/photo")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
