// SPDX-License-Identifier: GPL-3.0-or-later
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "media/GIFMedia.h"
#include "platform/PlatformError.h"
#include "core/ToolError.h"
#include "tests/media/integration/RealServices.h"

namespace {

// The fixture pictures are 40 × 24 once upright: red top left, blue top right, green bottom left, on grey.
void expectUprightPicture(const Picture& picture) {
    // The size is settled first because the samples below use 40 as the row length. A failed
    // assertion leaves this helper only; the calling test carries on.
    ASSERT_EQ(picture.width, 40);
    ASSERT_EQ(picture.height, 24);
    const uint8_t* p = picture.rgba.data();
    // Each sample lies 4 pixels in from a side and 3 from the top or bottom, clear of the blurred
    // block edges of lossy formats. The four corners differ in colour, so a wrong turn or a
    // mirrored picture changes at least two of them.
    EXPECT_TRUE(near(pixelAt(p, 40, 4, 3), {255, 0, 0, 255}));
    EXPECT_TRUE(near(pixelAt(p, 40, 35, 3), {0, 0, 255, 255}));
    EXPECT_TRUE(near(pixelAt(p, 40, 4, 20), {0, 160, 0, 255}));
    EXPECT_TRUE(near(pixelAt(p, 40, 35, 20), {200, 200, 200, 255}));
}

// Gives the message of a refused load, or an empty string if the load went through. Exceptions
// other than ToolError pass on to the test and fail it.
std::string loadError(RealServices& real, const std::filesystem::path& file, int32_t fps = 10) {
    try {
        GIFMedia::load(real.services, file, fps);
    } catch (const ToolError& error) {
        return error.message();
    }
    return "";
}

TEST(ImportIntegration, EveryStillImageFixtureLoadsUpright) {
    const std::vector<std::string> names{
        "orientation-1.jpg", "orientation-2.jpg", "orientation-3.jpg", "orientation-4.jpg",
        "orientation-5.jpg", "orientation-6.jpg", "orientation-7.jpg", "orientation-8.jpg",
        "opaque.png",        "picture.tiff",      "picture.bmp",       "picture.heic",
        "rotated.heic",      "corrupt-exif.jpg",
    };
    RealServices real;
    // All names share one set of expectations: whatever orientation a file stores, its size and
    // corners must come out as those of the upright picture.
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        std::vector<GIFFrame> frames = GIFMedia::load(real.services, imageFixture(name), 10);
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(frames[0].size, (SizeF{40, 24}));
        EXPECT_FALSE(frames[0].time);
        ASSERT_TRUE(frames[0].thumbnail);
        EXPECT_FALSE(frames[0].thumbnail->hasAlpha);
        expectUprightPicture(*frames[0].thumbnail);
    }
}

TEST(ImportIntegration, TranslucentImagesKeepTheirAlpha) {
    RealServices real;
    for (const char* name : {"alpha.png", "alpha.heic"}) {
        SCOPED_TRACE(name);
        std::vector<GIFFrame> frames = GIFMedia::load(real.services, imageFixture(name), 10);
        ASSERT_EQ(frames.size(), 1u);
        ASSERT_TRUE(frames[0].thumbnail);
        // The flag and the pixels are checked separately, as a picture could be marked as having
        // alpha and still have been flattened.
        EXPECT_TRUE(frames[0].thumbnail->hasAlpha);
        // The bottom-right quarter is clear.
        EXPECT_EQ(pixelAt(frames[0].thumbnail->rgba.data(), 40, 35, 20)[3], 0);
    }
}

TEST(ImportIntegration, DamagedImagesAreRefused) {
    RealServices real;
    EXPECT_EQ(loadError(real, imageFixture("missing.png")), "No such file or directory");
    // A clip named like an image is still decided by its extension.
    std::filesystem::path temp = std::filesystem::temp_directory_path() / "orvi-media-not-an-image.png";
    // Overwriting lets the test run again when a copy from an interrupted run is still there;
    // copy_file would otherwise fail.
    std::filesystem::copy_file(videoFixture("clip-2s.mp4"), temp,
                               std::filesystem::copy_options::overwrite_existing);
    // The message is the one for images although the contents are a valid clip, which shows that
    // no fallback to the video decoder took place.
    EXPECT_EQ(loadError(real, temp), "Unsupported or unreadable image.");
    std::filesystem::remove(temp);
}

