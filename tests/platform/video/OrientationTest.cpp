// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/video/Orientation.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Checks that the orientation read from a display matrix gives an affine transform and a pixel
// reordering that agree with each other. The parameterized cases run one small numbered picture
// through both and compare them pixel by pixel. Two plain tests cover a null or all-zero matrix
// and a picture large enough to cross tiles. Matrix entries are 16.16 fixed point, so 1 << 16
// stands for 1.0.
constexpr int32_t one = 1 << 16;

// A 3 × 2 picture whose pixels carry their index in the red byte.
std::vector<uint8_t> numbered() {
    std::vector<uint8_t> rgba(6 * 4, 0);
    for (size_t i = 0; i < 6; ++i) {
        rgba[i * 4] = static_cast<uint8_t>(i);
        rgba[i * 4 + 3] = 255;
    }
    return rgba;
}

// Reduces a picture to the indices that numbered() wrote, so a failed comparison shows which pixel
// landed where.
std::vector<int> reds(const std::vector<uint8_t>& rgba) {
    std::vector<int> result;
    for (size_t i = 0; i < rgba.size(); i += 4) {
        result.push_back(rgba[i]);
    }
    return result;
}

struct Case {
    const char* name;
    int32_t matrix[4];          // a, b, c, d of the display matrix
    AffineTransform transform;  // for a 3 × 2 picture
    std::vector<int> upright;   // pixel indices of the upright picture, rows from the top
};

// GoogleTest finds this overload through the argument's namespace and then prints a failing
// parameter by name.
void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

class OrientationCases : public testing::TestWithParam<Case> {};

TEST_P(OrientationCases, TransformAndPixelsAgree) {
    const Case& c = GetParam();
    // The four values go to entries 0, 1, 3 and 4. The translation entries 6 and 7 stay zero, so
    // an offset such as the clockwise case's tx = 2 has to come from the picture size.
    const int32_t matrix[9] = {c.matrix[0], c.matrix[1], 0, c.matrix[2], c.matrix[3], 0, 0, 0, 1 << 30};
    const Orientation orientation = Orientation::fromDisplayMatrix(matrix);
    const AffineTransform t = orientation.transform({3, 2});
    EXPECT_DOUBLE_EQ(t.a, c.transform.a);
    EXPECT_DOUBLE_EQ(t.b, c.transform.b);
    EXPECT_DOUBLE_EQ(t.c, c.transform.c);
    EXPECT_DOUBLE_EQ(t.d, c.transform.d);
    EXPECT_DOUBLE_EQ(t.tx, c.transform.tx);
    EXPECT_DOUBLE_EQ(t.ty, c.transform.ty);

    const std::vector<uint8_t> source = numbered();
    std::vector<uint8_t> target(source.size());
    orientation.apply(source.data(), 3, 2, target.data());
    EXPECT_EQ(reds(target), c.upright);

    // Every source pixel's centre lands, through the transform, on the pixel apply() put it in.
    const int64_t width = orientation.swapsAxes() ? 2 : 3;
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) {
            // Centres keep truncation inside the right pixel. Clockwise, source (0,0) gives x =
            // -0.5 + 2 = 1.5 and y = 0.5, hence column 1 of row 0, where upright holds 0. Its
            // corner would give x = 2, outside a picture two pixels wide.
            const double px = x + 0.5, py = y + 0.5;
            const auto tx = static_cast<int64_t>(t.a * px + t.c * py + t.tx);
            const auto ty = static_cast<int64_t>(t.b * px + t.d * py + t.ty);
            EXPECT_EQ(c.upright[static_cast<size_t>(ty * width + tx)], y * 3 + x) << x << "," << y;
        }
    }
}

// Source pixels:  0 1 2
//                 3 4 5
INSTANTIATE_TEST_SUITE_P(
    Matrices, OrientationCases,
    testing::Values(
        Case{"identity", {one, 0, 0, one}, {1, 0, 0, 1, 0, 0}, {0, 1, 2, 3, 4, 5}},
        // A phone filmed upright: the picture turns a quarter clockwise.
        Case{"clockwise", {0, one, -one, 0}, {0, 1, -1, 0, 2, 0}, {3, 0, 4, 1, 5, 2}},
        Case{"half", {-one, 0, 0, -one}, {-1, 0, 0, -1, 3, 2}, {5, 4, 3, 2, 1, 0}},
        Case{"counterclockwise", {0, -one, one, 0}, {0, -1, 1, 0, 0, 3}, {2, 5, 1, 4, 0, 3}},
        Case{"mirrored", {-one, 0, 0, one}, {-1, 0, 0, 1, 3, 0}, {2, 1, 0, 5, 4, 3}},
        // Scaled matrices keep their orientation.
        Case{"scaled clockwise", {0, 3 * one, -one / 2, 0}, {0, 1, -1, 0, 2, 0}, {3, 0, 4, 1, 5, 2}}),
    [](const testing::TestParamInfo<Case>& param) {
        // GoogleTest accepts no spaces in parameter names, so "scaled clockwise" becomes
        // "scaled_clockwise".
        std::string name = param.param.name;
        for (char& ch : name) {
            if (ch == ' ') {
                ch = '_';
            }
        }
        return name;
    });

TEST(Orientation, MissingOrDegenerateMatrixIsIdentity) {
    EXPECT_EQ(Orientation::fromDisplayMatrix(nullptr), Orientation{});
    const int32_t zero[9] = {};
    EXPECT_EQ(Orientation::fromDisplayMatrix(zero), Orientation{});
}

TEST(Orientation, QuarterTurnOfLargePictureMovesEveryPixel) {
    // Wider than a tile in both directions, so that tile edges are crossed.
    const int64_t width = 70, height = 45;
    std::vector<uint8_t> source(static_cast<size_t>(width * height * 4));
    // The 3150 indices do not fit in one byte, so the low byte goes to red and the next one to
    // green.
    for (int64_t i = 0; i < width * height; ++i) {
        source[static_cast<size_t>(i * 4)] = static_cast<uint8_t>(i);
        source[static_cast<size_t>(i * 4 + 1)] = static_cast<uint8_t>(i >> 8);
    }
    const Orientation clockwise{0, 1, -1, 0};
    std::vector<uint8_t> target(source.size());
    clockwise.apply(source.data(), width, height, target.data());
    for (int64_t y = 0; y < height; ++y) {
        for (int64_t x = 0; x < width; ++x) {
            const int64_t i = y * width + x;
            // Source column x becomes row x of a picture that is height pixels wide, with the
            // bottom source row first. Pixel (0,0) therefore lands at index 44, and (0,44) at
            // index 0.
            const int64_t landed = x * height + (height - 1 - y);
            ASSERT_EQ(target[static_cast<size_t>(landed * 4)], static_cast<uint8_t>(i));
            ASSERT_EQ(target[static_cast<size_t>(landed * 4 + 1)], static_cast<uint8_t>(i >> 8));
        }
    }
}

}  // namespace
