// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/images/StillImageDecoder.h"
#include "tests/platform/images/ImageTestSupport.h"

#include <QBuffer>
#include <QImageWriter>

namespace {

// Runs StillImageDecoder from file to pixels. Each test takes a fixture or writes a file of its
// own, opens it, compares the properties, which describe the picture as stored, and then asks for
// a picture under a maximum side, which must come back upright and in proportion. The tests move
// from good files through scaling to declared sizes beyond the limits, damaged files and
// concurrent use. A file may be refused at two stages, by open() returning null or by picture()
// returning null, and several tests accept either.
class OrientedJpegFixtures : public testing::TestWithParam<int> {
protected:
    StillImageDecoder decoder;
};

// The eight fixtures show the same 40 × 24 picture. Properties give the size before turning, so
// they differ between fixtures, while the decoded picture must not.
TEST_P(OrientedJpegFixtures, ReportStoredSizeAndOrientationAndDecodeUpright) {
    int orientation = GetParam();
    auto source = decoder.open(fixture("orientation-" + std::to_string(orientation) + ".jpg"));
    ASSERT_NE(source, nullptr);

    auto properties = source->properties();
    ASSERT_TRUE(properties.has_value());
    // Orientations from 5 on include a quarter turn, so those files store 24 × 40.
    bool turned = orientation >= 5;
    EXPECT_EQ(properties->pixelWidth, turned ? 24 : 40);
    EXPECT_EQ(properties->pixelHeight, turned ? 40 : 24);
    EXPECT_EQ(properties->orientation, orientation);

    // A maximum above the longer side must leave the size alone: the picture stays 40 × 24 and is
    // not enlarged to 400.
    auto picture = source->picture(400);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->width, 40);
    EXPECT_EQ(picture->height, 24);
    EXPECT_FALSE(picture->hasAlpha);
    expectUpright(*picture);
}

// The end of Range is excluded, so this runs 1 to 8.
INSTANTIATE_TEST_SUITE_P(, OrientedJpegFixtures, testing::Range(1, 9),
                         [](const testing::TestParamInfo<int>& row) {
                             return "Orientation" + std::to_string(row.param);
                         });

struct FormatCase {
    std::string file;
    bool hasAlpha;
};

class FormatFixtures : public testing::TestWithParam<FormatCase> {
protected:
    StillImageDecoder decoder;
};

TEST_P(FormatFixtures, DecodeUprightWithTheSourcesAlpha) {
    auto source = decoder.open(fixture(GetParam().file));
    ASSERT_NE(source, nullptr);
    auto properties = source->properties();
    ASSERT_TRUE(properties.has_value());
    EXPECT_EQ(properties->pixelWidth, 40);
    EXPECT_EQ(properties->pixelHeight, 24);
    // Accepts a missing orientation as well as 1, since both mean that nothing has to be turned.
    EXPECT_LE(properties->orientation.value_or(1), 1);

    auto picture = source->picture(400);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->width, 40);
    EXPECT_EQ(picture->height, 24);
    EXPECT_EQ(picture->hasAlpha, GetParam().hasAlpha);
    // expectUpright demands full alpha at all four marks, which the pictures with transparency
    // cannot meet; AlphaPictures samples those instead.
    if (!GetParam().hasAlpha) {
        expectUpright(*picture);
    }
}

// rotated.heic belongs here because its container's turn already yields 40 × 24, and
// corrupt-exif.jpg because broken metadata must not cost the picture.
INSTANTIATE_TEST_SUITE_P(, FormatFixtures,
                         testing::Values(FormatCase{"opaque.png", false}, FormatCase{"alpha.png", true},
                                         FormatCase{"picture.tiff", false}, FormatCase{"picture.bmp", false},
                                         FormatCase{"picture.heic", false}, FormatCase{"alpha.heic", true},
                                         FormatCase{"rotated.heic", false},
                                         FormatCase{"corrupt-exif.jpg", false}),
                         [](const testing::TestParamInfo<FormatCase>& row) {
                             // Test names may hold only letters, digits and underscores, so
                             // corrupt-exif.jpg becomes corrupt_exif_jpg.
                             std::string name = row.param.file;
                             for (char& c : name) {
                                 c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             }
                             return name;
                         });

