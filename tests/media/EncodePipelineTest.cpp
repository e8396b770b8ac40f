#include <optional>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "encoder/Cancellation.h"
#include "media/EncodePipeline.h"
#include "media/GIFMedia.h"
#include "shell/core/ToolError.h"
#include "tests/media/MediaFakes.h"
#include "tests/support/GifDecoder.h"

namespace {

using mediafakes::FakeClip;
using mediafakes::FakeImage;
using mediafakes::FakeServices;
using mediafakes::gradient;
using mediafakes::RGBA;
using mediafakes::solid;

struct Report {
    std::optional<double> fraction;
    std::string text;
};

class EncodePipelineTest : public testing::Test {
protected:
    // A still image known to the fake decoder, with a preview of one colour.
    GIFFrame addStill(const std::string& path, SizeF size, RGBA colour = {200, 100, 50, 255},
                      bool hasAlpha = false) {
        FakeImage image;
        image.properties = ImageProperties{static_cast<int64_t>(size.width),
                                           static_cast<int64_t>(size.height), std::nullopt};
        image.uprightWidth = static_cast<int64_t>(size.width);
        image.uprightHeight = static_cast<int64_t>(size.height);
        image.colour = colour;
        image.hasAlpha = hasAlpha;
        fakes.images.files[path] = image;
        GIFFrame frame;
        frame.url = path;
        frame.size = size;
        frame.thumbnail = solid(std::max<int64_t>(1, image.uprightWidth / 10),
                                std::max<int64_t>(1, image.uprightHeight / 10), colour, hasAlpha);
        return frame;
    }

    // n opaque stills covering a 64 × 36 canvas, each of its own colour, frame p lasting (p + 2) / 100 s so
    // that its delay tells its position.
    std::vector<GIFFrame> document(int n) {
        std::vector<GIFFrame> frames;
        for (int p = 0; p < n; ++p) {
            GIFFrame frame = addStill("/in/" + std::to_string(p) + ".jpg", {640, 360},
                                      RGBA{static_cast<uint8_t>(p * 12), 80, 160, 255});
            frame.duration = (p + 2) / 100.0;
            frames.push_back(std::move(frame));
        }
        return frames;
    }

    GIFMedia::Encoded encode(const std::vector<GIFFrame>& frames, bool sample) {
        return GIFMedia::encode(fakes.services, frames, options, sample,
                                [this](std::optional<double> fraction, const std::string& text) {
                                    reports.push_back({fraction, text});
                                    if (onProgress) {
                                        onProgress(text);
                                    }
                                });
    }

    std::string encodeError(const std::vector<GIFFrame>& frames, bool sample) {
        try {
            encode(frames, sample);
        } catch (const ToolError& error) {
            return error.message();
        }
        return "";
    }

    FakeServices fakes;
    GIFOptions options = smallCanvas();
    std::vector<Report> reports;
    std::function<void(const std::string&)> onProgress;

