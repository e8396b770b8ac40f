// SPDX-License-Identifier: GPL-3.0-or-later
#include <algorithm>
#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "encoder/Cancellation.h"
#include "media/EncodePipeline.h"
#include "media/GIFMedia.h"
#include "core/ToolError.h"
#include "tests/media/MediaFakes.h"
#include "tests/support/GifDecoder.h"

namespace {

using mediafakes::FakeClip;
using mediafakes::FakeImage;
using mediafakes::FakeServices;
using mediafakes::gradient;
using mediafakes::RGBA;
using mediafakes::solid;

// A block of `colour` on white, half of each side wide, in the middle.
SharedPicture logo(int64_t width, int64_t height, RGBA colour) {
    SharedPicture picture = solid(width, height, {255, 255, 255, 255});
    // The picture is painted in place through its const bytes, so the block must be finished
    // before the picture is returned and shared.
    auto* pixels = const_cast<uint8_t*>(picture->rgba.data());
    // On the 64 × 36 canvas the block spans x 16 to 47 and y 9 to 26. That is why tests sample
    // pixel (32, 18) for the colour and (0, 0) for the white around it.
    for (int64_t y = height / 4; y < height * 3 / 4; ++y) {
        for (int64_t x = width / 4; x < width * 3 / 4; ++x) {
            std::copy(colour.begin(), colour.end(), pixels + 4 * (y * width + x));
        }
    }
    return picture;
}

// One progress call as the encoder made it. The fraction is optional, so a test must check that it
// is there before reading it.
struct Report {
    std::optional<double> fraction;
    std::string text;
};

// Runs the encoder on fake services and records its progress. googletest builds a new fixture for
// each test, but within one test the reports and the fakes' counters go on adding up, so a test
// that encodes several times resets what it counts.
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
        // Adding the same path again replaces the earlier entry, which lets a loop over cases
        // reuse one name.
        fakes.images.files[path] = image;
        GIFFrame frame;
        frame.url = path;
        frame.size = size;
        // The preview is a tenth of the picture on each side and at least one pixel: 1000 × 500
        // gives 100 × 50, and 10 × 10 gives 1 × 1.
        frame.thumbnail = solid(std::max<int64_t>(1, image.uprightWidth / 10),
                                std::max<int64_t>(1, image.uprightHeight / 10), colour, hasAlpha);
        return frame;
    }

    // A 640 × 360 logo (see logo()) known to the fake decoder, with a preview of 160 × 90.
    GIFFrame addLogo(const std::string& path, RGBA colour) {
        FakeImage image;
        image.properties = ImageProperties{640, 360, std::nullopt};
        image.uprightWidth = 640;
        image.uprightHeight = 360;
        // The colour is captured by value because the pattern is called after this method has
        // returned.
        image.pattern = [colour](int64_t w, int64_t h) { return logo(w, h, colour); };
        fakes.images.files[path] = image;
        GIFFrame frame;
        frame.url = path;
        frame.size = {640, 360};
        // The preview has the same blue-print as the full picture, a block on white, so a palette
        // drawn from it meets the logo's exact colour.
        frame.thumbnail = logo(160, 90, colour);
        return frame;
    }

    // n opaque stills covering a 64 × 36 canvas, each of its own colour, frame p lasting (p + 2) / 100 s so
    // that its delay tells its position.
    std::vector<GIFFrame> document(int n) {
        std::vector<GIFFrame> frames;
        for (int p = 0; p < n; ++p) {
            // 640 × 360 has the shape of the 64 × 36 canvas, so each still covers it until a test
            // lowers its scale. The red value stays within a byte for the 20 frames used here: 19
            // × 12 = 228.
            GIFFrame frame = addStill("/in/" + std::to_string(p) + ".jpg", {640, 360},
                                      RGBA{static_cast<uint8_t>(p * 12), 80, 160, 255});
            // Frame 0 lasts 0.02 s, a GIF delay of 2, and frame 19 lasts 0.21 s, a delay of 21.
            frame.duration = (p + 2) / 100.0;
            frames.push_back(std::move(frame));
        }
        return frames;
    }

    // The report is stored before onProgress runs, so a test that stops the encode from onProgress
    // still finds that report counted. The check is needed because calling an empty std::function
    // throws.
    GIFMedia::Encoded encode(const std::vector<GIFFrame>& frames, bool sample) {
        return GIFMedia::encode(fakes.services, frames, options, sample,
                                [this](std::optional<double> fraction, const std::string& text) {
                                    reports.push_back({fraction, text});
                                    if (onProgress) {
                                        onProgress(text);
                                    }
                                });
    }

    // Returns the message of the ToolError that ended the encode, or an empty string when the
    // encode succeeded. The cases use the empty string to mean "accepted".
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
    // Optional hook for a test that must act in the middle of an encode, called with each progress
    // text.
    std::function<void(const std::string&)> onProgress;

    // Static, since it supplies the initial value of options while the fixture is still being
    // built.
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
    // 100 / 12 rounded up is 9, so the sampled positions run 0, 9, 18 up to 99, twelve in all.
    std::vector<int64_t> all100(12);
    for (int64_t i = 0; i < 12; ++i) {
        all100[i] = 9 * i;
    }
    // The expected positions follow a fixed step: n / 8 rounded up for the palette and n / 12
    // rounded up for a sampled file. For n = 13 both steps are 2; for n = 20 they are 3 and 2; for
    // n = 100 they are 13 and 9. There are thus at most 8 palette positions and 12 sampled ones.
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