// alpha.png: markers opaque, the rest half transparent, the bottom right clear.
TEST(AlphaPictures, ArePremultipliedWithTheirTransparencyKept) {
    StillImageDecoder decoder;
    for (const char* file : {"alpha.png", "alpha.heic"}) {
        SCOPED_TRACE(file);
        auto source = decoder.open(fixture(file));
        ASSERT_NE(source, nullptr);
        auto picture = source->picture(400);
        ASSERT_NE(picture, nullptr);
        // The wider margin leaves room for lossy compression; the PNG may differ only by rounding.
        int tolerance = std::string(file).ends_with(".heic") ? 12 : 1;

        Rgba red = pixelAt(*picture, 8, 4);
        EXPECT_NEAR(red.r, 255, tolerance);
        EXPECT_NEAR(red.a, 255, tolerance);
        // (20, 12) lies in the gap between the markers, at half transparency: 200 × 127 / 255 is
        // 99.6.
        Rgba half = pixelAt(*picture, 20, 12);
        EXPECT_NEAR(half.a, 127, tolerance);
        EXPECT_NEAR(half.r, 100, tolerance);  // 200 premultiplied by one half
        // Premultiplied colour cannot exceed its alpha; a straight 200 over 127 would fail here.
        EXPECT_LE(half.r, half.a);
        Rgba clear = pixelAt(*picture, 32, 20);
        // Exact even for the HEIC: at alpha 0, premultiplying leaves no colour behind.
        EXPECT_EQ(clear.a, 0);
        EXPECT_EQ(clear.r, 0);
    }
}

// Here the turn comes from the HEIF container and not from an EXIF tag, so the decoded size and
// the reported size are both the upright one.
TEST(HeifContainerRotation, IsAppliedAndLeavesNothingForTheCallerToTurn) {
    StillImageDecoder decoder;
    auto source = decoder.open(fixture("rotated.heic"));
    ASSERT_NE(source, nullptr);
    auto properties = source->properties();
    ASSERT_TRUE(properties.has_value());
    EXPECT_EQ(properties->pixelWidth, 40);  // stored 24 × 40, turned by the container
    EXPECT_EQ(properties->pixelHeight, 24);
    // An orientation reported next to pixels that are already turned would make a caller turn them
    // a second time.
    EXPECT_FALSE(properties->orientation.has_value());
    auto picture = source->picture(400);
    ASSERT_NE(picture, nullptr);
    expectUpright(*picture);
}

// Copies fixtures under names that point to another format, or to none, and expects the same
// upright picture as under their own.
TEST(FormatDetection, FollowsContentNotExtension) {
    ScratchDirectory scratch;
    StillImageDecoder decoder;
    struct Disguise {
        const char* from;
        const char* to;
    };
    for (Disguise d : {Disguise{"opaque.png", "photo.jpg"}, Disguise{"orientation-6.jpg", "photo.png"},
                       Disguise{"picture.heic", "photo.jpeg"}, Disguise{"opaque.png", "photo.heic"},
                       Disguise{"picture.tiff", "noextension"}}) {
        SCOPED_TRACE(d.to);
        std::filesystem::copy_file(fixture(d.from), scratch.file(d.to),
                                   std::filesystem::copy_options::overwrite_existing);
        auto source = decoder.open(scratch.file(d.to));
        ASSERT_NE(source, nullptr);
        auto picture = source->picture(400);
        ASSERT_NE(picture, nullptr);
        expectUpright(*picture);
    }
}

// Width and height are those of the upright picture. Orientation 0 is not an EXIF value: it marks
// the cases written as PNG without a tag.
struct ScaleCase {
    int width, height;
    int orientation;
    int64_t maximum;
    int64_t expectedWidth, expectedHeight;
};

class ScaledPictures : public testing::TestWithParam<ScaleCase> {};

