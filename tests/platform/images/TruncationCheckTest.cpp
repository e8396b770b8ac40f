// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/images/TruncationCheck.h"
#include "tests/platform/images/ImageTestSupport.h"

namespace {

// Checks two tests for cut-off images against fixture files and edited copies of them. The JPEG
// check works from the bytes alone, while the BMP check takes the file size separately, so a short
// file is simulated by passing a smaller number with unchanged bytes.
TEST(JpegHasEnd, HoldsForWholeFilesOnly) {
    for (const char* name : {"orientation-1.jpg", "orientation-6.jpg", "corrupt-exif.jpg"}) {
        std::vector<uint8_t> whole = readBytes(fixture(name));
        EXPECT_TRUE(jpegHasEnd(whole)) << name;
        // Starts at 0, so empty input is covered too, and stops short of the whole size.
        for (size_t cut = 0; cut < whole.size(); cut += 7) {
            std::vector<uint8_t> part(whole.begin(), whole.begin() + static_cast<long>(cut));
            EXPECT_FALSE(jpegHasEnd(part)) << name << " cut at " << cut;
        }
        std::vector<uint8_t> trailing = whole;
        trailing.insert(trailing.end(), {0x00, 0x12, 0xFF, 0x00});  // some cameras append data after the end
        EXPECT_TRUE(jpegHasEnd(trailing)) << name;
    }
    EXPECT_FALSE(jpegHasEnd(readBytes(fixture("truncated.jpg"))));
}

TEST(JpegHasEnd, IgnoresEndMarkersInsideSegmentsAndBeforeAnyScan) {
    std::vector<uint8_t> whole = readBytes(fixture("orientation-1.jpg"));
    // An embedded thumbnail's end marker sits inside an APP segment, before the image's own scan.
    std::vector<uint8_t> withThumbnail(whole.begin(), whole.begin() + 2);
    // The length 0x0006 counts its own two bytes, leaving four of payload: FF D8 FF D9.
    withThumbnail.insert(withThumbnail.end(), {0xFF, 0xE2, 0x00, 0x06, 0xFF, 0xD8, 0xFF, 0xD9});
    // Dropping the last 40 bytes removes the real end marker, so a plain byte search would find
    // only the embedded one.
    withThumbnail.insert(withThumbnail.end(), whole.begin() + 2, whole.end() - 40);
    EXPECT_FALSE(jpegHasEnd(withThumbnail));
    EXPECT_FALSE(jpegHasEnd(std::vector<uint8_t>{0xFF, 0xD8, 0xFF, 0xD9}));
    EXPECT_FALSE(jpegHasEnd(readBytes(fixture("opaque.png"))));
}

TEST(BmpHasAllRows, ComparesDeclaredRowsWithTheFileSize) {
    std::vector<uint8_t> whole = readBytes(fixture("picture.bmp"));
    EXPECT_TRUE(bmpHasAllRows(whole, whole.size()));
    EXPECT_TRUE(bmpHasAllRows(whole, whole.size() + 100));
    EXPECT_FALSE(bmpHasAllRows(whole, whole.size() - 1));
    EXPECT_FALSE(bmpHasAllRows(whole, 60));

    std::vector<uint8_t> topDown = whole;  // a negative height stores rows from the top
    int32_t height = -24;
    // Height is the signed field at offset 22, 8 bytes into the header after the 14-byte file
    // header.
    std::memcpy(&topDown.at(22), &height, 4);
    EXPECT_FALSE(bmpHasAllRows(topDown, whole.size() - 1));

    std::vector<uint8_t> runLength = whole;
    runLength.at(30) = 1;  // BI_RLE8: its size is the decoder's to judge
    // The same 60 bytes fail above when uncompressed.
    EXPECT_TRUE(bmpHasAllRows(runLength, 60));
    // Content that is not BMP passes here, whereas jpegHasEnd rejects this same PNG.
    EXPECT_TRUE(bmpHasAllRows(readBytes(fixture("opaque.png")), 10));
}

}  // namespace
