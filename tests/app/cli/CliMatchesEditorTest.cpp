// SPDX-License-Identifier: GPL-3.0-or-later
// The command line keeps no rule of its own: what it writes is byte for byte what the editor exports
// for the document its options describe, built here in-process by the editor's own commands.

#include "editor/EditorServices.h"
#include "editor/SRGBColor.h"
#include "editor/ToolView.h"
#include "platform/desktop/QtDispatcher.h"
#include "platform/desktop/QtTimers.h"
#include "platform/desktop/ThreadBackground.h"
#include "platform/drawing/QtDrawing.h"
#include "platform/images/StillImageDecoder.h"
#include "platform/animation/AnimatedPictureDecoder.h"
#include "platform/video/FfmpegVideoDecoder.h"
#include "core/Workbench.h"
#include "tests/app/cli/CliRun.h"
#include "tests/core/ScratchFolder.h"
#include "tests/support/Fakes.h"
#include "tests/support/GifDecoder.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// The editor over the program's real services, on this thread's event loop.
struct InProcessEditor {
    // Members are built in this order and destroyed in reverse, so each one must come after those
    // it is handed: clips before video, and the workbench with all the services before the editor
    // that uses them.
    QtDispatcher dispatcher;
    QtTimers timers;
    ThreadBackground threads;
    StillImageDecoder images;
    FfmpegVideoDecoder clips;
    AnimatedPictureDecoder video{clips};
    QtDrawing drawing;
    FakePanels panels;
    FakeClipboard clipboard;
    FakeFileManager fileManager;
    Workbench workbench{dispatcher, threads, panels};
    ToolView editor{workbench, EditorServices{MediaServices{images, video, drawing}, dispatcher, timers,
                                              threads, panels, clipboard, fileManager}};

    void waitForJob() {
        // WaitForMoreEvents lets this thread sleep until an event comes instead of spinning. With
        // no job running the loop ends at once.
        while (workbench.busy()) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents);
        }
    }
    // Selects the first frame, then passes true to stretch the selection to the last. There must
    // be a frame, since front() and back() of an empty list are undefined.
    void selectAll() {
        editor.select(editor.frames().front().id);
        editor.select(editor.frames().back().id, true);
    }
    void selectStills() {
        bool first = true;
        // The loop walks a copy, so its references stay valid whatever select() does to the
        // editor's own list. Frames with no time count as stills. The first one found starts a new
        // selection and the later ones join it.
        for (const GIFFrame& frame : std::vector<GIFFrame>(editor.frames())) {
            if (!frame.time) {
                editor.select(frame.id, false, !first);
                first = false;
            }
        }
    }
};

// One document described twice: `options` for the command line, the two functions for the editor.
// Settings that must be in place when the files come in go in beforeImport, and those that need
// frames to act on go in afterImport.
struct Case {
    std::string name;
    std::vector<std::string> options;
    std::function<void(ToolView&)> beforeImport;
    std::function<void(InProcessEditor&)> afterImport;
};

