// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "editor/CanvasPictures.h"
#include "tests/editor/EditorFixture.h"

namespace {

using mediafakes::RGBA;

constexpr RGBA previewColour{200, 0, 0, 255};
constexpr RGBA sharpColour{0, 0, 200, 255};

// Frames of 1280 × 720 pictures whose previews (400 × 225) are red and whose larger pictures are blue,
// so that a test sees which one it was given.
class CanvasPicturesTest : public EditorTest {
protected:
    std::filesystem::path photo(const std::string& name, int64_t width = 1280, int64_t height = 720) {
        const std::filesystem::path path = still(name, width, height);
        media.images.files[path.string()].pattern = [this](int64_t w, int64_t h) -> SharedPicture {
            if (w > 400 && failLarge) {
                return nullptr;
            }
            return mediafakes::solid(w, h, w > 400 ? sharpColour : previewColour);
        };
        return path;
    }

    // Imports one photo per name and remembers the frames' ids.
    void photos(std::initializer_list<std::string> names) {
        std::vector<std::filesystem::path> files;
        for (const std::string& name : names) {
            files.push_back(photo(name + ".png"));
        }
        const size_t before = editor.frames().size();
        import(files);
        size_t i = before;
        for (const std::string& name : names) {
            ids[name] = editor.frames().at(i++).id;
        }
    }

    const GIFFrame& frame(const std::string& name) const {
        return *std::find_if(editor.frames().begin(), editor.frames().end(),
                             [&](const GIFFrame& f) { return f.id == ids.at(name); });
    }

    static RGBA colourOf(const CanvasPictures::Shown& shown) {
        const auto& p = shown.picture->rgba;
        return {p[0], p[1], p[2], p[3]};
    }

    // Shows frame `name` on the canvas, as a click on its row does, and asks for its picture.
    CanvasPictures::Shown show(const std::string& name, int64_t width = 800, int64_t height = 450) {
        if (editor.displayed() == nullptr || editor.displayed()->id != ids.at(name)) {
            editor.select(ids.at(name));
        }
        return pictures().picture(frame(name), width, height);
    }

    CanvasPictures& pictures() { return editor.canvasPictures(); }

