// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/drawing/QtDrawing.h"
#include "tests/support/ParamName.h"

namespace {

// Components are int so that the tests can subtract and add them without casts, and so that a
// failing check prints numbers instead of characters.
struct Rgba {
    int r, g, b, a;
};

// A width × height buffer with its canvas.
struct Surface {
    // The zeroed buffer is fully transparent, which lets tests recognise untouched pixels. The
    // canvas is made in the body, once the buffer has its final address; resizing pixels
    // afterwards would leave the canvas drawing into freed memory.
    Surface(int64_t w, int64_t h) : width(w), height(h), pixels(static_cast<size_t>(w * h * 4), 0) {
        // The QtDrawing is a temporary that is gone after this statement, so the canvas must work
        // without it.
        canvas = QtDrawing().canvas(pixels.data(), w, h);
    }
    Rgba at(int64_t x, int64_t y) const {
        const uint8_t* p = pixels.data() + (y * width + x) * 4;
        return {p[0], p[1], p[2], p[3]};
    }
    int64_t width, height;
    std::vector<uint8_t> pixels;
    // Declared after the buffer, so it is destroyed before the memory it draws into.
    std::unique_ptr<Canvas> canvas;
};

// The colour is copied as given, without multiplying by alpha, so a translucent one has to be
// passed premultiplied: half-transparent red is {128, 0, 0, 128}.
Picture solid(int64_t width, int64_t height, Rgba colour, bool hasAlpha) {
    Picture picture{width, height, {}, hasAlpha};
    for (int64_t i = 0; i < width * height; ++i) {
        picture.rgba.insert(picture.rgba.end(),
                            {static_cast<uint8_t>(colour.r), static_cast<uint8_t>(colour.g),
                             static_cast<uint8_t>(colour.b), static_cast<uint8_t>(colour.a)});
    }
    return picture;
}

// One-pixel black and white squares.
Picture checkerboard(int64_t width, int64_t height) {
    Picture picture{width, height, {}, false};
    for (int64_t y = 0; y < height; ++y) {
        for (int64_t x = 0; x < width; ++x) {
            uint8_t v = (x + y) % 2 ? 255 : 0;
            picture.rgba.insert(picture.rgba.end(), {v, v, v, 255});
        }
    }
    return picture;
}

TEST(QtDrawing, MakesCanvasesOnlyForUsableSizes) {
    // 16 bytes hold exactly a 2 × 2 canvas of 4 bytes per pixel, the largest one made successfully
    // here.
    std::vector<uint8_t> buffer(16);
    QtDrawing drawing;
    EXPECT_NE(drawing.canvas(buffer.data(), 2, 2), nullptr);
    EXPECT_NE(drawing.canvas(buffer.data(), 1, 1), nullptr);
    EXPECT_EQ(drawing.canvas(nullptr, 2, 2), nullptr);
    // The last size would overflow int64_t as soon as it is multiplied by 4 bytes per pixel, so
    // the sides have to be checked before any byte count is computed.
    for (auto [w, h] : std::vector<std::pair<int64_t, int64_t>>{{0, 2},
                                                                {2, 0},
                                                                {-1, 2},
                                                                {2, -5},
                                                                {QtDrawing::kMaxSide + 1, 1},
                                                                {1, QtDrawing::kMaxSide + 1},
                                                                {20000, 20000},
                                                                {std::numeric_limits<int64_t>::max(), 1}}) {
        EXPECT_EQ(drawing.canvas(buffer.data(), w, h), nullptr) << w << " × " << h;
    }
}

TEST(QtCanvas, FillSetsEveryPixelOpaque) {
    Surface surface(7, 5);
    ASSERT_NE(surface.canvas, nullptr);
    surface.canvas->fill(10, 200, 30);
    for (int64_t y = 0; y < 5; ++y) {
        for (int64_t x = 0; x < 7; ++x) {
            Rgba p = surface.at(x, y);
            ASSERT_EQ(p.r, 10);
            ASSERT_EQ(p.g, 200);
            ASSERT_EQ(p.b, 30);
            ASSERT_EQ(p.a, 255);
        }
    }
}

TEST(QtCanvas, StretchesThePictureToFillTheRectExactly) {
    // One red and one blue pixel. Stretched to 40 columns each covers 20, with centres at 10 and
    // 30, so columns 5 and 34 lie outside the blend between them and keep the pure colours.
    Picture halves{2, 1, {255, 0, 0, 255, 0, 0, 255, 255}, false};
    Surface surface(40, 10);
    surface.canvas->draw(halves, {0, 0, 40, 10});
    for (int64_t y = 0; y < 10; ++y) {
        EXPECT_EQ(surface.at(0, y).r, 255);
        EXPECT_EQ(surface.at(5, y).r, 255);
        EXPECT_EQ(surface.at(34, y).b, 255);
        EXPECT_EQ(surface.at(39, y).b, 255);
        for (int64_t x = 0; x < 40; ++x) {
            // Alpha must be full right up to the border: smoothing that mixed in transparency from
            // outside the picture would show here.
            ASSERT_EQ(surface.at(x, y).a, 255) << x << "," << y;
        }
    }
    // Resampled smoothly: the middle blends the two halves.
    Rgba middle = surface.at(20, 5);
    // Column 20 lies about halfway between the two centres, so both colours are present. The low
    // bound of 40 leaves the exact filter open, while nearest-pixel sampling would leave one of
    // them at 0.
    EXPECT_GT(middle.r, 40);
    EXPECT_GT(middle.b, 40);
}

struct Reduction {
    double width, height;
};

class FineDetail : public testing::TestWithParam<Reduction> {};

// Drawn small, a pattern of single-pixel squares must average out instead of aliasing into stripes.
TEST_P(FineDetail, AveragesToMidGreyWhenReducedFourfoldOrMore) {
    Surface surface(128, 128);
    // The fractional origin keeps target pixels from lining up with the source squares, which
    // could hide aliasing. From 400 pixels, the sizes below reduce by factors between 3.3 (to 120)
    // and 10 (to 40).
    RectF rect{3.25, 3.25, GetParam().width, GetParam().height};
    surface.canvas->draw(checkerboard(400, 400), rect);
    int worst = 0;
    // Skips the border, where pixels are only partly covered. For a height of 100 the rect ends at
    // 103.25, so the rows checked are 5 to 100.
    for (int64_t y = 5; y < static_cast<int64_t>(rect.y + rect.height) - 2; ++y) {
        for (int64_t x = 5; x < static_cast<int64_t>(rect.x + rect.width) - 2; ++x) {
            Rgba p = surface.at(x, y);
            ASSERT_EQ(p.a, 255);
            // Equal shares of 0 and 255 average 127.5. The largest deviation of any channel is
            // kept, so a single stripe fails the test even if the overall mean is right.
            worst = std::max({worst, std::abs(p.r - 128), std::abs(p.g - 128), std::abs(p.b - 128)});
        }
    }
    EXPECT_LE(worst, 4);
}

INSTANTIATE_TEST_SUITE_P(, FineDetail,
                         testing::Values(Reduction{100, 100}, Reduction{75.5, 75.5}, Reduction{40, 40},
                                         Reduction{100, 120}, Reduction{120, 90.25}),
                         [](const testing::TestParamInfo<Reduction>& row) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, so a size such as 75.5 has to be rewritten.
                             return paramNumber(row.param.width) + "x" + paramNumber(row.param.height);
                         });