// Frames of a document by kind, one letter each: c a clip frame at 15 fps, s a still image of 1 s, S
// one of 3 s.
std::vector<GIFFrame> framesOfKinds(const std::string& kinds) {
    // The frames carry no size or preview: the choice under test has to work from the path, the
    // time and the duration.
    std::vector<GIFFrame> frames;
    for (size_t i = 0; i < kinds.size(); ++i) {
        GIFFrame frame;
        if (kinds[i] == 'c') {
            frame.url = "/in/c.mp4";
            // The time is set for clip frames and left unset for stills. The position serves as
            // the tick, so neighbouring clip frames are a fifteenth of a second apart.
            frame.time = MediaTime{static_cast<int64_t>(i), 15};
            frame.duration = 1.0 / 15;
        } else {
            // Each still gets a path of its own from its position, so no two of them are the same
            // file.
            frame.url = "/in/" + std::to_string(i) + ".png";
            frame.duration = kinds[i] == 'S' ? 3.0 : 1.0;
        }
        frames.push_back(frame);
    }
    return frames;
}

// Checks positions, weights and order together. The spread-out frames come first, then the stills
// that fall between them, so the list as a whole is not sorted by position.
TEST(EncodePlan, PaletteTakesEveryStillAtTheShareOfTheFramesItStandsFor) {
    using EncodePipeline::PaletteFrame;
    struct Case {
        const char* name;
        std::string kinds;
        GIFQuality quality;
        std::vector<PaletteFrame> chosen;
    };
    // The weights of the spread-out frames, k apart, and of the stills added after them.
    const auto spread = [](std::vector<int64_t> weights, int64_t k) {
        std::vector<PaletteFrame> frames;
        for (size_t i = 0; i < weights.size(); ++i) {
            frames.push_back({static_cast<int64_t>(i) * k, weights[i], true});
        }
        return frames;
    };
    // Calls can be nested to add stills of different weights. The last field is false for these
    // frames and true for the spread-out ones.
    const auto with = [](std::vector<PaletteFrame> frames, std::vector<int64_t> stills, int64_t weight = 1) {
        for (int64_t p : stills) {
            frames.push_back({p, weight, false});
        }
        return frames;
    };
    // In the case of 400 clip frames and three logos the step is 403 / 8 rounded up, 51. Seven
    // spread-out frames stand for 51 frames each, the eighth for 51 less the three logos, 48, and
    // each logo for the 15 clip frames that fit in its second. Divided by their common factor 3,
    // these are the weights 17, 16 and 5.
    const std::vector<Case> cases{
        {"every still already spread out", "sss", GIFQuality::standard, spread({1, 1, 1}, 1)},
        {"a clip alone", std::string(20, 'c'), GIFQuality::standard, spread({1, 1, 1, 1, 1, 1, 1}, 3)},
        {"a still on a spread-out place", "ccccccccscccc", GIFQuality::standard,
         spread({1, 1, 1, 1, 1, 1, 1}, 2)},
        // A still of 1 s counts for 15 frames of a fifteenth.
        {"a still between them", "cccccccsccccc", GIFQuality::standard,
         with(spread({2, 2, 2, 1, 2, 2, 2}, 2), {7}, 15)},
        // The last spread-out frame stands for 2 frames like the others, though the document ends first.
        {"a longer still in a slideshow", "sSsssssss", GIFQuality::standard,
         with(with(spread({1, 1, 1, 1, 2}, 2), {1}, 3), {3, 5, 7})},
        // 40 stills, 5 apart: each spread-out one stands for itself alone.
        {"slideshow of 40", std::string(40, 's'), GIFQuality::compact,
         with(spread({1, 1, 1, 1, 1, 1, 1, 1}, 5),
              {1,  2,  3,  4,  6,  7,  8,  9,  11, 12, 13, 14, 16, 17, 18, 19,
               21, 22, 23, 24, 26, 27, 28, 29, 31, 32, 33, 34, 36, 37, 38, 39})},
        // Each logo has a third of a spread-out frame's share: 5 / (7 × 17 + 16 + 3 × 5), some 10 % in all.
        {"clip of 400 and three logos", std::string(400, 'c') + "sss", GIFQuality::standard,
         with(spread({17, 17, 17, 17, 17, 17, 17, 16}, 51), {400, 401, 402}, 5)},
        {"a table per frame", std::string(40, 's'), GIFQuality::high, spread({1, 1, 1, 1, 1, 1, 1, 1}, 5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(EncodePipeline::choosePaletteFrames(framesOfKinds(c.kinds), c.quality), c.chosen);
    }
    // An empty document must give an empty choice and not fail.
    EXPECT_TRUE(EncodePipeline::choosePaletteFrames({}, GIFQuality::standard).empty());
}

TEST_F(EncodePipelineTest, TransparencyIsNeededOnlyWhereTheCanvasShowsThrough) {
    struct Case {
        const char* name;
        GIFFit fit;
        bool alpha;
        bool transparent;
        bool needed;
    };
    // A 1000 × 500 picture fitted into 640 × 360 is drawn 640 × 320, which leaves bands of 20
    // pixels above and below. Filling or stretching leaves none. The case with alpha covers the
    // canvas too and is given an opaque colour, so there the picture's alpha flag makes the
    // difference.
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
        // The file is made with the fixture's own 64 × 36 options, on which the fitted picture is
        // 64 × 32 and again leaves bands. The answer of needsTransparency and the flag in the file
        // must agree.
        DecodedGif gif = decodeGif(encode({frame}, true).data);
        ASSERT_EQ(gif.images.size(), 1u);
        EXPECT_EQ(gif.images[0].transparent, c.needed);
    }
}

TEST_F(EncodePipelineTest, AnyUncoveringFrameMakesTheWholeFileTransparent) {
    GIFFrame covering = addStill("/in/a.jpg", {640, 360});
    GIFFrame small = addStill("/in/b.jpg", {640, 360});
    // At half scale the still no longer covers the canvas that it fills at the default scale,
    // while its neighbour still does. One such frame is enough to change the answer for the
    // document.
    small.scale = 50;
    EXPECT_FALSE(EncodePipeline::needsTransparency({covering, covering}, options));
    EXPECT_TRUE(EncodePipeline::needsTransparency({covering, small}, options));
}

TEST_F(EncodePipelineTest, OpaqueFileHasNoTransparentEntryOrFlag) {
    GIFFrame frame = addStill("/in/p.jpg", {1000, 500}, {200, 100, 50, 255});
    // Filling matters here: merely fitted, this 2:1 picture would leave bands, and the file would
    // need a transparent entry.
    frame.fit = GIFFit::fill;
    DecodedGif gif = decodeGif(encode({frame}, false).data);
    ASSERT_EQ(gif.images.size(), 1u);
    EXPECT_FALSE(gif.images[0].transparent);
    // The only colour is the picture's own, not a reserved black entry.
    ASSERT_GE(gif.globalTable.size(), 3u);
    // The table is a flat run of bytes, three for each entry, so these are the first entry's red,
    // green and blue. The assertion before it ends the test if there are fewer to read.
    EXPECT_EQ(std::vector<uint8_t>(gif.globalTable.begin(), gif.globalTable.begin() + 3),
              (std::vector<uint8_t>{200, 100, 50}));
}

TEST_F(EncodePipelineTest, TransparencyOffNeverFlagsAFrame) {
    options.transparent = false;
    std::vector<GIFFrame> frames;
    // Each frame has two reasons to let the canvas show through: the picture is half transparent,
    // and at scales of 30, 50 and 70 it leaves part of the canvas free. With the option off,
    // neither may set the flag.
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
    // The document is wrong in two ways here, no frames and no width. The message about the
    // missing frame must win, which fixes the order of the checks.
    options.width = 0;
    EXPECT_EQ(encodeError({}, false), "Add a frame before exporting.");

    struct Case {
        int64_t width;
        int64_t height;
        bool accepted;
    };
    // Both bounds are inclusive, so 1 and 4096 are accepted for either side, while 0, -5 and 4097
    // are refused.
    const std::vector<Case> cases{{0, 10, false},  {4097, 10, false}, {10, 0, false}, {10, 4097, false},
                                  {-5, 10, false}, {4096, 1, true},   {1, 4096, true}};
    std::vector<GIFFrame> frames{addStill("/in/p.jpg", {10, 10})};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " × " + std::to_string(c.height));
        options.width = c.width;
        options.height = c.height;
        // The counter keeps running from one case to the next, so a refusal is judged by its
        // difference: no canvas may have been made for it.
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
        // 20 frames give a sampling step of 2, so positions 0, 2, 4 up to 18 are written, ten
        // frames.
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
            // A written frame keeps its own delay and does not take over the time of the frame
            // skipped after it. Image 3 is position 6, which lasts 0.08 s, so its delay is 8.
            EXPECT_EQ(gif.images[i].delay, static_cast<int>(2 * i + 2)) << "position " << 2 * i;
        }
        EXPECT_EQ(gif.width, 64);
        EXPECT_EQ(gif.height, 36);
        // 20 palette renders (every still), then each written frame once.
        EXPECT_EQ(fakes.drawing.canvases, 20 + 10);
        // This counter is not reset between the two rounds, so it must stay at zero through both:
        // previews are enough for a sampled encode.
        EXPECT_EQ(fakes.images.opens, 0);
    }
}

