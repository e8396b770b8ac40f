// SPDX-License-Identifier: GPL-3.0-or-later
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/editor/EditorFixture.h"
#include "tests/hostile/Interpose.h"
#include "tests/core/ScratchFolder.h"

namespace {

// The editor over fake media, cancelled by the fakes themselves at exact points of a job; exports go
// through the real file helpers into a scratch folder, with a private temporary folder.
class Cancellation : public EditorTest {
protected:
    // The cases below count on both lines: the starting frame gives an import something to leave
    // unchanged, and 10 frames a second makes a clip of 0.3 seconds yield three pictures.
    void SetUp() override {
        frames({"A"});
        editor.setFps(10);
    }
    // The rename hook can hold references to locals of a test, so it is emptied here even when an
    // assertion ended that test early.
    void TearDown() override { onRename({}); }

    // `onPicture` receives a picture's time, which lets a test cancel from inside the running job.
    mediafakes::FakeClip clipOf(double seconds, std::function<void(MediaTime)> onPicture = {}) {
        mediafakes::FakeClip made;
        made.duration = seconds;
        made.onPicture = std::move(onPicture);
        return made;
    }

    // A document of `count` stills, each on its own.
    void document(int count) {
        clear();
        std::vector<std::filesystem::path> files;
        for (int i = 0; i < count; ++i) {
            // Each still gets another width, 64 + i, so no two are alike.
            files.push_back(still("frame-" + std::to_string(i) + ".png", 64 + i, 32));
        }
        import(files);
        ASSERT_EQ(editor.frames().size(), static_cast<size_t>(count));
    }

    // The job ended silently, the workbench is idle and nothing reached the folder or the temporary one.
    void expectEndedSilently(const std::vector<std::string>& folderBefore) {
        // The sheet, the output and the clipboard are checked as well as the folders, because a
        // cancelled job must not report anything either. The clipboard counter is never reset
        // here, so a test that calls this must not have copied anything earlier.
        EXPECT_FALSE(workbench.busy());
        EXPECT_FALSE(workbench.sheet());
        EXPECT_EQ(folder.names(), folderBefore);
        EXPECT_TRUE(temporary.names().empty());
        EXPECT_EQ(editor.output(), std::nullopt);
        EXPECT_EQ(clipboard.sets, 0);
    }

