// SPDX-License-Identifier: GPL-3.0-or-later
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "editor/FitUnder.h"
#include "editor/ToolView.h"
#include "media/SizeEstimate.h"
#include "tests/editor/EditorFixture.h"
#include "tests/core/ScratchFolder.h"

namespace {

// A document of a 1 s clip at 25 fps whose every picture differs, and a still, with dithering on.
class ToolViewFit : public EditorTest {
protected:
    // Builds a document of 26 frames: 25 from one second of clip at 25 fps, then the still. The
    // rate is set before the import so that the clip is taken at it.
    void SetUp() override {
        mediafakes::FakeClip c;
        c.duration = 1.0;
        c.pattern = [](MediaTime t, int64_t width, int64_t height) {
            auto picture = std::make_shared<Picture>();
            picture->width = width;
            picture->height = height;
            picture->rgba.resize(static_cast<size_t>(width * height * 4));
            for (int64_t i = 0; i < width * height; ++i) {
                // Evaluated left to right, so the column is scaled before the division: at width
                // 640, column 320 gives 320 × 255 / 640 = 127 and the last column gives 254.
                const auto x = static_cast<uint8_t>(i % width * 255 / width);
                const auto y = static_cast<uint8_t>(i / width * 255 / height);
                uint8_t* p = &picture->rgba[static_cast<size_t>(i * 4)];
                p[0] = x;
                // The time term is what makes the pictures differ. The cast wraps at 256, but 9 is
                // odd, so two values of t.value less than 256 apart never give the same green.
                // With repeated pictures, thinning would have nothing distinct to drop and its
                // rates would not be offered.
                p[1] = static_cast<uint8_t>(y + t.value * 9);
                p[2] = static_cast<uint8_t>((x ^ y) + t.value * 3);
                p[3] = 255;
            }
            return SharedPicture(std::move(picture));
        };
        editor.setFps(25);
        import({clip("c.mp4", c), still("s.png", 640, 360)});
        editor.setDither(true);
        editor.setQuality(GIFQuality::high);
    }

    // Estimates afresh from the editor's present frames and options, without going through
    // editor.estimate(), so a test can check the one against the other.
    int64_t estimateNow() const {
        return GIFMedia::estimateSize(media.services, editor.frames(), editor.options());
    }