// Pictures larger than the maximum are reduced to fit it, aspect kept; the JPEG ones take the decoder's
// scaled path, which works in the stored orientation.
TEST_P(ScaledPictures, FitsTheLongerSideWithAspectKept) {
    const ScaleCase& c = GetParam();
    ScratchDirectory scratch;
    QImage upright = uprightPattern(c.width, c.height);
    auto file = scratch.file("picture.jpg");
    if (c.orientation == 0) {
        file = scratch.file("picture.png");
        ASSERT_TRUE(upright.save(QString::fromStdString(file.string()), "PNG"));
    } else {
        writeBytes(file, orientedJpeg(upright, c.orientation));
    }
    StillImageDecoder decoder;
    auto source = decoder.open(file);
    ASSERT_NE(source, nullptr);
    auto properties = source->properties();
    ASSERT_TRUE(properties.has_value());
    // The file is made from the upright size, so for a quarter turn the stored sides reported here
    // are the swapped ones.
    bool turned = c.orientation >= 5;
    EXPECT_EQ(properties->pixelWidth, turned ? c.height : c.width);
    EXPECT_EQ(properties->pixelHeight, turned ? c.width : c.height);
    auto picture = source->picture(c.maximum);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->width, c.expectedWidth);
    EXPECT_EQ(picture->height, c.expectedHeight);
    expectUpright(*picture);
}

// The expected sizes round: 600 × 333 / 1000 = 199.8 gives 200. The 8192 case must not enlarge,
// and 640 at a maximum of 640 must stay as it is.
INSTANTIATE_TEST_SUITE_P(
    , ScaledPictures,
    testing::Values(ScaleCase{3000, 4000, 6, 400, 300, 400},  // stored 4000 × 3000
                    ScaleCase{1200, 900, 1, 400, 400, 300}, ScaleCase{900, 1200, 8, 400, 300, 400},
                    ScaleCase{1000, 600, 5, 333, 333, 200}, ScaleCase{1000, 500, 0, 400, 400, 200},
                    ScaleCase{1000, 500, 0, 64, 64, 32}, ScaleCase{1000, 500, 0, 8192, 1000, 500},
                    ScaleCase{640, 480, 3, 640, 640, 480}),
    [](const testing::TestParamInfo<ScaleCase>& row) {
        // Gives names such as 1000x500PngTo64 and 3000x4000Jpeg6To400, which tell the cases with
        // equal sizes apart.
        const ScaleCase& c = row.param;
        return std::to_string(c.width) + "x" + std::to_string(c.height) +
               (c.orientation == 0 ? std::string("Png") : "Jpeg" + std::to_string(c.orientation)) + "To" +
               std::to_string(c.maximum);
    });

// 2000 × 4 reduced to 400 leaves a height of 0.8; cut down to zero it would be no picture at all.
TEST(Scaling, KeepsEverySideAtLeastOnePixel) {
    ScratchDirectory scratch;
    QImage strip(2000, 4, QImage::Format_RGB32);
    strip.fill(Qt::white);
    auto file = scratch.file("strip.png");
    ASSERT_TRUE(strip.save(QString::fromStdString(file.string()), "PNG"));
    StillImageDecoder decoder;
    auto picture = decoder.open(file)->picture(400);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->width, 400);
    EXPECT_EQ(picture->height, 1);
}

// A maximum of 0 has to give null and not a picture of one pixel. It is asked of a PNG and a HEIC,
// both of which decode with a usable maximum.
TEST(Scaling, RefusesAMaximumBelowOnePixel) {
    StillImageDecoder decoder;
    for (const char* file : {"opaque.png", "picture.heic"}) {
        auto source = decoder.open(fixture(file));
        ASSERT_NE(source, nullptr);
        EXPECT_EQ(source->picture(0), nullptr);
    }
}

struct Declared {
    uint32_t width, height;
};

class DeclaredSizes : public testing::TestWithParam<Declared> {};

