// SPDX-License-Identifier: GPL-3.0-or-later
#include "encoder/GIFRect.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "encoder/GIFRaster.h"

namespace {

// Byte i holds i × 7 modulo 256, so neighbouring bytes differ and alpha varies just as the colours
// do.
GIFRaster gradient(int64_t width, int64_t height) {
    GIFRaster raster{width, height, std::vector<uint8_t>(static_cast<size_t>(width * height * 4))};
    for (size_t i = 0; i < raster.pixels.size(); ++i) {
        raster.pixels[i] = static_cast<uint8_t>(i * 7);
    }
    return raster;
}

struct Change {
    int64_t x;
    int64_t y;
    int byte;  // 0 red ... 3 alpha
};

TEST(GIFRectTest, DifferenceBoundsEveryChangedPixel) {
    struct Case {
        std::string name;
        std::vector<Change> changes;
        GIFRect expected;
    };
    // Width and height count both end pixels: the scattered changes span columns 3 to 70 and rows
    // 10 to 20, which gives 68 × 11. Identical rasters give one pixel at the corner, not an empty
    // rectangle.
    const std::vector<Case> cases = {
        {"identical", {}, {0, 0, 1, 1}},
        {"last pixel", {{99, 49, 0}}, {99, 49, 1, 1}},
        {"both corners", {{0, 0, 2}, {99, 49, 1}}, {0, 0, 100, 50}},
        {"alpha only", {{5, 7, 3}}, {5, 7, 1, 1}},
        {"scattered", {{30, 10, 1}, {3, 20, 0}, {70, 12, 3}}, {3, 10, 68, 11}},
        {"one row", {{40, 5, 2}, {60, 5, 2}}, {40, 5, 21, 1}},
        {"one column", {{8, 2, 0}, {8, 44, 0}}, {8, 2, 1, 43}},
    };
    const GIFRaster from = gradient(100, 50);
    for (const Case& c : cases) {
        GIFRaster next = from;
        for (const Change& change : c.changes) {
            // Flipping the lowest bit changes the byte by exactly one, whatever the gradient put
            // there. The 100 must stay equal to the gradient's width, or the change lands on
            // another pixel.
            next.pixels[static_cast<size_t>(4 * (change.y * 100 + change.x) + change.byte)] ^= 0x01;
        }
        EXPECT_EQ(GIFRect::difference(next, from), c.expected) << c.name;
    }
}

TEST(GIFRectTest, ColourUnderATransparentPixelCountsAsAChange) {
    GIFRaster from{3, 3, std::vector<uint8_t>(36, 0)};
    GIFRaster next = from;
    next.pixels[4 * 4 + 1] = 200;  // green of the centre pixel, alpha still 0
    EXPECT_EQ(GIFRect::difference(next, from), (GIFRect{1, 1, 1, 1}));
}

TEST(GIFRectTest, RasterWithoutRowsGivesTheCornerPixel) {
    // There is no pixel to compare, yet the result is still one pixel wide and high.
    const GIFRaster empty{10, 0, {}};
    EXPECT_EQ(GIFRect::difference(empty, empty), (GIFRect{0, 0, 1, 1}));
}

TEST(GIFRectTest, RasterTooShortForItsSizeIsRejected) {
    const GIFRaster full = gradient(4, 4);
    // 4 × 4 pixels need 64 bytes, so 60 is one pixel short. Each argument is tried as the short
    // one.
    const GIFRaster shortened{4, 4, std::vector<uint8_t>(60)};
    EXPECT_THROW(GIFRect::difference(full, shortened), std::invalid_argument);
    EXPECT_THROW(GIFRect::difference(shortened, full), std::invalid_argument);
}

}  // namespace
