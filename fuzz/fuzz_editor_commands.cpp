// SPDX-License-Identifier: GPL-3.0-or-later
// Random sequences of editor commands on an editor over fake media, checking after every command what
// must always hold: frame ids are unique, the selection names only frames of the list, and the canvas
// stays within 1...4096 on each side with a usable ratio.

#include <fuzzer/FuzzedDataProvider.h>

#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "editor/CanvasSizing.h"
#include "editor/EditorServices.h"
#include "editor/Presets.h"
#include "editor/ToolView.h"
#include "core/Workbench.h"
#include "tests/media/MediaFakes.h"
#include "tests/support/Fakes.h"

namespace {

// Trapping rather than returning or throwing makes libFuzzer count the broken rule as a crash and
// keep the input that led to it; the message goes to stderr first, since nothing runs after the
// trap.
[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "%s\n", what.c_str());
    __builtin_trap();
}

// Values that commands must survive: ordinary ones, edges and non-numbers.
double anyNumber(FuzzedDataProvider& input) {
    // lowest() is the most negative double, while min() is the smallest positive normal one, so a
    // command meets both a huge negative number and one that is barely above zero.
    static const double special[] = {0,
                                     -1,
                                     0.5,
                                     1,
                                     300.5,
                                     4096,
                                     4097,
                                     1e9,
                                     -1e9,
                                     std::numeric_limits<double>::max(),
                                     std::numeric_limits<double>::lowest(),
                                     std::numeric_limits<double>::min(),
                                     std::numeric_limits<double>::infinity(),
                                     -std::numeric_limits<double>::infinity(),
                                     std::numeric_limits<double>::quiet_NaN()};
    // The range below yields finite numbers alone, so infinities and NaN can only come from the
    // table. Once the input has run out, the draws fall to their minimum: false here, then -10000.
    if (input.ConsumeBool()) {
        return special[input.ConsumeIntegralInRange<size_t>(0, std::size(special) - 1)];
    }
    return input.ConsumeFloatingPointInRange<double>(-10000, 10000);
}

// The dispatcher, background queue, panels and timers come from the base, which is built before
// the members. The members build on each other in the order they are declared: media, then the
// services made from it, then the view over workbench and services. Reordering them would hand out
// references to objects not yet built.
struct Editor : FakeDesktop {
    mediafakes::FakeServices media;
    Workbench workbench{dispatcher, background, panels};
    EditorServices services = editorServices(media.services);
    ToolView editor{workbench, services};
    std::vector<std::filesystem::path> files;

    Editor() {
        // Pictures of odd and extreme sizes, and clips, that imports pick from.
        const std::vector<std::pair<double, double>> sizes{
            {64, 32}, {1, 1}, {8000, 2000}, {5000, 3}, {1, 100000}, {300.5, 200.5}, {0, 0}, {600, 800}};
        // The casts cut fractions off, so 300.5 by 200.5 is registered as 300 by 200.
        for (size_t i = 0; i < sizes.size(); ++i) {
            mediafakes::FakeImage image;
            image.properties = ImageProperties{static_cast<int64_t>(sizes[i].first),
                                               static_cast<int64_t>(sizes[i].second), 6};
            // The upright size is kept at 1 or more while the properties above keep what was
            // listed: the 0 by 0 picture reports 0 by 0 but has an upright size of 1 by 1.
            image.uprightWidth = std::max<int64_t>(1, static_cast<int64_t>(sizes[i].first));
            image.uprightHeight = std::max<int64_t>(1, static_cast<int64_t>(sizes[i].second));
            std::filesystem::path path = "/in/still-" + std::to_string(i) + ".png";
            media.images.files[path.string()] = image;
            files.push_back(path);
        }
        // The duration is part of the path, with the six decimals of std::to_string: 0.35 gives
        // /in/clip-0.350000.mp4. Two equal durations would therefore share one entry.
        for (double seconds : {0.01, 0.35, 40.0}) {
            mediafakes::FakeClip clip;
            clip.duration = seconds;
            std::filesystem::path path = "/in/clip-" + std::to_string(seconds) + ".mp4";
            media.video.clips[path.string()] = clip;
            files.push_back(path);
        }
        // Listed but registered with neither fake, so that an import can also name a file that
        // does not exist.
        files.push_back("/in/missing.jpg");
    }