// Such files carry a single row of data; decoding must fail on the declared size alone, before the
// gigabytes it asks for are allocated.
TEST_P(DeclaredSizes, BeyondTheLimitsFailBeforeAllocating) {
    ScratchDirectory scratch;
    auto file = scratch.file("bomb.png");
    writeBytes(file, pngDeclaring(GetParam().width, GetParam().height));
    StillImageDecoder decoder;
    auto source = decoder.open(file);
    // Refusing at open() is as good as refusing at picture(). Where a source is given, both a
    // small and a large maximum must fail, so a small request is no way round the limit.
    if (source) {
        EXPECT_EQ(source->picture(400), nullptr);
        EXPECT_EQ(source->picture(8192), nullptr);
    }
}

// 60000 × 60000 would need 14.4 GB at four bytes a pixel. The next two pass the side limit of
// 16384 by one, and 8193 × 8193 passes only the area limit. The zeros are empty pictures, and
// 0x80000000 is more than PNG allows for a side.
INSTANTIATE_TEST_SUITE_P(, DeclaredSizes,
                         testing::Values(Declared{60000, 60000}, Declared{16385, 16}, Declared{16, 16385},
                                         Declared{8193, 8193}, Declared{0, 100}, Declared{100, 0},
                                         Declared{0x80000000u, 1}),
                         [](const testing::TestParamInfo<Declared>& row) {
                             return std::to_string(row.param.width) + "x" + std::to_string(row.param.height);
                         });

// Unlike the cases above, this file must open: its size can be told from the header although the
// pixels are refused.
TEST(DeclaredSizeBeyondLimits, ReportsTheDeclaredSizeAllTheSame) {
    ScratchDirectory scratch;
    auto file = scratch.file("bomb.png");
    writeBytes(file, pngDeclaring(60000, 60000));
    // The decoder is a temporary that is gone after this statement, so the source has to work
    // without it.
    auto source = StillImageDecoder().open(file);
    ASSERT_NE(source, nullptr);
    auto properties = source->properties();
    ASSERT_TRUE(properties.has_value());
    EXPECT_EQ(properties->pixelWidth, 60000);
}

// Every image extension with files that are empty, random, or cut short: nothing decodes, nothing crashes.
TEST(BadFiles, GiveNoPicture) {
    ScratchDirectory scratch;
    StillImageDecoder decoder;
    // The fixed seed makes the noise the same in each run, so a failure can be repeated.
    std::mt19937 random(20240611);
    const std::vector<std::string> fixtures{"opaque.png",   "alpha.png",   "orientation-6.jpg",
                                            "picture.tiff", "picture.bmp", "picture.heic",
                                            "rotated.heic"};
    std::vector<std::pair<std::string, std::vector<uint8_t>>> contents{{"empty", {}}};
    for (size_t length : {1, 11, 100, 5000}) {
        std::vector<uint8_t> noise(length);
        for (auto& byte : noise) {
            byte = static_cast<uint8_t>(random());
        }
        contents.emplace_back("random" + std::to_string(length), noise);
    }
    // Files cut at a quarter, a half and three quarters can keep a good header, so they may open
    // and fail only when the pixels are read.
    for (const std::string& name : fixtures) {
        std::vector<uint8_t> whole = readBytes(fixture(name));
        for (size_t keep : {whole.size() / 4, whole.size() / 2, whole.size() * 3 / 4}) {
            contents.emplace_back(
                "first " + std::to_string(keep) + " bytes of " + name,
                std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<long>(keep)));
        }
    }
    contents.emplace_back("truncated.jpg", readBytes(fixture("truncated.jpg")));

    // With the empty file, four of noise, 21 cut ones and truncated.jpg there are 27 contents,
    // each tried under seven extensions: 189 files.
    for (const char* extension : {"png", "jpg", "jpeg", "heic", "tif", "tiff", "bmp"}) {
        for (const auto& [label, bytes] : contents) {
            SCOPED_TRACE(label + " as ." + extension);
            // One name per extension is used again for each content; writeBytes truncates, so
            // nothing remains of a longer file before it.
            auto file = scratch.file(std::string("bad.") + extension);
            writeBytes(file, bytes);
            auto source = decoder.open(file);
            if (source) {
                // The result is not looked at, since a cut file may still tell its size; the call
                // only has to return.
                source->properties();
                EXPECT_EQ(source->picture(400), nullptr);
            }
        }
    }
}