TEST(QtCanvas, ClipsToTheCanvasAndLeavesOtherPixelsAlone) {
    Surface surface(100, 100);
    // Drawn at its own size on whole pixels, so only the lower right 25 × 25 quarter lands on the
    // canvas and no edge is blended.
    surface.canvas->draw(solid(50, 50, {255, 0, 0, 255}, false), {-25, -25, 50, 50});
    for (int64_t y = 0; y < 100; ++y) {
        for (int64_t x = 0; x < 100; ++x) {
            Rgba p = surface.at(x, y);
            if (x < 25 && y < 25) {
                ASSERT_EQ(p.r, 255) << x << "," << y;
                ASSERT_EQ(p.a, 255) << x << "," << y;
            } else {
                ASSERT_EQ(p.r + p.g + p.b + p.a, 0) << x << "," << y;
            }
        }
    }
}

TEST(QtCanvas, DrawsHugeRectsThatReachFarBeyondTheCanvas) {
    Surface surface(20, 10);
    // The canvas origin falls at 1e9 / 2e9, the middle of the picture, where each source pixel is
    // 1.25e8 wide. Scaling the whole rect first would need an impossible amount of memory, so only
    // the visible part can be rendered.
    surface.canvas->draw(checkerboard(16, 16), {-1e9, -3e8, 2e9, 6e8});
    for (int64_t x = 0; x < 20; ++x) {
        EXPECT_EQ(surface.at(x, 5).a, 255);
    }
    Surface offside(20, 10);
    // These rects miss the canvas narrowly: the first starts exactly at the right edge, the second
    // ends exactly at x = 0 and the third starts half a pixel below the bottom. Touching an edge
    // must not colour a pixel.
    offside.canvas->draw(checkerboard(16, 16), {20, 0, 1e9, 10});
    offside.canvas->draw(checkerboard(16, 16), {-1e9, 0, 1e9, 10});
    offside.canvas->draw(checkerboard(16, 16), {0, 10.5, 20, 10});
    EXPECT_EQ(offside.pixels, std::vector<uint8_t>(offside.pixels.size(), 0));
}