    // Runs one background job per round and turns to the dispatcher only in a round where no job
    // ran, since || stops at the first success. What the dispatcher runs may queue new jobs, hence
    // the loop. The cap of 64 rounds ends it even when work keeps queuing more, so work may still
    // be waiting on return.
    void settle() {
        for (int rounds = 0; rounds < 64 && (background.runNext() || dispatcher.runAll() > 0); ++rounds) {
        }
    }

    // A frame id of the list, or now and then one that names no frame.
    Uuid anyId(FuzzedDataProvider& input) const {
        // The empty test has to come first: with no frames, size() - 1 would wrap round to a huge
        // index. Otherwise one draw in eight gives an unknown id, as does every draw after the
        // input has run out. The id is returned by value, so it outlives changes to the list.
        const std::vector<GIFFrame>& frames = editor.frames();
        if (frames.empty() || input.ConsumeIntegralInRange<int>(0, 7) == 0) {
            return Uuid::make();
        }
        return frames[input.ConsumeIntegralInRange<size_t>(0, frames.size() - 1)].id;
    }

    // Collects the ids first, because the checks of the selection and of the displayed frame look
    // them up in that set.
    void check() const {
        std::set<Uuid> ids;
        for (const GIFFrame& frame : editor.frames()) {
            if (!ids.insert(frame.id).second) {
                fail("two frames share an id");
            }
        }
        for (const Uuid& id : editor.selection()) {
            if (!ids.contains(id)) {
                fail("the selection names a frame that is not in the list");
            }
        }
        const GIFOptions& options = editor.options();
        if (options.width < 1 || options.width > maximumCanvasSide || options.height < 1 ||
            options.height > maximumCanvasSide) {
            fail("canvas of " + std::to_string(options.width) + " × " + std::to_string(options.height));
        }
        if (!std::isfinite(editor.ratio()) || !(editor.ratio() > 0)) {
            fail("ratio " + std::to_string(editor.ratio()));
        }
        // Showing no frame is allowed, as with an empty list.
        if (editor.displayed() != nullptr && !ids.contains(editor.displayed()->id)) {
            fail("the canvas shows a frame that is not in the list");
        }
    }
};

}  // namespace