// A folder exists and has an image extension, so testing for existence alone would not refuse it.
TEST(BadFiles, MissingFilesAndFoldersDoNotOpen) {
    ScratchDirectory scratch;
    StillImageDecoder decoder;
    EXPECT_EQ(decoder.open(scratch.file("missing.png")), nullptr);
    EXPECT_EQ(decoder.open(scratch.file("missing.heic")), nullptr);
    std::filesystem::create_directory(scratch.file("folder.png"));
    EXPECT_EQ(decoder.open(scratch.file("folder.png")), nullptr);
}

// Qt can read PPM, so handing it whatever it recognises would let this file through. The name ends
// in .png, but the content decides.
TEST(BadFiles, OtherFormatsQtReadsAreRefused) {
    ScratchDirectory scratch;
    auto file = scratch.file("picture.png");
    ASSERT_TRUE(uprightPattern(8, 8).save(QString::fromStdString(file.string()), "PPM"));
    EXPECT_EQ(StillImageDecoder().open(file), nullptr);
}

// Import decodes on background threads, in a process with no QGuiApplication.
TEST(Threads, DecodeConcurrentlyWithoutAnApplicationObject) {
    // One decoder is shared by all the threads, so open() has to bear being called from several at
    // once.
    StillImageDecoder decoder;
    const std::vector<std::string> files{"orientation-6.jpg", "picture.tiff", "alpha.png",
                                         "picture.heic",      "picture.bmp",  "rotated.heic",
                                         "orientation-3.jpg"};
    // Each thread counts in its own element, so no lock is needed. Separate ints are separate
    // objects, which the packed bits of a vector<bool> would not be.
    std::vector<int> decoded(files.size(), 0);
    {
        // A jthread joins when it is destroyed, so leaving this block waits for all of them before
        // the counts are read.
        std::vector<std::jthread> threads;
        for (size_t i = 0; i < files.size(); ++i) {
            // The index is copied because the loop goes on changing it; what is captured by
            // reference outlives the threads.
            threads.emplace_back([&, i] {
                for (int round = 0; round < 4; ++round) {
                    auto source = decoder.open(fixture(files[i]));
                    if (source && source->picture(400)) {
                        ++decoded[i];
                    }
                }
            });
        }
    }
    for (size_t i = 0; i < files.size(); ++i) {
        EXPECT_EQ(decoded[i], 4) << files[i];
    }
}

}  // namespace

namespace {

// The stored form is made by the inverse of each orientation, so all eight files must decode to
// the same upright picture.
TEST(Orientation, APngsExifChunkIsReportedAndApplied) {
    ScratchDirectory scratch;
    StillImageDecoder decoder;
    for (int orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE(orientation);
        auto file = scratch.file("turned-" + std::to_string(orientation) + ".png");
        writeBytes(file, orientedPng(uprightPattern(60, 40), orientation));
        auto source = decoder.open(file);
        ASSERT_NE(source, nullptr);
        auto properties = source->properties();
        ASSERT_TRUE(properties.has_value());
        EXPECT_EQ(properties->orientation, orientation);
        const bool turned = orientation >= 5;
        EXPECT_EQ(properties->pixelWidth, turned ? 40 : 60);
        // Covers both routes for each orientation: kept at 60 × 40, and halved to 30 × 20, where a
        // turn applied on the wrong side of the reduction could give the wrong sides.
        for (int64_t maximum : {8192, 30}) {
            auto picture = source->picture(maximum);
            ASSERT_NE(picture, nullptr);
            EXPECT_EQ(picture->width, maximum == 30 ? 30 : 60);
            EXPECT_EQ(picture->height, maximum == 30 ? 20 : 40);
            expectUpright(*picture);
        }
    }
}

TEST(Orientation, ADamagedExifChunkCostsOnlyTheOrientation) {
    ScratchDirectory scratch;
    const std::vector<uint8_t> good = orientedPng(uprightPattern(60, 40), 6);
    // The chunk's data starts after the signature, IHDR and its own length and type (8 + 25 + 8).
    const size_t exif = 41;
    // Offsets count within the 26-byte TIFF block. Byte 7 is the directory's position: 0xF0 lies
    // far outside, while at 16 the count still reads as 1 but its 12-byte entry would run from 18
    // to 30, past the end. Byte 13 is the value type, byte 0 the first letter of the byte order,
    // and byte 19 the orientation, valid only from 1 to 8.
    const std::vector<std::pair<const char*, std::function<void(std::vector<uint8_t>&)>>> damages{
        {"directory beyond the chunk", [](auto& b) { b[exif + 7] = 0xF0; }},
        {"not a short", [](auto& b) { b[exif + 13] = 4; }},
        {"no room for its one entry", [](auto& b) { b[exif + 7] = 16; }},
        {"no byte order", [](auto& b) { b[exif] = 'X'; }},
        {"orientation 9", [](auto& b) { b[exif + 19] = 9; }},
    };
    for (const auto& [name, damage] : damages) {
        SCOPED_TRACE(name);
        // Starts from the good bytes each time, so one damage is tested at a time.
        std::vector<uint8_t> bytes = good;
        damage(bytes);
        auto file = scratch.file("damaged.png");
        writeBytes(file, bytes);
        auto source = StillImageDecoder().open(file);
        ASSERT_NE(source, nullptr);
        auto properties = source->properties();
        ASSERT_TRUE(properties.has_value());
        EXPECT_FALSE(properties->orientation.has_value());
        auto picture = source->picture(8192);
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->width, 40);  // stored as it is
    }
}