struct Placement {
    int64_t pictureSide;
    RectF rect;
};

class PartlyCoveredPixels : public testing::TestWithParam<Placement> {};

// Half-covered edge pixels of (200, 100, 50) over transparency are about (100, 50, 25, 128), at the drawn
// size as well as stretched.
TEST_P(PartlyCoveredPixels, ArePremultiplied) {
    Surface surface(20, 12);
    RectF rect = GetParam().rect;
    surface.canvas->draw(solid(GetParam().pictureSide, GetParam().pictureSide, {200, 100, 50, 255}, false),
                         rect);
    // Truncation gives the columns that hold the left and right edges. For x = 0.5 and width 10
    // they are 0 and 10, each covered by half. Row 5 lies well inside each rect, so only the
    // horizontal coverage matters.
    auto first = static_cast<int64_t>(rect.x), last = static_cast<int64_t>(rect.x + rect.width);
    for (int64_t x : {first, last}) {
        Rgba edge = surface.at(x, 5);
        SCOPED_TRACE(x);
        EXPECT_NEAR(edge.a, 128, 3);
        EXPECT_NEAR(edge.r, 100, 3);
        EXPECT_NEAR(edge.g, 50, 3);
        EXPECT_NEAR(edge.b, 25, 3);
    }
    Rgba inside = surface.at(first + 3, 5);
    EXPECT_NEAR(inside.r, 200, 1);
    EXPECT_EQ(inside.a, 255);
    // The column past the right edge stays empty, so resampling must not spread colour beyond the
    // rect.
    EXPECT_EQ(surface.at(last + 1, 5).a, 0);
    for (int64_t y = 0; y < 12; ++y) {
        for (int64_t x = 0; x < 20; ++x) {
            Rgba p = surface.at(x, y);
            // In premultiplied data no colour component can exceed alpha; a straight-alpha edge
            // pixel such as (200, 100, 50, 128) would break this.
            ASSERT_LE(std::max({p.r, p.g, p.b}), p.a) << x << "," << y;
        }
    }
}

// Three cases: side 10 drawn at its own size, side 5 enlarged to 10, and side 40 reduced to 12 ×
// 10.
INSTANTIATE_TEST_SUITE_P(, PartlyCoveredPixels,
                         testing::Values(Placement{10, {0.5, 0, 10, 10}}, Placement{5, {2.5, 0, 10, 10}},
                                         Placement{40, {1.5, 1, 12, 10}}),
                         [](const testing::TestParamInfo<Placement>& row) {
                             const Placement& p = row.param;
                             return "Side" + std::to_string(p.pictureSide) + "At" + paramNumber(p.rect.x) +
                                    "_" + paramNumber(p.rect.y) + "Size" + paramNumber(p.rect.width) + "x" +
                                    paramNumber(p.rect.height);
                         });