TEST_F(EncodePipelineTest, FullModeWritesEveryFrame) {
    for (bool transparent : {false, true}) {
        SCOPED_TRACE(transparent);
        fakes.drawing.canvases = 0;
        fakes.images.opens = 0;
        reports.clear();
        options.transparent = transparent;
        std::vector<GIFFrame> frames = document(20);
        // One uncovered frame, so that the round with transparency on really needs a transparent
        // entry.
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
        // 13 stills between the spread-out frames drawn from their previews, 7 in full, then each
        // written frame once: the pictures of those 13 are decoded only for their own frame.
        EXPECT_EQ(fakes.drawing.canvases, 20 + 20);
        // The seven spread-out stills are opened for the palette and again when written. This
        // count holds with concurrentDecodes left as it is; the test that turns it on expects one
        // opening for both uses.
        EXPECT_EQ(fakes.images.opens, 7 + 20);
    }
}

TEST_F(EncodePipelineTest, EveryLogoOfASlideshowKeepsItsColour) {
    // Twelve logos, six of them between the spread-out frames.
    const std::vector<RGBA> colours{{18, 141, 255, 255}, {255, 42, 68, 255},  {0, 200, 83, 255},
                                    {255, 152, 0, 255},  {156, 39, 176, 255}, {255, 235, 59, 255},
                                    {0, 150, 136, 255},  {233, 30, 99, 255},  {121, 85, 72, 255},
                                    {26, 35, 126, 255},  {205, 220, 57, 255}, {0, 188, 212, 255}};
    std::vector<GIFFrame> frames;
    for (size_t i = 0; i < colours.size(); ++i) {
        frames.push_back(addLogo("/in/logo" + std::to_string(i) + ".png", colours[i]));
    }
    // The palette step for twelve logos is 2, so the even positions are spread out and the odd
    // ones must reach the palette as added stills. Each logo's colour has to come back exactly,
    // not merely close.
    options.transparent = false;
    for (const auto& [quality, smaller] : {std::pair{GIFQuality::standard, false}, std::pair{GIFQuality::compact, false},
                                           std::pair{GIFQuality::standard, true}}) {
        options.quality = quality;
        options.smaller = smaller;
        std::vector<uint8_t> tables[2];
        // Twelve frames are still within the sampling limit, so both modes write all of them and
        // can share the same checks.
        for (bool sample : {false, true}) {
            SCOPED_TRACE(std::to_string(static_cast<int>(quality)) + (smaller ? " smaller" : "") +
                         (sample ? " sampled" : " in full"));
            DecodedGif gif = decodeGif(encode(frames, sample).data);
            ASSERT_EQ(gif.composited.size(), colours.size());
            for (size_t i = 0; i < colours.size(); ++i) {
                // This is pixel (32, 18), four bytes to a pixel, inside the coloured block. The
                // composited image is read because a frame in the file may hold just the part that
                // changed.
                const uint8_t* middle = gif.composited[i].data() + 4 * (18 * 64 + 32);
                EXPECT_EQ((RGBA{middle[0], middle[1], middle[2], middle[3]}), colours[i]) << "logo " << i;
                const uint8_t* corner = gif.composited[i].data();
                EXPECT_EQ((RGBA{corner[0], corner[1], corner[2], corner[3]}), (RGBA{255, 255, 255, 255}));
            }
            // The flag serves as the index: 0 holds the table of the full export, 1 that of the
            // sampled one.
            tables[sample] = gif.globalTable;
        }
        // The estimate's palette is made of the same frames as the export's.
        EXPECT_EQ(tables[0], tables[1]);
    }
}