// A BMP with a negative height keeps its top row first. The reported height must still be a
// positive 24, and the rows must not be flipped again.
TEST(Bmp, ATopDownBmpReadsUpright) {
    ScratchDirectory scratch;
    auto file = scratch.file("top-down.bmp");
    writeBytes(file, topDownBmp(uprightPattern(40, 24)));
    auto source = StillImageDecoder().open(file);
    ASSERT_NE(source, nullptr);
    auto properties = source->properties();
    ASSERT_TRUE(properties.has_value());
    EXPECT_EQ(properties->pixelWidth, 40);
    EXPECT_EQ(properties->pixelHeight, 24);
    EXPECT_FALSE(properties->tooLarge);
    auto picture = source->picture(8192);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->height, 24);
    // The tolerance is far below the default of 40, since no lossy compression comes between the
    // pattern and the pixels.
    expectUpright(*picture, 8);

    // Cut short, it is refused like one stored bottom-up.
    std::vector<uint8_t> bytes = readBytes(file);
    // 200 bytes is more than one row of 40 pixels, so at least a whole row is gone while the
    // header stays intact.
    bytes.resize(bytes.size() - 200);
    writeBytes(file, bytes);
    EXPECT_EQ(StillImageDecoder().open(file)->picture(8192), nullptr);
}

// Sizes are those of the upright picture, as in ScaleCase; here orientation is a real EXIF value
// throughout.
struct LargeJpeg {
    int width, height, orientation;
    int64_t maximum;
    int64_t expectedWidth, expectedHeight;
};

class LargeJpegs : public testing::TestWithParam<LargeJpeg> {};

// Beyond 16 Mi pixels, and beyond the limits of a whole decode, a JPEG is decoded at a reduced scale.
TEST_P(LargeJpegs, DecodeReducedAndUpright) {
    const LargeJpeg& c = GetParam();
    ScratchDirectory scratch;
    auto file = scratch.file("large.jpg");
    writeBytes(file, orientedJpeg(uprightPattern(c.width, c.height), c.orientation));
    auto source = StillImageDecoder().open(file);
    ASSERT_NE(source, nullptr);
    auto properties = source->properties();
    ASSERT_TRUE(properties.has_value());
    // 20000 is beyond the side limit that makes a PNG too large, yet it must not count against a
    // JPEG that can be reduced while decoding.
    EXPECT_FALSE(properties->tooLarge);
    auto picture = source->picture(c.maximum);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->width, c.expectedWidth);
    EXPECT_EQ(picture->height, c.expectedHeight);
    EXPECT_FALSE(picture->hasAlpha);
    expectUpright(*picture);
}

