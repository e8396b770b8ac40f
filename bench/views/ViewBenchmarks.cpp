// SPDX-License-Identifier: GPL-3.0-or-later
// The views at the sizes the workspace window gives them, on Qt's offscreen platform. Media, time and
// threads are the tests' stand-ins, so only the views' own work is measured.

#include "editor/CanvasPictures.h"
#include "editor/EditorServices.h"
#include "editor/ToolView.h"
#include "editor/views/CanvasView.h"
#include "editor/views/FilmstripList.h"
#include "editor/views/FilmstripModel.h"
#include "editor/views/FilmstripView.h"
#include "core/Workbench.h"
#include "tests/media/MediaFakes.h"
#include "tests/support/Fakes.h"

#include <QApplication>
#include <QImage>
#include <QScrollBar>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// An editor holding `count` frames of a 1280 × 720 picture (previews of 400 × 225).
class Document : public FakeDesktop {
public:
    explicit Document(int count) {
        std::vector<std::filesystem::path> files;
        for (int i = 0; i < count; ++i) {
            mediafakes::FakeImage image;
            image.properties = ImageProperties{1280, 720, std::nullopt};
            image.uprightWidth = 1280;
            image.uprightHeight = 720;
            image.colour = {static_cast<uint8_t>(i % 256), 120, 200, 255};
            const std::string path = "/clip/frame-" + std::to_string(i) + ".png";
            media_.images.files[path] = image;
            files.emplace_back(path);
        }
        editor.importFiles(files);
        settle();
    }

    // Runs the background work and what it posts back until nothing is left.
    void settle() {
        while (background.runNext() || dispatcher.runAll() > 0) {
        }
    }

    mediafakes::FakeServices media_;
    Workbench workbench_{dispatcher, background, panels};
    ToolView editor{workbench_, editorServices(media_.services)};
};

// The filmstrip column as the editor lays it out in a 1175 × 735 window.
constexpr QSize kFilmstrip(202, 707);

// Building the filmstrip of a 750-frame clip and painting its first screen.
void FilmstripBuild(benchmark::State& state) {
    Document document(750);
    QImage target(kFilmstrip, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        FilmstripView view(document.editor);
        view.resize(kFilmstrip);
        view.render(&target);
        benchmark::DoNotOptimize(target.constBits());
    }
}
BENCHMARK(FilmstripBuild)->Unit(benchmark::kMillisecond);

// Scrolling a fresh filmstrip of 750 frames from top to bottom a screen at a time, painting every
// screen; every thumbnail is scaled on the way, as on a first scroll.
void FilmstripScroll(benchmark::State& state) {
    Document document(750);
    QImage target(kFilmstrip, QImage::Format_ARGB32_Premultiplied);
    int64_t screens = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto view = std::make_unique<FilmstripView>(document.editor);
        view->resize(kFilmstrip);
        view->render(&target);
        QScrollBar* bar = view->list()->verticalScrollBar();
        state.ResumeTiming();
        int64_t painted = 0;
        for (int value = 0;; value += bar->pageStep()) {
            bar->setValue(value);
            view->list()->viewport()->render(&target);
            ++painted;
            if (bar->value() >= bar->maximum()) {
                break;
            }
        }
        screens = painted;
        state.PauseTiming();
        view.reset();
        state.ResumeTiming();
    }
    state.counters["screens"] = static_cast<double>(screens);
    state.SetItemsProcessed(state.iterations() * screens);  // screens painted per second
}
BENCHMARK(FilmstripScroll)->Unit(benchmark::kMillisecond);

// The canvas area of a 1175 × 735 window.
constexpr QSize kCanvas(634, 655);