    // What the inspector shows and exports: every option, the canvas and the frames.
    struct Document {
        GIFOptions options;
        size_t frames;
        Uuid revision;
    };
    // Copies the values, so a snapshot stays as it was while the editor changes. Equal revisions
    // before and after are how the tests show that the document was left alone.
    Document document() const { return {editor.options(), editor.frames().size(), editor.revision()}; }
};

TEST_F(ToolViewFit, AFitSetsTheLimitAndChangesTheSettingsByTheCommands) {
    const int64_t before = estimateNow();
    // A quarter of today's estimate needs more than dithering and the smaller file.
    const int64_t limit = before / 4;
    int notified = 0;
    // The callback holds a reference to notified, which is declared first and so outlives the
    // subscription.
    Subscription watch = editor.observers().subscribe([&] { ++notified; });
    editor.fitUnder(limit);
    // The background thread is manual, so the job has started but done no work yet. That is the
    // moment to look at its progress sheet, before settle() runs it to the end.
    ASSERT_TRUE(workbench.busy());
    EXPECT_TRUE(workbench.sheet()->title.starts_with("Fitting under ")) << workbench.sheet()->title;
    settle();

    EXPECT_EQ(editor.limit(), limit);
    EXPECT_FALSE(editor.options().dither);
    EXPECT_TRUE(editor.options().smaller);
    EXPECT_LT(editor.options().width, 640);
    EXPECT_EQ(editor.sizing(), CanvasSizing::manual);
    EXPECT_EQ(editor.options().height,
              canvasDimension(static_cast<double>(editor.options().width) / (16.0 / 9)));
    // Estimates the document again as it now stands, which shows that the settings really applied
    // fit, and not just the figure the search reported.
    EXPECT_LE(static_cast<double>(estimateNow()), 0.95 * static_cast<double>(limit));
    // The fit's own estimate stands until the next one.
    ASSERT_TRUE(editor.estimate());
    EXPECT_LE(static_cast<double>(*editor.estimate()), 0.95 * static_cast<double>(limit));
    EXPECT_GT(notified, 2);
}

// However many settings a fit gives up, one step takes them back, and the limit with them.
TEST_F(ToolViewFit, OneStepUndoesAFitAndItsLimit) {
    const Document before = document();
    const size_t steps = editor.history().undoCount();
    // A fortieth is small enough that the fit must thin the clip as well as change options. The
    // assertion on the frame count below guards this: without thinning, the undo would not be
    // shown to bring frames back.
    editor.fitUnder(estimateNow() / 40);
    settle();
    const std::optional<int64_t> limit = editor.limit();
    ASSERT_TRUE(limit);
    ASSERT_LT(editor.frames().size(), before.frames) << "the clip was thinned";
    const Document fitted = document();
    EXPECT_EQ(editor.history().undoCount(), steps + 1);
    EXPECT_EQ(editor.undoTitle(), "Undo Fit Under");

    editor.undo();
    EXPECT_EQ(editor.limit(), std::nullopt);
    EXPECT_FALSE(editor.lastFit());
    EXPECT_EQ(editor.frames().size(), before.frames);
    EXPECT_TRUE(editor.options().dither);
    EXPECT_EQ(editor.options().width, before.options.width);
    EXPECT_EQ(editor.options().quality, before.options.quality);

    editor.redo();
    EXPECT_EQ(editor.limit(), limit);
    EXPECT_TRUE(editor.lastFit());
    EXPECT_EQ(editor.frames().size(), fitted.frames);
    EXPECT_EQ(editor.options().width, fitted.options.width);
    EXPECT_EQ(editor.options().smaller, fitted.options.smaller);

    // Clearing the limit is no step, and a later undo does not bring it back.
    editor.clearLimit();
    EXPECT_EQ(editor.undoTitle(), "Undo Fit Under");
    // Undoing the fit itself would leave no limit in either case. A newer step is undone instead,
    // which returns to the fitted document, where a limit stored with the step would reappear.
    editor.setLossy(10);
    editor.undo();
    EXPECT_EQ(editor.limit(), std::nullopt);
}

// The search accepts the untouched settings, so no command runs. Setting or clearing the limit
// leaves the revision as it was.
TEST_F(ToolViewFit, ADocumentThatFitsAlreadyOnlyGetsTheLimit) {
    const Document before = document();
    editor.fitUnder(10'000'000'000);
    settle();
    EXPECT_EQ(editor.limit(), 10'000'000'000);
    EXPECT_EQ(editor.revision(), before.revision);
    EXPECT_TRUE(editor.options().dither);

    editor.clearLimit();
    EXPECT_EQ(editor.limit(), std::nullopt);
    EXPECT_EQ(editor.revision(), before.revision);
}

TEST_F(ToolViewFit, WhenNothingFitsItSaysSoAndChangesNothing) {
    const Document before = document();
    // Too few bytes even for the smallest settings. The search gives up settings on its own
    // copies, so a failed fit must leave no partial change in the editor.
    editor.fitUnder(200);
    settle();
    ASSERT_TRUE(workbench.sheet());
    const std::string& title = workbench.sheet()->title;
    EXPECT_TRUE(title.starts_with("Can’t fit under 200 bytes: the smallest settings give about ")) << title;
    EXPECT_TRUE(title.ends_with(".")) << title;
    EXPECT_EQ(editor.limit(), std::nullopt);
    EXPECT_EQ(editor.revision(), before.revision);
    EXPECT_EQ(editor.frames().size(), before.frames);
    EXPECT_TRUE(editor.options().dither);
    EXPECT_EQ(editor.options().width, 640);
    EXPECT_EQ(editor.options().quality, GIFQuality::high);
}

TEST_F(ToolViewFit, ACancelledFitChangesNothing) {
    const Document before = document();
    editor.fitUnder(estimateNow() / 4);
    // Cancelled before any background work has run. The settle() after it runs whatever is still
    // queued, to show that late results are not applied.
    workbench.cancelJob();
    settle();
    EXPECT_EQ(editor.limit(), std::nullopt);
    EXPECT_EQ(editor.revision(), before.revision);
    EXPECT_FALSE(workbench.busy());
}

TEST_F(ToolViewFit, ThinningClipsDropsFramesFromTheSelection) {
    selectOnly({});
    editor.select(editor.frames().at(1).id);
    // The last argument adds to the selection instead of replacing it, so frames 1 and 2 are both
    // selected.
    editor.select(editor.frames().at(2).id, false, true);
    // Each tenth of a second keeps its first frame. Frames 1 and 2, at 0.04 s and 0.08 s, share
    // the first tenth with frame 0, and the next one kept is frame 3 at 0.12 s.
    editor.thinClips(10);
    // 25 pictures become 10, the still stays; frame 1 (1/25 s) is dropped, frame 2 (2/25 s) too.
    EXPECT_EQ(editor.frames().size(), 11u);
    EXPECT_TRUE(editor.selection().empty());
}

TEST_F(ToolViewFit, NothingOverTheLimitIsEverWritten) {
    ScratchFolder folder;
    editor.fitUnder(estimateNow() / 2);
    settle();
    ASSERT_TRUE(editor.limit());
    const int64_t limit = *editor.limit();
    // The user widens the canvas far beyond what the fit chose.
    for (double width : {900.0, 1600.0}) {
        SCOPED_TRACE(width);
        editor.setWidth(width);
        // Each width has its own file name, so a file written in the first pass cannot pass for
        // the second one's result.
        const std::filesystem::path target =
            folder / (std::string("w").append(std::to_string(static_cast<int>(width))).append(".gif"));
        panels.save = target;
        editor.exportGIF(false);
        settle();
        ASSERT_TRUE(workbench.sheet());
        // Either outcome is allowed: a file within the limit, perhaps after one narrower try, or a
        // refusal that leaves no file. What must not happen is a file over the limit.
        if (std::filesystem::exists(target)) {
            EXPECT_LE(static_cast<int64_t>(std::filesystem::file_size(target)), limit);
            EXPECT_EQ(workbench.sheet()->title, "GIF saved");
            EXPECT_EQ(editor.output(), target);
        } else {
            EXPECT_EQ(workbench.sheet()->title, "Couldn’t finish");
            EXPECT_TRUE(workbench.sheet()->detail.starts_with("The GIF came out at "))
                << workbench.sheet()->detail;
        }
    }
}

// One still of noise, whose bytes go about as its area.
class ToolViewLimitedExport : public EditorTest {
protected:
    void SetUp() override {
        mediafakes::FakeImage image;
        image.properties = ImageProperties{640, 360, std::nullopt};
        image.uprightWidth = 640;
        image.uprightHeight = 360;
        image.pattern = [](int64_t width, int64_t height) {
            auto picture = std::make_shared<Picture>();
            picture->width = width;
            picture->height = height;
            picture->rgba.resize(static_cast<size_t>(width * height * 4));
            uint32_t state = 12345;
            for (size_t i = 0; i < picture->rgba.size(); ++i) {
                // The seed is fixed and unsigned arithmetic wraps, so a given size yields the same
                // noise on every run. The top byte is used because the low bits of such a
                // generator repeat after short periods.
                state = state * 1103515245 + 12345;
                picture->rgba[i] = i % 4 == 3 ? 255 : static_cast<uint8_t>(state >> 24);
            }
            return SharedPicture(std::move(picture));
        };
        // Registered directly because still() makes an image without a pattern.
        media.images.files["/in/noise.png"] = image;
        import({"/in/noise.png"});
        editor.setTransparent(false);
    }

    // Gives the file's size, or -1 if none was written. The save panel's answer must be in place
    // before the export asks for it.
    int64_t exported(const std::filesystem::path& target) {
        panels.save = target;
        editor.exportGIF(false);
        settle();
        return std::filesystem::exists(target) ? static_cast<int64_t>(std::filesystem::file_size(target))
                                               : -1;
    }

    ScratchFolder folder;
};

TEST_F(ToolViewLimitedExport, AnExportOverTheLimitIsWrittenNarrowerAndTheCanvasFollows) {
    const int64_t real = exported(folder / "plain.gif");
    ASSERT_GT(real, 0);
    // Puts the unlimited file 15 % over: a file of 1,150,000 bytes gives a limit of 1,000,000.
    const auto limit = static_cast<int64_t>(static_cast<double>(real) / 1.15);
    editor.fitUnder(limit);
    settle();
    ASSERT_EQ(editor.limit(), limit);
    // The user takes the canvas back to where the export came out over the limit.
    editor.setSmaller(false);
    // Widening the canvas by hand leaves the limit in force, so the next export comes out too
    // large at first and has to be made again narrower.
    editor.setWidth(640);

    const int64_t bytes = exported(folder / "limited.gif");
    ASSERT_GT(bytes, 0) << workbench.sheet()->detail;
    EXPECT_LE(bytes, limit);
    // Aimed at 92 % of the limit by the file's own bytes: 640 × (0.92 ÷ 1.15)^(1 ÷ 1.6) = 556.7.
    EXPECT_NEAR(static_cast<double>(editor.options().width), 556, 2);
    EXPECT_EQ(editor.options().height,
              canvasDimension(static_cast<double>(editor.options().width) / (16.0 / 9)));
    EXPECT_EQ(editor.output(), folder / "limited.gif");
    EXPECT_EQ(workbench.sheet()->title, "GIF saved");
    EXPECT_FALSE(editor.unsaved()) << "the narrower canvas is what the file holds";
}

}  // namespace