// 4200 × 4100 is 17.2 million pixels, just over 16 Mi. Shorter sides are rounded: 4100 × 1000 /
// 4200 = 976.2 gives 976, and 900 × 8192 / 20000 = 368.6 gives 369.
INSTANTIATE_TEST_SUITE_P(, LargeJpegs,
                         testing::Values(LargeJpeg{4200, 4100, 1, 8192, 4200, 4100},  // kept at its size
                                         LargeJpeg{4200, 4100, 6, 1000, 1000, 976},
                                         LargeJpeg{20000, 900, 1, 400, 400, 18},
                                         LargeJpeg{900, 20000, 8, 8192, 369, 8192}));

// Only a progressive JPEG has to be held whole (its coefficients); a baseline one declaring any size is
// decoded scaled, and refused when its data is missing.
TEST(DeclaredJpegSizes, OnlyAProgressiveOneBeyondItsLimitIsTooLarge) {
    ScratchDirectory scratch;
    // Both rounds declare the same size over the same 64 × 48 picture, so only the kind of JPEG
    // can make the difference in tooLarge.
    for (bool progressive : {false, true}) {
        SCOPED_TRACE(progressive);
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "JPEG");
        writer.setProgressiveScanWrite(progressive);
        ASSERT_TRUE(writer.write(uprightPattern(64, 48)));
        std::vector<uint8_t> bytes(jpeg.begin(), jpeg.end());
        // The frame header's height and width: 60000 × 60000.
        size_t at = 2;
        // Walks the segments from behind the start marker until it meets a frame header, 0xC0 to
        // 0xC2. Reading through at() throws at the end of the data, so a file without one fails
        // the test instead of being read past its end.
        while (!(bytes.at(at + 1) >= 0xC0 && bytes.at(at + 1) <= 0xC2)) {
            // The length has its high byte first and counts itself but not the two marker bytes,
            // hence the extra 2.
            at += 2 + ((size_t{bytes.at(at + 2)} << 8) | bytes.at(at + 3));
        }
        // Confirms that the writer made the kind asked for; otherwise the two rounds could test
        // the same thing.
        EXPECT_EQ(bytes.at(at + 1), progressive ? 0xC2 : 0xC0);
        // Marker, length and precision take five bytes, so the height is at 5 and the width at 7.
        // 0xEA60 is 60000.
        for (size_t i : {at + 5, at + 7}) {
            bytes.at(i) = 0xEA;
            bytes.at(i + 1) = 0x60;
        }
        auto file = scratch.file("declares.jpg");
        writeBytes(file, bytes);
        auto source = StillImageDecoder().open(file);
        ASSERT_NE(source, nullptr);
        auto properties = source->properties();
        ASSERT_TRUE(properties.has_value());
        EXPECT_EQ(properties->pixelWidth, 60000);
        EXPECT_EQ(properties->tooLarge, progressive);
        // Both give no picture, for different reasons: the progressive one is over its limit, and
        // the baseline one has data for 64 × 48 only.
        EXPECT_EQ(source->picture(400), nullptr);
    }
}

// Checks the flag from both sides: a PNG over the limits sets it and still reports its size, and
// ordinary files in five formats leave it unset.
TEST(LimitsOfWholeDecodes, AreReportedAsTooLarge) {
    ScratchDirectory scratch;
    auto file = scratch.file("bomb.png");
    writeBytes(file, pngDeclaring(20000, 30000));
    auto source = StillImageDecoder().open(file);
    ASSERT_NE(source, nullptr);
    auto properties = source->properties();
    ASSERT_TRUE(properties.has_value());
    EXPECT_TRUE(properties->tooLarge);
    EXPECT_EQ(properties->pixelWidth, 20000);
    EXPECT_EQ(properties->pixelHeight, 30000);
    for (const char* name :
         {"opaque.png", "picture.heic", "picture.bmp", "picture.tiff", "orientation-6.jpg"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(StillImageDecoder().open(fixture(name))->properties()->tooLarge);
    }
}

}  // namespace