TEST(CliMatchesEditor, WritesWhatTheEditorExportsForTheSameDocument) {
    const std::vector<std::string> inputs = {fixture("images/orientation-6.jpg"),
                                             fixture("video/clip-2s.mp4"), fixture("images/alpha.png")};
    const std::vector<Case> cases = {
        {"defaults", {}, [](ToolView&) {}, [](InProcessEditor&) {}},
        {"everything",
         {"--preset",     "chat",    "--size",    "largest", "--fps",     "10",         "--fit",
          "fill",         "--scale", "90",        "--align", "left",      "--duration", "0.5",
          "--speed",      "2",       "--loop",    "3",       "--quality", "high",       "--dither",
          "--background", "336699",  "--smaller", "--lossy", "20"},
         [](ToolView& editor) {
             // The frame rate is set before the import because the clip is turned into frames
             // there.
             editor.setFps(10);
             editor.setSizing(CanvasSizing::largest);
         },
         [](InProcessEditor& in) {
             ToolView& e = in.editor;
             // The preset comes first so that the later calls override it, as the options do: it
             // sets a speed of 1.25, which setSpeed(2) then replaces.
             e.applyPreset("Chat");
             // Fit, scale and alignment act on the selection, so every frame has to be selected
             // before them.
             in.selectAll();
             e.chooseFit(GIFFit::fill);
             e.field("Scale %", &GIFFrame::scale, 1, 1000, 90);
             e.align("Left");
             // The selection narrows to the stills here, as --duration leaves the clip's frames
             // with their own timing.
             in.selectStills();
             e.field("Frame seconds", &GIFFrame::duration, 0.02, 163, 0.5);
             e.setSpeed(2);
             e.setLoop(GIFLoop::count);
             e.commitRepeats(3);
             e.setQuality(GIFQuality::high);
             e.setDither(true);
             e.setSmaller(true);
             e.setLossy(20);
             e.setTransparent(false);
             // The same colour as 336699: 0x33 is 51, and 51 / 255 is 0.2, with 0.4 and 0.6 for
             // the other two.
             e.setBackground(SRGBColor{0x33 / 255.0, 0x66 / 255.0, 0x99 / 255.0});
         }},
        {"width and height unlock the ratio",
         {"--width", "100", "--height", "30", "--loop", "once", "--fit", "stretch"},
         [](ToolView&) {},
         [](InProcessEditor& in) {
             // The lock must go first. While it holds, setting one side moves the other, and 100
             // by 30 could not be reached.
             in.editor.setLocked(false);
             in.editor.setWidth(100);
             in.editor.setHeight(30);
             in.selectAll();
             in.editor.chooseFit(GIFFit::stretch);
             in.editor.setLoop(GIFLoop::none);
         }},
        {"ratio keeps the width given",
         {"--ratio", "1:1", "--width", "64", "--align", "bottom", "--quality", "compact"},
         [](ToolView&) {},
         [](InProcessEditor& in) {
             // The ratio goes before the width, so the width is the last word and the height
             // follows it: 64 by 64.
             in.editor.setRatio(1);
             in.editor.setWidth(64);
             in.selectAll();
             in.editor.align("Bottom");
             in.editor.setQuality(GIFQuality::compact);
         }},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder;

        std::vector<std::string> args = c.options;
        args.insert(args.end(), {"--quiet", "-o", "cli.gif"});
        args.insert(args.end(), inputs.begin(), inputs.end());
        const CliResult run = runCli(args, folder.path());
        ASSERT_EQ(run.status, 0) << run.err;
        ASSERT_EQ(run.out, (folder / "cli.gif").string() + "\n");

        // A fresh editor for each case keeps the settings of one from reaching the next.
        InProcessEditor in;
        c.beforeImport(in.editor);
        in.editor.importFiles(std::vector<std::filesystem::path>(inputs.begin(), inputs.end()));
        // The import runs as a job, and afterImport selects frames, so it has to wait until they
        // are there.
        in.waitForJob();
        c.afterImport(in);
        // The answer the fake save panel gives when the export asks where to write.
        in.panels.save = folder / "editor.gif";
        in.editor.exportGIF(false);
        in.waitForJob();
        ASSERT_EQ(in.editor.output(), folder / "editor.gif");

        const std::string written = contents(folder / "cli.gif");
        EXPECT_EQ(written, contents(folder / "editor.gif"));
        // Two equal files could both be broken, so the bytes must also decode as a GIF.
        EXPECT_NO_THROW(
            decodeGif(std::span(reinterpret_cast<const uint8_t*>(written.data()), written.size())));
    }
}

// Equal files would not show an option that both sides ignore, so this test checks fixed numbers
// in the decoded GIF.
TEST(CliMatchesEditor, TheOptionsReachTheFile) {
    ScratchFolder folder;
    const CliResult run = runCli({"--quiet", "--preset", "chat", "--loop", "3", "--fps", "10",
                                  fixture("images/opaque.png"), fixture("video/clip-2s.mp4")},
                                 folder.path());
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string written = contents(folder / "Animation.gif");
    const DecodedGif gif =
        decodeGif(std::span(reinterpret_cast<const uint8_t*>(written.data()), written.size()));
    // The preset's width, eight times the first frame's 40, which makes the height 8 × 24 = 192.
    EXPECT_EQ(gif.width, 320);
    EXPECT_EQ(gif.height, 192);  // the first frame's 40 × 24 kept by the lock
    EXPECT_EQ(gif.loopCount, 3);
    EXPECT_EQ(gif.images.size(), 21u);        // 2 s of video at 10 fps after the image
    // GIF delays count hundredths of a second: 1 / 1.25 is 0.8 s, or 80.
    EXPECT_EQ(gif.images.front().delay, 80);  // 1 s at the preset's speed 1.25
}

}  // namespace
