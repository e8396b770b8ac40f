// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "encoder/GIFEncoder.h"
#include "tests/support/GifDecoder.h"
#include "tests/support/ParamName.h"

namespace {

// The buffer holds four bytes a pixel in the order red, green, blue, alpha, row after row, so a 3
// × 2 raster takes 24 bytes. Alpha defaults to 255, which makes the raster opaque unless a test
// asks otherwise.
GIFRaster solid(int64_t width, int64_t height, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
    GIFRaster raster{width, height, {}};
    raster.pixels.resize(static_cast<size_t>(width * height * 4));
    for (size_t i = 0; i < raster.pixels.size(); i += 4) {
        raster.pixels[i] = r;
        raster.pixels[i + 1] = g;
        raster.pixels[i + 2] = b;
        raster.pixels[i + 3] = a;
    }
    return raster;
}

void setPixel(GIFRaster& raster, int64_t x, int64_t y, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
    // A pixel starts at (y × width + x) × 4: in a raster 40 wide, pixel (10, 20) is at (800 + 10)
    // × 4 = 3240. The coordinates must lie inside the raster, as the index is used as it is.
    uint8_t* p = &raster.pixels[static_cast<size_t>((y * raster.width + x) * 4)];
    p[0] = r;
    p[1] = g;
    p[2] = b;
    p[3] = a;
}

// Entry i is the grey (i, i, i), so entry 0 is black and a count of up to 256 keeps the components
// within a byte.
GIFPalette greys(size_t count, bool transparent = false) {
    GIFPalette palette{{}, transparent};
    for (size_t i = 0; i < count; ++i) {
        palette.colors.push_back({static_cast<int64_t>(i), static_cast<int64_t>(i), static_cast<int64_t>(i)});
    }
    return palette;
}

// Two entries make a global table of 6 bytes, so whatever follows the table starts at byte 13 + 6
// = 19. The loop test relies on that offset.
const GIFPalette kBlackWhite{{RGB::black, {255, 255, 255}}, false};

// Runs a whole encoding: one encoder, one call of frame() for each raster in order, then finish().
// The defaults describe an undithered, endlessly looping file that uses the global table.
std::vector<uint8_t> encode(const std::vector<GIFRaster>& frames, const GIFPalette& palette,
                            bool local = false, bool dither = false, GIFLoop loop = GIFLoop::infinite,
                            int64_t repetitions = 1) {
    // The screen takes its size from the first raster, and at() throws when the list is empty.
    GIFEncoder encoder(frames.at(0).width, frames.at(0).height, palette, local, dither, loop, repetitions);
    for (size_t i = 0; i < frames.size(); ++i) {
        // Each frame is passed together with its successor, because how a frame is disposed of
        // depends on what the next one uncovers. The last frame gets a null pointer. The delay is
        // 10 for each of them.
        encoder.frame(frames[i], 10, i + 1 < frames.size() ? &frames[i + 1] : nullptr);
    }
    return encoder.finish();
}

TEST(GIFEncoder, WritesHeaderScreenAndGlobalTableOfAOneColourPalette) {
    const GIFPalette palette{{{10, 20, 30}}, false};
    const std::vector<uint8_t> file = encode({solid(3, 2, 10, 20, 30)}, palette, false, false, GIFLoop::none);
    // Six signature bytes, then the little-endian width 3 and height 2, then the packed byte. 0xF0
    // sets the global table flag and has a size field of 0, which means two entries, so the single
    // colour is followed by a black one.
    const std::vector<uint8_t> start = {'G',  'I', 'F', '8', '9', 'a', 3, 0, 2, 0,
                                        0xF0, 0,   0,   10,  20,  30,  0, 0, 0};
    ASSERT_GE(file.size(), start.size());
    // The length was asserted before this, since the range would otherwise run past the end of a
    // shorter file.
    EXPECT_EQ(std::vector<uint8_t>(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(start.size())),
              start);
    EXPECT_EQ(file[start.size()], 0x21);  // the graphic control block follows at once without looping
    // One bit would be enough to index two entries, but GIF image data has a minimum code size of
    // at least 2.
    EXPECT_EQ(decodeGif(file).images.at(0).minimumCodeSize, 2);
}

// The table holds 2^(field + 1) entries, and the code size is field + 1 but at least 2. Five
// colours need 8 entries, hence field 2 and code size 3.
struct TableSize {
    size_t colours;
    int field;
    int codeSize;
};

class GIFEncoderTableSizes : public testing::TestWithParam<TableSize> {};

TEST_P(GIFEncoderTableSizes, SizeFieldEntriesAndCodeSizeFollowTheColourCount) {
    const TableSize c = GetParam();
    const std::vector<uint8_t> file = encode({solid(4, 4, 0, 0, 0)}, greys(c.colours));
    // Byte 10 is the packed byte of the screen descriptor: 6 signature bytes and 4 bytes of width
    // and height come before it. The size field sits in its lowest three bits, so it can simply be
    // added to 0xF0.
    EXPECT_EQ(file[10], 0xF0 + c.field);
    const DecodedGif gif = decodeGif(file);
    // Three bytes an entry: field 2 gives 3 << 3 = 24 bytes for 8 entries.
    EXPECT_EQ(gif.globalTable.size(), 3u << (c.field + 1));
    EXPECT_EQ(gif.images.at(0).minimumCodeSize, c.codeSize);
    // Entries past the palette are black.
    for (size_t i = 3 * c.colours; i < gif.globalTable.size(); ++i) {
        // With five colours this checks bytes 15 to 23. When the count is a power of two above 1
        // the palette fills the table and the loop has nothing to visit.
        EXPECT_EQ(gif.globalTable[i], 0);
    }
}

// The rows sit on both sides of a power of two, such as 16 and 17 or 128 and 129, because that is
// where the field steps up.
INSTANTIATE_TEST_SUITE_P(, GIFEncoderTableSizes,
                         testing::Values(TableSize{1, 0, 2}, TableSize{2, 0, 2}, TableSize{3, 1, 2},
                                         TableSize{4, 1, 2}, TableSize{5, 2, 3}, TableSize{16, 3, 4},
                                         TableSize{17, 4, 5}, TableSize{64, 5, 6}, TableSize{65, 6, 7},
                                         TableSize{128, 6, 7}, TableSize{129, 7, 8}, TableSize{256, 7, 8}),
                         [](const testing::TestParamInfo<TableSize>& row) {
                             return "Colours" + std::to_string(row.param.colours);
                         });

// A written value of 0 stands for endless looping, so it differs from -1, where the block is
// absent altogether.
struct LoopCase {
    GIFLoop loop;
    int64_t repetitions;
    int written;  // -1: no looping extension
};

class GIFEncoderLoops : public testing::TestWithParam<LoopCase> {};

TEST_P(GIFEncoderLoops, LoopCountIsClampedOrOmitted) {
    const LoopCase c = GetParam();
    const std::vector<uint8_t> file =
        encode({solid(2, 2, 0, 0, 0)}, kBlackWhite, false, false, c.loop, c.repetitions);
    EXPECT_EQ(decodeGif(file).loopCount, c.written);
    // Without an extension, byte 19 belongs to another block and there is nothing to compare.
    if (c.written >= 0) {
        const std::vector<uint8_t> extension = {0x21,
                                                0xFF,
                                                0x0B,
                                                'N',
                                                'E',
                                                'T',
                                                'S',
                                                'C',
                                                'A',
                                                'P',
                                                'E',
                                                '2',
                                                '.',
                                                '0',
                                                0x03,
                                                0x01,
                                                static_cast<uint8_t>(c.written),
                                                0,
                                                0};
        // The extension comes directly after the two-colour table, at byte 13 + 6. The count is a
        // little-endian pair whose high byte stays 0, since the largest expected value is 99.
        EXPECT_TRUE(std::equal(extension.begin(), extension.end(), file.begin() + 19));
    }
}

// The repetitions matter only for GIFLoop::count: the other two modes are given 5 and must ignore
// it. Counts of 0 and -3 rise to 1, and 150 drops to 99.
INSTANTIATE_TEST_SUITE_P(, GIFEncoderLoops,
                         testing::Values(LoopCase{GIFLoop::none, 5, -1}, LoopCase{GIFLoop::infinite, 5, 0},
                                         LoopCase{GIFLoop::count, 0, 1}, LoopCase{GIFLoop::count, -3, 1},
                                         LoopCase{GIFLoop::count, 5, 5}, LoopCase{GIFLoop::count, 150, 99}),
                         [](const testing::TestParamInfo<LoopCase>& row) {
                             const char* loop = row.param.loop == GIFLoop::none       ? "None"
                                                : row.param.loop == GIFLoop::infinite ? "Infinite"
                                                                                      : "Count";
                             // Several rows share the mode Count, so the number has to be part of
                             // the name to keep the test names distinct.
                             return loop + paramNumber(static_cast<double>(row.param.repetitions));
                         });

// Offsets of every graphic control block's packed byte.
std::vector<uint8_t> controlBytes(const std::vector<uint8_t>& file) {
    std::vector<uint8_t> packed;
    // The bound keeps the furthest read, i + 7, inside the file, and a file shorter than 8 bytes
    // gives an empty result.
    for (size_t i = 0; i + 7 < file.size(); ++i) {
        // The raw bytes are searched without parsing the blocks, so four fixed bytes have to
        // agree: introducer, label, block size 4 and the closing zero. Between them lie the packed
        // byte at i + 3, two delay bytes and the transparent index at i + 6.
        if (file[i] == 0x21 && file[i + 1] == 0xF9 && file[i + 2] == 0x04 && file[i + 7] == 0x00) {
            packed.push_back(file[i + 3]);
            EXPECT_EQ(file[i + 6], 0) << "transparent index is always 0";
        }
    }
    return packed;
}

TEST(GIFEncoder, OpaqueFramesAreLeftInPlaceWithoutTransparency) {
    const std::vector<uint8_t> file =
        encode({solid(4, 4, 0, 0, 0), solid(4, 4, 255, 255, 255), solid(4, 4, 0, 0, 0)}, kBlackWhite);
    // Bits 2 to 4 of the packed byte hold the disposal method and bit 0 the transparency flag.
    // 0x04 is method 1, leave in place, with the flag clear.
    EXPECT_EQ(controlBytes(file), (std::vector<uint8_t>{0x04, 0x04, 0x04}));
}

TEST(GIFEncoder, TransparencyRestoresBeforeUncoveringAndAfterTheLastFrame) {
    const GIFPalette palette{{RGB::black, {255, 0, 0}}, true};
    GIFRaster opaque = solid(4, 4, 255, 0, 0);
    GIFRaster holed = opaque;
    // Alpha 0 makes this one pixel transparent.
    setPixel(holed, 2, 2, 0, 0, 0, 0);
    // opaque → opaque: nothing uncovered; opaque → holed: pixel (2, 2) becomes transparent; holed is last.
    const std::vector<uint8_t> file = encode({opaque, opaque, holed}, palette);
    // 0x05 is method 1 with the transparency flag, and 0x09 is method 2, restore to background,
    // with the flag. A drawn pixel cannot be made transparent by painting over it, so the second
    // frame has to be cleared before the holed one appears.
    EXPECT_EQ(controlBytes(file), (std::vector<uint8_t>{0x05, 0x09, 0x09}));
}

// The first image has no predecessor and covers the screen. An unchanged frame still needs an
// image to carry its delay, so it shrinks to a single pixel at the origin.
TEST(GIFEncoder, WritesOnlyTheChangedRectangle) {
    GIFRaster first = solid(40, 30, 0, 0, 0);
    GIFRaster second = first;
    setPixel(second, 10, 20, 255, 255, 255);
    setPixel(second, 30, 5, 255, 255, 255);
    const DecodedGif gif = decodeGif(encode({first, first, second}, kBlackWhite));
    ASSERT_EQ(gif.images.size(), 3u);
    const DecodedImage& whole = gif.images[0];
    const DecodedImage& same = gif.images[1];
    const DecodedImage& changed = gif.images[2];
    EXPECT_EQ((std::vector<int64_t>{whole.left, whole.top, whole.width, whole.height}),
              (std::vector<int64_t>{0, 0, 40, 30}));
    EXPECT_EQ((std::vector<int64_t>{same.left, same.top, same.width, same.height}),
              (std::vector<int64_t>{0, 0, 1, 1}));
    // The two pixels are opposite corners of the rectangle: columns 10 to 30 make a width of 21
    // and rows 5 to 20 a height of 16.
    EXPECT_EQ((std::vector<int64_t>{changed.left, changed.top, changed.width, changed.height}),
              (std::vector<int64_t>{10, 5, 21, 16}));
}

TEST(GIFEncoder, DitheringWritesEveryFrameWhole) {
    GIFRaster first = solid(8, 6, 0, 0, 0);
    GIFRaster second = first;
    setPixel(second, 3, 3, 255, 255, 255);
    // The second frame repeats the first and the third differs in one pixel, so without dithering
    // both would be written smaller than 8 × 6.
    const DecodedGif gif = decodeGif(encode({first, first, second}, kBlackWhite, false, true));
    for (const DecodedImage& image : gif.images) {
        EXPECT_EQ((std::vector<int64_t>{image.left, image.top, image.width, image.height}),
                  (std::vector<int64_t>{0, 0, 8, 6}));
    }
}

TEST(GIFEncoder, LocalPalettesAllowAFullTableWhateverTheGlobalSize) {
    // 300 opaque colours in distinct buckets.
    GIFRaster raster = solid(30, 10, 0, 0, 0);
    // The pairs (i % 32, i / 32) are all different, so no colour repeats, and i / 32 reaches 9 at
    // most. The 300 pixels fill the 30 × 10 raster exactly.
    for (int64_t i = 0; i < 300; ++i) {
        setPixel(raster, i % 30, i / 30, static_cast<uint8_t>((i % 32) * 8),
                 static_cast<uint8_t>((i / 32) * 8), 64);
    }
    const std::vector<uint8_t> file = encode({raster, raster}, greys(64), true);
    const DecodedGif gif = decodeGif(file);
    // The global table keeps the 64 entries it was given, while each image carries a table of 256,
    // as its 300 colours are more than a table can hold.
    EXPECT_EQ(gif.globalTable.size(), 3u * 64);
    for (const DecodedImage& image : gif.images) {
        EXPECT_TRUE(image.hasLocalTable);
        EXPECT_EQ(image.table.size(), 3u * 256);
        EXPECT_EQ(image.minimumCodeSize, 8);
    }
}

// Sub-block lengths of the first image's data, from its code-size byte on.
std::vector<int> subBlocks(const std::vector<uint8_t>& file, size_t imageData) {
    std::vector<int> lengths;
    // The byte after the code size is the first length. Each step skips a length byte and its
    // data, so a 255-byte block moves on by 256, and a length of 0 ends the chain.
    for (size_t at = imageData + 1; at < file.size() && file[at] != 0; at += file[at] + 1) {
        lengths.push_back(file[at]);
    }
    return lengths;
}

// A one-row raster over `palette` (greys i × 8) whose LZW stream is exactly `target` bytes long.
GIFRaster rasterCompressingTo(size_t target, const GIFPalette& palette) {
    // This has to be the code size the encoder uses for the palette, or the length measured here
    // would differ from the one in the file. For 32 colours it is 5.
    const int minimumBits = std::max(2, palette.tableBits());
    // A longer row may step over the wanted length, in which case the next seed tries another
    // sequence. There is no upper limit on seeds, so the target must be a length that some row can
    // reach.
    for (unsigned seed = 1;; ++seed) {
        // The output of std::mt19937 is fixed by the standard for a given seed, so the search
        // finds the same row on each platform.
        std::mt19937 random(seed);
        std::vector<uint8_t> indices;
        for (int64_t width = 1; width < 2000; ++width) {
            indices.push_back(static_cast<uint8_t>(random() % palette.colors.size()));
            if (GIFEncoder::lzw(indices, minimumBits).size() == target) {
                GIFRaster raster = solid(width, 1, 0, 0, 0);
                for (int64_t x = 0; x < width; ++x) {
                    // Turns the index back into its palette colour: index 31 becomes the grey 248.
                    const auto grey = static_cast<uint8_t>(indices[static_cast<size_t>(x)] * 8);
                    setPixel(raster, x, 0, grey, grey, grey);
                }
                return raster;
            }
        }
    }
}

TEST(GIFEncoder, CutsImageDataIntoFullSubBlocksAndOneRemainder) {
    // Greys spaced 8 apart, each its own bucket, so every pixel maps to the index it was made from.
    GIFPalette palette;
    for (int64_t i = 0; i < 32; ++i) {
        palette.colors.push_back({i * 8, i * 8, i * 8});
    }
    for (const auto& [length, blocks] :
         std::vector<std::pair<size_t, std::vector<int>>>{{255, {255}}, {256, {255, 1}}, {300, {255, 45}}}) {
        const GIFRaster raster = rasterCompressingTo(length, palette);
        const std::vector<uint8_t> file = encode({raster}, palette, false, false, GIFLoop::none);
        // 13 bytes of header and screen, 96 of global table and 8 of graphic control block put the
        // image descriptor at byte 117. GIFLoop::none matters here, because a looping extension
        // would shift it.
        const size_t descriptor = 13 + 3 * 32 + 8;
        ASSERT_EQ(file[descriptor], 0x2C);
        // The descriptor is 10 bytes long and no local table follows, so this offset is that of
        // the code-size byte.
        EXPECT_EQ(subBlocks(file, descriptor + 10), blocks) << "compressed length " << length;
    }
}

TEST(GIFEncoder, AFileEndsWithTheLastBlockTerminatorAndTheTrailer) {
    const std::vector<uint8_t> file = encode({solid(2, 2, 0, 0, 0), solid(2, 2, 255, 255, 255)}, kBlackWhite);
    ASSERT_GE(file.size(), 2u);
    EXPECT_EQ(file[file.size() - 2], 0x00);
    EXPECT_EQ(file.back(), 0x3B);
}

TEST(GIFEncoder, CopiesCarryTheBytesWrittenSoFar) {
    GIFEncoder encoder(2, 2, kBlackWhite, false, false, GIFLoop::none, 1);
    encoder.frame(solid(2, 2, 0, 0, 0), 10, nullptr);
    // The copy is taken after a frame and before finish(), when the encoder holds both unfinished
    // output and the frame that the next one is compared with.
    GIFEncoder copy = encoder;
    EXPECT_EQ(copy.data(), encoder.data());
    EXPECT_TRUE(copy.previous().has_value());
}

// Durations are in seconds and delays in hundredths of a second. Each duration is divided by the
// speed, so speed 2 turns 0.1 into 5.
struct DelayCase {
    std::vector<double> durations;
    double speed;
    std::vector<int64_t> delays;
};

class GIFEncoderDelays : public testing::TestWithParam<DelayCase> {};

TEST_P(GIFEncoderDelays, RoundsTheRunningTotalAndClamps) {
    EXPECT_EQ(GIFEncoder::delays(GetParam().durations, GetParam().speed), GetParam().delays);
}

// Rounding the running total keeps errors from adding up: frames of 1/30 s end at 3.33, 6.67 and
// 10, rounded to 3, 7 and 10, which gives delays of 3, 4 and 3. Results are held between 2 and
// 65535, and negative or NaN durations give 2.
INSTANTIATE_TEST_SUITE_P(
    , GIFEncoderDelays,
    testing::Values(DelayCase{{}, 1, {}}, DelayCase{{0.1, 0.1, 0.1}, 1, {10, 10, 10}},
                    DelayCase{{0.1, 0.1, 0.1}, 2, {5, 5, 5}},
                    DelayCase{std::vector<double>(10, 1.0 / 30), 1, {3, 4, 3, 3, 4, 3, 3, 4, 3, 3}},
                    DelayCase{{0.005}, 1, {2}}, DelayCase{{1000}, 1, {65535}},
                    DelayCase{{0.025, 0.025}, 1, {3, 2}}, DelayCase{{std::nan("")}, 1, {2}},
                    DelayCase{{-1}, 1, {2}}, DelayCase{{0.5}, 0.5, {100}}),
    [](const testing::TestParamInfo<DelayCase>& row) {
        // Every table row has frames of one duration.
        const DelayCase& c = row.param;
        // front() must not be called on an empty vector, so the row without durations gets a name
        // of its own.
        const std::string frames = c.durations.empty() ? "NoFrames"
                                                       : std::to_string(c.durations.size()) + "Of" +
                                                             paramNumber(c.durations.front()) + "s";
        return frames + "AtSpeed" + paramNumber(c.speed);
    });

}  // namespace
