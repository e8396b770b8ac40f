// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/images/AreaReducer.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace {

// Feeds `rows` of RGBA pixels (width × height) and returns the result.
std::shared_ptr<Picture> reduce(const std::vector<uint8_t>& rgba, PixelSize stored, PixelSize target,
                                int orientation = 1) {
    // The stored and target sizes are both given in the stored orientation, so a quarter turn
    // swaps the sides of the result and not of the target. The last argument is false here; the
    // test that passes true expects hasAlpha to come back set.
    AreaReducer reducer(stored, target, orientation, false);
    // Rows go in from the top, exactly stored.height of them, because finish() gives a picture
    // only once all have arrived. They are packed with no padding, so `rgba` must hold width ×
    // height × 4 bytes.
    for (int64_t y = 0; y < stored.height; ++y) {
        reducer.addRow(rgba.data() + y * stored.width * 4);
    }
    return reducer.finish();
}

// Reads one pixel as ints, so that comparisons take plain numbers and a failure prints numbers
// instead of characters. There is no range check: callers assert the picture's size before they
// pass coordinates.
std::array<int, 4> at(const Picture& picture, int64_t x, int64_t y) {
    const uint8_t* p = picture.rgba.data() + (y * picture.width + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

// Gives each stored pixel its own red value, so that a wrong turn or flip shows as a wrong number
// at a known place. The sizes are equal at first, which keeps averaging out of the comparison.
TEST(AreaReducer, EveryOrientationPutsTheStoredCornerWhereItShows) {
    // Stored 3 × 2, each pixel's red its index: 0 1 2 / 3 4 5.
    std::vector<uint8_t> stored(6 * 4, 0);
    for (uint8_t i = 0; i < 6; ++i) {
        stored[i * 4u] = i;
        stored[i * 4u + 3] = 255;
    }
    // The upright picture's rows of red, for each EXIF orientation.
    const std::array<std::vector<std::vector<int>>, 9> upright{{
        {},
        {{0, 1, 2}, {3, 4, 5}},
        {{2, 1, 0}, {5, 4, 3}},
        {{5, 4, 3}, {2, 1, 0}},
        {{3, 4, 5}, {0, 1, 2}},
        {{0, 3}, {1, 4}, {2, 5}},
        {{3, 0}, {4, 1}, {5, 2}},
        {{5, 2}, {4, 1}, {3, 0}},
        {{2, 5}, {1, 4}, {0, 3}},
    }};
    // The orientation indexes `upright` directly; EXIF values start at 1, so entry 0 is an empty
    // placeholder that this loop must skip.
    for (int orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE(orientation);
        auto picture = reduce(stored, {3, 2}, {3, 2}, orientation);
        ASSERT_NE(picture, nullptr);
        const auto& rows = upright[static_cast<size_t>(orientation)];
        // Orientations 5 to 8 swap the sides: the stored 3 × 2 comes out 2 wide and 3 high. Both
        // sizes have to match before at() may read any pixel.
        ASSERT_EQ(picture->height, static_cast<int64_t>(rows.size()));
        ASSERT_EQ(picture->width, static_cast<int64_t>(rows[0].size()));
        for (size_t y = 0; y < rows.size(); ++y) {
            for (size_t x = 0; x < rows[y].size(); ++x) {
                EXPECT_EQ(at(*picture, static_cast<int64_t>(x), static_cast<int64_t>(y))[0], rows[y][x])
                    << x << "," << y;
            }
        }
    }
    // Reduced as well as turned: 6 × 4 of those pixels doubled, halved and turned a quarter.
    std::vector<uint8_t> doubled;
    // Each value fills a 2 × 2 block, so halving averages four equal pixels and stays exact. For x
    // = 4, y = 2 the red is 1 * 3 + 2 = 5.
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 6; ++x) {
            doubled.insert(doubled.end(), {static_cast<uint8_t>((y / 2) * 3 + x / 2), 0, 0, 255});
        }
    }
    // The target 3 × 2 is the size before the turn; the result is 2 × 3, with the rows 3 0, 4 1
    // and 5 2 listed above for orientation 6.
    auto turned = reduce(doubled, {6, 4}, {3, 2}, 6);
    ASSERT_NE(turned, nullptr);
    EXPECT_EQ(at(*turned, 0, 0)[0], 3);
    EXPECT_EQ(at(*turned, 1, 2)[0], 2);
}