// The estimate gathers each palette frame's colours apart, on threads of its own, and merges them: the
// palette must be the one made of the frames in order, with their weights, both settings.
TEST(EncodePlan, ColoursGatheredApartAndMergedMakeTheSamePalette) {
    std::vector<GIFRaster> rasters;
    for (int k = 0; k < 3; ++k) {
        // The three rasters overlap in part of their colours but differ in each channel, and the
        // values stay within a byte. The left nine columns of the second are fully transparent, so
        // the comparison covers such pixels too.
        GIFRaster r{90, 60, {}};
        for (int64_t y = 0; y < r.height; ++y) {
            for (int64_t x = 0; x < r.width; ++x) {
                r.pixels.insert(r.pixels.end(), {static_cast<uint8_t>(30 * k + x), static_cast<uint8_t>(y * 3 + k),
                                                 static_cast<uint8_t>(200 - x - 40 * k), static_cast<uint8_t>(k == 1 && x < 9 ? 0 : 255)});
            }
        }
        rasters.push_back(r);
    }
    // Three different weights, so that a merge which dropped or swapped them would be likely to
    // show in the palette.
    const std::vector<EncodePipeline::PaletteFrame> chosen{{0, 3, true}, {1, 1, true}, {2, 7, false}};
    for (const bool smaller : {false, true}) {
        GIFOptions options;
        options.smaller = smaller;
        options.quality = GIFQuality::compact;
        const GIFPalette inOrder = EncodePipeline::palette(
            chosen, options, true,
            [&](const EncodePipeline::PaletteFrame& f) { return rasters[static_cast<size_t>(f.position)]; });
        EncodePipeline::PaletteColors merged(smaller);
        // The frames are merged in the order 2, 0, 1, unlike the chosen order, since threads may
        // finish in any order. The result must still equal the palette made in sequence.
        for (size_t k : {2U, 0U, 1U}) {
            // The part and the total are both built with the same smaller setting as the options.
            EncodePipeline::PaletteColors one(smaller);
            one.add(rasters[k], chosen[k].weight);
            merged.merge(one);
        }
        EXPECT_EQ(EncodePipeline::palette(merged, options, true, 3), inOrder) << smaller;
    }
}