// One canvas repaint per pointer event of a drag on a 1280 × 720 canvas in the editor's centre area,
// from the frame's picture decoded at its size on screen (634 × 357), which arrived before the drag:
// moving draws it as it is, scaling draws it scaled anew every event and decodes nothing meanwhile.
// Target: one 60 Hz frame.
void CanvasDrag(benchmark::State& state) {
    const bool scaling = state.range(0) == 1;
    Document document(1);
    CanvasView view(document.editor);
    view.resize(kCanvas);
    QImage target(view.size(), QImage::Format_ARGB32_Premultiplied);
    view.render(&target);
    document.settle();
    view.render(&target);
    if (!view.paintedSharp()) {
        state.SkipWithError("the sharp picture did not arrive");
        return;
    }
    const Uuid id = document.editor.frames().front().id;
    const double s = view.canvasGeometry()->scale;
    int step = 0;
    for (auto _ : state) {
        const double t = static_cast<double>(step++ % 100);
        if (scaling) {
            document.editor.scaleGesture(id, 3, t, t / 2, s);
        } else {
            document.editor.moveGesture(t, t / 2, s);
        }
        view.render(&target);
        benchmark::DoNotOptimize(target.constBits());
    }
    document.editor.endGesture();
    state.counters["decodes"] = static_cast<double>(document.background.queued());
}
BENCHMARK(CanvasDrag)->Arg(0)->Arg(1)->ArgName("scale")->Unit(benchmark::kMicrosecond);

// Stepping through the 750 frames of a document on the canvas, as the arrow keys in the filmstrip do:
// each step selects the next frame and repaints the canvas, which asks for the frame's sharp picture.
// `decode` 0: the steps come faster than any decode, so the one in flight stays and each step only
// replaces the request waiting behind it, drawing the preview. `decode` 1: every picture arrives
// before the next step, and the step includes taking it in and repainting with it; the fake decode
// itself (a background task) is left out of the time. Target: well under one 60 Hz frame a step.
void CanvasStep(benchmark::State& state) {
    const bool decode = state.range(0) == 1;
    Document document(750);
    CanvasView view(document.editor);
    view.resize(kCanvas);
    QImage target(view.size(), QImage::Format_ARGB32_Premultiplied);
    std::vector<Uuid> ids;
    for (const GIFFrame& frame : document.editor.frames()) {
        ids.push_back(frame.id);
    }
    size_t index = 0;
    size_t mostWaiting = 0;
    int64_t sharp = 0;
    for (auto _ : state) {
        document.editor.select(ids[index++ % ids.size()]);
        view.render(&target);
        mostWaiting = std::max(mostWaiting, document.background.queued());
        if (decode) {
            state.PauseTiming();
            document.background.runNext();
            state.ResumeTiming();
            document.dispatcher.runAll();
            view.render(&target);
            sharp += view.paintedSharp() ? 1 : 0;
        }
        benchmark::DoNotOptimize(target.constBits());
    }
    state.counters["waiting"] = static_cast<double>(mostWaiting);  // most decodes queued at once
    state.counters["sharp"] = static_cast<double>(sharp) / static_cast<double>(state.iterations());
    state.counters["kept"] = static_cast<double>(document.editor.canvasPictures().count());
    state.SetItemsProcessed(state.iterations());  // steps per second
}
BENCHMARK(CanvasStep)->Arg(0)->Arg(1)->ArgName("decode")->Unit(benchmark::kMicrosecond);

// A command on a 750-frame document with its undo step (a snapshot of the frame list), then its undo
// and redo, with a full history of 100 steps. The frames share their previews, so each snapshot copies
// the list only. Target: well under one 60 Hz frame.
void EditUndoRedo(benchmark::State& state) {
    Document document(750);
    for (int i = 0; i < 100; ++i) {
        document.editor.setLossy(i % 2);
    }
    int step = 0;
    for (auto _ : state) {
        document.editor.setSpeed(step++ % 2 == 0 ? 2.0 : 1.0);
        document.editor.undo();
        document.editor.redo();
    }
    state.counters["steps"] = static_cast<double>(document.editor.history().undoCount());
}
BENCHMARK(EditUndoRedo)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