// Each input gets an editor of its own, so a failure depends on that input's bytes and not on the
// runs before it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    Editor e;
    ToolView& editor = e.editor;
    // The cap bounds the time one input can take. A command that starts on the last bytes still
    // completes, with minimum values for what it can no longer read.
    for (int step = 0; step < 200 && input.remaining_bytes() > 0; ++step) {
        // The range must match the case labels: a new command is reached only when the upper bound
        // is raised with it. Importing has two labels, so it is drawn twice as often as any other
        // command.
        switch (input.ConsumeIntegralInRange<int>(0, 30)) {
            case 0:
            case 1: {
                std::vector<std::filesystem::path> chosen;
                const int count = input.ConsumeIntegralInRange<int>(1, 4);
                // Files are drawn independently, so one import may name the same file several
                // times.
                for (int i = 0; i < count; ++i) {
                    chosen.push_back(e.files[input.ConsumeIntegralInRange<size_t>(0, e.files.size() - 1)]);
                }
                editor.importFiles(chosen);
                // When the queues are left alone, the following commands meet whatever the import
                // still has waiting.
                if (input.ConsumeBool()) {
                    e.settle();
                }
                break;
            }
            case 2:
                // Clicks land on rows, so they name frames of the list.
                if (!editor.frames().empty()) {
                    const auto& frames = editor.frames();
                    editor.select(frames[input.ConsumeIntegralInRange<size_t>(0, frames.size() - 1)].id,
                                  input.ConsumeBool(), input.ConsumeBool());
                }
                break;
            case 3:
                editor.remove();
                break;
            case 4:
                editor.duplicate();
                break;
            case 5:
                // Starting a drag and dropping are separate draws, so a drop may come without a
                // drag, and either may name an unknown frame.
                editor.beginDrag(e.anyId(input));
                break;
            case 6:
                editor.reorder(e.anyId(input));
                break;
            case 7:
                editor.nudge(e.anyId(input), input.ConsumeIntegralInRange<int64_t>(-3, 3));
                break;
            case 8:
                editor.setSizing(allCanvasSizings[input.ConsumeIntegralInRange<size_t>(0, 3)]);
                break;
            case 9:
                editor.setWidth(anyNumber(input));
                break;
            case 10:
                editor.setHeight(anyNumber(input));
                break;
            case 11: {
                // The ratio menu's presets are the only callers.
                const auto& preset =
                    ratioPresets[input.ConsumeIntegralInRange<size_t>(1, ratioPresets.size() - 1)];
                // The dereference needs a preset that holds a ratio, which is why the draw starts
                // at index 1; chooseRatio below goes by label and takes index 0 as well.
                editor.setRatio(*preset.ratio);
                break;
            }
            case 12:
                editor.chooseRatio(
                    ratioPresets[input.ConsumeIntegralInRange<size_t>(0, ratioPresets.size() - 1)].label);
                break;
            case 13:
                editor.setLocked(input.ConsumeBool());
                break;
            case 14:
                editor.fitAll();
                break;
            case 15:
                editor.applyToAll();
                break;
            case 16: {
                static const char* const labels[] = {"Left", "Right", "Top", "Bottom", "Centre"};
                editor.align(labels[input.ConsumeIntegralInRange<size_t>(0, 4)]);
                break;
            }
            case 17: {
                const FrameField& f =
                    frameFields[input.ConsumeIntegralInRange<size_t>(0, frameFields.size() - 1)];
                // The value is not brought within the field's bounds beforehand, so the editor
                // gets numbers outside them and NaN too.
                editor.field(f.label, f.member, f.lower, f.upper, anyNumber(input));
                break;
            }
            case 18:
                editor.moveGesture(anyNumber(input), anyNumber(input), anyNumber(input));
                break;
            case 19:
                editor.scaleGesture(e.anyId(input), input.ConsumeIntegralInRange<int>(-1, 4),
                                    anyNumber(input), anyNumber(input), anyNumber(input));
                break;
            case 20:
                // Drawn apart from the two gestures, so it may come with none under way, and other
                // commands may fall between a gesture and its end.
                editor.endGesture();
                break;
            case 21:
                editor.chooseFit(input.ConsumeBool() ? std::nullopt
                                                     : std::optional(static_cast<GIFFit>(
                                                           input.ConsumeIntegralInRange<int>(0, 3))));
                break;
            case 22:
                editor.setFps(input.ConsumeIntegralInRange<int64_t>(-2, 100));
                break;
            case 23:
                editor.playback();
                break;
            case 24:
                e.timers.advance(std::chrono::milliseconds(input.ConsumeIntegralInRange<int>(0, 5000)));
                break;
            case 25:
                e.workbench.cancelJob();
                break;
            case 26:
                e.settle();
                break;
            case 27:
                editor.applyPreset(
                    exportPresets[input.ConsumeIntegralInRange<size_t>(0, exportPresets.size() - 1)].name);
                break;
            case 28:
                editor.undo();
                break;
            case 29:
                editor.redo();
                break;
            case 30:
                // Begin and end are not paired: a change may be begun twice, ended without a
                // beginning or left open when the input ends.
                if (input.ConsumeBool()) {
                    editor.beginChange("Lossy");
                } else {
                    editor.endChange();
                }
                break;
        }
        // Runs before any settling, so the rules must hold while work is still queued, not just
        // once it is done.
        e.check();
    }
    // Stopping comes before the queues are run, and the last check then covers what that work did
    // to the editor. An empty input skips the loop and comes straight here with a fresh editor.
    editor.stop();
    e.settle();
    e.check();
    return 0;
}