    ScratchFolder folder;
    ScratchFolder temporary;
    // Declared after `temporary`, whose path it takes; members are destroyed in reverse order, so
    // the override goes before the folder it points to.
    TemporaryFolderOverride privateTemporary{temporary.path()};
};

// Compares frames, revision and selection with a snapshot taken before each case, so a partly
// finished import that left its first files behind would show.
TEST_F(Cancellation, AnImportCancelledAtAnyPointAddsNothing) {
    struct Case {
        const char* name;
        // A function rather than a list, so the fake files of a case are made when its turn comes.
        std::function<std::vector<std::filesystem::path>()> files;
        bool cancelBeforeTheJob = false;
    };
    // Makes a callback that cancels once the picture time has the given value. It keeps a
    // reference to the workbench, which as part of the fixture outlives the callbacks.
    auto cancelAt = [](int64_t value, Workbench& w) {
        return [value, &w](MediaTime time) {
            if (time.value == value) {
                w.cancelJob();
            }
        };
    };
    const std::vector<Case> cases{
        {"before the first file", [this] { return std::vector{still("b.png")}; }, true},
        {"during a video",
         [&, this] {
             return std::vector{still("b.png"), clip("c.mp4", clipOf(1, cancelAt(3, workbench))),
                                still("d.png")};
         }},
        {"at the first picture of a video",
         [&, this] { return std::vector{clip("c.mp4", clipOf(1, cancelAt(0, workbench)))}; }},
        {"between two files",
         [&, this] {
             // The cancel comes with the last picture of the clip, but d.png is still to be read,
             // so the job has a later point at which to notice it. The import after the loop has
             // no such point.
             return std::vector{clip("c.mp4", clipOf(0.3, cancelAt(2, workbench))), still("d.png")};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<GIFFrame> before = editor.frames();
        const Uuid revision = editor.revision();
        const std::set<Uuid> selection = editor.selection();
        const int opensBefore = media.images.opens + media.video.opens;
        editor.importFiles(c.files());
        // The job must be queued but not yet run here: `settle` runs it, and a cancel before that
        // hits a job that has not begun.
        ASSERT_TRUE(workbench.busy());
        if (c.cancelBeforeTheJob) {
            workbench.cancelJob();
        }
        settle();
        ASSERT_EQ(editor.frames().size(), before.size());
        EXPECT_EQ(editor.frames().front().id, before.front().id);
        EXPECT_EQ(editor.revision(), revision);
        EXPECT_EQ(editor.selection(), selection);
        expectEndedSilently({});
        if (c.cancelBeforeTheJob) {
            // Cancelled while still queued, the job must not open a single file.
            EXPECT_EQ(media.images.opens + media.video.opens, opensBefore);
        }
    }
    // Asked too late, after the last picture of the last file, the import has nothing left to check and
    // finishes as usual.
    import({clip("late.mp4", clipOf(0.3, cancelAt(2, workbench)))});
    // One frame from SetUp and three pictures of the late clip.
    EXPECT_EQ(editor.frames().size(), 4u);
}

// Runs each case against the same folder, so anything one case left behind would also upset the
// next one.
TEST_F(Cancellation, AnExportCancelledAtAnyStageWritesNothing) {
    // 20 frames: canvases 1...7 make the palette, then canvas 7 + k renders frame k.
    struct Case {
        const char* name;
        bool copy = false;
        int cancelAtCanvas = 0;    // 0: not while drawing
        std::string cancelAtMove;  // the name whose move attempt cancels; empty for none
        bool cancelBeforeTheJob = false;
    };
    const std::vector<Case> cases{
        {"before the job starts", false, 0, "", true},
        {"during the palette", false, 2, "", false},
        {"during frame 5 of 20", false, 7 + 5, "", false},
        {"while the last frame is drawn", false, 7 + 20, "", false},
        {"between name tries", false, 0, "Animation 2.gif", false},
        // The move onto the free name completes, and is undone.
        {"while the file is moved into place", false, 0, "Animation 3.gif", false},
        {"a copy during frame 5 of 20", true, 7 + 5, "", false},
        {"a copy during the palette", true, 1, "", false},
    };
    // Twenty frames fix the canvas numbers in the table: 7 + 5 = 12 is frame 5, and 7 + 20 = 27 is
    // the last one.
    document(20);
    folder.write("Animation.gif", "first");
    folder.write("Animation 2.gif", "second");
    // Taken after both files exist. With these two names in use, an export tries Animation.gif,
    // Animation 2.gif and then Animation 3.gif.
    const std::vector<std::string> before = folder.names();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The count has to restart for each case, since `cancelAtCanvas` is measured from the
        // start of its export.
        media.drawing.canvases = 0;
        media.drawing.onDraw = [&] {
            if (media.drawing.canvases == c.cancelAtCanvas) {
                workbench.cancelJob();
            }
        };
        std::vector<std::string> tries;
        onRename([&](const std::string& target) {
            // Records the name before cancelling, so the attempt that triggers the cancel is the
            // last in the list unless the job wrongly goes on.
            tries.push_back(std::filesystem::path(target).filename().string());
            if (!c.cancelAtMove.empty() && tries.back() == c.cancelAtMove) {
                workbench.cancelJob();
            }
        });
        panels.save = folder / "Animation.gif";
        editor.exportGIF(c.copy);
        ASSERT_TRUE(workbench.busy());
        if (c.cancelBeforeTheJob) {
            workbench.cancelJob();
        }
        settle();
        // For the case that cancels on the free name, this also shows that the completed move was
        // taken back.
        expectEndedSilently(before);
        if (!c.cancelAtMove.empty()) {
            EXPECT_EQ(tries.back(), c.cancelAtMove);
            EXPECT_EQ(tries.front(), "Animation.gif");
        } else {
            // Cancelled before or during drawing, the export must not have reached the first move.
            EXPECT_TRUE(tries.empty());
        }
        EXPECT_EQ(contents(folder / "Animation.gif"), "first");
        EXPECT_EQ(contents(folder / "Animation 2.gif"), "second");
    }
    // Uncancelled, the same export takes the next free name.
    media.drawing.onDraw = nullptr;
    // Both hooks refer to `c` and `tries` of the finished loop, so they must be gone before the
    // next export runs.
    onRename({});
    editor.exportGIF(false);
    settle();
    ASSERT_TRUE(workbench.sheet());
    // The name is free again because the cancelled export onto it was undone.
    EXPECT_EQ(workbench.sheet()->detail, "Animation 3.gif");
    EXPECT_TRUE(temporary.names().empty());
}

// Starts an import and then an export, and during each one asks for more work in five further
// ways, all of which must be refused outright rather than queued.
TEST_F(Cancellation, WhileAJobRunsNothingElseStartsOrWaits) {
    editor.registerWithWorkbench();
    const std::vector<std::function<void()>> jobs{
        [&] { editor.importFiles({clip("long.mp4", clipOf(1))}); },
        [&] {
            panels.save = folder / "Animation.gif";
            editor.exportGIF(false);
        },
    };
    for (const auto& start : jobs) {
        const size_t framesBefore = editor.frames().size();
        const int saves = panels.saveShown;
        start();
        ASSERT_TRUE(workbench.busy());
        // Starting an export may show the save panel itself, so the refused calls are measured
        // from here and not from `saves`.
        const int savesAfterStart = panels.saveShown;
        // Gives the file panel an answer, so a panel opened by mistake would bring picked.png into
        // the document.
        panels.files = std::vector<std::filesystem::path>{still("picked.png")};
        editor.importFiles({still("late.png")});
        editor.exportGIF(false);
        editor.exportGIF(true);
        workbench.open({still("opened.png")});
        workbench.pick();
        EXPECT_FALSE(workbench.pickURLs());
        EXPECT_EQ(background.queued(), 1u);
        EXPECT_EQ(panels.filesShown, 0);
        EXPECT_EQ(panels.saveShown, savesAfterStart);
        settle();
        EXPECT_FALSE(workbench.busy());
        // A refused file must not be kept for later, which would import it once the job ends.
        EXPECT_TRUE(workbench.pending().empty());
        EXPECT_EQ(clipboard.sets, 0);
        // Only the running job's work arrived; the refused files are not imported later either.
        for (const GIFFrame& frame : editor.frames()) {
            EXPECT_NE(frame.url.filename(), "late.png");
            EXPECT_NE(frame.url.filename(), "opened.png");
            EXPECT_NE(frame.url.filename(), "picked.png");
        }
        EXPECT_GE(editor.frames().size(), framesBefore);
        EXPECT_LE(panels.saveShown - saves, 1);
    }
    // Of all the exports asked for, one alone wrote a file: the one that was started as a job.
    EXPECT_EQ(folder.names(), std::vector<std::string>{"Animation.gif"});
}

}  // namespace