// Drawing only the visible part of a rect that reaches past the canvas must not move or distort it.
TEST(QtCanvas, ClippedDrawMatchesTheSameDrawOnALargerCanvas) {
    Picture ramp{100, 10, {}, false};
    for (int64_t y = 0; y < 10; ++y) {
        for (int64_t x = 0; x < 100; ++x) {
            // Maps column 0 to 0 and column 99 to 255. Green runs the other way, so a shift or a
            // change of scale shows up in both channels.
            auto v = static_cast<uint8_t>(x * 255 / 99);
            ramp.rgba.insert(ramp.rgba.end(),
                             {v, static_cast<uint8_t>(255 - v), static_cast<uint8_t>(y * 25), 255});
        }
    }
    Surface small(40, 10), large(240, 10);
    small.canvas->draw(ramp, {-30.25, 0, 150, 10});
    // 169.75 is exactly 200 more than -30.25, so both draws have the same fractional offset and
    // column x of the small canvas matches column x + 200 of the large one. Only the small canvas
    // cuts off the left part.
    large.canvas->draw(ramp, {169.75, 0, 150, 10});
    for (int64_t x = 0; x < 40; ++x) {
        Rgba a = small.at(x, 5), b = large.at(x + 200, 5);
        ASSERT_NEAR(a.r, b.r, 1) << x;
        ASSERT_NEAR(a.g, b.g, 1) << x;
        ASSERT_NEAR(a.b, b.b, 1) << x;
    }
}

TEST(QtCanvas, CompositesSourceOverWhatIsThere) {
    Surface surface(8, 8);
    surface.canvas->fill(0, 0, 255);
    surface.canvas->draw(solid(4, 4, {128, 0, 0, 128}, true), {0, 0, 8, 8});  // half-transparent red
    Rgba p = surface.at(4, 4);
    // The source is premultiplied, so its red of 128 is added as it is, while the blue below keeps
    // 255 × (1 - 128 / 255) = 127.
    EXPECT_NEAR(p.r, 128, 2);
    EXPECT_EQ(p.g, 0);
    EXPECT_NEAR(p.b, 127, 2);
    EXPECT_EQ(p.a, 255);

    Surface clear(8, 8);
    clear.canvas->draw(solid(4, 4, {0, 0, 0, 0}, true), {0, 0, 8, 8});
    clear.canvas->fill(1, 2, 3);
    // A fully transparent picture adds nothing and removes nothing, so the filled colour must
    // survive.
    clear.canvas->draw(solid(4, 4, {0, 0, 0, 0}, true), {0, 0, 8, 8});
    EXPECT_EQ(clear.at(3, 3).r, 1);
    EXPECT_EQ(clear.at(3, 3).a, 255);
}

TEST(QtCanvas, IgnoresPicturesAndRectsItCannotDraw) {
    Surface surface(8, 8);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    Picture shortBuffer = solid(4, 4, {255, 255, 255, 255}, false);
    // The picture still claims 4 × 4 pixels, which need 64 bytes, but holds 10. Drawing it would
    // read past the end of the buffer, so the size has to be compared with the data first.
    shortBuffer.rgba.resize(10);
    surface.canvas->draw(shortBuffer, {0, 0, 8, 8});
    surface.canvas->draw(Picture{}, {0, 0, 8, 8});
    surface.canvas->draw(Picture{-3, 4, {}, false}, {0, 0, 8, 8});
    // NaN makes every ordered comparison false, so a test such as width <= 0 does not catch it;
    // the rect has to be checked for finite values as well.
    for (RectF rect : {RectF{0, 0, 0, 8}, RectF{0, 0, 8, -1}, RectF{nan, 0, 8, 8}, RectF{0, 0, inf, 8},
                       RectF{0, -inf, 8, 8}}) {
        surface.canvas->draw(solid(4, 4, {255, 255, 255, 255}, false), rect);
    }
    // The pictures with pixels are opaque white, so even one that was partly drawn would leave
    // non-zero bytes.
    EXPECT_EQ(surface.pixels, std::vector<uint8_t>(surface.pixels.size(), 0));
}

}  // namespace
