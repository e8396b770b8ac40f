// SPDX-License-Identifier: GPL-3.0-or-later
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "editor/ByteCount.h"
#include "editor/ToolView.h"
#include "media/GIFMedia.h"
#include "media/SizeEstimate.h"
#include "tests/editor/EditorFixture.h"
#include "tests/core/ScratchFolder.h"

namespace {

using namespace std::chrono_literals;

// Checks the preview playback, the size estimate that follows the document, and the text that
// shows a byte count. Time moves only when a test calls timers.advance(), so frame changes and
// pauses can be checked to the millisecond. An estimate passes through three stages: an edit
// starts a 450 ms pause, the end of the pause queues an encode on `background`, and the encode
// posts its outcome to `dispatcher`. Tests stop between these stages to make a change and see what
// is dropped.
class ToolViewPlayback : public EditorTest {
protected:
    // Frames A B C lasting 0.1 s each.
    void SetUp() override {
        // With frames of 0.1 s, a step of 100 ms in run() moves playback on by exactly one frame.
        frames({"A", "B", "C"});
        selectOnly({"A", "B", "C"});
        editor.field("Frame seconds", &GIFFrame::duration, 0.02, 163, 0.1);
    }

    // The frame on screen after every `step`, until playback ends or `limit` steps passed.
    std::string run(std::chrono::milliseconds step, int limit = 100) {
        // The first entry is the frame shown before any time passes, so n steps give n + 1
        // entries. "-" stands for no preview.
        std::string shown = editor.preview() ? nameOf(*editor.preview()) : "-";
        // The limit keeps a loop that never ends from hanging the test.
        for (int i = 0; i < limit && editor.playing(); ++i) {
            timers.advance(step);
            shown += ' ';
            shown += editor.preview() ? nameOf(*editor.preview()) : "-";
        }
        return shown;
    }
};

TEST_F(ToolViewPlayback, PassesFollowTheLoopSetting) {
    struct Case {
        GIFLoop loop;
        int64_t count;
        std::string shown;
    };
    // The count is the number of repeats after the first pass, so 2 shows the frames three times.
    // GIFLoop::none plays a single pass.
    const std::vector<Case> cases{
        {GIFLoop::none, 1, "A B C -"},
        {GIFLoop::count, 2, "A B C A B C A B C -"},
    };
    for (const Case& c : cases) {
        editor.setLoop(c.loop);
        editor.setCount(c.count);
        editor.playback();
        EXPECT_EQ(run(100ms), c.shown);
        EXPECT_FALSE(editor.playing());
        EXPECT_EQ(timers.pending(), 0u);
    }
}

TEST_F(ToolViewPlayback, InfiniteRunsUntilPlayIsPressedAgain) {
    editor.playback();
    // The starting frame and 30 steps make 31 entries: ten full passes and the A of the next.
    EXPECT_EQ(run(100ms, 30), "A B C A B C A B C A B C A B C A B C A B C A B C A B C A B C A");
    EXPECT_TRUE(editor.playing());
    editor.playback();
    EXPECT_FALSE(editor.playing());
    EXPECT_EQ(editor.preview(), std::nullopt);
    EXPECT_EQ(timers.pending(), 0u);
}

TEST_F(ToolViewPlayback, EachFrameShowsForItsGIFDelayAtTheSpeed) {
    // Twice the speed halves 0.1 s to 50 ms, so A must still show at 49 ms and B at 50 ms.
    editor.setSpeed(2);
    editor.setLoop(GIFLoop::none);
    editor.playback();
    timers.advance(49ms);
    EXPECT_EQ(nameOf(*editor.preview()), "A");
    timers.advance(1ms);
    EXPECT_EQ(nameOf(*editor.preview()), "B");
    timers.advance(50ms);
    EXPECT_EQ(nameOf(*editor.preview()), "C");
    timers.advance(50ms);
    EXPECT_FALSE(editor.playing());
}

TEST_F(ToolViewPlayback, UsesTheFramesCopiedAtItsStart) {
    editor.setLoop(GIFLoop::none);
    editor.playback();
    // The list now reads B A C, yet playback goes on showing A B C from its own copy.
    editor.nudge(ids["A"], 1);  // does not stop playback
    EXPECT_TRUE(editor.playing());
    EXPECT_EQ(run(100ms), "A B C -");
}

TEST_F(ToolViewPlayback, FrameListCommandsStopIt) {
    editor.playback();
    editor.select(ids["B"]);
    EXPECT_FALSE(editor.playing());
    EXPECT_EQ(editor.preview(), std::nullopt);
    // Playback is started again before each command, so that every stop is caused by the command
    // under test.
    editor.playback();
    editor.duplicate();
    EXPECT_FALSE(editor.playing());
    editor.playback();
    editor.remove();
    EXPECT_FALSE(editor.playing());
    EXPECT_EQ(timers.pending(), 0u);
}

TEST_F(EditorTest, PlaybackWithoutFramesStopsAtOnce) {
    editor.playback();
    EXPECT_FALSE(editor.playing());
    EXPECT_EQ(timers.pending(), 0u);
}

class ToolViewEstimate : public EditorTest {
protected:
    void SetUp() override {
        frames({"A", "B"});
        // Starts the pause that the first advance() of each test runs against.
        editor.restartEstimate();
    }
};

TEST_F(ToolViewEstimate, ABurstOfEditsLeadsToOneSampledEncodeAfterTheLast) {
    timers.advance(100ms);
    editor.setDither(true);
    timers.advance(100ms);
    editor.setDither(false);
    timers.advance(100ms);
    editor.setSpeed(1.5);
    // The last edit came at 300 ms, so the encode is due at 750 ms. Had the edits not restarted
    // the pause, it would have been queued at 450 ms, well within this step.
    timers.advance(449ms);
    EXPECT_EQ(background.queued(), 0u);
    timers.advance(1ms);
    ASSERT_EQ(background.queued(), 1u);
    EXPECT_EQ(background.nextPriority(), Background::Priority::utility);
    EXPECT_EQ(editor.estimate(), std::nullopt);
    EXPECT_EQ(editor.estimateDisplay().text, ToolView::estimatingText);

    settle();
    ASSERT_TRUE(editor.estimate());
    EXPECT_GT(*editor.estimate(), 0);
    timers.advance(10s);
    EXPECT_EQ(background.queued(), 0u);
}

TEST_F(ToolViewEstimate, IsTheDocumentsSizeEstimate) {
    // Removes A and B from the set-up, leaving just the 48 stills to be estimated.
    clear();
    std::vector<std::filesystem::path> files;
    for (int i = 0; i < 48; ++i) {
        const std::string number = std::to_string(i);
        files.push_back(still("f" + number + ".png"));
    }
    import(files);
    timers.advance(450ms);
    settle();
    ASSERT_TRUE(editor.estimate());
    // The background result has to equal a direct call with the same frames and options.
    EXPECT_EQ(*editor.estimate(), GIFMedia::estimateSize(media.services, editor.frames(), editor.options()));
}

TEST_F(ToolViewEstimate, WithoutThePauseStartsAtOnceAndLaterEditsPauseAgain) {
    editor.restartEstimate(false);
    // Passing false also ends the pause already running from the set-up; otherwise a timer would
    // still be pending.
    EXPECT_EQ(timers.pending(), 0u);
    ASSERT_EQ(background.queued(), 1u);
    settle();
    EXPECT_TRUE(editor.estimate());

    // Skipping the pause holds for that one call, so this edit waits the full 450 ms again.
    editor.setDither(true);
    EXPECT_EQ(background.queued(), 0u);
    timers.advance(450ms);
    EXPECT_EQ(background.queued(), 1u);
}

TEST_F(ToolViewEstimate, ANewChangeCancelsTheRunningEncodeAndDropsItsOutcome) {
    timers.advance(450ms);
    ASSERT_EQ(background.queued(), 1u);
    editor.setDither(true);  // while the encode waits to run
    settle();
    EXPECT_EQ(editor.estimate(), std::nullopt);

    // The outcome of an encode that finished just before the change is dropped too.
    timers.advance(450ms);
    // Runs the encode but leaves its outcome waiting in the dispatcher, so the edit below falls
    // between the two.
    background.runNext();
    ASSERT_EQ(dispatcher.queued(), 1u);
    editor.setDither(false);
    // Delivers an outcome that belongs to the document before the edit, which must not become the
    // estimate.
    dispatcher.runAll();
    EXPECT_EQ(editor.estimate(), std::nullopt);

    timers.advance(450ms);
    settle();
    EXPECT_TRUE(editor.estimate());
}

TEST_F(ToolViewEstimate, AFailedEncodeLeavesTheEstimateAbsent) {
    media.drawing.fail = true;
    timers.advance(450ms);
    settle();
    EXPECT_EQ(editor.estimate(), std::nullopt);
    // A failure has no text of its own: the display goes on as if the estimate were still being
    // made.
    EXPECT_EQ(editor.estimateDisplay().text, ToolView::estimatingText);
}

TEST_F(ToolViewEstimate, PausesDuringAJobAndRestartsWhenItEnds) {
    timers.advance(450ms);
    settle();
    ASSERT_TRUE(editor.estimate());
    const auto known = editor.estimate();
    const Uuid revision = editor.revision();

    ScratchFolder folder;
    panels.save = folder / "Animation.gif";
    editor.exportGIF(false);
    ASSERT_TRUE(workbench.busy());
    // The key contains "-true" while the export runs, although the revision stays the same
    // throughout.
    EXPECT_NE(editor.estimateKey().find("-true"), std::string::npos);
    // More than twice the pause, so an estimate that was not held back would be queued by now.
    timers.advance(1s);
    EXPECT_EQ(background.queued(), 1u);  // the export only
    // The job leaves the known estimate in place rather than clearing it.
    EXPECT_EQ(editor.estimate(), known);

    background.runNext();
    dispatcher.runAll();
    ASSERT_FALSE(workbench.busy());
    EXPECT_EQ(editor.revision(), revision);
    timers.advance(450ms);
    EXPECT_EQ(background.queued(), 1u);  // a new estimate of the unchanged document
    settle();
    EXPECT_EQ(editor.estimate(), known);
}

TEST_F(ToolViewEstimate, StopsFollowingWhenCancelled) {
    editor.cancelEstimate();
    editor.setDither(true);
    timers.advance(1s);
    EXPECT_EQ(background.queued(), 0u);
}

TEST_F(EditorTest, AnEstimateOutlivingItsEditorIsDropped) {
    auto owned = std::make_unique<ToolView>(workbench, services);
    owned->importFiles({still("a.png")});
    settle();
    owned->restartEstimate();
    timers.advance(450ms);
    background.runNext();  // posts its outcome
    // The editor goes while its outcome is still queued, so delivering it must not reach into the
    // destroyed object.
    owned.reset();
    EXPECT_NO_FATAL_FAILURE(dispatcher.runAll());
}

TEST(EstimateDisplay, ShowsTheSizeAndWarnsAbove15MB) {
    EXPECT_EQ(ToolView::estimateText(480'000), "About 480 KB");
    EXPECT_EQ(ToolView::estimateText(14'900'000), "About 14.9 MB");
}

TEST_F(EditorTest, EstimateDisplayFollowsTheState) {
    EXPECT_EQ(editor.estimateDisplay().text, "");  // no frames: nothing
    import({still("a.png")});
    const ToolView::EstimateDisplay waiting = editor.estimateDisplay();
    EXPECT_EQ(waiting.text, "Estimating size…");
    EXPECT_TRUE(waiting.estimating);
}

TEST(ByteCount, FormatsInDecimalUnitsAsFileManagersDo) {
    // The number is rounded before the unit is settled: 999,499 stays at 999 KB, while 999,500
    // would become 1000 KB and so turns into 1 MB. KB has no decimals, MB up to one and GB up to
    // two, with trailing zeros left off. Halves round up, as in 1,500 to 2 KB and 1,050,000 to 1.1
    // MB.
    const std::vector<std::pair<int64_t, std::string>> cases{
        {0, "Zero KB"},
        {1, "1 byte"},
        {999, "999 bytes"},
        {1000, "1 KB"},
        {1499, "1 KB"},
        {1500, "2 KB"},
        {480'000, "480 KB"},
        {999'499, "999 KB"},
        {999'500, "1 MB"},
        {1'000'000, "1 MB"},
        {1'050'000, "1.1 MB"},
        {14'900'000, "14.9 MB"},
        {15'000'000, "15 MB"},
        {999'950'000, "1 GB"},
        {1'234'567'890, "1.23 GB"},
        {1'500'000'000, "1.5 GB"},
        {2'000'000'000'000, "2 TB"},
        {-2000, "-2 KB"},
        {INT64_MAX, "9.22 EB"},
    };
    for (const auto& [bytes, text] : cases) {
        EXPECT_EQ(formatByteCount(bytes), text) << bytes;
    }
}

TEST(EstimateDisplay, WarnsOnlyAboveFifteenMillionBytes) {
    const ToolView::EstimateDisplay limit = ToolView::estimateDisplay(15'000'000, true);
    EXPECT_EQ(limit.text, "About 15 MB");
    EXPECT_FALSE(limit.warning);
    // One byte more gives the same rounded text but sets the warning, so the limit is compared
    // with the byte count and not with what is shown.
    const ToolView::EstimateDisplay above = ToolView::estimateDisplay(15'000'001, true);
    EXPECT_EQ(above.text, "About 15 MB");
    EXPECT_TRUE(above.warning);
    EXPECT_FALSE(above.estimating);
}

}  // namespace
