// SPDX-License-Identifier: GPL-3.0-or-later
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "media/GIFMedia.h"
#include "media/Renderer.h"
#include "media/SizeEstimate.h"
#include "tests/media/integration/RealServices.h"
#include "tests/support/GifDecoder.h"

namespace {

GIFOptions canvas(int64_t width, int64_t height, bool transparent) {
    GIFOptions options;
    options.width = width;
    options.height = height;
    options.transparent = transparent;
    return options;
}

TEST(RenderIntegration, EveryOrientationIsDrawnUpright) {
    RealServices real;
    // Drawn at twice the picture's size, so each corner block is well inside its quarter.
    Renderer renderer(real.services, canvas(80, 48, false), false);
    for (int n = 1; n <= 8; ++n) {
        std::string name = "orientation-" + std::to_string(n) + ".jpg";
        SCOPED_TRACE(name);
        std::vector<GIFFrame> frames = GIFMedia::load(real.services, imageFixture(name), 10);
        GIFRaster raster = renderer.draw(frames.at(0));
        ASSERT_EQ(raster.width, 80);
        ASSERT_EQ(raster.height, 48);
        const uint8_t* p = raster.pixels.data();
        EXPECT_TRUE(near(pixelAt(p, 80, 8, 6), {255, 0, 0, 255}));
        EXPECT_TRUE(near(pixelAt(p, 80, 71, 6), {0, 0, 255, 255}));
        EXPECT_TRUE(near(pixelAt(p, 80, 8, 41), {0, 160, 0, 255}));
        EXPECT_TRUE(near(pixelAt(p, 80, 71, 41), {200, 200, 200, 255}));
    }
}

TEST(RenderIntegration, RotatedClipIsDrawnUpright) {
    RealServices real;
    std::vector<GIFFrame> frames = GIFMedia::load(real.services, videoFixture("rotation-cw90.mp4"), 10);
    // Full size on a canvas of its display shape, and reduced on a smaller one.
    for (auto [width, height] : {std::pair<int64_t, int64_t>{36, 64}, {18, 32}}) {
        SCOPED_TRACE(width);
        Renderer renderer(real.services, canvas(width, height, false), false);
        GIFRaster raster = renderer.draw(frames.at(1));
        const uint8_t* p = raster.pixels.data();
        EXPECT_TRUE(near(pixelAt(p, width, width * 31 / 36, height * 4 / 64), {255, 0, 0, 255}));
        EXPECT_TRUE(near(pixelAt(p, width, width * 4 / 36, height * 4 / 64), {0, 0, 128, 255}));
        EXPECT_TRUE(near(pixelAt(p, width, width * 31 / 36, height * 59 / 64), {0, 0, 128, 255}));
    }
}

TEST(RenderIntegration, TranslucentPictureKeepsItsOpaqueColoursAndClearAreas) {
    RealServices real;
    std::vector<GIFFrame> frames = GIFMedia::load(real.services, imageFixture("alpha.png"), 10);
    Renderer renderer(real.services, canvas(40, 24, true), false);
    GIFRaster raster = renderer.draw(frames.at(0));
    const uint8_t* p = raster.pixels.data();
    EXPECT_TRUE(near(pixelAt(p, 40, 4, 3), {255, 0, 0, 255}, 8));
    EXPECT_EQ(pixelAt(p, 40, 35, 20)[3], 0);
    // The grey background is stored at alpha 127: transparent to the encoder, so left premultiplied.
    RGBA half = pixelAt(p, 40, 20, 12);
    EXPECT_EQ(half[3], 127);
    EXPECT_TRUE(near(half, {100, 100, 100, 127}, 4));
}

// A document of images and a clip, exported in full and estimated in sampled mode.
class MixedDocument : public testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"opaque.png", "orientation-6.jpg"}) {
            append(GIFMedia::load(real.services, imageFixture(name), 10));
        }
        clipStart = frames.size();
        append(GIFMedia::load(real.services, videoFixture("clip-2s.mp4"), 10));
        append(GIFMedia::load(real.services, imageFixture("alpha.png"), 10));
        frames[0].duration = 0.5;
    }

    void append(std::vector<GIFFrame> more) { frames.insert(frames.end(), more.begin(), more.end()); }

    RealServices real;
    std::vector<GIFFrame> frames;
    size_t clipStart = 0;
};

TEST_F(MixedDocument, ExportHasTheFramesDelaysSizeAndTransparencyOfTheDocument) {
    ASSERT_EQ(frames.size(), 23u);
    GIFOptions options = canvas(80, 48, true);
    std::vector<std::string> texts;
    GIFMedia::Encoded encoded =
        GIFMedia::encode(real.services, frames, options, false,
                         [&](std::optional<double>, const std::string& text) { texts.push_back(text); });
    EXPECT_EQ(encoded.written, 23);
    ASSERT_EQ(texts.size(), 23u);
    EXPECT_EQ(texts.back(), "Frame 23 of 23");

    DecodedGif gif = decodeGif(encoded.data);
    EXPECT_EQ(gif.width, 80);
    EXPECT_EQ(gif.height, 48);
    EXPECT_EQ(gif.loopCount, 0);
    ASSERT_EQ(gif.images.size(), 23u);
    EXPECT_EQ(gif.images[0].delay, 50);
    EXPECT_EQ(gif.images[1].delay, 100);
    for (size_t i = clipStart; i < clipStart + 20; ++i) {
        EXPECT_EQ(gif.images[i].delay, 10) << i;
    }
    EXPECT_EQ(gif.images[22].delay, 100);
    // alpha.png has an alpha channel, so the whole file reserves its transparent colour.
    for (const DecodedImage& image : gif.images) {
        EXPECT_TRUE(image.transparent);
    }

    // What a viewer shows: the images upright and filling the canvas, the clip's own frames in order,
    // and the clear corner of the last picture transparent.
    const uint8_t* second = gif.composited[1].data();
    EXPECT_TRUE(near(pixelAt(second, 80, 8, 6), {255, 0, 0, 255}));
    EXPECT_TRUE(near(pixelAt(second, 80, 71, 6), {0, 0, 255, 255}));
    for (size_t i = 0; i < 20; ++i) {
        // Frame i at i / 10 s of the 25 fps clip, drawn at 80 × 45 centred on the 80 × 48 canvas.
        const std::vector<uint8_t>& shown = gif.composited[clipStart + i];
        std::vector<uint8_t> picture(shown.begin() + 4 * 80 * 1, shown.begin() + 4 * 80 * 46);
        EXPECT_EQ(frameNumber(picture.data(), 80, 45), static_cast<int64_t>(i * 5 / 2)) << i;
        EXPECT_EQ(pixelAt(shown.data(), 80, 40, 0)[3], 0) << "uncovered band " << i;
    }
    const uint8_t* last = gif.composited[22].data();
    EXPECT_EQ(pixelAt(last, 80, 71, 41)[3], 0);
    EXPECT_EQ(pixelAt(last, 80, 8, 6)[3], 255);
}