// Compares the mean of the whole result with the mean of the whole source. All result pixels cover
// equal areas, so averaging must keep that mean, apart from rounding to whole bytes.
TEST(AreaReducer, EachResultPixelIsTheMeanOfTheAreaItCovers) {
    struct Case {
        PixelSize stored, target;
    };
    // 4 to 2 covers whole pixels, 3 to 2 gives areas of 1.5 pixels that split the middle one, and
    // the others mix uneven ratios, a single row and a single result pixel.
    for (const Case& c : {Case{{4, 4}, {2, 2}}, Case{{3, 3}, {2, 2}}, Case{{7, 5}, {3, 2}},
                          Case{{100, 1}, {7, 1}}, Case{{5, 9}, {1, 1}}}) {
        SCOPED_TRACE(testing::Message() << c.stored.width << "x" << c.stored.height << " to "
                                        << c.target.width << "x" << c.target.height);
        // A horizontal ramp of green and a vertical one of blue, half transparent.
        std::vector<uint8_t> rgba;
        double green = 0, blue = 0;
        for (int64_t y = 0; y < c.stored.height; ++y) {
            for (int64_t x = 0; x < c.stored.width; ++x) {
                // Green stays below 100 and blue below 120, so neither exceeds the alpha of 128,
                // as premultiplied colour requires.
                const auto g = static_cast<uint8_t>(x * 100 / c.stored.width);
                const auto b = static_cast<uint8_t>(y * 120 / c.stored.height);
                rgba.insert(rgba.end(), {10, g, b, 128});
                green += g;
                blue += b;
            }
        }
        auto picture = reduce(rgba, c.stored, c.target);
        ASSERT_NE(picture, nullptr);
        ASSERT_EQ(picture->width, c.target.width);
        ASSERT_EQ(picture->height, c.target.height);
        double outGreen = 0, outBlue = 0;
        for (int64_t y = 0; y < c.target.height; ++y) {
            for (int64_t x = 0; x < c.target.width; ++x) {
                const auto pixel = at(*picture, x, y);
                // Red and alpha are the same everywhere, so they must come out exactly: weights
                // that did not add up to the whole area would shift them.
                EXPECT_EQ(pixel[0], 10);
                EXPECT_EQ(pixel[3], 128);
                outGreen += pixel[1];
                outBlue += pixel[2];
            }
        }
        const double inPixels = static_cast<double>(c.stored.width * c.stored.height);
        const double outPixels = static_cast<double>(c.target.width * c.target.height);
        // Rounding to the nearest byte moves a pixel by at most one half, and so the mean by no
        // more than that.
        EXPECT_NEAR(outGreen / outPixels, green / inPixels, 0.5);
        EXPECT_NEAR(outBlue / outPixels, blue / inPixels, 0.5);
    }
    // Exact where the areas are whole pixels.
    const std::vector<uint8_t> square{0, 0, 0, 255, 100, 0, 0, 255, 50, 0, 0, 255, 250, 0, 0, 255};
    // One pixel covers all four: (0 + 100 + 50 + 250) / 4 = 100.
    EXPECT_EQ(at(*reduce(square, {2, 2}, {1, 1}), 0, 0)[0], 100);
}

// Calling finish() early must return null without ending the work: the rows that follow still
// count, and the next call gives the picture.
TEST(AreaReducer, GivesNothingUntilEveryRowIsIn) {
    std::vector<uint8_t> row(4 * 4, 200);
    AreaReducer reducer({4, 3}, {2, 2}, 1, true);
    reducer.addRow(row.data());
    reducer.addRow(row.data());
    EXPECT_EQ(reducer.finish(), nullptr);
    reducer.addRow(row.data());
    reducer.addRow(row.data());  // beyond the last: ignored
    auto picture = reducer.finish();
    ASSERT_NE(picture, nullptr);
    EXPECT_TRUE(picture->hasAlpha);
    // Three rows become two, 1.5 stored rows each, so the lower right pixel depends on the third
    // row, the one that was missing at the first finish().
    EXPECT_EQ(at(*picture, 1, 1), (std::array<int, 4>{200, 200, 200, 200}));
}

}  // namespace
