// SPDX-License-Identifier: GPL-3.0-or-later
// Every file written here is decoded by giflib and composited as a viewer would, independently of our
// writer, and compared with what was put in.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "encoder/GIFEncoder.h"
#include "encoder/Histogram.h"
#include "tests/support/GifDecoder.h"

namespace {

// Builds short RGBA sequences in code, encodes them, reads the bytes back through decodeGif and
// checks what a viewer would show. One suite uses scenes that a 256-entry table holds exactly, so
// each composited pixel must equal its source; the other uses gradients with too many colours, so
// the stored indices are compared with those the palette itself picks. Both go through paletteOf
// for a table shared by the whole sequence and then encodeScene, which feeds frames in order and
// finishes the encoder. The canvas size below is shared by the painters, the encoder and the
// comparisons, so these must change together.
constexpr int64_t kWidth = 48;
constexpr int64_t kHeight = 32;

// The name becomes part of a GoogleTest parameter name, so it must be unique among the scenes and
// hold only letters, digits and underscores.
struct Scene {
    std::string name;
    std::vector<GIFRaster> frames;
};

// Pixels are RGBA, row by row, four bytes each; the colour bytes stay 0, so blank(255) is opaque
// black and blank(0) is fully transparent.
GIFRaster blank(uint8_t alpha) {
    GIFRaster raster{kWidth, kHeight, std::vector<uint8_t>(static_cast<size_t>(kWidth * kHeight * 4), 0)};
    for (size_t i = 3; i < raster.pixels.size(); i += 4) {
        raster.pixels[i] = alpha;
    }
    return raster;
}

// Colour `n` of `count`, with components on multiples of 8 so that distinct colours never share a bucket.
void paint(GIFRaster& raster, int64_t x, int64_t y, int n, uint8_t alpha = 255) {
    uint8_t* p = &raster.pixels[static_cast<size_t>((y * kWidth + x) * 4)];
    // Splits n into digits of base 8, 8 and 4, which gives 256 distinct colours for n from 0 to
    // 255. For n = 17 the digits are 1, 2 and 0, so the pixel becomes (40, 64, 16).
    p[0] = static_cast<uint8_t>((n % 8) * 32 + 8);
    p[1] = static_cast<uint8_t>(((n / 8) % 8) * 32);
    p[2] = static_cast<uint8_t>(((n / 64) % 4) * 64 + 16);
    p[3] = alpha;
}

// Clips at the right and bottom edges but not at the left and top, so x0 and y0 must not be
// negative.
void box(GIFRaster& raster, int64_t x0, int64_t y0, int64_t w, int64_t h, int n) {
    for (int64_t y = y0; y < y0 + h && y < kHeight; ++y) {
        for (int64_t x = x0; x < x0 + w && x < kWidth; ++x) {
            paint(raster, x, y, n);
        }
    }
}

// Scenes whose colours all fit a 256-entry table exactly (transparent entry included).
std::vector<Scene> exactScenes() {
    std::vector<Scene> scenes;

    // The 10 × 8 box steps by (5, 2) and takes a new colour each time, from (4, 6) to (29, 16).
    // Successive boxes overlap, so a frame must both repaint the overlap and restore the
    // background behind the box.
    Scene moving{"MovingBoxOverOpaque", {}};
    for (int i = 0; i < 6; ++i) {
        GIFRaster frame = blank(255);
        box(frame, 0, 0, kWidth, kHeight, 3);
        box(frame, 4 + i * 5, 6 + i * 2, 10, 8, 17 + i);
        moving.frames.push_back(frame);
    }
    scenes.push_back(moving);

    Scene sprite{"SpriteOverTransparency", {}};
    for (int i = 0; i < 6; ++i) {
        GIFRaster frame = blank(0);
        // The colour alternates between 40 and 41 while the sprite moves right by 6, so pixels it
        // leaves must turn transparent again, not just be painted over.
        box(frame, 2 + i * 6, 3 + i, 12, 12, 40 + i % 2);
        if (i == 3) {
            frame = blank(0);  // an empty frame, then the sprite comes back
        }
        sprite.frames.push_back(frame);
    }
    scenes.push_back(sprite);

    Scene growing{"HoleThatGrowsAndHeals", {}};
    for (int i = 0; i < 5; ++i) {
        GIFRaster frame = blank(255);
        box(frame, 0, 0, kWidth, kHeight, 9);
        // The hole is 4i wide and 3i high: absent in frame 0, 16 × 12 in frame 4. Opaque pixels
        // therefore have to become transparent while the rest stays.
        for (int64_t y = 10; y < 10 + i * 3; ++y) {
            for (int64_t x = 10; x < 10 + i * 4; ++x) {
                paint(frame, x, y, 0, 40);  // translucent below the threshold counts as transparent
            }
        }
        growing.frames.push_back(frame);
    }
    // Repeating the first frame closes the whole hole in one step.
    growing.frames.push_back(growing.frames[0]);
    scenes.push_back(growing);

    Scene many{"TwoHundredFiftyFiveColours", {}};
    for (int i = 0; i < 3; ++i) {
        GIFRaster frame = blank(255);
        for (int64_t p = 0; p < kWidth * kHeight; ++p) {
            // The shift by 7 changes each pixel from one frame to the next, while 1536 pixels
            // still cover all 255 colours in each frame.
            paint(frame, p % kWidth, p / kWidth, static_cast<int>((p + i * 7) % 255));
        }
        many.frames.push_back(frame);
    }
    scenes.push_back(many);

    // Two identical frames: the second has no changed pixel, yet must still come back as a frame
    // of its own.
    Scene one{"OneColour", {blank(255), blank(255)}};
    scenes.push_back(one);
    return scenes;
}

// The limit of 128 must match the one in expectComposited, or a scene could be expected to show
// transparency without its palette having been asked for it.
bool anyTransparent(const std::vector<GIFRaster>& frames) {
    for (const GIFRaster& frame : frames) {
        for (size_t i = 3; i < frame.pixels.size(); i += 4) {
            if (frame.pixels[i] < 128) {
                return true;
            }
        }
    }
    return false;
}

// Merges the histograms of all frames first, so one table serves the whole sequence.
GIFPalette paletteOf(const std::vector<GIFRaster>& frames, int64_t maximum, bool transparent) {
    Histogram combined;
    for (const GIFRaster& frame : frames) {
        combined.merge(frame.histogram(kWidth * kHeight));
    }
    return GIFPalette::make(combined, maximum, transparent);
}

struct Mode {
    bool local;
    bool dither;
};

std::vector<uint8_t> encodeScene(const std::vector<GIFRaster>& frames, const GIFPalette& palette, Mode mode) {
    GIFEncoder encoder(kWidth, kHeight, palette, mode.local, mode.dither, GIFLoop::infinite, 1);
    for (size_t i = 0; i < frames.size(); ++i) {
        // Each frame is passed with a pointer to its successor, and null for the last one. The 4
        // is the delay that the exact suite expects back from the decoder.
        encoder.frame(frames[i], 4, i + 1 < frames.size() ? &frames[i + 1] : nullptr);
    }
    return encoder.finish();
}

// ASSERT_EQ leaves only this helper, so a bad frame reports its first wrong pixel and the caller
// goes on with the next frame.
void expectComposited(const std::vector<uint8_t>& canvas, const GIFRaster& frame, size_t index) {
    for (int64_t p = 0; p < kWidth * kHeight; ++p) {
        const uint8_t* want = &frame.pixels[static_cast<size_t>(p * 4)];
        const uint8_t* got = &canvas[static_cast<size_t>(p * 4)];
        // Below 128 only the alpha is compared, as the colour of a transparent pixel is not kept.
        // From 128 up the pixel must come back with alpha 255, whatever its source alpha was.
        if (want[3] < 128) {
            ASSERT_EQ(got[3], 0) << "frame " << index << " pixel " << p << " should be transparent";
        } else {
            ASSERT_EQ((std::vector<int>{got[0], got[1], got[2], got[3]}),
                      (std::vector<int>{want[0], want[1], want[2], 255}))
                << "frame " << index << " pixel " << p;
        }
    }
}

class RoundTripExact : public testing::TestWithParam<std::tuple<Scene, Mode>> {};

TEST_P(RoundTripExact, EveryCompositedFrameEqualsItsRaster) {
    const auto& [scene, mode] = GetParam();
    const GIFPalette palette = paletteOf(scene.frames, 256, anyTransparent(scene.frames));
    const DecodedGif gif = decodeGif(encodeScene(scene.frames, palette, mode));
    // Must stop the test on a mismatch, since the loop below indexes the decoded frames by scene
    // position.
    ASSERT_EQ(gif.composited.size(), scene.frames.size());
    EXPECT_EQ(gif.width, kWidth);
    EXPECT_EQ(gif.height, kHeight);
    // In a GIF's looping extension a count of 0 means repeat forever, which is what
    // GIFLoop::infinite asks for.
    EXPECT_EQ(gif.loopCount, 0);
    for (size_t i = 0; i < scene.frames.size(); ++i) {
        EXPECT_EQ(gif.images[i].delay, 4);
        expectComposited(gif.composited[i], scene.frames[i], i);
    }
}

// Five scenes by four modes make 20 tests. Dithering is included because colours that match the
// table exactly leave no error to spread, so the result must be the same.
INSTANTIATE_TEST_SUITE_P(, RoundTripExact,
                         testing::Combine(testing::ValuesIn(exactScenes()),
                                          testing::Values(Mode{false, false}, Mode{true, false},
                                                          Mode{false, true}, Mode{true, true})),
                         [](const auto& p) {
                             const Mode mode = std::get<1>(p.param);
                             return std::get<0>(p.param).name + (mode.local ? "Local" : "Global") +
                                    (mode.dither ? "Dithered" : "Plain");
                         });

// A photo-like sequence with far more colours than a table holds.
std::vector<GIFRaster> gradientFrames(int count) {
    // The seed is fixed and the engine's raw output is used without a distribution, so the noise
    // is the same with any standard library.
    std::mt19937 random(7);
    std::vector<GIFRaster> frames;
    for (int f = 0; f < count; ++f) {
        GIFRaster frame = blank(255);
        for (int64_t y = 0; y < kHeight; ++y) {
            for (int64_t x = 0; x < kWidth; ++x) {
                uint8_t* p = &frame.pixels[static_cast<size_t>((y * kWidth + x) * 4)];
                p[0] = static_cast<uint8_t>(x * 5 + f * 3);
                p[1] = static_cast<uint8_t>(y * 7 + random() % 9);
                // In odd frames, columns 21 to 29 gain 100 in blue, so a strip flashes on and off
                // on top of the slow drift in red.
                p[2] = static_cast<uint8_t>((x + y) * 2 + (x > 20 && x < 30 && f % 2 ? 100 : 0));
            }
        }
        frames.push_back(frame);
    }
    return frames;
}

class RoundTripManyColours : public testing::TestWithParam<std::tuple<int64_t, Mode>> {};

TEST_P(RoundTripManyColours, EveryImageHoldsTheIndicesOurMappingChoseForItsRectangle) {
    const auto& [colours, mode] = GetParam();
    const std::vector<GIFRaster> frames = gradientFrames(4);
    const GIFPalette global = paletteOf(frames, colours, false);
    const DecodedGif gif = decodeGif(encodeScene(frames, global, mode));
    ASSERT_EQ(gif.images.size(), frames.size());
    for (size_t i = 0; i < frames.size(); ++i) {
        const DecodedImage& image = gif.images[i];
        // In local mode the expected table comes from the frame alone with up to 256 entries, so
        // the `colours` parameter then affects just the global table handed to the encoder.
        const GIFPalette palette =
            mode.local ? GIFPalette::make(frames[i].histogram(100000), 256, false) : global;
        // The rectangle is taken from the decoded image, so the test accepts whichever one the
        // encoder chose and checks its contents.
        const GIFRect bounds{image.left, image.top, image.width, image.height};
        EXPECT_EQ(image.indices, palette.indices(frames[i], bounds, mode.dither)) << "frame " << i;
        // Inside the rectangle the viewer shows exactly the palette colours of those indices.
        for (int64_t y = 0; y < image.height; ++y) {
            for (int64_t x = 0; x < image.width; ++x) {
                const uint8_t index = image.indices[static_cast<size_t>(y * image.width + x)];
                // `at` throws if an index lies beyond the colours the palette really holds.
                const RGB colour = palette.colors.at(index);
                const uint8_t* got =
                    &gif.composited[i][static_cast<size_t>(((image.top + y) * kWidth + image.left + x) * 4)];
                ASSERT_EQ((RGB{got[0], got[1], got[2]}), colour);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(, RoundTripManyColours,
                         testing::Combine(testing::Values(int64_t{2}, int64_t{7}, int64_t{64}, int64_t{256}),
                                          testing::Values(Mode{false, false}, Mode{true, false},
                                                          Mode{false, true})),
                         [](const auto& p) {
                             const Mode mode = std::get<1>(p.param);
                             return "Colours" + std::to_string(std::get<0>(p.param)) +
                                    (mode.local ? "Local" : "Global") + (mode.dither ? "Dithered" : "Plain");
                         });

}  // namespace
