// SPDX-License-Identifier: GPL-3.0-or-later
#include <stop_token>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "encoder/Cancellation.h"
#include "media/Renderer.h"
#include "platform/PlatformError.h"
#include "core/ToolError.h"
#include "tests/media/MediaFakes.h"

namespace {

using mediafakes::FakeClip;
using mediafakes::FakeImage;
using mediafakes::FakeServices;
using mediafakes::RGBA;
using mediafakes::solid;

// Drives Renderer::draw against fake decoders and a fake drawing surface, and checks both the
// pixels returned and the requests the fakes recorded. The renderer's last argument picks the
// mode: true draws a frame's thumbnail, false reads the picture from its file or clip. Helpers
// build a still, a clip's frame and the canvas options, and each test registers just the files it
// needs in the fakes. Sizes asked of the decoders follow from the placement on the canvas, so the
// expected numbers are worked from the frame's size, not the thumbnail's.
RGBA pixel(const GIFRaster& raster, int64_t x, int64_t y) {
    const uint8_t* p = raster.pixels.data() + 4 * (y * raster.width + x);
    return {p[0], p[1], p[2], p[3]};
}

// Leaves the time unset, which makes the renderer go to the image decoder instead of the video
// one.
GIFFrame still(const std::string& path, SizeF size, SharedPicture thumbnail) {
    GIFFrame frame;
    frame.url = path;
    frame.size = size;
    frame.thumbnail = std::move(thumbnail);
    return frame;
}

// The time is in tenths of a second, so value 3 is 3/10. The 32 × 18 thumbnail differs from the
// frame's size, which shows in the recorded picture sizes whether the preview was drawn.
GIFFrame videoFrame(const std::string& path, int64_t value, SizeF size = {640, 360}) {
    GIFFrame frame;
    frame.url = path;
    frame.time = MediaTime{value, 10};
    frame.size = size;
    frame.thumbnail = solid(32, 18, {1, 2, 3, 255});
    return frame;
}

// Passes sizes on unchecked, so that tests can hand the renderer a canvas of zero, negative or
// huge sides.
GIFOptions canvas(int64_t width, int64_t height, bool transparent = true, RGB background = RGB::black) {
    GIFOptions options;
    options.width = width;
    options.height = height;
    options.transparent = transparent;
    options.background = background;
    return options;
}

// Gives an empty string when drawing succeeds, so comparing with a message also fails if nothing
// was thrown. Exceptions that are not a ToolError pass through to the test.
std::string toolError(Renderer& renderer, const GIFFrame& frame) {
    try {
        renderer.draw(frame);
    } catch (const ToolError& error) {
        return error.message();
    }
    return "";
}

TEST(Renderer, UncoveredPixelsStayTransparentOrShowTheBackground) {
    FakeServices fakes;
    // 1000 × 500 on 64 × 36 with fit leaves bands of 2 rows above and below.
    GIFFrame frame = still("/in/p.jpg", {1000, 500}, solid(100, 50, {10, 20, 30, 255}));
    {
        Renderer renderer(fakes.services, canvas(64, 36), true);
        GIFRaster raster = renderer.draw(frame);
        EXPECT_EQ(raster.width, 64);
        EXPECT_EQ(raster.height, 36);
        // Stops the test on a wrong size, because pixel() indexes the buffer without a bounds
        // check.
        ASSERT_EQ(raster.pixels.size(), 64u * 36 * 4);
        // Row 0 lies in the upper band, row 18 in the picture and row 35 in the lower band.
        EXPECT_EQ(pixel(raster, 5, 0), (RGBA{0, 0, 0, 0}));
        EXPECT_EQ(pixel(raster, 5, 18), (RGBA{10, 20, 30, 255}));
        EXPECT_EQ(pixel(raster, 5, 35), (RGBA{0, 0, 0, 0}));
    }
    {
        Renderer renderer(fakes.services, canvas(64, 36, false, RGB{255, 0, 0}), true);
        GIFRaster raster = renderer.draw(frame);
        EXPECT_EQ(pixel(raster, 5, 0), (RGBA{255, 0, 0, 255}));
        EXPECT_EQ(pixel(raster, 5, 18), (RGBA{10, 20, 30, 255}));
    }
    // The ratio is 64/1000 = 0.064, so the picture is 64 × 32, and the 4 rows left are split
    // evenly.
    EXPECT_EQ(fakes.drawing.rects.back(), (RectF{0, 2, 64, 32}));
}

TEST(Renderer, HalfCoveredPixelsAreUnpremultiplied) {
    // (200, 100, 50) at half coverage is stored premultiplied as (100, 50, 25, 128).
    struct Case {
        RGBA drawn;
        RGBA expected;
    };
    // Colours are divided by coverage and truncated, not rounded: 50 · 255 / 128 = 99.6 gives 99,
    // and 10 · 255 / 200 = 12.75 gives 12. 210 · 255 / 200 = 267 is over the range and would wrap
    // in a byte without the clamp. Alpha 127 and 128 sit on the two sides of the encoder's
    // threshold.
    const std::vector<Case> cases{
        {{100, 50, 25, 128}, {199, 99, 49, 128}},
        {{210, 10, 0, 200}, {255, 12, 0, 200}},    // a colour above its alpha clamps to 255
        {{100, 50, 25, 127}, {100, 50, 25, 127}},  // transparent to the encoder: left premultiplied
        {{100, 50, 25, 255}, {100, 50, 25, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.drawn[3]));
        FakeServices fakes;
        Renderer renderer(fakes.services, canvas(4, 4), true);
        GIFRaster raster = renderer.draw(still("/in/p.png", {4, 4}, solid(4, 4, c.drawn, true)));
        EXPECT_EQ(pixel(raster, 1, 1), c.expected);
    }
}

TEST(Renderer, OpaqueBackgroundLeavesStraightColour) {
    FakeServices fakes;
    Renderer renderer(fakes.services, canvas(4, 4, false, RGB{0, 0, 0}), true);
    GIFRaster raster = renderer.draw(still("/in/p.png", {4, 4}, solid(4, 4, {100, 50, 25, 128}, true)));
    // Over black the premultiplied colour is already the blended result, and the pixel becomes
    // opaque. Dividing by the old coverage here would wrongly brighten 100 to 199.
    EXPECT_EQ(pixel(raster, 0, 0), (RGBA{100, 50, 25, 255}));
}

TEST(Renderer, SampledModeDrawsThePreviewAndOpensNoFile) {
    FakeServices fakes;  // neither decoder knows any file
    Renderer renderer(fakes.services, canvas(32, 18), true);
    renderer.draw(still("/in/gone.png", {1000, 500}, solid(40, 20, {9, 9, 9, 255})));
    renderer.draw(videoFrame("/in/gone.mp4", 3));
    EXPECT_EQ(fakes.images.opens, 0);
    EXPECT_EQ(fakes.video.opens, 0);
    // These are the thumbnails' own sizes in drawing order, not the 1000 × 500 and 640 × 360 of
    // the frames.
    const std::vector<std::pair<int64_t, int64_t>> sizes{{40, 20}, {32, 18}};
    EXPECT_EQ(fakes.drawing.pictureSizes, sizes);
}

TEST(Renderer, FullModeRereadsStillImagesNoLargerThanDrawn) {
    struct Case {
        const char* name;
        SizeF size;
        GIFFit fit;
        double scale;
        int64_t maximum;
    };
    // On a 640 × 360 canvas.
    const std::vector<Case> cases{
        {"drawn smaller", {4000, 3000}, GIFFit::fit, 100, 480},
        {"fractional size rounds up", {4000, 3000}, GIFFit::fit, 50.1, 241},
        {"stretched keeps the denser direction", {1000, 500}, GIFFit::stretch, 100, 720},
        {"drawn larger", {400, 300}, GIFFit::fit, 100, 8192},
        {"original size", {4000, 3000}, GIFFit::original, 100, 8192},
        {"huge", {20000, 100}, GIFFit::original, 100, 8192},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeServices fakes;
        fakes.images.files["/in/p.jpg"] = FakeImage{};
        // Without a thumbnail the draw can succeed only by reading the file.
        GIFFrame frame = still("/in/p.jpg", c.size, nullptr);
        frame.fit = c.fit;
        frame.scale = c.scale;
        Renderer renderer(fakes.services, canvas(640, 360), false);
        renderer.draw(frame);
        EXPECT_EQ(fakes.images.maxima, std::vector<int64_t>{c.maximum});
        EXPECT_EQ(fakes.drawing.rects.size(), 1u);
    }
}

TEST(Renderer, UnreadableStillImageNamesTheFile) {
    struct Case {
        const char* name;
        bool exists;
        bool decodable;
    };
    const std::vector<Case> cases{{"deleted", false, true}, {"undecodable", true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeServices fakes;
        if (c.exists) {
            FakeImage image;
            image.decodable = c.decodable;
            fakes.images.files["/in/photo.png"] = image;
        }
        Renderer renderer(fakes.services, canvas(64, 36), false);
        // The frame has a usable thumbnail, yet full mode must report the file and not fall back
        // to the preview.
        GIFFrame frame = still("/in/photo.png", {64, 32}, solid(64, 32, {1, 1, 1, 255}));
        EXPECT_EQ(toolError(renderer, frame), "Couldn’t read photo.png.");
        // The picture is read before the canvas is made, so a failed read allocates nothing.
        EXPECT_EQ(fakes.drawing.canvases, 0);
    }
}

TEST(Renderer, FramesOfOneClipShareOneSource) {
    FakeServices fakes;
    fakes.video.clips["/in/a.mp4"] = FakeClip{};
    fakes.video.clips["/in/b.mp4"] = FakeClip{};
    Renderer renderer(fakes.services, canvas(640, 360), false);
    renderer.draw(videoFrame("/in/a.mp4", 0));
    renderer.draw(videoFrame("/in/a.mp4", 1));
    renderer.draw(videoFrame("/in/b.mp4", 0));
    renderer.draw(videoFrame("/in/a.mp4", 2));
    // Going back to a.mp4 after b.mp4 opens nothing: the renderer keeps a source per clip, not
    // just the latest one.
    EXPECT_EQ(fakes.video.opens, 2);
    // The maximum size is set before every request; a frame drawn at full size asks for 4096 × 4096.
    const std::vector<std::string> calls{"max 4096x4096", "picture 0/10", "max 4096x4096", "picture 1/10",
                                         "max 4096x4096", "picture 0/10", "max 4096x4096", "picture 2/10"};
    EXPECT_EQ(fakes.video.calls, calls);
}

TEST(Renderer, VideoPicturesAreDecodedAtTheDrawnSize) {
    struct Case {
        const char* name;
        SizeF size;
        GIFFit fit;
        double scale;
        std::string box;
    };
    // On a 320 × 180 canvas.
    const std::vector<Case> cases{
        {"drawn at half", {640, 360}, GIFFit::fit, 100, "max 320x180"},
        {"upright clip", {1080, 1920}, GIFFit::fit, 100, "max 102x180"},
        {"stretched", {640, 640}, GIFFit::stretch, 100, "max 320x320"},
        {"drawn larger", {640, 360}, GIFFit::fit, 300, "max 4096x4096"},
        {"tiny", {640, 360}, GIFFit::fit, 0.01, "max 1x1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeServices fakes;
        fakes.video.clips["/in/a.mp4"] = FakeClip{};
        GIFFrame frame = videoFrame("/in/a.mp4", 0, c.size);
        frame.fit = c.fit;
        frame.scale = c.scale;
        Renderer renderer(fakes.services, canvas(320, 180), false);
        renderer.draw(frame);
        ASSERT_FALSE(fakes.video.calls.empty());
        EXPECT_EQ(fakes.video.calls.front(), c.box);
    }
}

// A clip that misses a canvas only by the rounding of the canvas's height is asked for at the canvas's
// size exactly (with a side left free where the clip's rounding would otherwise miss it by a pixel), so
// that it is copied and not resampled.
TEST(Renderer, AClipOverARoundedCanvasIsDecodedAtTheCanvasSize) {
    struct Case {
        int64_t width, height;
        std::string box;
    };
    // In a 1238 × 696 box the height would decide: 1280 · 696 / 720 = 1237.33. One more row lets
    // the width decide instead. For 1176 × 662 the width decides already, as 662 rows would allow
    // 1176.89.
    const std::vector<Case> cases{
        {1176, 662, "max 1176x662"},  // 661.5 high, rounded up
        {1238, 696, "max 1238x697"},  // 696.375 high: in a 1238 × 696 box it would be 1237 wide
        {1280, 720, "max 4096x4096"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box);
        FakeServices fakes;
        fakes.video.clips["/in/a.mp4"] = FakeClip{};
        Renderer renderer(fakes.services, canvas(c.width, c.height), false);
        renderer.draw(videoFrame("/in/a.mp4", 0, {1280, 720}));
        ASSERT_FALSE(fakes.video.calls.empty());
        EXPECT_EQ(fakes.video.calls.front(), c.box);
    }
}

TEST(Renderer, VideoDecodingErrorsPassOnUnchanged) {
    FakeServices fakes;
    FakeClip clip;
    clip.failing = {4};
    fakes.video.clips["/in/a.mp4"] = clip;
    Renderer renderer(fakes.services, canvas(64, 36), false);
    try {
        renderer.draw(videoFrame("/in/a.mp4", 4));
        // Records the failure without leaving the test, so the missing clip below is still
        // checked.
        ADD_FAILURE() << "expected a PlatformError";
    } catch (const PlatformError& error) {
        EXPECT_STREQ(error.what(), "Cannot decode frame 4");
    }
    EXPECT_THROW(renderer.draw(videoFrame("/in/missing.mp4", 0)), PlatformError);
}

TEST(Renderer, CanvasThatCannotBeMadeFails) {
    FakeServices fakes;
    // Makes the surface itself refuse; the canvas size is within the limits, so the error can't
    // come from the size check.
    fakes.drawing.fail = true;
    Renderer renderer(fakes.services, canvas(64, 36), true);
    EXPECT_EQ(toolError(renderer, still("/in/p.png", {4, 4}, solid(4, 4, {1, 1, 1, 255}))),
              "Couldn’t allocate a GIF canvas.");
}

TEST(Renderer, CanvasOutsideTheLimitsIsNeverAllocated) {
    FakeServices fakes;
    // 4097 × 10 has few pixels but one side too long, so sides are limited separately. 2^40 × 2^40
    // would overflow a 64-bit pixel count, so the check must come before any multiplication.
    for (GIFOptions options :
         {canvas(0, 10), canvas(10, -1), canvas(4097, 10), canvas(1LL << 40, 1LL << 40)}) {
        // Construction stays outside toolError and so must accept bad sizes; the refusal belongs
        // to draw.
        Renderer renderer(fakes.services, options, true);
        EXPECT_EQ(toolError(renderer, still("/in/p.png", {4, 4}, solid(4, 4, {1, 1, 1, 255}))),
                  "Couldn’t allocate a GIF canvas.");
    }
    EXPECT_EQ(fakes.drawing.canvases, 0);
}

TEST(Renderer, CancelledJobDrawsNothing) {
    FakeServices fakes;
    // The file is readable, so cancellation is the only thing that can stop this draw.
    fakes.images.files["/in/p.png"] = FakeImage{};
    std::stop_source stop;
    stop.request_stop();
    // The scope hands the token to draw, which takes no such argument, and must stay alive for the
    // whole call.
    CancellationScope scope(stop.get_token());
    Renderer renderer(fakes.services, canvas(64, 36), false);
    EXPECT_THROW(renderer.draw(still("/in/p.png", {64, 32}, nullptr)), TaskCancelled);
    EXPECT_EQ(fakes.images.opens, 0);
    EXPECT_EQ(fakes.drawing.canvases, 0);
}

}  // namespace