TEST(EncodePlan, TheSmallerFilesPaletteFitsTheExactColoursBetter) {
    // A smooth gradient of some 10 000 colours in 198 buckets: the bucket cut alone gives their averages
    // and leaves the table part empty; the smaller file's palette is cut from the exact colours, fills
    // the table and follows the colours, so that the exact nearest entries lie nearer.
    GIFRaster gradient{160, 90, {}};
    for (int64_t y = 0; y < gradient.height; ++y) {
        for (int64_t x = 0; x < gradient.width; ++x) {
            gradient.pixels.insert(gradient.pixels.end(), {static_cast<uint8_t>(40 + x), static_cast<uint8_t>(90 + y / 2),
                                                           static_cast<uint8_t>(140 + x / 3 - y / 4), 255});
        }
    }
    // Sums, over the pixels, the squared distance to the nearest palette entry. The palette needs
    // at least one usable entry, or the start value itself would be added up. The total is 64 bits
    // wide because 14 400 pixels at up to 3 × 255² could pass the range of 32 bits.
    const auto error = [&](const GIFPalette& palette) {
        int64_t total = 0;
        for (size_t p = 0; p < gradient.pixels.size(); p += 4) {
            int64_t best = INT64_MAX;
            // In a transparent palette entry 0 is reserved and stands for no colour, so counting
            // it as a match would make the error look too small.
            for (size_t i = palette.transparent ? 1 : 0; i < palette.colors.size(); ++i) {
                const RGB& c = palette.colors[i];
                const int64_t dr = gradient.pixels[p] - c.r;
                const int64_t dg = gradient.pixels[p + 1] - c.g;
                const int64_t db = gradient.pixels[p + 2] - c.b;
                best = std::min(best, dr * dr + dg * dg + db * db);
            }
            total += best;
        }
        return total;
    };
    GIFOptions options;
    const std::vector<EncodePipeline::PaletteFrame> chosen{{0, 1, true}};
    const auto draw = [&](const EncodePipeline::PaletteFrame&) { return gradient; };
    // Both palettes are asked for without transparency. The smaller file's palette still has a
    // transparent entry, which takes one of its 256 places and leaves 255 for colours.
    const GIFPalette plain = EncodePipeline::palette(chosen, options, false, draw);
    options.smaller = true;
    const GIFPalette smaller = EncodePipeline::palette(chosen, options, false, draw);
    EXPECT_FALSE(plain.transparent);
    EXPECT_TRUE(smaller.transparent);
    EXPECT_EQ(plain.colors.size(), 198u);
    EXPECT_EQ(smaller.colors.size(), 256u);
    // Being slightly better is not enough: the error must be below three quarters of the plain
    // palette's.
    EXPECT_LT(error(smaller), error(plain) * 3 / 4);

    // Three greys of one bucket are one colour without the smaller file and keep their own with it.
    const GIFRaster greys{3, 1, {10, 10, 10, 255, 12, 12, 12, 255, 14, 14, 14, 255}};
    const auto drawGreys = [&](const EncodePipeline::PaletteFrame&) { return greys; };
    options.smaller = false;
    // The bucket's one colour is the average of its pixels: (10 + 12 + 14) / 3 = 12.
    EXPECT_EQ(EncodePipeline::palette(chosen, options, false, drawGreys).colors, (std::vector<RGB>{{12, 12, 12}}));
    options.smaller = true;
    // The black entry in front is the reserved transparent one, not a colour of the picture.
    EXPECT_EQ(EncodePipeline::palette(chosen, options, false, drawGreys).colors,
              (std::vector<RGB>{RGB::black, {10, 10, 10}, {12, 12, 12}, {14, 14, 14}}));
}