TEST(ImportIntegration, ClipsAreSampledAtExactTimes) {
    struct Case {
        std::string name;
        int32_t fps;
        // The clip's length times fps, rounded up: 2.05 s at 10 gives 20.5, so 21 frames.
        size_t count;
        double sourceRate;  // frames per second of the numbered clip
        // Length of the last frame in seconds, which is what remains after the full steps: 2.05 s
        // less 20 steps of 0.1 s leaves 0.05 s.
        double last;
    };
    const std::vector<Case> cases{
        {"clip-2s.mp4", 10, 20, 25, 0.1},     {"clip-2s.mov", 15, 30, 25, 1.0 / 15},
        {"clip-2s.m4v", 25, 50, 25, 0.04},    {"clip-2.05s.mp4", 10, 21, 20, 0.05},
        {"clip-2.05s.mov", 20, 41, 20, 0.05}, {"clip-0.01s.mp4", 10, 1, 25, 0.01},
        {"clip-30s.mp4", 10, 300, 25, 0.1},   {"clip-30.0005s.mp4", 25, 751, 25, 0.0005},
    };
    RealServices real;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + " at " + std::to_string(c.fps));
        std::vector<GIFFrame> frames = GIFMedia::load(real.services, videoFixture(c.name), c.fps);
        ASSERT_EQ(frames.size(), c.count);
        for (size_t i = 0; i < frames.size(); ++i) {
            const GIFFrame& frame = frames[i];
            ASSERT_TRUE(frame.time);
            // The time is compared as a fraction, i over fps, so a rate such as 15 brings in no
            // rounding.
            EXPECT_EQ(*frame.time, (MediaTime{static_cast<int64_t>(i), c.fps}));
            EXPECT_EQ(frame.size, (SizeF{64, 36}));
            ASSERT_TRUE(frame.thumbnail);
            ASSERT_EQ(frame.thumbnail->width, 64);
            ASSERT_EQ(frame.thumbnail->height, 36);
            // The picture whose interval contains i / fps; a repeated tail shows the one before it.
            auto expected = static_cast<int64_t>(std::min<double>(
                std::floor(static_cast<double>(i) * c.sourceRate / c.fps + 1e-9), c.sourceRate * 30.0 - 1));
            // At 15 steps per second of a 25 fps clip, step 4 falls at 6.67 and shows picture 6.
            // The 1e-9 keeps whole results such as step 3, exactly 5, from being floored to 4. The
            // upper bound matters for the 30.0005 s clip, whose step 750 shows picture 749, the
            // last there is.
            int64_t shown = frameNumber(frame.thumbnail->rgba.data(), 64, 36);
            // Only the last frame may differ from the computed number, and then it must have the
            // same thumbnail as the frame before it.
            if (i + 1 == frames.size() && shown != expected) {
                EXPECT_EQ(frame.thumbnail, frames[i - 1].thumbnail) << "frame " << i;
            } else {
                EXPECT_EQ(shown, expected) << "frame " << i;
            }
            double duration = i + 1 < frames.size() ? 1.0 / c.fps : c.last;
            EXPECT_NEAR(frame.duration, duration, 1e-6) << "frame " << i;
        }
    }
}

TEST(ImportIntegration, ClipWhoseVideoStartsAfterItsAudioKeepsItsEnd) {
    // 4 s of numbered video from 2 s into a 6 s file: the first picture until then, the last at the end.
    RealServices real;
    std::vector<GIFFrame> frames = GIFMedia::load(real.services, videoFixture("late-video.mp4"), 10);
    ASSERT_EQ(frames.size(), 60u);
    for (size_t i = 0; i < frames.size(); ++i) {
        ASSERT_TRUE(frames[i].thumbnail);
        // Steps 0 to 20 give 0, as negative results are raised to it. After that the numbers
        // follow the clip's 25 fps: step 23 gives 75 / 10, cut to 7, and step 59 gives 97.
        const int64_t expected = std::max<int64_t>(0, (static_cast<int64_t>(i) - 20) * 25 / 10);
        EXPECT_EQ(frameNumber(frames[i].thumbnail->rgba.data(), 64, 36), expected) << "frame " << i;
    }
}

TEST(ImportIntegration, RotatedClipsHaveTheirDisplaySizeAndUprightPictures) {
    struct Case {
        std::string name;
        SizeF size;
        int64_t markerX, markerY;  // a pixel inside the red marker of the upright picture
    };
    // The marker sits 4 pixels in from two edges and turns with the picture. A quarter turn
    // clockwise makes 64 × 36 into 36 × 64 and moves it from (4, 4) to (31, 4), where 31 is 35 -
    // 4; a half turn puts it at (59, 31).
    const std::vector<Case> cases{
        {"rotation-0.mp4", {64, 36}, 4, 4},
        {"rotation-cw90.mp4", {36, 64}, 31, 4},
        {"rotation-180.mov", {64, 36}, 59, 31},
        {"rotation-ccw90.mp4", {36, 64}, 4, 59},
    };
    RealServices real;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<GIFFrame> frames = GIFMedia::load(real.services, videoFixture(c.name), 10);
        ASSERT_EQ(frames.size(), 4u);
        EXPECT_EQ(frames[0].size, c.size);
        const Picture& picture = *frames[0].thumbnail;
        // The decoded picture must have the turned size as well, not just the frame that describes
        // it.
        ASSERT_EQ(picture.width, static_cast<int64_t>(c.size.width));
        ASSERT_EQ(picture.height, static_cast<int64_t>(c.size.height));
        EXPECT_TRUE(
            near(pixelAt(picture.rgba.data(), picture.width, c.markerX, c.markerY), {255, 0, 0, 255}));
    }
}

TEST(ImportIntegration, UnsuitableClipsAreRefused) {
    RealServices real;
    EXPECT_EQ(loadError(real, videoFixture("audio-only.mov")), "This file has no readable video track.");
    // The limit has a little slack: 30.01 s is refused here, while the sampling test above loads a
    // clip of 30.0005 s.
    for (const char* name : {"clip-30.01s.mp4", "clip-30.01s.mov", "clip-30.01s.m4v"}) {
        EXPECT_EQ(loadError(real, videoFixture(name)), "Video clips must be 30 seconds or shorter.") << name;
    }
    for (const char* name : {"empty.mp4", "random.mp4", "missing.mp4"}) {
        // Only the type of the exception is checked for these, not its text.
        EXPECT_THROW(GIFMedia::load(real.services, videoFixture(name), 10), PlatformError) << name;
    }
}

}  // namespace
