// SPDX-License-Identifier: GPL-3.0-or-later
#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <functional>
#include <future>
#include <random>
#include <thread>
#include <stop_token>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "encoder/Cancellation.h"
#include "encoder/GIFEncoder.h"
#include "encoder/GIFPalette.h"
#include "media/EncodePipeline.h"
#include "media/FrameChanges.h"
#include "media/GIFMedia.h"
#include "media/SizeEstimate.h"
#include "core/ToolError.h"
#include "tests/media/MediaFakes.h"
#include "tests/support/GifDecoder.h"

namespace {

using mediafakes::FakeClip;
using mediafakes::FakeServices;
using mediafakes::gradient;
using mediafakes::RGBA;
using mediafakes::solid;

// A 16 × 12 raster of one colour with an optional square of another, alpha 255 or 0.
GIFRaster raster(RGBA ground, int64_t squareX = -1, RGBA square = {0, 0, 0, 255}) {
    GIFRaster r{16, 12, std::vector<uint8_t>(16 * 12 * 4)};
    for (int64_t y = 0; y < 12; ++y) {
        for (int64_t x = 0; x < 16; ++x) {
            const bool inside = squareX >= 0 && x >= squareX && x < squareX + 4 && y >= 4 && y < 8;
            const RGBA& c = inside ? square : ground;
            std::copy(c.begin(), c.end(), r.pixels.begin() + 4 * (y * 16 + x));
        }
    }
    return r;
}

// The change model's parts are the writer's own decisions: the same rectangles, and a repeat exactly
// where the writer writes a 1 × 1 image.
TEST(FrameChanges, MatchTheWritersRectanglesAndRepeats) {
    const RGBA grey{90, 90, 90, 255};
    const RGBA red{220, 20, 20, 255};
    const RGBA clear{0, 0, 0, 0};
    const std::vector<GIFRaster> opaque{
        raster(grey),         raster(grey, 2, red),       raster(grey, 2, red),
        raster(grey, 9, red), raster({10, 200, 10, 255}), raster(grey, 9, red)};
    const std::vector<GIFRaster> holes{raster(clear, 2, red), raster(clear, 2, red), raster(clear, 6, red),
                                       raster(grey, 6, red), raster(grey, 6, red)};
    struct Case {
        std::string name;
        std::vector<GIFRaster> rasters;
        bool transparent;
        bool dither;
    };
    const std::vector<Case> cases{
        {"opaque", opaque, false, false},
        {"dithered", opaque, false, true},
        {"transparent", holes, true, false},
        {"transparent table, opaque", opaque, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto n = static_cast<int64_t>(c.rasters.size());
        Histogram histogram;
        for (const GIFRaster& r : c.rasters) {
            histogram.merge(r.histogram());
        }
        GIFEncoder encoder(16, 12, GIFPalette::make(histogram, 256, c.transparent), false, c.dither,
                           GIFLoop::infinite, 0);
        for (int64_t i = 0; i < n; ++i) {
            const GIFRaster* following =
                c.transparent && i + 1 < n ? &c.rasters[static_cast<size_t>(i + 1)] : nullptr;
            encoder.frame(c.rasters[static_cast<size_t>(i)], 10, following);
        }
        const DecodedGif gif = decodeGif(encoder.finish());

        int drawn = 0;
        const std::vector<FrameChanges::Change> changes = FrameChanges::changes(
            n,
            [&](int64_t i) {
                ++drawn;
                return c.rasters[static_cast<size_t>(i)];
            },
            [](int64_t) { return false; }, c.transparent, c.transparent, c.dither);
        EXPECT_EQ(drawn, n);
        ASSERT_EQ(changes.size(), gif.images.size());
        for (size_t i = 0; i < changes.size(); ++i) {
            const DecodedImage& image = gif.images[i];
            const FrameChanges::Change& change = changes[i];
            EXPECT_EQ(change.rect, (GIFRect{image.left, image.top, image.width, image.height})) << i;
            const bool writtenAsRepeat = i > 0 && image.width == 1 && image.height == 1 &&
                                         c.rasters[i].pixels == c.rasters[i - 1].pixels;
            EXPECT_EQ(change.repeat, writtenAsRepeat) << i;
            EXPECT_EQ(change.whole, image.width == 16 && image.height == 12) << i;
        }
    }
}

TEST(FrameChanges, AFrameDrawingAsTheOneBeforeIsNotDrawnAndIsARepeat) {
    std::vector<int64_t> drawn;
    const std::vector<FrameChanges::Change> changes = FrameChanges::changes(
        4,
        [&](int64_t i) {
            drawn.push_back(i);
            return raster({50, 60, 70, 255}, i == 3 ? 5 : -1);
        },
        [](int64_t i) { return i == 1 || i == 2; }, false, false, false);
    EXPECT_EQ(drawn, (std::vector<int64_t>{0, 3}));
    EXPECT_TRUE(changes[1].repeat);
    EXPECT_TRUE(changes[2].repeat);
    EXPECT_EQ(changes[3].rect, (GIFRect{5, 4, 4, 4}));
    EXPECT_FALSE(changes[3].repeat);
}

TEST(FrameChanges, SmallCanvasAndItsRectanglesOnTheCanvas) {
    const FrameChanges::SmallCanvas wide = FrameChanges::smallCanvas(1280, 720);
    EXPECT_EQ(wide.width, 320);
    EXPECT_EQ(wide.height, 180);
    EXPECT_DOUBLE_EQ(wide.scale, 0.25);
    const FrameChanges::SmallCanvas small = FrameChanges::smallCanvas(160, 90);
    EXPECT_EQ(small.width, 160);
    EXPECT_DOUBLE_EQ(small.scale, 1);

    // Widened by a pixel each side once scaled, and kept within the canvas.
    EXPECT_EQ(FrameChanges::toCanvas({10, 20, 5, 4}, 0.25, 1280, 720), (GIFRect{39, 79, 22, 18}));
    EXPECT_EQ(FrameChanges::toCanvas({0, 0, 320, 180}, 0.25, 1280, 720), (GIFRect{0, 0, 1280, 720}));
    EXPECT_EQ(FrameChanges::toCanvas({3, 4, 5, 6}, 1, 160, 90), (GIFRect{3, 4, 5, 6}));
}

// Only pixels that change by more than a few levels count as moved: not the faint noise of a still
// picture, which mostly keeps its palette entry; that is counted as faint.
TEST(FrameChanges, CountTheMovedPixelsOfEachRectangle) {
    const RGBA grey{90, 90, 90, 255};
    const RGBA red{220, 20, 20, 255};
    auto noisy = [](GIFRaster r, int seed) {
        for (size_t i = 0; i < r.pixels.size(); i += 4) {
            for (size_t c = 0; c < 3; ++c) {
                const auto shift = static_cast<int>((i / 4 * 7 + c * 3 + static_cast<size_t>(seed) * 5) % 7) - 3;
                r.pixels[i + c] = static_cast<uint8_t>(r.pixels[i + c] + shift);
            }
        }
        return r;
    };
    struct Case {
        std::string name;
        std::vector<GIFRaster> rasters;
        std::vector<int64_t> moved;
        int64_t faint;  // of the second frame's rectangle
    };
    const std::vector<Case> cases{
        {"a square moves", {raster(grey, 2, red), raster(grey, 9, red)}, {16 * 12, 32}, 0},
        {"over noise", {noisy(raster(grey, 2, red), 0), noisy(raster(grey, 9, red), 1)}, {16 * 12, 32}, 160},
        {"noise alone", {noisy(raster(grey), 0), noisy(raster(grey), 1)}, {16 * 12, 0}, 16 * 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<FrameChanges::Change> changes = FrameChanges::changes(
            static_cast<int64_t>(c.rasters.size()), [&](int64_t i) { return c.rasters[static_cast<size_t>(i)]; },
            [](int64_t) { return false; }, false, false, false, {}, true);
        ASSERT_EQ(changes.size(), c.moved.size());
        for (size_t i = 0; i < changes.size(); ++i) {
            EXPECT_EQ(changes[i].moved, c.moved[i]) << i;
        }
        EXPECT_EQ(changes.back().faint, c.faint);
    }
}

// A frame's moves alone: the pixels that change by a few levels at most are taken from the frame
// before, by levels that grow as a canvas's pixels shrink against the small canvas's.
TEST(FrameChanges, SettledKeepsOnlyTheMoves) {
    const RGBA grey{90, 90, 90, 255};
    const GIFRaster before = raster(grey);
    struct Case {
        std::string name;
        RGBA now;
        double scale;
        bool kept;  // the frame before's pixel
    };
    const std::vector<Case> cases{
        {"the same", grey, 1, true},
        {"six levels", {96, 84, 90, 255}, 1, true},
        {"seven levels", {97, 90, 90, 255}, 1, false},
        {"seven levels on a canvas twice as large", {97, 90, 90, 255}, 0.5, true},
        {"thirteen levels there", {90, 90, 103, 255}, 0.5, false},
        {"alpha", {90, 90, 90, 0}, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const GIFRaster now = raster(grey, 2, c.now);
        const GIFRaster result = FrameChanges::settled(before, now, c.scale);
        ASSERT_EQ(result.pixels.size(), now.pixels.size());
        const size_t inside = 4 * (5 * 16 + 3);
        const GIFRaster& expected = c.kept ? before : now;
        EXPECT_TRUE(std::equal(result.pixels.begin() + static_cast<std::ptrdiff_t>(inside),
                               result.pixels.begin() + static_cast<std::ptrdiff_t>(inside + 4),
                               expected.pixels.begin() + static_cast<std::ptrdiff_t>(inside)));
        EXPECT_TRUE(std::equal(result.pixels.begin(), result.pixels.begin() + 4, before.pixels.begin()));
    }
}

// Pixels are compared two at a time: every component's difference, at both ends of the range and on each
// side of the levels, over an odd width (a last pixel alone), agrees with the comparison pixel by pixel.
TEST(FrameChanges, MovedAndSettledAgreeWithThePixelByPixelComparison) {
    std::mt19937 random(11);
    const int64_t width = 37;
    const int64_t height = 9;
    GIFRaster before{width, height, std::vector<uint8_t>(static_cast<size_t>(width * height * 4))};
    GIFRaster now = before;
    const std::vector<int> steps{0, 1, -1, 6, -6, 7, -7, 12, -12, 13, -13, 255, -255};
    for (size_t i = 0; i < before.pixels.size(); ++i) {
        const int base = std::uniform_int_distribution<int>(0, 255)(random);
        const int step = steps[std::uniform_int_distribution<size_t>(0, steps.size() - 1)(random)];
        before.pixels[i] = static_cast<uint8_t>(base);
        now.pixels[i] = static_cast<uint8_t>(std::clamp(base + step, 0, 255));
    }
    const auto far = [&](size_t pixel, int levels) {
        for (size_t c = 0; c < 4; ++c) {
            if (std::abs(before.pixels[4 * pixel + c] - now.pixels[4 * pixel + c]) > levels) {
                return true;
            }
        }
        return false;
    };
    for (const double scale : {1.0, 0.5}) {
        SCOPED_TRACE(scale);
        const int levels = scale < 1 ? 12 : 6;
        const GIFRaster result = FrameChanges::settled(before, now, scale);
        for (size_t pixel = 0; pixel < static_cast<size_t>(width * height); ++pixel) {
            const GIFRaster& expected = far(pixel, levels) ? now : before;
            ASSERT_TRUE(std::equal(result.pixels.begin() + static_cast<std::ptrdiff_t>(4 * pixel),
                                   result.pixels.begin() + static_cast<std::ptrdiff_t>(4 * pixel + 4),
                                   expected.pixels.begin() + static_cast<std::ptrdiff_t>(4 * pixel)))
                << pixel;
        }
    }
    const std::vector<FrameChanges::Change> changes = FrameChanges::changes(
        2, [&](int64_t i) { return i == 0 ? before : now; }, [](int64_t) { return false; }, false, false, false,
        {}, true);
    const GIFRect& rect = changes[1].rect;
    int64_t expected = 0;
    for (int64_t y = rect.y; y < rect.y + rect.height; ++y) {
        for (int64_t x = rect.x; x < rect.x + rect.width; ++x) {
            expected += far(static_cast<size_t>(y * width + x), 6) ? 1 : 0;
        }
    }
    EXPECT_GT(expected, 0);
    EXPECT_EQ(changes[1].moved, expected);
}

// A clip of 1280 × 720 pictures onto a 640 × 360 canvas, with 64 × 36 previews.
class SizeEstimate : public testing::Test {
protected:
    void SetUp() override {
        FakeClip clip;
        clip.duration = 4;
        clip.natural = {1280, 720};
        // Every other tenth of a second a new picture: the frames come in pairs of repeats.
        clip.pattern = [](MediaTime t, int64_t w, int64_t h) {
            auto picture = std::make_shared<Picture>(*gradient(w, h));
            const int64_t shift = t.value / 2;
            for (size_t i = 0; i < picture->rgba.size(); i += 4) {
                picture->rgba[i + 2] = static_cast<uint8_t>(picture->rgba[i + 2] + shift * 9);
            }
            return picture;
        };
        fakes.video.clips["/in/clip.mp4"] = clip;
        for (int64_t i = 0; i < 30; ++i) {
            GIFFrame frame = clipFrame("/in/clip.mp4", clip, i);
            if (i % 2 == 1) {
                frame.thumbnail = frames.back().thumbnail;
            }
            frames.push_back(frame);
        }
        options.width = 640;
        options.height = 360;
        options.transparent = false;
    }

    // Picture i of a 1280 × 720 clip at 10 fps, with its 64 × 36 preview.
    static GIFFrame clipFrame(const std::string& url, const FakeClip& clip, int64_t i) {
        GIFFrame frame;
        frame.url = url;
        frame.time = MediaTime{i, 10};
        frame.size = {1280, 720};
        frame.duration = 0.1;
        frame.thumbnail = clip.pattern(MediaTime{i, 10}, 64, 36);
        return frame;
    }

    // Pictures 0 to n − 1 of `clip`, at /in/clip.mp4, appended with previews as large as the small canvas.
    void addClipFrames(const FakeClip& clip, int64_t n) {
        for (int64_t i = 0; i < n; ++i) {
            GIFFrame frame = clipFrame("/in/clip.mp4", clip, i);
            frame.thumbnail = clip.pattern(*frame.time, 320, 180);
            frames.push_back(frame);
        }
    }

    // A gradient of which one pixel in `every` flickers by up to `reach(width)` levels of green in the
    // first `flickering` pictures, under a detailed 160 × 160 square that moves `speed` pixels a picture
    // (of a 1280-wide canvas): a still camera's faint noise, then only a moving picture.
    static std::function<SharedPicture(MediaTime, int64_t, int64_t)> flickerUnderASquare(
        int64_t flickering, int64_t every, std::function<int64_t(int64_t)> reach, double speed) {
        return [=](MediaTime t, int64_t w, int64_t h) {
            auto picture = std::make_shared<Picture>(*gradient(w, h));
            const int64_t levels = reach(w);
            const double left = 40 + speed * static_cast<double>(t.value);
            const double scale = static_cast<double>(w) / 1280;
            for (int64_t y = 0; y < h; ++y) {
                for (int64_t x = 0; x < w; ++x) {
                    uint8_t* p = picture->rgba.data() + 4 * (y * w + x);
                    const int64_t hash = (x * 73 + y * 151 + t.value * 89) % 97;
                    if (t.value < flickering && hash % every == 0) {
                        p[1] = static_cast<uint8_t>(p[1] + hash % (2 * levels + 1) - levels);
                    }
                    const double fx = static_cast<double>(x) / scale;
                    const double fy = static_cast<double>(y) / scale;
                    if (fx >= left && fx < left + 160 && fy >= 280 && fy < 440) {
                        p[0] = static_cast<uint8_t>(200 + (x + y) % 40);
                        p[2] = static_cast<uint8_t>(40 + (x * 7 + y * 3) % 160);
                    }
                }
            }
            return picture;
        };
    }

    // A 1600 × 900 still of a gradient at `url`, and its frame of a second with a preview of
    // `previewWidth` × `previewHeight`.
    GIFFrame addGradientStill(const std::string& url, int64_t previewWidth, int64_t previewHeight) {
        mediafakes::FakeImage image;
        image.properties = ImageProperties{1600, 900, std::nullopt};
        image.uprightWidth = 1600;
        image.uprightHeight = 900;
        image.pattern = [](int64_t w, int64_t h) { return gradient(w, h); };
        fakes.images.files[url] = image;
        GIFFrame still;
        still.url = url;
        still.size = {1600, 900};
        still.duration = 1;
        still.thumbnail = gradient(previewWidth, previewHeight);
        return still;
    }

    // The size of the document's export.
    double exported() {
        return static_cast<double>(GIFMedia::encode(fakes.services, frames, options, false).data.size());
    }

    int64_t estimate(GIFMedia::EstimateCache* cache = nullptr) {
        return GIFMedia::estimateSize(fakes.services, frames, options, cache);
    }

    FakeServices fakes;
    std::vector<GIFFrame> frames;
    GIFOptions options;
};

TEST_F(SizeEstimate, AStillCameraCostsTheFirstFrameAndATinyImagePerRepeat) {
    FakeClip& clip = fakes.video.clips["/in/clip.mp4"];
    clip.pattern = [](MediaTime, int64_t w, int64_t h) { return gradient(w, h); };
    const SharedPicture preview = gradient(64, 36);
    for (GIFFrame& frame : frames) {
        frame.thumbnail = preview;
    }
    const std::vector<uint8_t> real = GIFMedia::encode(fakes.services, frames, options, false).data;
    const DecodedGif gif = decodeGif(real);
    for (size_t i = 1; i < gif.images.size(); ++i) {
        ASSERT_EQ(gif.images[i].width, 1) << i;
    }
    const std::vector<GIFFrame> all = frames;
    frames.resize(1);
    const auto alone = static_cast<int64_t>(exported());
    const int64_t first = estimate();
    frames = all;
    // 29 tiny images, some 25 to 35 bytes each, not 29 whole frames.
    const auto repeats = static_cast<double>(estimate() - first);
    const auto written = static_cast<double>(static_cast<int64_t>(real.size()) - alone);
    EXPECT_NEAR(repeats, written, 0.3 * written);
}

TEST_F(SizeEstimate, ACacheSparesTheFullSizeWorkOfTimingAndTheDecodingOfASmallerCanvas) {
    // The smaller file also writes neighbour pairs at full size, which the cache keeps as well.
    const std::vector<GIFFrame> original = frames;
    for (const bool smaller : {false, true}) {
        SCOPED_TRACE(smaller ? "smaller" : "plain");
        frames = original;
        options = GIFOptions{};
        options.width = 640;
        options.height = 360;
        options.transparent = false;
        options.smaller = smaller;
        fakes.video.opens = 0;
        GIFMedia::EstimateCache cache;
        const int64_t first = estimate(&cache);
        EXPECT_GT(cache.measured, 0);
        EXPECT_GT(cache.decoded, 0);
        const int opens = fakes.video.opens;

        EXPECT_EQ(estimate(&cache), first);
        EXPECT_EQ(cache.measured, 0);
        EXPECT_EQ(cache.decoded, 0);
        EXPECT_EQ(fakes.video.opens, opens);

        for (GIFFrame& frame : frames) {
            frame.duration = 0.3;
        }
        options.loop = GIFLoop::none;
        EXPECT_EQ(estimate(&cache), first - 19);  // no looping extension; the delays cost nothing more
        EXPECT_EQ(cache.measured, 0);

        options.width = 480;
        options.height = 270;
        const int64_t smallerCanvas = estimate(&cache);
        EXPECT_LT(smallerCanvas, first);
        EXPECT_GT(cache.measured, 0);
        if (!smaller) {
            EXPECT_EQ(cache.decoded, 0);
            EXPECT_EQ(fakes.video.opens, opens);
        } else {
            // With reuse, pictures are decoded at the canvas's size, as the export decodes them (its exact
            // matches of pixels change with a picture scaled down twice), so a fresh estimate agrees: the
            // clip kept open from before, not opened again, decodes the same pictures.
            EXPECT_GT(cache.decoded, 0);
            EXPECT_EQ(fakes.video.opens, opens);
            GIFMedia::EstimateCache fresh;
            EXPECT_EQ(estimate(&fresh), smallerCanvas);
        }

        // A larger canvas needs its pictures decoded again, from the clip still open.
        options.width = 1280;
        options.height = 720;
        const int before = fakes.video.opens;
        estimate(&cache);
        EXPECT_GT(cache.decoded, 0);
        EXPECT_EQ(fakes.video.opens, before);
        EXPECT_EQ(cache.clips.size(), 1U);
    }
    // A clip the document no longer shows is closed, and so is one too large to hold open.
    for (GIFFrame& frame : frames) {
        frame.url = "/in/gone.mp4";
    }
    GIFMedia::EstimateCache cache;
    estimate(&cache);
    frames = original;
    estimate(&cache);
    EXPECT_EQ(cache.clips.size(), 1U);
    fakes.video.clips["/in/clip.mp4"].natural = {4096, 2160};
    GIFMedia::EstimateCache large;
    estimate(&large);
    EXPECT_TRUE(large.clips.empty());
    for (GIFFrame& frame : frames) {
        frame.time.reset();
        frame.url = "/in/gone.png";
    }
    estimate(&cache);
    EXPECT_TRUE(cache.clips.empty());
}

// A fit estimates one document at several widths: where the small canvas stays the same (a locked aspect
// ratio), the frames' changes and previews there are taken from the cache, and each estimate is still
// the one made afresh at its width.
TEST_F(SizeEstimate, AnotherWidthOnTheSameSmallCanvasDrawsNoPreviewAgain) {
    struct Case {
        std::string name;
        int64_t width;
        int64_t height;
        double x;     // every frame moved right by this many canvas pixels
        bool same;    // the small canvas and the frames' places on it as at 640 × 360
    };
    const std::vector<Case> cases{
        {"narrower", 480, 270, 0, true},
        {"an odd width", 729, 410, 0, true},
        {"wider", 1280, 720, 0, true},
        {"another shape", 640, 480, 0, false},
        {"moved, so placed otherwise on the small canvas", 729, 410, 24, false},
    };
    const std::vector<GIFFrame> original = frames;
    for (const bool smaller : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name + (smaller ? ", smaller" : ""));
            frames = original;
            options.smaller = smaller;
            options.width = 640;
            options.height = 360;
            // `cache` keeps its small canvas; `other` has the same history but for it. (Without the
            // smaller file a narrower canvas takes the pictures decoded for the wider one, so only with it
            // is an estimate after another width also one made afresh.)
            GIFMedia::EstimateCache cache;
            GIFMedia::EstimateCache other;
            EXPECT_EQ(estimate(&cache), estimate(&other));
            EXPECT_GT(cache.drawn, 0);
            for (GIFFrame& frame : frames) {
                frame.x = c.x;
            }
            options.width = c.width;
            options.height = c.height;
            const int64_t cached = estimate(&cache);
            if (c.same) {
                EXPECT_EQ(cache.drawn, 0);
            } else {
                EXPECT_GT(cache.drawn, 0);
            }
            other.small = {};
            EXPECT_EQ(cached, estimate(&other));
            EXPECT_GT(other.drawn, 0);
            if (smaller) {
                GIFMedia::EstimateCache fresh;
                EXPECT_EQ(cached, estimate(&fresh));
            }
            // And back to the first width, whose small canvas the cache holds again where it is the same.
            frames = original;
            options.width = 640;
            options.height = 360;
            other.small = {};
            EXPECT_EQ(estimate(&cache), estimate(&other));
        }
    }
}

// The pictures the import kept stand in for the clip's: the estimate opens no clip for them, whatever
// the canvas, and comes out as it does from the clip itself. (The palette's frames keep theirs in both:
// without them the palette is made of the previews.)
TEST_F(SizeEstimate, ThePicturesTheImportKeptStandInForTheClip) {
    struct Case {
        std::string name;
        double duration;  // 12 s: two picks, each written after its neighbour with the smaller file
        bool smaller;
        int64_t width;
        bool dropFirst;  // the second frame then begins the document, its neighbour not kept
        bool reopens;    // a picture measured is not one of the palette's
    };
    const std::vector<Case> cases{
        {"short", 4, false, 640, false, false},
        {"short, smaller", 4, true, 640, false, true},
        {"long", 12, false, 640, false, true},
        {"long, smaller", 12, true, 640, false, true},
        {"long, larger canvas", 12, true, 1280, false, true},
        {"long, smaller canvas", 12, false, 480, false, true},
        {"first frame deleted", 12, true, 640, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fakes.video.clips["/in/clip.mp4"].duration = c.duration;
        GIFMedia::KeptBudget budget(1 << 20);
        frames = GIFMedia::load(fakes.services, "/in/clip.mp4", 10, GIFMedia::ClipPreviews::every,
                                std::nullopt, budget);
        const std::vector<int64_t> palette =
            EncodePipeline::paletteFrames(static_cast<int64_t>(frames.size()));
        if (c.dropFirst) {
            frames.erase(frames.begin());
        }
        options.smaller = c.smaller;
        options.width = c.width;
        options.height = c.width * 9 / 16;
        fakes.video.opens = 0;
        fakes.video.keptPictures = 0;
        GIFMedia::EstimateCache cache;
        const int64_t kept = estimate(&cache);
        EXPECT_GT(cache.measured, 0);
        EXPECT_GT(fakes.video.keptPictures, 0);
        if (!c.dropFirst) {
            EXPECT_EQ(fakes.video.opens, 0);
        }
        // Those of the document's palette frames and the clip's stay, so that the palette stays.
        const std::vector<int64_t> shown = EncodePipeline::paletteFrames(static_cast<int64_t>(frames.size()));
        for (size_t i = 0; i < frames.size(); ++i) {
            const auto inClip = static_cast<int64_t>(i + (c.dropFirst ? 1 : 0));
            if (!std::binary_search(palette.begin(), palette.end(), inClip) &&
                !std::binary_search(shown.begin(), shown.end(), static_cast<int64_t>(i))) {
                frames[i].kept.reset();
            }
        }
        fakes.video.opens = 0;
        EXPECT_EQ(estimate(), kept);
        EXPECT_EQ(fakes.video.opens > 0, c.reopens);
    }
}

TEST_F(SizeEstimate, AClipThatCannotBeReadIsPricedFromItsPreviews) {
    fakes.video.clips.clear();
    EXPECT_GT(estimate(), 0);
}

TEST_F(SizeEstimate, FailsAsTheEncodeDoesAndStopsWhenCancelled) {
    EXPECT_THROW(GIFMedia::estimateSize(fakes.services, {}, options), ToolError);
    options.width = 4097;
    EXPECT_THROW(estimate(), ToolError);
    options.width = 640;

    // Cancelled while the previews are drawn, at the last picture drawn (the writing goes on after it), or
    // while a picture is decoded on the estimate's own thread: it stops there, and leaves the cache
    // usable and free for the next estimate.
    FakeClip& clip = fakes.video.clips["/in/clip.mp4"];
    int draws = 0;
    fakes.drawing.onDraw = [&] { ++draws; };
    estimate();
    for (const int last : {0, 1, 2}) {
        const bool decoding = last == 2;
        SCOPED_TRACE(decoding ? "decoding" : last ? "the last drawing" : "drawing");
        std::stop_source stop;
        const int at = decoding ? 1 : last ? draws : 12;
        int calls = 0;
        const std::function<void()> count = [&] {
            if (++calls == at) {
                stop.request_stop();
            }
        };
        if (decoding) {
            clip.onPicture = [&](MediaTime) { count(); };
        } else {
            fakes.drawing.onDraw = count;
        }
        GIFMedia::EstimateCache cache;
        {
            CancellationScope scope(stop.get_token());
            EXPECT_THROW(estimate(&cache), TaskCancelled);
        }
        // Pictures are drawn on several threads at once (the palette's eight and the previews' two
        // beside the calling one): those begun before the stop end, no other begins.
        EXPECT_GE(calls, at);
        EXPECT_LE(calls, at + 10);
        fakes.drawing.onDraw = nullptr;
        clip.onPicture = nullptr;
        EXPECT_GT(estimate(&cache), 0);
    }
}

// Pairs and full-size pictures are written on several threads, each picture as soon as it is decoded:
// a document of two clips and a still comes out the same on every run, fresh or from the cache.
TEST_F(SizeEstimate, TheSameOnEveryRunOfSeveralSources) {
    FakeClip second;
    second.duration = 2;
    second.natural = {1280, 720};
    second.pattern = [](MediaTime t, int64_t w, int64_t h) {
        auto picture = std::make_shared<Picture>(*gradient(w, h));
        for (size_t i = 0; i < picture->rgba.size(); i += 4) {
            picture->rgba[i] = static_cast<uint8_t>(picture->rgba[i] ^ (t.value * 37 + i / 4 % 7 * 11));
        }
        return picture;
    };
    fakes.video.clips["/in/second.mp4"] = second;
    for (int64_t i = 0; i < 12; ++i) {
        frames.push_back(clipFrame("/in/second.mp4", second, i));
    }
    frames.push_back(addGradientStill("/in/still.png", 160, 90));

    for (const bool smaller : {false, true}) {
        SCOPED_TRACE(smaller ? "smaller" : "plain");
        options.smaller = smaller;
        GIFMedia::EstimateCache cache;
        const int64_t first = estimate(&cache);
        EXPECT_GT(cache.measured, 2);
        for (int run = 0; run < 2; ++run) {
            EXPECT_EQ(estimate(), first);
        }
        EXPECT_EQ(estimate(&cache), first);
        const double real = exported();
        EXPECT_NEAR(static_cast<double>(first), real, 0.25 * real);
    }
}

// With reuse, a small picture moving over a still one costs its own pixels, however far the faint noise
// around it spreads the changed rectangle: the writer reuses the noisy pixels, and the estimate, priced
// by the rectangles' areas, came out 1.5–1.8 times the file on a clip like this.
TEST_F(SizeEstimate, WithReuseAMovingObjectOverNoiseCostsItsOwnPixels) {
    auto pattern = [](bool noise) {
        return [noise](MediaTime t, int64_t w, int64_t h) {
            auto picture = std::make_shared<Picture>(*solid(w, h, {100, 120, 140, 255}));
            const double scale = static_cast<double>(w) / 1280;
            const double band = static_cast<double>((t.value % 5 + 1) * 240);  // how far the noise reaches
            const double left = 40 + 24 * static_cast<double>(t.value);
            for (int64_t y = 0; y < h; ++y) {
                for (int64_t x = 0; x < w; ++x) {
                    uint8_t* p = picture->rgba.data() + 4 * (y * w + x);
                    const double fx = static_cast<double>(x) / scale;
                    const double fy = static_cast<double>(y) / scale;
                    if (noise && fx < band) {
                        p[0] = static_cast<uint8_t>(p[0] + (x * 3 + y * 5 + t.value) % 3);
                    }
                    if (fx >= left && fx < left + 120 && fy >= 300 && fy < 420) {
                        p[0] = static_cast<uint8_t>(200 + (x + y) % 40);
                        p[1] = static_cast<uint8_t>(30 + (x * y) % 50);
                        // Colours of hundreds of buckets, so that the palette gives the
                        // background's bucket one entry, whatever its noise.
                        p[2] = static_cast<uint8_t>(40 + (x * 7 + y * 3) % 160);
                    }
                }
            }
            return picture;
        };
    };
    options.smaller = true;
    std::vector<double> real;
    std::vector<double> estimated;
    for (const bool noise : {false, true}) {
        FakeClip& clip = fakes.video.clips["/in/clip.mp4"];
        clip.pattern = pattern(noise);
        for (GIFFrame& frame : frames) {
            frame.thumbnail = clip.pattern(*frame.time, 320, 180);
        }
        real.push_back(exported());
        estimated.push_back(static_cast<double>(estimate()));
    }
    ASSERT_NEAR(real[1], real[0], 0.05 * real[0]);
    EXPECT_NEAR(estimated[1], estimated[0], 0.1 * estimated[0]);
}

// With reuse, a clip whose first frames flicker faintly all over and whose later ones only move a
// picture is priced by what each frame's bytes are made of: the small canvas draws most of the flicker
// away, so the full-size pairs measured at the start cost more over the small canvas than the later
// frames do. Priced by one ratio, the estimate came out 1.10 times the file (1.02 now).
TEST_F(SizeEstimate, WithReuseFaintChangesAndMovesArePricedApart) {
    FakeClip& clip = fakes.video.clips["/in/clip.mp4"];
    clip.duration = 6;
    // Flicker of ±4 levels in an eighth of the canvas's pixels and ±2 in the previews', which draw four
    // pixels into one.
    clip.pattern = flickerUnderASquare(12, 8, [](int64_t w) { return std::max<int64_t>(1, 4 * w / 640); }, 20);
    frames.clear();
    addClipFrames(clip, 48);
    options.smaller = true;
    const double real = exported();
    EXPECT_NEAR(static_cast<double>(estimate()), real, 0.06 * real);
}

// With reuse, a long clip whose first second flickers faintly here and there (a lossy source's encoder
// refining a still background after its first key frame) and which then only moves a picture: the pairs
// of the first second carry the flicker's bytes at full size, which the small canvas draws away, and
// priced by them the frames after cost more than they do (the estimate came out 1.24 times the file).
// Those are priced by the pair measured once the flicker is over (1.04).
TEST_F(SizeEstimate, WithReuseALongClipsLaterFramesArePricedByAPairAfterItsFirstSecond) {
    FakeClip& clip = fakes.video.clips["/in/clip.mp4"];
    clip.duration = 12;
    clip.pattern = flickerUnderASquare(10, 12, [](int64_t w) { return w >= 640 ? 6 : 1; }, 8);
    frames.clear();
    addClipFrames(clip, 120);
    options.smaller = true;
    const double real = exported();
    const auto estimated = static_cast<double>(estimate());
    EXPECT_NEAR(estimated, real, 0.06 * real);
}

// With reuse, the cut from a still to a clip changes every pixel, while the clip's pairs move a small
// picture over a still one whose faint flicker spreads their rectangles over the whole canvas, and keep
// the rest as shown: priced by them, the cut cost what one of them did, and the estimate came out at
// a fraction of the file.
TEST_F(SizeEstimate, WithReuseTheCutToAnotherSourceCostsItsWholePicture) {
    FakeClip& clip = fakes.video.clips["/in/clip.mp4"];
    clip.duration = 6;
    clip.pattern = [](MediaTime t, int64_t w, int64_t h) {
        auto picture = std::make_shared<Picture>(*gradient(w, h));
        const double scale = static_cast<double>(w) / 1280;
        const double left = 40 + 15 * static_cast<double>(t.value);
        for (int64_t y = 0; y < h; ++y) {
            for (int64_t x = 0; x < w; ++x) {
                uint8_t* p = picture->rgba.data() + 4 * (y * w + x);
                // A detailed picture of many colours, far from the still's everywhere.
                const auto fx = static_cast<int64_t>(static_cast<double>(x) / scale);
                const auto fy = static_cast<int64_t>(static_cast<double>(y) / scale);
                p[0] = static_cast<uint8_t>(20 + (fx / 16 * 37 + fy / 16 * 11) % 90);
                p[1] = static_cast<uint8_t>(150 + (fx / 16 * 13 + fy / 16 * 29) % 90);
                p[2] = static_cast<uint8_t>(60 + (fx / 24 * 53 + fy / 24 * 7) % 120);
                if ((x * 73 + y * 151 + t.value * 89) % 61 == 0) {
                    p[1] = static_cast<uint8_t>(p[1] + 2);
                }
                if (static_cast<double>(fx) >= left && static_cast<double>(fx) < left + 160 && fy >= 280 &&
                    fy < 440) {
                    p[0] = static_cast<uint8_t>(200 + (x + y) % 40);
                    p[2] = static_cast<uint8_t>(40 + (x * 7 + y * 3) % 160);
                }
            }
        }
        return picture;
    };
    frames.clear();
    frames.push_back(addGradientStill("/in/still.png", 320, 180));
    addClipFrames(clip, 60);
    options.smaller = true;
    const double real = exported();
    EXPECT_NEAR(static_cast<double>(estimate()), real, 0.1 * real);
}

// With reuse, a picture whose colours all drift by a level or two a frame (a zoom's smooth bands): the
// steadiness bound keeps a pixel as shown until it lags its colour by more than it allows, so in the file
// much of each frame is written again a frame or two later, while a pair written alone never lags. Priced
// by such pairs, the estimate came out at 0.27 and 0.38 of the file (0.86 and 1.09 now; the bytes of a
// drift this even jump with its speed, hence the wide band).
TEST_F(SizeEstimate, WithReuseColoursThatDriftAreWrittenOnceTheyLag) {
    for (const double speed : {1.5, 2.0}) {
        FakeClip& clip = fakes.video.clips["/in/clip.mp4"];
        clip.pattern = [speed](MediaTime t, int64_t w, int64_t h) {
            auto picture = std::make_shared<Picture>(*gradient(w, h));
            const double scale = static_cast<double>(w) / 1280;
            for (int64_t y = 0; y < h; ++y) {
                for (int64_t x = 0; x < w; ++x) {
                    uint8_t* p = picture->rgba.data() + 4 * (y * w + x);
                    const double along = (static_cast<double>(x) + static_cast<double>(y)) / scale;
                    const double drift = static_cast<double>(t.value) * (speed + along / 1000);
                    p[0] = static_cast<uint8_t>(static_cast<int64_t>(p[0] + drift) % 256);
                    p[1] = static_cast<uint8_t>(static_cast<int64_t>(p[1] + drift / 2) % 256);
                }
            }
            return picture;
        };
        frames.clear();
        addClipFrames(clip, 40);
        options.smaller = true;
        const double real = exported();
        EXPECT_NEAR(static_cast<double>(estimate()), real, 0.2 * real) << "drifting " << speed << " levels a frame";
    }
}

// A superseded estimate still finishing and the next one never work on the cache at once.
TEST_F(SizeEstimate, HoldsItsCacheThroughout) {
    GIFMedia::EstimateCache cache;
    std::promise<void> drawing;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    bool first = true;
    fakes.drawing.onDraw = [&] {
        if (first) {
            first = false;
            drawing.set_value();
            released.wait();
        }
    };
    std::thread running([&] { estimate(&cache); });
    drawing.get_future().wait();
    const bool free = cache.mutex.try_lock();
    if (free) {
        cache.mutex.unlock();
    }
    release.set_value();
    running.join();
    EXPECT_FALSE(free);
    ASSERT_TRUE(cache.mutex.try_lock());
    cache.mutex.unlock();
}

}  // namespace

// A screen's bars of exact flat colours over a gradient, whose previews (at most 320 pixels wide) show
// the bars three levels lighter, as a scaler's rounding may. Dithered, what the bars cost depends on
// whether the palette has their exact colours: a palette made of the previews, not of the pictures the
// export draws, put the estimate 27 % over the file.
TEST_F(SizeEstimate, ThePaletteIsTheExportsAlsoWhereThePreviewsShowOtherColours) {
    const std::vector<RGBA> bars{{191, 191, 191, 255}, {191, 191, 0, 255}, {0, 191, 191, 255},
                                 {0, 191, 0, 255},     {191, 0, 191, 255}, {191, 0, 0, 255}};
    FakeClip& clip = fakes.video.clips["/in/clip.mp4"];
    clip.duration = 4;
    clip.pattern = [bars](MediaTime t, int64_t w, int64_t h) {
        auto picture = std::make_shared<Picture>(*gradient(w, h));
        const int64_t shift = t.value * w / 100;
        const int lighter = w <= 320 ? 3 : 0;
        for (int64_t y = 0; y < h * 3 / 4; ++y) {
            for (int64_t x = 0; x < w; ++x) {
                RGBA c = bars[static_cast<size_t>((x + shift) % w * 6 / w)];
                for (size_t k = 0; k < 3; ++k) {
                    c[k] = static_cast<uint8_t>(c[k] + lighter);
                }
                std::copy(c.begin(), c.end(), picture->rgba.begin() + 4 * (y * w + x));
            }
        }
        return picture;
    };
    struct Case {
        std::string name;
        int64_t width;
        size_t dropped;  // frames deleted from the start: the palette's frames are not those kept
        GIFQuality quality;
        double x;  // the pictures moved right by this many canvas pixels
    };
    const std::vector<Case> cases{
        {"the clip", 640, 0, GIFQuality::standard, 0},
        {"frames deleted", 640, 3, GIFQuality::standard, 0},
        {"compact colours", 640, 0, GIFQuality::compact, 0},
        {"moved over the background", 640, 0, GIFQuality::standard, 160},
        {"a larger canvas", 1280, 0, GIFQuality::standard, 0},
    };
    // One cache throughout, as the editor's: each estimate is the one made afresh. (The larger canvas
    // comes last: a smaller one after it would take its pictures, decoded larger, and scale them down.)
    GIFMedia::EstimateCache cache;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GIFMedia::KeptBudget budget(1 << 20);
        frames = GIFMedia::load(fakes.services, "/in/clip.mp4", 10, GIFMedia::ClipPreviews::every,
                                std::nullopt, budget);
        frames.erase(frames.begin(), frames.begin() + static_cast<std::ptrdiff_t>(c.dropped));
        for (GIFFrame& frame : frames) {
            frame.x = c.x;
        }
        options.dither = true;
        options.quality = c.quality;
        options.width = c.width;
        options.height = c.width * 9 / 16;
        const double real = exported();
        const int64_t estimated = estimate(&cache);
        EXPECT_NEAR(static_cast<double>(estimated), real, 0.1 * real);
        EXPECT_EQ(estimated, estimate());

        // A change of timing draws no palette frame at full size again.
        for (GIFFrame& frame : frames) {
            frame.duration = 0.2;
        }
        fakes.video.keptPictures = 0;
        estimate(&cache);
        EXPECT_EQ(fakes.video.keptPictures, 0);
    }
}