TEST_F(EncodePipelineTest, TitleCardsInALongClipKeepTheirColours) {
    FakeClip clip;
    // The clip lasts about 26.67 s, long enough for the last frame used, at 399 / 15 = 26.6 s.
    clip.duration = 400.0 / 15;
    clip.pattern = [](MediaTime, int64_t w, int64_t h) { return gradient(w, h); };  // every colour
    fakes.video.clips["/in/c.mp4"] = clip;
    std::vector<GIFFrame> frames;
    for (int64_t i = 0; i < 400; ++i) {
        GIFFrame frame;
        frame.url = "/in/c.mp4";
        frame.time = MediaTime{i, 15};
        frame.size = {640, 360};
        frame.thumbnail = gradient(32, 18);
        frame.duration = 1.0 / 15;
        frames.push_back(frame);
    }
    options.transparent = false;
    const std::vector<RGBA> colours{{18, 141, 255, 255}, {255, 42, 68, 255}, {0, 200, 83, 255}};
    // With 403 frames the palette step is 51 and the last spread-out position is 357. The logos at
    // 400 to 402 therefore get their colours into the table as added stills, against a clip that
    // competes for every place.
    for (size_t i = 0; i < colours.size(); ++i) {
        frames.push_back(addLogo("/in/logo" + std::to_string(i) + ".png", colours[i]));
    }
    DecodedGif gif = decodeGif(encode(frames, false).data);
    ASSERT_EQ(gif.composited.size(), 403u);
    for (size_t i = 0; i < colours.size(); ++i) {
        const uint8_t* middle = gif.composited[400 + i].data() + 4 * (18 * 64 + 32);
        EXPECT_EQ((RGBA{middle[0], middle[1], middle[2], middle[3]}), colours[i]) << "logo " << i;
    }
}

