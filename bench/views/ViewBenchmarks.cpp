// SPDX-License-Identifier: GPL-3.0-or-later
// The views at the sizes the workspace window gives them, on Qt's offscreen platform. Media, time and
// threads are the tests' stand-ins, so only the views' own work is measured.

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

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// An editor holding `count` frames of a 1280 × 720 picture (previews of 400 × 225).
class Document {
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
        while (background_.runNext() || dispatcher_.runAll() > 0) {
        }
    }

    mediafakes::FakeServices media_;
    ManualDispatcher dispatcher_;
    ManualTimers timers_;
    ManualBackground background_;
    FakePanels panels_;
    FakeClipboard clipboard_;
    FakeFileManager fileManager_;
    Workbench workbench_{dispatcher_, background_, panels_};
    ToolView editor{workbench_, EditorServices{media_.services, dispatcher_, timers_, background_, panels_,
                                               clipboard_, fileManager_}};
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

// One canvas repaint per pointer event of a drag on a 1280 × 720 canvas in the editor's centre area:
// moving keeps the scaled preview, scaling makes a new one every event. Target: one 60 Hz frame.
void CanvasDrag(benchmark::State& state) {
    const bool scaling = state.range(0) == 1;
    Document document(1);
    CanvasView view(document.editor);
    view.resize(634, 655);
    QImage target(view.size(), QImage::Format_ARGB32_Premultiplied);
    view.render(&target);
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
}
BENCHMARK(CanvasDrag)->Arg(0)->Arg(1)->ArgName("scale")->Unit(benchmark::kMicrosecond);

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