    // Counts arrivals the canvas is told of.
    int arrivals = 0;
    Subscription counting = editor.canvasPictures().observers().subscribe([this] { ++arrivals; });
    bool failLarge = false;
};

TEST_F(CanvasPicturesTest, ShowsThePreviewUntilThePictureDecodedAtTheSizeDrawnArrives) {
    photos({"A"});
    const size_t decodes = media.images.maxima.size();

    CanvasPictures::Shown shown = show("A");
    EXPECT_FALSE(shown.sharp);
    EXPECT_EQ(shown.picture, frame("A").thumbnail);
    EXPECT_TRUE(pictures().decoding());
    EXPECT_EQ(background.nextPriority(), Background::Priority::userInitiated);
    // Asking again while it is decoded starts nothing more.
    show("A");
    EXPECT_EQ(background.queued(), 1u);

    settle();
    EXPECT_EQ(arrivals, 1);
    EXPECT_FALSE(pictures().decoding());
    ASSERT_EQ(media.images.maxima.size(), decodes + 1);
    EXPECT_EQ(media.images.maxima.back(), 800);

    shown = show("A");
    EXPECT_TRUE(shown.sharp);
    EXPECT_EQ(shown.picture->width, 800);
    EXPECT_EQ(shown.picture->height, 450);
    EXPECT_EQ(colourOf(shown), sharpColour);
    // A hit decodes nothing.
    EXPECT_EQ(background.queued(), 0u);
    EXPECT_EQ(pictures().count(), 1u);
}

TEST_F(CanvasPicturesTest, APreviewAsLargeAsTheDrawingOrAsThePictureIsNotDecodedAgain) {
    photos({"A"});
    import({still("small.png", 300, 200)});
    const GIFFrame small = editor.frames().back();

    struct Case {
        const char* what;
        const GIFFrame& frame;
        int64_t width;
        int64_t height;
    };
    const std::vector<Case> cases{
        {"drawn smaller than the preview", frame("A"), 320, 180},
        {"drawn as large as the preview, give or take a pixel", frame("A"), 401, 226},
        {"a small image drawn large: its preview is the whole picture", small, 1200, 800},
    };
    for (const Case& c : cases) {
        const CanvasPictures::Shown shown = pictures().picture(c.frame, c.width, c.height);
        EXPECT_TRUE(shown.sharp) << c.what;
        EXPECT_EQ(shown.picture, c.frame.thumbnail) << c.what;
        EXPECT_EQ(background.queued(), 0u) << c.what;
    }
}

TEST_F(CanvasPicturesTest, APictureForAFrameOrSizeNoLongerShownIsKeptButNotShownThere) {
    photos({"A", "B"});
    show("A");
    // Stepping on to B before A's picture is there: B shows its own preview, never A's picture.
    CanvasPictures::Shown shown = show("B");
    EXPECT_EQ(shown.picture, frame("B").thumbnail);
    EXPECT_EQ(background.queued(), 1u);

    // A's picture arrives: the canvas is not told (it shows B), and B's decode starts.
    background.runNext();
    dispatcher.runAll();
    EXPECT_EQ(arrivals, 0);
    EXPECT_EQ(background.queued(), 1u);
    shown = show("B");
    EXPECT_FALSE(shown.sharp);
    EXPECT_EQ(shown.picture, frame("B").thumbnail);

    settle();
    EXPECT_EQ(arrivals, 1);
    EXPECT_TRUE(show("B").sharp);
    // A's kept picture is there when A is shown again.
    shown = show("A");
    EXPECT_TRUE(shown.sharp);
    EXPECT_EQ(shown.picture->width, 800);
    EXPECT_EQ(background.queued(), 0u);

    // The same frame at another size (a resized window): the picture at hand, then its own.
    shown = show("A", 640, 360);
    EXPECT_FALSE(shown.sharp);
    EXPECT_EQ(shown.picture->width, 800);
    settle();
    shown = show("A", 640, 360);
    EXPECT_TRUE(shown.sharp);
    EXPECT_EQ(shown.picture->width, 640);
}

TEST_F(CanvasPicturesTest, QuickSteppingDecodesTheFirstAndTheLatestOnly) {
    photos({"A", "B", "C", "D", "E", "F"});
    const size_t decodes = media.images.maxima.size();
    for (const char* name : {"A", "B", "C", "D", "E", "F"}) {
        show(name);
        EXPECT_LE(background.queued(), 1u) << name;
    }
    settle();
    EXPECT_EQ(media.images.maxima.size(), decodes + 2);
    EXPECT_EQ(arrivals, 1);
    EXPECT_TRUE(show("F").sharp);
    EXPECT_TRUE(show("A").sharp);
    EXPECT_FALSE(show("C").sharp);

    // A request whose frame left the canvas meanwhile is dropped: nothing decodes after A's arrival.
    show("D");
    show("E");
    editor.select(ids.at("A"));
    settle();
    EXPECT_EQ(media.images.maxima.size(), decodes + 3);
    EXPECT_EQ(arrivals, 1);
}

TEST_F(CanvasPicturesTest, KeepsAFewPicturesTheLeastRecentlyUsedGoingFirst) {
    const size_t n = CanvasPictures::capacity + 2;
    std::vector<std::string> names;
    for (size_t i = 0; i < n; ++i) {
        names.push_back(std::string("F").append(std::to_string(i)));
    }
    for (const std::string& name : names) {
        import({photo(name + ".png")});
        ids[name] = editor.frames().back().id;
    }
    for (const std::string& name : names) {
        show(name);
        settle();
        // F0 is looked at again just before the cache fills, so F1 and F2 go first.
        if (name == "F6") {
            EXPECT_TRUE(show("F0").sharp);
        }
    }
    EXPECT_EQ(pictures().count(), CanvasPictures::capacity);
    EXPECT_TRUE(show("F0").sharp);
    EXPECT_FALSE(show("F1").sharp);
    settle();
    EXPECT_FALSE(show("F2").sharp);
    settle();
    EXPECT_EQ(pictures().count(), CanvasPictures::capacity);
    // F1 took F3's place, F2 F4's.
    EXPECT_TRUE(show("F1").sharp);
    EXPECT_FALSE(show("F3").sharp);
}

TEST_F(CanvasPicturesTest, LargePicturesAreKeptWithinTheByteBudget) {
    const int64_t w = CanvasPictures::largestSide;
    const int64_t h = w * 9 / 16;  // 37.7 MB a picture
    std::vector<std::string> names{"A", "B", "C", "D", "E"};
    for (const std::string& name : names) {
        import({photo(name + ".png", 2 * w, 2 * h)});
        ids[name] = editor.frames().back().id;
    }
    for (const std::string& name : names) {
        show(name, w, h);
        settle();
        EXPECT_LE(pictures().bytes(), CanvasPictures::byteBudget) << name;
        EXPECT_TRUE(show(name, w, h).sharp) << name << ": the one shown is kept";
    }
    EXPECT_EQ(pictures().count(), static_cast<size_t>(CanvasPictures::byteBudget / (w * h * 4)));
    EXPECT_FALSE(show("A", w, h).sharp);
}

TEST_F(CanvasPicturesTest, PicturesAreDecodedAtMostTheLargestSideAndTheirOwnSize) {
    import({photo("huge.png", 10000, 5625)});
    ids["huge"] = editor.frames().back().id;
    photos({"A"});
    const size_t decodes = media.images.maxima.size();
    show("huge", 20000, 11250);
    settle();
    ASSERT_EQ(media.images.maxima.size(), decodes + 1);
    EXPECT_EQ(media.images.maxima.back(), CanvasPictures::largestSide);
    EXPECT_TRUE(show("huge", 20000, 11250).sharp);

    // A frame zoomed beyond its own size gets its whole picture.
    show("A", 20000, 11250);
    settle();
    EXPECT_TRUE(show("A", 20000, 11250).sharp);
    EXPECT_EQ(show("A", 20000, 11250).picture->width, 1280);
}

TEST_F(CanvasPicturesTest, AGestureDrawsFromWhatIsAtHandAndAsksWhenItEnds) {
    photos({"A"});
    show("A");
    settle();
    const double s = 0.625;  // view points per canvas pixel of an 800-point canvas of 1280
    for (int step = 1; step <= 5; ++step) {
        editor.scaleGesture(ids.at("A"), 3, 20.0 * step, 0, s);
        const auto width = static_cast<int64_t>(800 + 20 * step);
        const CanvasPictures::Shown shown = pictures().picture(frame("A"), width, width * 9 / 16);
        EXPECT_FALSE(shown.sharp);
        EXPECT_EQ(shown.picture->width, 800) << "the decoded picture, not the preview";
        EXPECT_EQ(background.queued(), 0u);
    }
    editor.endGesture();
    show("A", 900, 506);
    EXPECT_EQ(background.queued(), 1u);
    settle();
    EXPECT_TRUE(show("A", 900, 506).sharp);
}

TEST_F(CanvasPicturesTest, APictureThatCannotBeDecodedLeavesThePreviewAndIsNotAskedAgain) {
    photos({"A"});
    failLarge = true;
    show("A");
    settle();
    EXPECT_EQ(arrivals, 1);
    const CanvasPictures::Shown shown = show("A");
    EXPECT_EQ(shown.picture, frame("A").thumbnail);
    EXPECT_EQ(background.queued(), 0u);
}

TEST_F(CanvasPicturesTest, AClipFrameIsDecodedAtItsTimeFromOneOpenClip) {
    mediafakes::FakeClip clip;
    clip.natural = {1280, 720};
    clip.duration = 1;
    const std::filesystem::path first = this->clip("first.mp4", clip);
    const std::filesystem::path second = this->clip("second.mp4", clip);
    import({first, second});
    ASSERT_EQ(editor.frames().size(), 30u);
    const int opens = media.video.opens;
    media.video.calls.clear();

    auto step = [&](size_t index) {
        const GIFFrame& frame = editor.frames()[index];
        editor.select(frame.id);
        pictures().picture(frame, 800, 450);
        settle();
        return pictures().picture(frame, 800, 450);
    };
    for (size_t index : {3u, 4u, 5u}) {
        const CanvasPictures::Shown shown = step(index);
        EXPECT_TRUE(shown.sharp);
        EXPECT_EQ(shown.picture->width, 800);
    }
    EXPECT_EQ(media.video.opens, opens + 1);
    const std::vector<std::string> calls{"max 800x450",  "picture 3/15", "max 800x450",
                                         "picture 4/15", "max 800x450",  "picture 5/15"};
    EXPECT_EQ(media.video.calls, calls);
    // Another clip closes the first; coming back opens it again.
    step(20);
    step(6);
    EXPECT_EQ(media.video.opens, opens + 3);
    EXPECT_EQ(media.video.calls.back(), "picture 6/15");
}

TEST_F(CanvasPicturesTest, PlaybackShowsThePicturesThatAreReadyAndNeverWaits) {
    photos({"A", "B"});
    show("A");
    settle();
    editor.select(ids.at("B"));
    // Playing starts at A, whose picture is ready; B's preview is shown while B's picture is decoded.
    editor.playback();
    ASSERT_EQ(editor.displayed()->id, ids.at("A"));
    EXPECT_TRUE(pictures().picture(*editor.displayed(), 800, 450).sharp);
    EXPECT_FALSE(pictures().picture(frame("B"), 800, 450).sharp);
    EXPECT_TRUE(editor.playing());
    editor.stop();
}

TEST_F(CanvasPicturesTest, APictureArrivingAfterTheEditorIsGoneIsDropped) {
    photos({"A"});
    {
        ToolView other{workbench, services};
        other.canvasPictures().picture(frame("A"), 800, 450);
        EXPECT_EQ(background.queued(), 1u);
    }
    settle();
    EXPECT_EQ(arrivals, 0);
}

}  // namespace