TEST_F(EncodePipelineTest, SampledModeOpensNoFile) {
    GIFFrame still = addStill("/in/photo.png", {640, 360});
    GIFFrame clip;
    clip.url = "/in/gone.mp4";
    clip.time = MediaTime{0, 10};
    clip.size = {640, 360};
    clip.thumbnail = solid(32, 18, {1, 2, 3, 255});
    // Now neither file can be opened: the still has been removed from the fake decoder, and the
    // clip was never added to it. The previews in the frames have to be enough.
    fakes.images.files.clear();
    EXPECT_EQ(encode({still, clip}, true).written, 2);
    EXPECT_EQ(fakes.images.opens, 0);
    EXPECT_EQ(fakes.video.opens, 0);
}

TEST_F(EncodePipelineTest, DeletedStillFailsFullModeOnly) {
    std::vector<GIFFrame> frames = document(3);
    frames.push_back(addStill("/in/photo.png", {640, 360}));
    fakes.images.files.erase("/in/photo.png");
    // A full export has to decode the picture, so it fails with a message that gives the file's
    // name without its folder. The sampled one succeeds from the preview.
    EXPECT_EQ(encodeError(frames, false), "Couldn’t read photo.png.");
    EXPECT_EQ(encodeError(frames, true), "");
}

TEST_F(EncodePipelineTest, AStillDrawnForThePaletteAndThenWrittenIsDecodedOnce) {
    // With this on, the picture decoded for the palette is expected to be kept for the writing
    // pass, so one opening serves both.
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
    // The still splits the clip's frames into two runs of five. The source must stay open across
    // the gap, and from the palette pass to the writing pass, for the count to be 1.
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
    // 20 stills: canvases 1...20 make the palette (13 previews, then 7 in full), then canvas 20 + k
    // renders written frame k.
    const std::vector<Case> cases{
        {"during the palette's previews", 2, "", 0, 0},
        {"while the palette is drawn in full", 15, "", 0, 0},
        {"while frame 5 is drawn", 20 + 5, "", 4, 3},
        {"before frame 5 is drawn", 0, "Frame 4 of 20", 4, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        options.transparent = false;
        fakes.drawing.canvases = 0;
        reports.clear();
        // A new source for each case, because a stop once requested cannot be taken back.
        std::stop_source stop;
        CancellationScope scope(stop.get_token());
        // Both hooks refer to this round's locals and are replaced in the next round. They stay
        // set on the fixture after the loop, so no encode may follow it in this test.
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
        // The assignment is never reached when encode throws, so an empty result shows that no
        // file came out of the call.
        EXPECT_THROW(result = encode(document(20), false), TaskCancelled);
        EXPECT_FALSE(result);
        // A range and not one number, because drawing runs ahead of writing. The stop at canvas 25
        // may leave three or four reports, while a stop made from the report of frame 4 leaves
        // exactly four.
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
            // Replaces the one-colour preview of addStill, which could not fill a table. The
            // encode is sampled, so this preview is what gets drawn.
            frame.thumbnail = gradient(128, 128);  // thousands of colours
            frame.scale = 90 - 10 * p;             // leaves the canvas partly uncovered
            frames.push_back(frame);
        }
        DecodedGif gif = decodeGif(encode(frames, true).data);
        // Three bytes to an entry: 64 entries make 192 bytes and 256 make 768. High quality keeps
        // its global table beside the local ones.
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
    // The count is still 3 here, so the result shows that it is ignored without looping. The
    // decoder gives -1 for a file that has no loop count.
    options.loop = GIFLoop::none;
    EXPECT_EQ(decodeGif(encode(frames, false).data).loopCount, -1);
}

}  // namespace
