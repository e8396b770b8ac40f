// SPDX-License-Identifier: GPL-3.0-or-later
#include <vector>

#include <gtest/gtest.h>

#include "media/GIFMedia.h"

namespace {

// Checks where a frame's picture lands on a canvas, in fractional canvas pixels. Table cases build
// frames through one helper and compare the rectangle from GIFMedia::placement with hand-worked
// numbers. The last test compares GIFMedia::drawnPlacement with either the whole canvas or
// placement's own result, so it relies on the earlier tests for placement being right.
GIFFrame frameOf(SizeF size, GIFFit fit, double scale = 100, double x = 0, double y = 0) {
    GIFFrame frame;
    frame.url = "/in/p.png";
    frame.size = size;
    frame.fit = fit;
    frame.scale = scale;
    frame.x = x;
    frame.y = y;
    return frame;
}

TEST(Placement, PlacesThePictureOnTheCanvas) {
    struct Case {
        const char* name;
        GIFFrame frame;
        double width, height;
        RectF expected;
    };
    // Fit takes the smaller ratio: min(640/1000, 360/500) = 0.64 gives 640 × 320, centred at y =
    // 20. Fill takes the larger, 0.72, so 720 wide overhangs by 40 a side. Scale applies about the
    // centre and the offset comes after: 50 % gives 320 × 160 at (160, 100), then (10, -5) moves
    // it to (170, 95).
    const std::vector<Case> cases{
        {"fit", frameOf({1000, 500}, GIFFit::fit), 640, 360, {0, 20, 640, 320}},
        {"fill", frameOf({1000, 500}, GIFFit::fill), 640, 360, {-40, 0, 720, 360}},
        {"stretch", frameOf({1000, 500}, GIFFit::stretch), 640, 360, {0, 0, 640, 360}},
        {"original", frameOf({1000, 500}, GIFFit::original), 640, 360, {-180, -70, 1000, 500}},
        {"scale and offset", frameOf({1000, 500}, GIFFit::fit, 50, 10, -5), 640, 360, {170, 95, 320, 160}},
        {"empty picture", frameOf({0, 0}, GIFFit::fit), 640, 360, {320, 180, 0, 0}},
        {"tall fit", frameOf({300, 600}, GIFFit::fit), 640, 360, {230, 0, 180, 360}},
        {"fractional", frameOf({3, 3}, GIFFit::fit), 10, 5, {2.5, 0, 5, 5}},
        {"stretch scaled", frameOf({1, 1}, GIFFit::stretch, 200), 100, 50, {-50, -25, 200, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RectF r = GIFMedia::placement(c.frame, c.width, c.height);
        EXPECT_DOUBLE_EQ(r.x, c.expected.x);
        EXPECT_DOUBLE_EQ(r.y, c.expected.y);
        EXPECT_DOUBLE_EQ(r.width, c.expected.width);
        EXPECT_DOUBLE_EQ(r.height, c.expected.height);
    }
}

TEST(Placement, IsNotRoundedToWholePixels) {
    // The ratio is 10/7, so the width is about 4.29 and the left edge about 2.86.
    RectF r = GIFMedia::placement(frameOf({3, 7}, GIFFit::fit), 10, 10);
    EXPECT_DOUBLE_EQ(r.width, 30.0 / 7.0);
    EXPECT_DOUBLE_EQ(r.x, (10 - 30.0 / 7.0) * 0.5);
}

// A clip's picture that misses the canvas only by the rounding of the canvas's height is drawn over the
// whole canvas; anything else where it is placed.
TEST(Placement, DrawsAClipOverTheCanvasItMissesByItsRounding) {
    const auto clip = [](SizeF size, GIFFit fit, double scale = 100, double x = 0) {
        GIFFrame frame = frameOf(size, fit, scale, x);
        // The time is what marks a frame as a clip's: "a still" has the geometry of the first case
        // and differs only in lacking it.
        frame.time = MediaTime{0, 1};
        return frame;
    };
    struct Case {
        const char* name;
        GIFFrame frame;
        double width, height;
        bool whole;
    };
    // At 99.95 % the picture is 1279.36 × 719.64, under a pixel short both ways, and snaps. At 718
    // high it leaves a full row above and below, which must stay visible.
    const std::vector<Case> cases{
        {"fitted, 690.75 high", clip({1280, 720}, GIFFit::fit), 1228, 691, true},
        {"filled, 1228.44 wide", clip({1280, 720}, GIFFit::fill), 1228, 691, true},
        {"scaled by a hair", clip({1280, 720}, GIFFit::fit, 99.95), 1280, 720, true},
        {"a still", frameOf({1280, 720}, GIFFit::fit), 1228, 691, false},
        {"moved", clip({1280, 720}, GIFFit::fit, 100, 0.25), 1228, 691, false},
        {"letterboxed by a pixel", clip({1280, 718}, GIFFit::fit), 1280, 720, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RectF placed = GIFMedia::placement(c.frame, c.width, c.height);
        const RectF drawn = GIFMedia::drawnPlacement(c.frame, c.width, c.height);
        const RectF expected = c.whole ? RectF{0, 0, c.width, c.height} : placed;
        EXPECT_DOUBLE_EQ(drawn.x, expected.x);
        EXPECT_DOUBLE_EQ(drawn.y, expected.y);
        EXPECT_DOUBLE_EQ(drawn.width, expected.width);
        EXPECT_DOUBLE_EQ(drawn.height, expected.height);
    }
}

}  // namespace