    static GIFOptions smallCanvas() {
        GIFOptions o;
        o.width = 64;
        o.height = 36;
        return o;
    }
};

TEST(EncodePlan, PaletteAndSampledFramesAreEvenlySpaced) {
    struct Case {
        int64_t n;
        std::vector<int64_t> palette;
        std::vector<int64_t> sampled;
    };
    std::vector<int64_t> all100(12);
    for (int64_t i = 0; i < 12; ++i) {
        all100[i] = 9 * i;
    }
    const std::vector<Case> cases{
        {1, {0}, {0}},
        {8, {0, 1, 2, 3, 4, 5, 6, 7}, {0, 1, 2, 3, 4, 5, 6, 7}},
        {9, {0, 2, 4, 6, 8}, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
        {12, {0, 2, 4, 6, 8, 10}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
        {13, {0, 2, 4, 6, 8, 10, 12}, {0, 2, 4, 6, 8, 10, 12}},
        {20, {0, 3, 6, 9, 12, 15, 18}, {0, 2, 4, 6, 8, 10, 12, 14, 16, 18}},
        {100, {0, 13, 26, 39, 52, 65, 78, 91}, all100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(EncodePipeline::paletteFrames(c.n), c.palette);
        EXPECT_EQ(EncodePipeline::writtenFrames(c.n, true), c.sampled);
        EXPECT_EQ(EncodePipeline::writtenFrames(c.n, false).size(), static_cast<size_t>(c.n));
    }
}

TEST_F(EncodePipelineTest, TransparencyIsNeededOnlyWhereTheCanvasShowsThrough) {
    struct Case {
        const char* name;
        GIFFit fit;
        bool alpha;
        bool transparent;
        bool needed;
    };
    const std::vector<Case> cases{
        {"fit leaves bands", GIFFit::fit, false, true, true},
        {"fill covers", GIFFit::fill, false, true, false},
        {"stretch covers", GIFFit::stretch, false, true, false},
        {"preview with alpha", GIFFit::stretch, true, true, true},
        {"transparency off", GIFFit::fit, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GIFOptions o;  // 640 × 360
        o.transparent = c.transparent;
        GIFFrame frame = addStill("/in/p.jpg", {1000, 500}, {200, 100, 50, 255}, c.alpha);
        frame.fit = c.fit;
        EXPECT_EQ(EncodePipeline::needsTransparency({frame}, o), c.needed);

        // And in the file: small canvas of the same shape as 640 × 360.
        options.transparent = c.transparent;
        DecodedGif gif = decodeGif(encode({frame}, true).data);
        ASSERT_EQ(gif.images.size(), 1u);
        EXPECT_EQ(gif.images[0].transparent, c.needed);
    }
}

TEST_F(EncodePipelineTest, AnyUncoveringFrameMakesTheWholeFileTransparent) {
    GIFFrame covering = addStill("/in/a.jpg", {640, 360});
    GIFFrame small = addStill("/in/b.jpg", {640, 360});
    small.scale = 50;
    EXPECT_FALSE(EncodePipeline::needsTransparency({covering, covering}, options));
    EXPECT_TRUE(EncodePipeline::needsTransparency({covering, small}, options));
}

TEST_F(EncodePipelineTest, OpaqueFileHasNoTransparentEntryOrFlag) {
    GIFFrame frame = addStill("/in/p.jpg", {1000, 500}, {200, 100, 50, 255});
    frame.fit = GIFFit::fill;
    DecodedGif gif = decodeGif(encode({frame}, false).data);
    ASSERT_EQ(gif.images.size(), 1u);
    EXPECT_FALSE(gif.images[0].transparent);
    // The only colour is the picture's own, not a reserved black entry.
    ASSERT_GE(gif.globalTable.size(), 3u);
    EXPECT_EQ(std::vector<uint8_t>(gif.globalTable.begin(), gif.globalTable.begin() + 3),
              (std::vector<uint8_t>{200, 100, 50}));
}

TEST_F(EncodePipelineTest, TransparencyOffNeverFlagsAFrame) {
    options.transparent = false;
    std::vector<GIFFrame> frames;
    for (int p = 0; p < 3; ++p) {
        GIFFrame frame = addStill("/in/" + std::to_string(p) + ".png", {100, 100},
                                  {static_cast<uint8_t>(p * 40), 10, 10, 128}, true);
        frame.scale = 30 + 20 * p;
        frames.push_back(frame);
    }
    DecodedGif gif = decodeGif(encode(frames, false).data);
    ASSERT_EQ(gif.images.size(), 3u);
    for (const DecodedImage& image : gif.images) {
        EXPECT_FALSE(image.transparent);
    }
}

TEST_F(EncodePipelineTest, DocumentIsCheckedBeforeAnythingIsRendered) {
    options.width = 0;
    EXPECT_EQ(encodeError({}, false), "Add a frame before exporting.");

    struct Case {
        int64_t width;
        int64_t height;
        bool accepted;
    };
    const std::vector<Case> cases{{0, 10, false},  {4097, 10, false}, {10, 0, false}, {10, 4097, false},
                                  {-5, 10, false}, {4096, 1, true},   {1, 4096, true}};
    std::vector<GIFFrame> frames{addStill("/in/p.jpg", {10, 10})};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " × " + std::to_string(c.height));
        options.width = c.width;
        options.height = c.height;
        int before = fakes.drawing.canvases;
        EXPECT_EQ(encodeError(frames, false),
                  c.accepted ? "" : "GIF dimensions must be between 1 and 4096 pixels.");
        if (!c.accepted) {
            EXPECT_EQ(fakes.drawing.canvases, before);
        }
    }
}

TEST_F(EncodePipelineTest, SampledModeWritesEvenlySpacedFramesWithTheirOwnDelays) {
    for (bool transparent : {false, true}) {
        SCOPED_TRACE(transparent);
        fakes.drawing.canvases = 0;
        reports.clear();
        options.transparent = transparent;
        std::vector<GIFFrame> frames = document(20);
        frames[0].scale = 50;  // leaves the canvas uncovered when transparency is on

        GIFMedia::Encoded encoded = encode(frames, true);
        EXPECT_EQ(encoded.written, 10);
        ASSERT_EQ(reports.size(), 10u);
        for (size_t i = 0; i < reports.size(); ++i) {
            ASSERT_TRUE(reports[i].fraction);
            EXPECT_DOUBLE_EQ(*reports[i].fraction, (i + 1) / 10.0);
            EXPECT_EQ(reports[i].text, "Frame " + std::to_string(i + 1) + " of 10");
        }
        DecodedGif gif = decodeGif(encoded.data);
        ASSERT_EQ(gif.images.size(), 10u);
        for (size_t i = 0; i < gif.images.size(); ++i) {
            EXPECT_EQ(gif.images[i].delay, static_cast<int>(2 * i + 2)) << "position " << 2 * i;
        }
        EXPECT_EQ(gif.width, 64);
        EXPECT_EQ(gif.height, 36);
        // 7 palette renders, then each written frame once.
        EXPECT_EQ(fakes.drawing.canvases, 7 + 10);
        EXPECT_EQ(fakes.images.opens, 0);
    }
}

TEST_F(EncodePipelineTest, FullModeWritesEveryFrame) {
    for (bool transparent : {false, true}) {
        SCOPED_TRACE(transparent);
        fakes.drawing.canvases = 0;
        reports.clear();
        options.transparent = transparent;
        std::vector<GIFFrame> frames = document(20);
        frames[3].scale = 50;

        GIFMedia::Encoded encoded = encode(frames, false);
        EXPECT_EQ(encoded.written, 20);
        ASSERT_EQ(reports.size(), 20u);
        EXPECT_EQ(reports.front().text, "Frame 1 of 20");
        EXPECT_EQ(reports[4].text, "Frame 5 of 20");
        EXPECT_EQ(reports.back().text, "Frame 20 of 20");
        EXPECT_DOUBLE_EQ(*reports.back().fraction, 1.0);
        DecodedGif gif = decodeGif(encoded.data);
        ASSERT_EQ(gif.images.size(), 20u);
        EXPECT_EQ(gif.images[19].delay, 21);
        EXPECT_EQ(fakes.drawing.canvases, 7 + 20);
    }
}

TEST_F(EncodePipelineTest, SampledModeOpensNoFile) {
    GIFFrame still = addStill("/in/photo.png", {640, 360});
    GIFFrame clip;
    clip.url = "/in/gone.mp4";
    clip.time = MediaTime{0, 10};
    clip.size = {640, 360};
    clip.thumbnail = solid(32, 18, {1, 2, 3, 255});
    fakes.images.files.clear();
    EXPECT_EQ(encode({still, clip}, true).written, 2);
    EXPECT_EQ(fakes.images.opens, 0);
    EXPECT_EQ(fakes.video.opens, 0);
}

TEST_F(EncodePipelineTest, DeletedStillFailsFullModeOnly) {
    std::vector<GIFFrame> frames = document(3);
    frames.push_back(addStill("/in/photo.png", {640, 360}));
    fakes.images.files.erase("/in/photo.png");
    EXPECT_EQ(encodeError(frames, false), "Couldn’t read photo.png.");
    EXPECT_EQ(encodeError(frames, true), "");
}

TEST_F(EncodePipelineTest, AStillDrawnForThePaletteAndThenWrittenIsDecodedOnce) {
    fakes.images.concurrentDecodes = true;
    const GIFFrame still = addStill("/in/photo.png", {640, 360});
    const int before = fakes.images.opens;
    EXPECT_EQ(encode({still}, false).written, 1);
    EXPECT_EQ(fakes.images.opens - before, 1);
    EXPECT_EQ(fakes.drawing.canvases, 2);  // drawn twice all the same
}

TEST_F(EncodePipelineTest, FramesOfOneClipShareOneSource) {
    FakeClip clip;
    clip.duration = 1.0;
    fakes.video.clips["/in/c.mp4"] = clip;
    std::vector<GIFFrame> frames;
    for (int64_t i = 0; i < 10; ++i) {
        GIFFrame frame;
        frame.url = "/in/c.mp4";
        frame.time = MediaTime{i, 10};
        frame.size = {640, 360};
        frame.thumbnail = solid(32, 18, {1, 2, 3, 255});
        frame.duration = 0.1;
        frames.push_back(frame);
    }
    frames.insert(frames.begin() + 5, addStill("/in/p.jpg", {640, 360}));
    EXPECT_EQ(encode(frames, false).written, 11);
    EXPECT_EQ(fakes.video.opens, 1);
}

TEST_F(EncodePipelineTest, CancellationEndsTheCallWithoutAFile) {
    struct Case {
        const char* name;
        int stopAtCanvas;  // request stop while this canvas (1-based) is drawn, 0 for never
        std::string stopAtProgress;
        size_t reports;
        // An export draws the next frame while the current one is mapped, so a stop made while frame 5
        // is drawn may reach the writer while it still maps frame 4.
        size_t fewestReports;
    };
    // 20 frames: canvases 1...7 make the palette, then canvas 7 + k renders written frame k.
    const std::vector<Case> cases{
        {"during the palette", 2, "", 0, 0},
        {"while frame 5 is drawn", 7 + 5, "", 4, 3},
        {"before frame 5 is drawn", 0, "Frame 4 of 20", 4, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        options.transparent = false;
        fakes.drawing.canvases = 0;
        reports.clear();
        std::stop_source stop;
        CancellationScope scope(stop.get_token());
        fakes.drawing.onDraw = [&] {
            if (fakes.drawing.canvases == c.stopAtCanvas) {
                stop.request_stop();
            }
        };
        onProgress = [&](const std::string& text) {
            if (text == c.stopAtProgress) {
                stop.request_stop();
            }
        };
        std::optional<GIFMedia::Encoded> result;
        EXPECT_THROW(result = encode(document(20), false), TaskCancelled);
        EXPECT_FALSE(result);
        EXPECT_LE(reports.size(), c.reports);
        EXPECT_GE(reports.size(), c.fewestReports);
    }
}

TEST_F(EncodePipelineTest, QualityDecidesTheColourTables) {
    struct Case {
        GIFQuality quality;
        size_t globalEntries;
        bool local;
    };
    const std::vector<Case> cases{
        {GIFQuality::compact, 64, false}, {GIFQuality::standard, 256, false}, {GIFQuality::high, 256, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.quality));
        options.quality = c.quality;
        options.width = 128;
        options.height = 128;
        std::vector<GIFFrame> frames;
        for (int p = 0; p < 3; ++p) {
            GIFFrame frame = addStill("/in/" + std::to_string(p) + ".png", {128, 128});
            frame.thumbnail = gradient(128, 128);  // thousands of colours
            frame.scale = 90 - 10 * p;             // leaves the canvas partly uncovered
            frames.push_back(frame);
        }
        DecodedGif gif = decodeGif(encode(frames, true).data);
        EXPECT_EQ(gif.globalTable.size(), 3 * c.globalEntries);
        ASSERT_EQ(gif.images.size(), 3u);
        for (const DecodedImage& image : gif.images) {
            EXPECT_EQ(image.hasLocalTable, c.local);
            EXPECT_TRUE(image.transparent);
        }
    }
}

TEST_F(EncodePipelineTest, LoopSettingsReachTheFile) {
    std::vector<GIFFrame> frames = document(2);
    options.loop = GIFLoop::count;
    options.count = 3;
    EXPECT_EQ(decodeGif(encode(frames, false).data).loopCount, 3);
    options.loop = GIFLoop::none;
    EXPECT_EQ(decodeGif(encode(frames, false).data).loopCount, -1);
}

}  // namespace
