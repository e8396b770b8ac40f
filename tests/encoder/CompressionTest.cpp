// SPDX-License-Identifier: GPL-3.0-or-later
// The writer's size options against giflib: reusing shown pixels must show every frame as its exact
// mapping does, and lossy coding must keep each pixel near its colour and clear pixels clear.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <vector>

#include "encoder/Cancellation.h"
#include "encoder/GIFEncoder.h"
#include "encoder/Histogram.h"
#include "encoder/LZW.h"
#include "encoder/LossyLZW.h"
#include "encoder/NearestMapping.h"
#include "tests/support/GifDecoder.h"

namespace {

constexpr int64_t kWidth = 64;
constexpr int64_t kHeight = 40;

GIFRaster blank() {
    return {kWidth, kHeight, std::vector<uint8_t>(static_cast<size_t>(kWidth * kHeight * 4), 255)};
}

uint8_t* at(GIFRaster& raster, int64_t x, int64_t y) {
    return &raster.pixels[static_cast<size_t>((y * raster.width + x) * 4)];
}

void fill(GIFRaster& raster, int64_t left, int64_t top, int64_t width, int64_t height,
          std::array<uint8_t, 4> colour) {
    for (int64_t y = std::max<int64_t>(top, 0); y < std::min(top + height, raster.height); ++y) {
        for (int64_t x = std::max<int64_t>(left, 0); x < std::min(left + width, raster.width); ++x) {
            std::copy(colour.begin(), colour.end(), at(raster, x, y));
        }
    }
}

// A fixed scene of few colours: bands and a grid, so that the palette keeps every colour.
GIFRaster backdrop() {
    GIFRaster raster = blank();
    for (int64_t y = 0; y < kHeight; ++y) {
        for (int64_t x = 0; x < kWidth; ++x) {
            uint8_t* p = at(raster, x, y);
            p[0] = static_cast<uint8_t>(40 + (x / 8) * 24);
            p[1] = static_cast<uint8_t>(60 + (y / 8) * 30);
            p[2] = (x + y) % 7 == 0 ? 200 : 90;
        }
    }
    return raster;
}

// A photo-like scene with more colours than a table holds: gradients and noise.
GIFRaster photo(std::mt19937& random, int frame) {
    GIFRaster raster = blank();
    for (int64_t y = 0; y < kHeight; ++y) {
        for (int64_t x = 0; x < kWidth; ++x) {
            uint8_t* p = at(raster, x, y);
            p[0] = static_cast<uint8_t>(x * 4 + random() % 5);
            p[1] = static_cast<uint8_t>(y * 6 + (x * y) % 13);
            p[2] = static_cast<uint8_t>(255 - x * 2 - y + frame * (x > 40 ? 9 : 0));
        }
    }
    return raster;
}

struct Scene {
    std::string name;
    std::function<std::vector<GIFRaster>()> frames;
    bool local = false;
    bool dither = false;
};

// Two squares moving in opposite corners over a static backdrop: the changed rectangle spans the
// canvas while few pixels change.
std::vector<GIFRaster> movingSquares() {
    std::vector<GIFRaster> frames;
    for (int f = 0; f < 6; ++f) {
        GIFRaster raster = backdrop();
        fill(raster, 2 + f, 2, 5, 5, {250, 20, 20, 255});
        fill(raster, kWidth - 9 - f, kHeight - 8, 6, 4, {20, 20, 250, 255});
        frames.push_back(std::move(raster));
    }
    return frames;
}

std::vector<Scene> scenes() {
    std::vector<Scene> list;
    for (const bool local : {false, true}) {
        for (const bool dither : {false, true}) {
            const std::string mode =
                std::string(local ? "Local" : "Global") + (dither ? "Dithered" : "Plain");
            list.push_back({"MovingSquares" + mode, movingSquares, local, dither});
            list.push_back({"Photo" + mode,
                            [] {
                                std::mt19937 random(5);
                                std::vector<GIFRaster> frames;
                                for (int f = 0; f < 4; ++f) {
                                    frames.push_back(photo(random, f / 2));
                                }
                                return frames;
                            },
                            local, dither});
            // A sprite on a clear canvas that moves (each step uncovers pixels, so frames are wiped),
            // then grows (nothing uncovered, so frames stay), then a frame of a different size.
            list.push_back({"ClearCanvas" + mode,
                            [] {
                                std::vector<GIFRaster> frames;
                                for (int f = 0; f < 6; ++f) {
                                    GIFRaster raster = backdrop();
                                    fill(raster, 0, 0, kWidth, kHeight, {0, 0, 0, 0});
                                    const int64_t grow = f < 3 ? 0 : f - 2;
                                    fill(raster, 10 + (f < 3 ? f * 3 : 6), 8, 12 + 4 * grow, 10 + grow,
                                         {200, 150, 30, 255});
                                    fill(raster, 12, 10, 4, 4, {30, 90, 200, 255});
                                    frames.push_back(std::move(raster));
                                }
                                frames.push_back(backdrop());
                                return frames;
                            },
                            local, dither});
        }
    }
    list.push_back({"HoleOpensAndCloses", [] {
                        GIFRaster holed = backdrop();
                        fill(holed, 20, 10, 8, 6, {0, 0, 0, 0});
                        return std::vector<GIFRaster>{backdrop(), backdrop(), holed, holed, backdrop()};
                    }});
    // The first clear pixel in the last frame: that frame is wiped after it, as it would be without reuse.
    list.push_back({"HoleInTheLastFrame", [] {
                        GIFRaster holed = backdrop();
                        fill(holed, 20, 10, 8, 6, {0, 0, 0, 0});
                        return std::vector<GIFRaster>{backdrop(), backdrop(), holed};
                    }});
    list.push_back({"Repeats", [] {
                        const GIFRaster still = backdrop();
                        GIFRaster dot = still;
                        fill(dot, 30, 20, 1, 1, {255, 255, 255, 255});
                        return std::vector<GIFRaster>{still, still, still, dot, dot, still};
                    }});
    // Text typed next to a blinking cursor: small changes in one place, repaints of equal colour.
    list.push_back({"Typing", [] {
                        std::vector<GIFRaster> frames;
                        GIFRaster page = blank();
                        fill(page, 0, 0, kWidth, 6, {60, 60, 70, 255});
                        for (int f = 0; f < 8; ++f) {
                            if (f % 2 == 0) {
                                fill(page, 4 + f * 3, 12, 2, 5, {10, 10, 10, 255});
                            }
                            GIFRaster raster = page;
                            if (f % 3 != 2) {
                                fill(raster, 7 + f * 3, 12, 1, 6, {0, 0, 255, 255});
                            }
                            fill(raster, 0, 0, 3 + f, 2, {60, 60, 70, 255});  // repainted unchanged
                            frames.push_back(std::move(raster));
                        }
                        return frames;
                    }});
    return list;
}

bool anyClear(const std::vector<GIFRaster>& frames) {
    for (const GIFRaster& frame : frames) {
        for (size_t i = 3; i < frame.pixels.size(); i += 4) {
            if (frame.pixels[i] < 128) {
                return true;
            }
        }
    }
    return false;
}

GIFPalette paletteOf(const std::vector<GIFRaster>& frames, bool transparent) {
    Histogram combined;
    for (const GIFRaster& frame : frames) {
        combined.merge(frame.histogram(kWidth * kHeight));
    }
    return GIFPalette::make(combined, 256, transparent);
}

// Encodes as the export does: the next raster is handed over only when the document has transparency.
std::vector<uint8_t> encode(const std::vector<GIFRaster>& frames, const GIFPalette& palette,
                            const Scene& scene, GIFCompression compression, NearestMapping* mapping = nullptr) {
    const bool clear = anyClear(frames);
    GIFEncoder encoder(kWidth, kHeight, palette, scene.local, scene.dither, GIFLoop::infinite, 1,
                       compression, mapping);
    for (size_t i = 0; i < frames.size(); ++i) {
        encoder.frame(frames[i], 5, clear && i + 1 < frames.size() ? &frames[i + 1] : nullptr);
    }
    return encoder.finish();
}

// The palette a frame is written with: its own, made as the writer makes it, or `global`.
GIFPalette paletteFor(const GIFRaster& frame, const GIFPalette& global, const Scene& scene) {
    return scene.local ? GIFPalette::make(frame.histogram(100000), 256, global.transparent) : global;
}

// What each frame shows when all of it is mapped to the exact nearest entries (dithered or not), as
// RGBA: clear where the frame is transparent.
std::vector<std::vector<uint8_t>> exactFrames(const std::vector<GIFRaster>& frames, const GIFPalette& global,
                                              const Scene& scene) {
    std::vector<std::vector<uint8_t>> shown;
    for (const GIFRaster& frame : frames) {
        const GIFPalette palette = paletteFor(frame, global, scene);
        std::vector<uint8_t> indices;
        NearestMapping(palette).indices(frame, {0, 0, frame.width, frame.height}, scene.dither, indices);
        std::vector<uint8_t> pixels(frame.pixels.size(), 0);
        for (size_t i = 0; i < indices.size(); ++i) {
            if (palette.transparent && frame.pixels[4 * i + 3] < 128) {
                continue;
            }
            const RGB& c = palette.colors[indices[i]];
            pixels[4 * i] = static_cast<uint8_t>(c.r);
            pixels[4 * i + 1] = static_cast<uint8_t>(c.g);
            pixels[4 * i + 2] = static_cast<uint8_t>(c.b);
            pixels[4 * i + 3] = 255;
        }
        shown.push_back(std::move(pixels));
    }
    return shown;
}

// Whether the palette of every frame holds each of its opaque colours exactly, so that any mapping
// shows the frames as they are.
bool holdsEveryColour(const std::vector<GIFRaster>& frames, const GIFPalette& global, const Scene& scene) {
    for (const GIFRaster& frame : frames) {
        const GIFPalette palette = paletteFor(frame, global, scene);
        for (size_t p = 0; p < frame.pixels.size(); p += 4) {
            const RGB c{frame.pixels[p], frame.pixels[p + 1], frame.pixels[p + 2]};
            if (frame.pixels[p + 3] >= 128 &&
                std::find(palette.colors.begin() + (palette.transparent ? 1 : 0), palette.colors.end(), c) ==
                    palette.colors.end()) {
                return false;
            }
        }
    }
    return true;
}

// Euclidean RGB distance of two RGBA pixels.
double levelsApart(const uint8_t* a, const uint8_t* b) {
    const auto d = [&](int c) { return static_cast<double>(a[c] - b[c]); };
    return std::sqrt(d(0) * d(0) + d(1) * d(1) + d(2) * d(2));
}

// Each pixel of `got` shows what `want` (the exact mapping of `source`) shows or, where the writer kept
// the entry the canvas showed, a colour at most kSteadyLevels farther from the pixel's own, but never
// where the exact mapping shows that colour itself.
void expectSteadyNear(const std::vector<uint8_t>& got, const std::vector<uint8_t>& want, const GIFRaster& source,
                      size_t frame) {
    for (size_t p = 0; p < got.size(); p += 4) {
        if (std::equal(&got[p], &got[p] + 4, &want[p])) {
            continue;
        }
        const uint8_t* own = &source.pixels[p];
        ASSERT_EQ(got[p + 3], want[p + 3]) << "frame " << frame << " pixel " << p / 4;
        ASSERT_GT(levelsApart(&want[p], own), 0) << "frame " << frame << " pixel " << p / 4;
        ASSERT_LE(levelsApart(&got[p], own), levelsApart(&want[p], own) + GIFCompression::kSteadyLevels)
            << "frame " << frame << " pixel " << p / 4;
    }
}

class ReuseShowsTheSameFrames : public testing::TestWithParam<Scene> {};

// With reuse the writer maps to the exact nearest entries, which keep a colour's entry from frame to
// frame; composited by giflib, the file shows exactly what that mapping makes of every whole frame,
// except where, with one table and no dithering, a changed pixel kept a slightly farther entry. Where the
// palette holds every colour, that is also what the file without reuse shows.
TEST_P(ReuseShowsTheSameFrames, EveryCompositedFrameIsTheExactMappingOfItsFrame) {
    const Scene& scene = GetParam();
    const std::vector<GIFRaster> frames = scene.frames();
    const bool clear = anyClear(frames);
    // As the export makes them: an opaque document gains the transparent entry for reuse alone. When
    // that costs the palette a colour, both files are written with the same palette instead.
    const GIFPalette withEntry = paletteOf(frames, true);
    GIFPalette plain = paletteOf(frames, clear);
    if (plain.colors.size() > 255) {
        plain = withEntry;
    }
    const std::vector<uint8_t> on = encode(frames, withEntry, scene, {true, 0});
    const DecodedGif got = decodeGif(on);
    const std::vector<std::vector<uint8_t>> expected = exactFrames(frames, withEntry, scene);
    ASSERT_EQ(got.composited.size(), frames.size());
    for (size_t i = 0; i < frames.size(); ++i) {
        if (scene.local || scene.dither) {
            EXPECT_EQ(got.composited[i], expected[i]) << "frame " << i;
        } else {
            expectSteadyNear(got.composited[i], expected[i], frames[i], i);
        }
        EXPECT_EQ(got.images[i].delay, 5);
        if (!clear) {
            EXPECT_EQ(got.images[i].disposal, 1) << "an opaque document is never wiped, frame " << i;
        }
    }
    const DecodedGif off = decodeGif(encode(frames, plain, scene, {}));
    if (holdsEveryColour(frames, withEntry, scene) && holdsEveryColour(frames, plain, scene)) {
        EXPECT_EQ(got.composited, off.composited);
    }
    // What the first frame shows through its clear pixels when the animation starts again.
    if (clear) {
        EXPECT_EQ(got.images.back().disposal, off.images.back().disposal);
    }
}

INSTANTIATE_TEST_SUITE_P(, ReuseShowsTheSameFrames, testing::ValuesIn(scenes()),
                         [](const auto& p) { return p.param.name; });

TEST(Reuse, ShrinksFramesOverAStaticBackground) {
    const Scene scene{"MovingSquares", movingSquares};
    const std::vector<GIFRaster> frames = movingSquares();
    const std::vector<uint8_t> off = encode(frames, paletteOf(frames, false), scene, {});
    const std::vector<uint8_t> on = encode(frames, paletteOf(frames, true), scene, {true, 0});
    const DecodedGif gif = decodeGif(on);
    // After the first, each frame spans both squares but writes a colour in few places besides them.
    for (size_t i = 1; i < gif.images.size(); ++i) {
        const DecodedImage& image = gif.images[i];
        EXPECT_GT(image.width * image.height, kWidth * kHeight / 2);
        const auto opaque = std::count_if(image.indices.begin(), image.indices.end(),
                                          [](uint8_t index) { return index != 0; });
        EXPECT_LT(opaque, 2 * (6 * 5 + 7 * 4)) << "frame " << i;
    }
    EXPECT_LT(static_cast<double>(on.size()), 0.7 * static_cast<double>(off.size()));
}

TEST(Reuse, AFrameThatChangesNothingIsOneTransparentPixel) {
    const GIFRaster still = backdrop();
    GIFRaster repainted = still;
    // A colour of the same bucket maps to the entry the screen already shows.
    at(repainted, 10, 10)[2] += 1;
    const GIFPalette palette = paletteOf({still}, true);
    GIFEncoder encoder(kWidth, kHeight, palette, false, false, GIFLoop::none, 1, {true, 0});
    encoder.frame(still, 5, nullptr);
    encoder.frame(repainted, 5, nullptr);
    const DecodedGif gif = decodeGif(encoder.finish());
    ASSERT_EQ(gif.images.size(), 2u);
    const DecodedImage& image = gif.images[1];
    EXPECT_EQ((std::vector<int64_t>{image.width, image.height}), (std::vector<int64_t>{1, 1}));
    EXPECT_TRUE(image.transparent);
    EXPECT_EQ(image.indices, std::vector<uint8_t>{0});
    EXPECT_EQ(gif.composited[1], gif.composited[0]);
}

TEST(Reuse, AChangedPixelKeepsAnEntryTheCanvasShowsWhenItIsHardlyFarther) {
    // Two greys four levels apart, and one far off. The first frame shows grey 100 everywhere; then
    // pixels move to colours nearer 104 by what re-coding noise does, onto 104 itself, or far.
    const GIFPalette palette{{RGB::black, {100, 100, 100}, {104, 100, 100}, {200, 50, 50}}, true};
    GIFRaster first{4, 1, std::vector<uint8_t>(16, 255)};
    for (int64_t x = 0; x < 4; ++x) {
        std::fill_n(&first.pixels[4 * x], 3, 100);
    }
    struct Case {
        std::array<uint8_t, 3> colour;
        std::array<uint8_t, 3> shown;
    };
    const std::vector<Case> cases{
        {{103, 101, 100}, {100, 100, 100}},  // 3.2 levels from 100, 1.4 from 104: kept
        {{104, 100, 100}, {104, 100, 100}},  // exactly an entry: that one
        {{106, 100, 100}, {104, 100, 100}},  // 6 from 100, 2 from 104: beyond the margin
        {{102, 100, 100}, {100, 100, 100}},  // nearer 100 anyway
    };
    GIFRaster second = first;
    for (size_t x = 0; x < cases.size(); ++x) {
        std::copy(cases[x].colour.begin(), cases[x].colour.end(), &second.pixels[4 * x]);
    }
    GIFEncoder encoder(4, 1, palette, false, false, GIFLoop::none, 1, {true, 0});
    encoder.frame(first, 5, nullptr);
    encoder.frame(second, 5, nullptr);
    encoder.frame(second, 5, nullptr);
    const DecodedGif gif = decodeGif(encoder.finish());
    ASSERT_EQ(gif.composited.size(), 3u);
    for (size_t x = 0; x < cases.size(); ++x) {
        for (size_t frame = 1; frame < 3; ++frame) {
            const uint8_t* got = &gif.composited[frame][4 * x];
            EXPECT_EQ((std::array<uint8_t, 3>{got[0], got[1], got[2]}), cases[x].shown)
                << "pixel " << x << " frame " << frame;
        }
    }
    // The kept pixels need no colour: the second frame writes only the two that change.
    EXPECT_EQ(gif.images[1].left, 1);
    EXPECT_EQ(gif.images[1].width, 2);
}

TEST(Reuse, NeedsTheTransparentEntry) {
    // Without it the option has no index to write, and the file is what it would be without it.
    const std::vector<GIFRaster> frames = movingSquares();
    const Scene scene{"MovingSquares", movingSquares};
    const GIFPalette palette = paletteOf(frames, false);
    EXPECT_EQ(encode(frames, palette, scene, {true, 0}), encode(frames, palette, scene, {}));
}

// A mapping lent by the caller, already filled by other writers, gives the bytes of the writer's own
// cold one: in every scene of one table, with and without lossy coding, whether it fills a bucket's
// block at a bucket's first pixel or hardly ever.
TEST(Reuse, AWarmSharedMappingWritesTheSameBytesAsAColdOne) {
    for (const Scene& scene : scenes()) {
        if (scene.local) {
            continue;
        }
        SCOPED_TRACE(scene.name);
        const std::vector<GIFRaster> frames = scene.frames();
        const GIFPalette palette = paletteOf(frames, true);
        for (const int64_t lossy : {0, 40}) {
            SCOPED_TRACE(lossy);
            const std::vector<uint8_t> cold = encode(frames, palette, scene, {true, lossy});
            for (const uint32_t fillAfter : {1u, 512u}) {
                NearestMapping shared(palette, fillAfter);
                std::mt19937 random(3);
                // Filled by a writer of other pictures and by one of these before it is lent again.
                encode({photo(random, 0), photo(random, 1)}, palette, scene, {true, lossy}, &shared);
                encode(frames, palette, scene, {true, lossy}, &shared);
                EXPECT_EQ(encode(frames, palette, scene, {true, lossy}, &shared), cold) << fillAfter;
            }
        }
    }
    const GIFPalette palette = paletteOf(movingSquares(), true);
    NearestMapping other(paletteOf({backdrop()}, true));
    EXPECT_THROW(GIFEncoder(kWidth, kHeight, palette, false, false, GIFLoop::none, 1, {true, 0}, &other),
                 std::invalid_argument);
}

// A frame's palette and indices worked out ahead, as the export does on another thread, give the bytes
// the writer makes alone: after the frame before, after the wrong one (whose rectangle the writer does
// not take), and with the frames' own rectangles changed by wipes. Writers of one table work out
// nothing ahead.
TEST(Ahead, WritesTheSameBytesAsTheWriterAlone) {
    for (const Scene& scene : scenes()) {
        SCOPED_TRACE(scene.name);
        const std::vector<GIFRaster> frames = scene.frames();
        const bool clear = anyClear(frames);
        for (const GIFCompression compression :
             {GIFCompression{}, GIFCompression{true, 0}, GIFCompression{true, 40}}) {
            SCOPED_TRACE(compression.reuse);
            SCOPED_TRACE(compression.lossy);
            const GIFPalette palette = paletteOf(frames, clear || compression.reuse);
            const std::vector<uint8_t> alone = encode(frames, palette, scene, compression);
            for (const bool wrong : {false, true}) {
                GIFEncoder encoder(kWidth, kHeight, palette, scene.local, scene.dither, GIFLoop::infinite, 1,
                                   compression);
                for (size_t i = 0; i < frames.size(); ++i) {
                    const GIFRaster* before = i > 0 ? &frames[i - 1] : nullptr;
                    if (wrong) {
                        before = i + 1 < frames.size() ? &frames[i + 1] : nullptr;
                    }
                    std::optional<GIFEncoder::Ahead> ahead = encoder.ahead(frames[i], before);
                    EXPECT_EQ(ahead.has_value(), scene.local);
                    encoder.frame(frames[i], 5, clear && i + 1 < frames.size() ? &frames[i + 1] : nullptr,
                                  ahead ? &*ahead : nullptr);
                }
                EXPECT_EQ(encoder.finish(), alone) << "wrong " << wrong;
            }
        }
    }
}

// Coding each frame on another thread gives the bytes of the writer that codes in turn, in every scene
// and size option, with frames worked out ahead as the export does: read mid-way, from a copy made
// mid-way (which goes on alone, as does the writer), and from a writer assigned over one still coding.
// A writer cancelled mid-way is destroyed while its last frame may still be coded.
TEST(Behind, WritesTheSameBytesAsTheWriterInTurn) {
    for (const Scene& scene : scenes()) {
        SCOPED_TRACE(scene.name);
        const std::vector<GIFRaster> frames = scene.frames();
        const bool clear = anyClear(frames);
        const size_t half = frames.size() / 2;
        for (const GIFCompression compression : {GIFCompression{}, GIFCompression{true, 0},
                                                 GIFCompression{false, 40}, GIFCompression{true, 40}}) {
            SCOPED_TRACE(compression.reuse);
            SCOPED_TRACE(compression.lossy);
            const GIFPalette palette = paletteOf(frames, clear || compression.reuse);
            const auto writer = [&](bool behind) {
                GIFEncoder encoder(kWidth, kHeight, palette, scene.local, scene.dither, GIFLoop::infinite, 1,
                                   compression);
                if (behind) {
                    encoder.compressBehind();
                }
                return encoder;
            };
            const auto write = [&](GIFEncoder& encoder, size_t from, size_t to) {
                for (size_t i = from; i < to; ++i) {
                    std::optional<GIFEncoder::Ahead> ahead =
                        encoder.ahead(frames[i], i > 0 ? &frames[i - 1] : nullptr);
                    encoder.frame(frames[i], 5, clear && i + 1 < frames.size() ? &frames[i + 1] : nullptr,
                                  ahead ? &*ahead : nullptr);
                }
            };
            GIFEncoder inTurn = writer(false);
            write(inTurn, 0, half);
            const std::vector<uint8_t> halfway = inTurn.data();
            write(inTurn, half, frames.size());
            const std::vector<uint8_t> whole = inTurn.finish();

            GIFEncoder behind = writer(true);
            write(behind, 0, half);
            GIFEncoder copy = behind;
            EXPECT_EQ(copy.data(), halfway);
            write(behind, half, frames.size());
            write(copy, half, frames.size());
            EXPECT_EQ(behind.finish(), whole);
            EXPECT_EQ(copy.finish(), whole);

            GIFEncoder assigned = writer(true);
            write(assigned, 0, 1);
            GIFEncoder source = writer(true);
            write(source, 0, half);
            assigned = source;
            write(assigned, half, frames.size());
            EXPECT_EQ(assigned.finish(), whole);

            std::stop_source stop;
            const CancellationScope scope(stop.get_token());
            auto cancelled = std::make_unique<GIFEncoder>(writer(true));
            write(*cancelled, 0, half);
            stop.request_stop();
            EXPECT_THROW(write(*cancelled, half, half + 1), TaskCancelled);
            cancelled.reset();
        }
    }
}

// A writer's copy can go on with a mapping of its own (lent, or its own cold one) on another thread: the
// bytes are those of the writer that kept its mapping.
TEST(Reuse, ACopySwitchedToAnotherMappingWritesTheSameBytes) {
    for (const Scene& scene : scenes()) {
        if (scene.local) {
            continue;
        }
        SCOPED_TRACE(scene.name);
        const std::vector<GIFRaster> frames = scene.frames();
        const GIFPalette palette = paletteOf(frames, true);
        const std::vector<uint8_t> whole = encode(frames, palette, scene, {true, 40});
        const bool clear = anyClear(frames);
        const auto write = [&](GIFEncoder& encoder, size_t from, size_t to) {
            for (size_t i = from; i < to; ++i) {
                encoder.frame(frames[i], 5, clear && i + 1 < frames.size() ? &frames[i + 1] : nullptr);
            }
        };
        NearestMapping first(palette, 512);
        NearestMapping second(palette, 512);
        for (NearestMapping* then : {&second, static_cast<NearestMapping*>(nullptr)}) {
            GIFEncoder encoder(kWidth, kHeight, palette, false, scene.dither, GIFLoop::infinite, 1, {true, 40},
                               &first);
            write(encoder, 0, frames.size() / 2);
            GIFEncoder copy = encoder;
            copy.useMapping(then);
            write(copy, frames.size() / 2, frames.size());
            EXPECT_EQ(copy.finish(), whole) << (then ? "lent" : "its own");
        }
        NearestMapping other(paletteOf({backdrop()}, true));
        GIFEncoder encoder(kWidth, kHeight, palette, false, scene.dither, GIFLoop::infinite, 1, {true, 40});
        EXPECT_THROW(encoder.useMapping(&other), std::invalid_argument);
    }
}

// Without reuse an image skipped leaves the writer as writing it would: each next frame comes out in the
// same bytes, in every scene (local tables, dithering, clear pixels), and with reuse skipping is refused.
TEST(Reuse, WithoutItASkippedImageLeavesTheNextFramesBytesAsWritingItWould) {
    for (const Scene& scene : scenes()) {
        SCOPED_TRACE(scene.name);
        const std::vector<GIFRaster> frames = scene.frames();
        const GIFPalette palette = paletteOf(frames, anyClear(frames));
        const bool clear = anyClear(frames);
        for (size_t i = 0; i + 1 < frames.size(); ++i) {
            const GIFRaster* following = clear ? &frames[i + 1] : nullptr;
            const GIFRaster* after = clear && i + 2 < frames.size() ? &frames[i + 2] : nullptr;
            GIFEncoder written(kWidth, kHeight, palette, scene.local, scene.dither, GIFLoop::none, 1);
            GIFEncoder skipped = written;
            for (size_t k = 0; k < i; ++k) {
                written.frame(frames[k], 5, &frames[k + 1]);
                skipped.frame(frames[k], 5, &frames[k + 1]);
            }
            written.frame(frames[i], 5, following);
            skipped.skip(frames[i], following);
            const size_t writtenFrom = written.data().size();
            const size_t skippedFrom = skipped.data().size();
            written.frame(frames[i + 1], 5, after);
            skipped.frame(frames[i + 1], 5, after);
            EXPECT_TRUE(std::equal(written.data().begin() + static_cast<std::ptrdiff_t>(writtenFrom), written.data().end(),
                                   skipped.data().begin() + static_cast<std::ptrdiff_t>(skippedFrom),
                                   skipped.data().end()))
                << i;
        }
    }
    const std::vector<GIFRaster> frames = movingSquares();
    GIFEncoder reusing(kWidth, kHeight, paletteOf(frames, true), false, false, GIFLoop::none, 1, {true, 0});
    EXPECT_THROW(reusing.skip(frames[0], nullptr), std::logic_error);
}

struct LossyCase {
    Scene scene;
    bool reuse;
    int64_t lossy;
};

class LossyStaysNearEveryColour : public testing::TestWithParam<LossyCase> {};

// Each pixel's squared error from its true colour exceeds that of the file without lossy coding by at
// most the limit, and what is clear there is clear here.
TEST_P(LossyStaysNearEveryColour, AgainstTheSameFileWithoutLossyCoding) {
    const LossyCase& c = GetParam();
    const std::vector<GIFRaster> frames = c.scene.frames();
    const GIFPalette palette = paletteOf(frames, anyClear(frames) || c.reuse);
    const std::vector<uint8_t> exactFile = encode(frames, palette, c.scene, {c.reuse, 0});
    const std::vector<uint8_t> lossyFile = encode(frames, palette, c.scene, {c.reuse, c.lossy});
    const DecodedGif exact = decodeGif(exactFile);
    const DecodedGif lossy = decodeGif(lossyFile);
    ASSERT_EQ(lossy.composited.size(), frames.size());
    const int32_t limit = lossyLimit(c.lossy);
    for (size_t i = 0; i < frames.size(); ++i) {
        for (size_t p = 0; p < frames[i].pixels.size(); p += 4) {
            const uint8_t* source = &frames[i].pixels[p];
            const uint8_t* want = &exact.composited[i][p];
            const uint8_t* got = &lossy.composited[i][p];
            ASSERT_EQ(got[3], want[3]) << "frame " << i << " pixel " << p / 4;
            const auto error = [&](const uint8_t* shown) {
                return lossyDistance(shown[0] - source[0], shown[1] - source[1], shown[2] - source[2]);
            };
            ASSERT_LE(error(got), error(want) + limit) << "frame " << i << " pixel " << p / 4;
        }
    }
    // At the lowest settings the exact file's own choices between the transparent index and a pixel's
    // colour can outweigh the few pixels lossy coding moves.
    if (c.scene.name.starts_with("Photo") && (!c.reuse || c.lossy >= 40)) {
        EXPECT_LT(lossyFile.size(), exactFile.size());
    }
}

std::vector<LossyCase> lossyCases() {
    std::vector<LossyCase> cases;
    for (const Scene& scene : scenes()) {
        for (const bool reuse : {false, true}) {
            cases.push_back({scene, reuse, 40});
        }
    }
    const Scene photoScene = scenes().at(1);
    for (const int64_t lossy : {1, 10, 100}) {
        cases.push_back({photoScene, true, lossy});
        cases.push_back({photoScene, false, lossy});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(, LossyStaysNearEveryColour, testing::ValuesIn(lossyCases()), [](const auto& p) {
    return p.param.scene.name + (p.param.reuse ? "Reuse" : "") + "Lossy" + std::to_string(p.param.lossy);
});

TEST(LossyLZW, ToleranceGrowsWithTheSetting) {
    EXPECT_EQ(lossyLimit(0), 0);
    EXPECT_EQ(lossyLimit(-5), 0);
    EXPECT_EQ(lossyLimit(100), lossyLimit(250));
    for (int64_t lossy = 1; lossy <= 100; ++lossy) {
        EXPECT_GT(lossyLimit(lossy), lossyLimit(lossy - 1)) << lossy;
    }
}

// Raster of `count` × 1 pixels from colour indices into `palette`.
GIFRaster rowOf(const std::vector<uint8_t>& indices, const GIFPalette& palette) {
    GIFRaster raster{static_cast<int64_t>(indices.size()), 1, std::vector<uint8_t>(4 * indices.size(), 255)};
    for (size_t i = 0; i < indices.size(); ++i) {
        const RGB& c = palette.colors[indices[i]];
        raster.pixels[4 * i] = static_cast<uint8_t>(c.r);
        raster.pixels[4 * i + 1] = static_cast<uint8_t>(c.g);
        raster.pixels[4 * i + 2] = static_cast<uint8_t>(c.b);
    }
    return raster;
}

TEST(LossyLZW, WithNoColourWithinTheToleranceCodesExactlyAsThePlainCoder) {
    // The corners of the colour cube lie farther apart than any tolerance; 30 000 random indices fill
    // the string table several times.
    GIFPalette corners;
    for (int i = 0; i < 8; ++i) {
        corners.colors.push_back({i & 1 ? 255 : 0, i & 2 ? 255 : 0, i & 4 ? 255 : 0});
    }
    std::mt19937 random(3);
    std::vector<uint8_t> indices(30000);
    for (uint8_t& index : indices) {
        index = static_cast<uint8_t>(random() % 8);
    }
    const GIFRaster raster = rowOf(indices, corners);
    for (const int64_t lossy : {0, 40, 100}) {
        std::vector<uint8_t> written = indices;
        std::vector<uint8_t> codes;
        lossyLzwCompress(written, raster, {0, 0, raster.width, 1}, corners, nullptr, lossy, 3, codes);
        EXPECT_EQ(written, indices);
        EXPECT_EQ(codes, GIFEncoder::lzw(indices, 3)) << "lossy " << lossy;
    }
}

TEST(LossyLZW, GiflibDecodesTheIndicesItChoseAndTransparencyStaysExact) {
    // Greys a level apart, entry 0 transparent; every fifth pixel is clear.
    GIFPalette greys{{RGB::black}, true};
    for (int64_t g = 1; g < 256; ++g) {
        greys.colors.push_back({g, g, g});
    }
    std::mt19937 random(9);
    std::vector<uint8_t> indices(60000);
    for (size_t i = 0; i < indices.size(); ++i) {
        indices[i] = i % 5 == 0 ? 0 : static_cast<uint8_t>(100 + random() % 40);
    }
    GIFRaster raster = rowOf(indices, greys);
    for (size_t i = 0; i < indices.size(); i += 5) {
        raster.pixels[4 * i + 3] = 0;
    }
    std::vector<uint8_t> written = indices;
    std::vector<uint8_t> codes;
    lossyLzwCompress(written, raster, {0, 0, raster.width, 1}, greys, nullptr, 60, 8, codes);
    EXPECT_EQ(decodeLZW(codes, 8, static_cast<int64_t>(written.size())), written);
    EXPECT_LT(codes.size(), GIFEncoder::lzw(indices, 8).size() * 3 / 4);
    const int32_t limit = lossyLimit(60);
    for (size_t i = 0; i < indices.size(); ++i) {
        ASSERT_EQ(written[i] == 0, indices[i] == 0) << i;
        const int32_t step = written[i] - indices[i];
        ASSERT_LE(lossyDistance(step, step, step), limit) << i;
    }
}

// Rows where some pixels may be written as the transparent index or as their own: few or many colours,
// long enough to fill the string table many times. giflib decodes the indices the coder chose, each one
// of the pixel's two.
TEST(ChoosingLZW, GiflibDecodesTheChoicesMade) {
    for (const uint32_t colours : {3u, 200u}) {
        std::mt19937 random(colours);
        std::vector<uint8_t> indices(200000);
        std::vector<uint8_t> alternatives(indices.size());
        for (size_t i = 0; i < indices.size(); ++i) {
            const auto own = static_cast<uint8_t>(1 + random() % colours);
            // No choice, transparent by preference, or its own colour by preference.
            const auto kind = random() % 3;
            indices[i] = kind == 1 ? 0 : own;
            alternatives[i] = kind == 2 ? 0 : own;
        }
        std::vector<uint8_t> written = indices;
        std::vector<uint8_t> codes;
        lzwCompressChoosing(written, alternatives, 8, codes);
        ASSERT_EQ(decodeLZW(codes, 8, static_cast<int64_t>(written.size())), written) << colours;
        for (size_t i = 0; i < indices.size(); ++i) {
            ASSERT_TRUE(written[i] == indices[i] || written[i] == alternatives[i]) << i;
        }
        EXPECT_NE(written, indices) << colours;
        EXPECT_LT(codes.size(), GIFEncoder::lzw(indices, 8).size()) << colours;
    }
}

TEST(ChoosingLZW, TakesTheIndexTheTableHasAString) {
    // After "5 6 5 6 5" the table holds "5 6" and "5 6 5" but no "5 6 5 6": the transparent pixel that
    // extends "5" takes 6, the one after "5 6 5" keeps 0, as does the pixel without a choice. Without
    // choices the stream is the plain coder's.
    const std::vector<uint8_t> indices{5, 6, 5, 6, 5, 0, 5, 0, 0};
    const std::vector<uint8_t> alternatives{5, 6, 5, 6, 5, 6, 5, 6, 0};
    std::vector<uint8_t> written = indices;
    std::vector<uint8_t> codes;
    lzwCompressChoosing(written, alternatives, 3, codes);
    EXPECT_EQ(written, (std::vector<uint8_t>{5, 6, 5, 6, 5, 6, 5, 0, 0}));
    EXPECT_EQ(decodeLZW(codes, 3, static_cast<int64_t>(written.size())), written);
    std::vector<uint8_t> plain = indices;
    codes.clear();
    lzwCompressChoosing(plain, indices, 3, codes);
    EXPECT_EQ(plain, indices);
    EXPECT_EQ(codes, GIFEncoder::lzw(indices, 3));
}

}  // namespace