TEST_F(MixedDocument, SampledModeWritesTwelveFramesFromThePreviews) {
    GIFMedia::Encoded encoded = GIFMedia::encode(real.services, frames, canvas(80, 48, false), true);
    EXPECT_EQ(encoded.written, 12);
    DecodedGif gif = decodeGif(encoded.data);
    ASSERT_EQ(gif.images.size(), 12u);
    for (const DecodedImage& image : gif.images) {
        EXPECT_FALSE(image.transparent);
    }
    EXPECT_EQ(gif.images[0].delay, 50);
}

// Over the real decoders and canvas, on a canvas ten times the clip's pictures: a hard case (changed
// pixels of an enlarged picture cost less than its whole frame suggests), held to ±25 %.
TEST_F(MixedDocument, TheSizeEstimateComesNearTheExport) {
    for (const bool dither : {false, true}) {
        GIFOptions options = canvas(640, 384, true);
        options.dither = dither;
        const auto exported =
            static_cast<double>(GIFMedia::encode(real.services, frames, options, false).data.size());
        GIFMedia::EstimateCache cache;
        const auto estimate =
            static_cast<double>(GIFMedia::estimateSize(real.services, frames, options, &cache));
        EXPECT_GT(estimate, 0.75 * exported) << dither;
        EXPECT_LT(estimate, 1.25 * exported) << dither;
        EXPECT_GT(cache.decoded, 0);
    }
}

}  // namespace

namespace {

// A clip imported with previews of its ends only exports the same bytes as one imported with every
// preview, tails and damaged clips included; where the full import fails, so does the export.
TEST(ClipPreviewsIntegration, ImportingWithoutPreviewsExportsTheSameFile) {
    struct Case {
        std::string name;
        int32_t fps;
    };
    const std::vector<Case> cases{
        {"clip-2s.mp4", 10},
        {"clip-2.05s.mp4", 10},
        {"clip-2.05s.mov", 20},
        {"clip-0.01s.m4v", 10},
        {"clip-30.0005s.mp4", 25},
        {"bframes.mp4", 30},
        {"vfr.mp4", 24},
        {"alpha.mov", 10},
        {"rotation-cw90.mp4", 10},
        {"sar-2to1.mp4", 10},
        {"zero-durations.mp4", 10},
        {"truncated-frames.mp4", 25},
        {"truncated-no-index.mp4", 25},
    };
    RealServices real;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + " at " + std::to_string(c.fps));
        const std::filesystem::path clip = videoFixture(c.name);
        GIFOptions options = canvas(48, 32, true);
        std::optional<std::vector<uint8_t>> full;
        try {
            full = GIFMedia::encode(real.services, GIFMedia::load(real.services, clip, c.fps), options, false)
                       .data;
        } catch (const std::exception&) {
        }
        std::optional<std::vector<uint8_t>> ends;
        size_t previews = 0;
        try {
            std::vector<GIFFrame> frames =
                GIFMedia::load(real.services, clip, c.fps, GIFMedia::ClipPreviews::ends);
            for (const GIFFrame& frame : frames) {
                previews += frame.thumbnail ? 1 : 0;
            }
            ASSERT_TRUE(frames.front().thumbnail);
            ends = GIFMedia::encode(real.services, frames, options, false).data;
        } catch (const std::exception&) {
        }
        ASSERT_EQ(ends.has_value(), full.has_value());
        if (full) {
            EXPECT_TRUE(*ends == *full);
            EXPECT_LE(previews, 3u);  // the first, the last and a tail that repeats the one before it
        }
    }
}

}  // namespace

namespace {

// The export's bytes depend on the document alone: a clip with a damaged key frame gives the same file
// whatever number of threads decodes it.
TEST(DecoderThreadsIntegration, DamagedClipExportsTheSameBytesWithAnyNumberOfThreads) {
    auto exported = [](int threads) {
        StillImageDecoder images;
        FfmpegVideoDecoder video(threads);
        QtDrawing drawing;
        MediaServices services{images, video, drawing};
        const std::filesystem::path clip = videoFixture("damaged-key.mp4");
        return GIFMedia::encode(services, GIFMedia::load(services, clip, 15), canvas(160, 90, false), false)
            .data;
    };
    const std::vector<uint8_t> one = exported(1);
    EXPECT_FALSE(one.empty());
    for (int threads : {2, 16}) {
        EXPECT_TRUE(exported(threads) == one) << threads << " threads";
    }
}

}  // namespace

