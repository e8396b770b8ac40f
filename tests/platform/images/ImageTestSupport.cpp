// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/platform/images/ImageTestSupport.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QtEndian>
#include <QByteArray>
#include <QPainter>
#include <QTransform>

#include <array>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>

// Makes the files that the decoder tests read and judges the pictures they get back. One drawn
// pattern runs through it: it is turned into the stored form for an EXIF orientation, saved by Qt,
// and patched byte by byte where a tag or a row order is wanted that the plain save does not give.
// The decoded picture is then sampled at the pattern's four corners, so a wrong turn or flip shows
// as a wrong colour. PNG chunks are written by hand, which also allows a header to declare a size
// its data does not fill.
std::filesystem::path fixture(const std::string& name) {
    return std::filesystem::path(ORVI_FIXTURES) / "images" / name;
}

// The random number in the name keeps tests that run at the same time out of each other's files.
ScratchDirectory::ScratchDirectory() {
    std::random_device device;
    path_ = std::filesystem::temp_directory_path() / ("orvi-images-test-" + std::to_string(device()));
    std::filesystem::create_directories(path_);
}

// Uses the overload that reports through an error code: an exception leaving a destructor would
// end the whole test program.
ScratchDirectory::~ScratchDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

// Stream buffer iterators take every byte as it is, where formatted reading would skip whitespace.
// A file that cannot be opened gives an empty vector.
std::vector<uint8_t> readBytes(const std::filesystem::path& file) {
    std::ifstream stream(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

// Truncates first, so a shorter file written over a longer one keeps no old tail. The stream
// closes on return, so the bytes are flushed before a decoder opens the file.
void writeBytes(const std::filesystem::path& file, const std::vector<uint8_t>& bytes) {
    std::ofstream stream(file, std::ios::binary | std::ios::trunc);
    stream.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

namespace {

// The CRC that PNG chunks carry, computed bit by bit from the low end: it starts with all bits set
// and is inverted at the end.
uint32_t crc32(const uint8_t* data, size_t length) {
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < length; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit) {
            // 0 - (crc & 1) is all ones when the low bit is set and zero otherwise, so the
            // polynomial is applied only when a one is shifted out.
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}

// PNG stores its integers with the high byte first: 60000, or 0xEA60, becomes 00 00 EA 60.
void putBigEndian(std::vector<uint8_t>& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<uint8_t>(value >> shift));
    }
}

// Taking the type as an array of five accepts a four-letter literal with its terminator, which is
// not written. The length counts the body alone, while the CRC covers type and body, so `start` is
// taken after the length.
void putChunk(std::vector<uint8_t>& out, const char (&type)[5], const std::vector<uint8_t>& body) {
    putBigEndian(out, static_cast<uint32_t>(body.size()));
    size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), body.begin(), body.end());
    putBigEndian(out, crc32(out.data() + start, out.size() - start));
}

}  // namespace

std::vector<uint8_t> pngDeclaring(uint32_t width, uint32_t height) {
    std::vector<uint8_t> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    putBigEndian(header, width);
    putBigEndian(header, height);
    header.insert(header.end(), {8, 6, 0, 0, 0});  // 8-bit RGBA, deflate, no interlace
    putChunk(png, "IHDR", header);
    // qCompress puts a 4-byte length before the zlib stream.
    QByteArray row(static_cast<qsizetype>(std::min<uint64_t>(uint64_t{width} * 4 + 1, 1u << 20)), '\0');
    // The row is one filter byte and four bytes per pixel, 240001 bytes for a width of 60000. It
    // is capped at 1 MiB and computed in 64 bits, so that a huge declared width neither overflows
    // nor costs this helper the memory the decoder is meant to refuse.
    QByteArray packed = qCompress(row).mid(4);
    putChunk(png, "IDAT", std::vector<uint8_t>(packed.begin(), packed.end()));
    putChunk(png, "IEND", {});
    return png;
}

// Three corners get a colour of their own and the fourth stays grey, so each turn or flip moves at
// least one mark. At 40 × 24 the marks are 16 wide and 8 high, with grey between them.
QImage uprightPattern(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(200, 200, 200));
    QPainter painter(&image);
    int left = width * 2 / 5, right = width - left, third = height / 3;
    painter.fillRect(0, 0, left, third, QColor(255, 0, 0));
    painter.fillRect(right, 0, width - right, third, QColor(0, 0, 255));
    painter.fillRect(0, height - third, left, third, QColor(0, 160, 0));
    return image;
}

namespace {

// The inverse of what each orientation does to show the stored picture.
QImage storedFor(const QImage& upright, int orientation) {
    QImage stored = upright;
    // Orientations 2, 3, 4, 5 and 7 undo themselves, so the stored form is the same operation
    // again. 6 and 8 are quarter turns in opposite directions, so each is stored with the turn of
    // the other: 6 is shown by 90 degrees clockwise and stored by 270.
    switch (orientation) {
        case 2:
            stored = upright.mirrored(true, false);
            break;
        case 3:
            stored = upright.transformed(QTransform().rotate(180));
            break;
        case 4:
            stored = upright.mirrored(false, true);
            break;
        case 5:
            // This matrix swaps x and y, a mirroring along the diagonal from the top left.
            stored = upright.transformed(QTransform(0, 1, 1, 0, 0, 0));
            break;
        case 6:
            stored = upright.transformed(QTransform().rotate(270));
            break;
        case 7:
            // A clockwise quarter turn and then a vertical flip mirror along the other diagonal:
            // the top left pixel ends at the bottom right.
            stored = upright.transformed(QTransform().rotate(90)).mirrored(false, true);
            break;
        case 8:
            stored = upright.transformed(QTransform().rotate(90));
            break;
        default:
            break;
    }
    return stored;
}

// A big-endian TIFF header and one directory holding only the orientation.
std::vector<uint8_t> exifOrientationBlock(int orientation) {
    // 26 bytes: the header points to a directory at byte 8 with one entry, tag 0x0112 of type 3
    // (short). Byte 19 is the low byte of the value, and the last four say that no directory
    // follows. The damage tests overwrite bytes by these positions.
    return {'M',  'M',  0, 42, 0, 0, 0, 8, 0, 1,
            0x01, 0x12, 0, 3,  0, 0, 0, 1, 0, static_cast<uint8_t>(orientation),
            0,    0,    0, 0,  0, 0};
}

}  // namespace

std::vector<uint8_t> orientedPng(const QImage& upright, int orientation) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // EXPECT is used because ASSERT returns without a value and so does not compile in a function
    // that returns one.
    EXPECT_TRUE(storedFor(upright, orientation).save(&buffer, "PNG"));
    // After the signature and IHDR (8 + 25 bytes).
    std::vector<uint8_t> out(png.begin(), png.begin() + 33);
    // The tag goes in ahead of everything after IHDR, so a reader meets it before the pixel data.
    putChunk(out, "eXIf", exifOrientationBlock(orientation));
    out.insert(out.end(), png.begin() + 33, png.end());
    return out;
}

// Lets Qt write a BMP stored from the bottom up, then reverses the rows and negates the height;
// the rest of the header is kept byte for byte.
std::vector<uint8_t> topDownBmp(const QImage& upright) {
    QByteArray bmp;
    QBuffer buffer(&bmp);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(upright.convertToFormat(QImage::Format_RGB888).save(&buffer, "BMP"));
    std::vector<uint8_t> bytes(bmp.begin(), bmp.end());
    // The file and info headers take 14 + 40 bytes; the fields read below, at 10 and 22, lie
    // inside them.
    if (bytes.size() < 54) {
        ADD_FAILURE() << "no BMP written";
        return {};
    }
    // Byte 10 holds the offset of the pixels and byte 22 the height, both little-endian. Copying
    // them out avoids an unaligned read.
    uint32_t field = 0;
    std::memcpy(&field, bytes.data() + 10, 4);
    const size_t offset = qFromLittleEndian(field);
    std::memcpy(&field, bytes.data() + 22, 4);
    const auto height = static_cast<int32_t>(qFromLittleEndian(field));
    // Dividing the pixel data by the height gives the row length with its padding, so the padding
    // moves along with the row.
    const size_t row = (bytes.size() - offset) / static_cast<size_t>(height);
    std::vector<uint8_t> out(bytes.begin(), bytes.begin() + static_cast<long>(offset));
    // The last stored row is the top one, so copying from the end puts the top first.
    for (int32_t y = height - 1; y >= 0; --y) {
        auto start = bytes.begin() + static_cast<long>(offset + row * static_cast<size_t>(y));
        out.insert(out.end(), start, start + static_cast<long>(row));
    }
    // A height of 24 becomes 0xFFFFFFE8, written low byte first as E8 FF FF FF.
    const auto negative = static_cast<uint32_t>(-height);
    for (int i = 0; i < 4; ++i) {
        out[22 + static_cast<size_t>(i)] = static_cast<uint8_t>(negative >> (8 * i));
    }
    return out;
}

std::vector<uint8_t> orientedJpeg(const QImage& upright, int orientation) {
    QImage stored = storedFor(upright, orientation);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(stored.save(&buffer, "JPEG", 90));

    // APP1 with a big-endian TIFF header and one directory holding only the orientation.
    std::vector<uint8_t> app1{0xFF, 0xE1, 0, 34, 'E', 'x', 'i', 'f', 0, 0,
                              'M',  'M',  0, 42, 0,   0,   0,   8,   0, 1,
                              0x01, 0x12, 0, 3,  0,   0,   0,   1,   0, static_cast<uint8_t>(orientation),
                              0,    0,    0, 0,  0,   0};
    // The segment goes right after the two-byte start marker. Its length of 34 counts the length
    // field itself, the six bytes of the Exif name and the 26-byte TIFF block.
    std::vector<uint8_t> out(jpeg.begin(), jpeg.begin() + 2);
    out.insert(out.end(), app1.begin(), app1.end());
    out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
    return out;
}

Rgba pixelAt(const Picture& picture, int64_t x, int64_t y) {
    const uint8_t* p = picture.rgba.data() + (y * picture.width + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

// The asserted size check guards the reads that follow. A failure there leaves only this function,
// so the calling test carries on.
void expectUpright(const Picture& picture, int tolerance) {
    ASSERT_EQ(picture.rgba.size(), static_cast<size_t>(picture.width * picture.height * 4));
    struct Mark {
        double x, y;
        Rgba colour;
        const char* name;
    };
    // Positions are fractions of the size, so one table serves every scale. 0.2 is the middle of
    // the left two fifths and 0.17 about the middle of the top third: at 40 × 24 the points are
    // (8, 4), (32, 4), (8, 19) and (32, 19).
    const std::array<Mark, 4> marks{{{0.2, 0.17, {255, 0, 0, 255}, "red top left"},
                                     {0.8, 0.17, {0, 0, 255, 255}, "blue top right"},
                                     {0.2, 0.83, {0, 160, 0, 255}, "green bottom left"},
                                     {0.8, 0.83, {200, 200, 200, 255}, "grey bottom right"}}};
    for (const Mark& mark : marks) {
        auto x = static_cast<int64_t>(mark.x * static_cast<double>(picture.width));
        auto y = static_cast<int64_t>(mark.y * static_cast<double>(picture.height));
        Rgba seen = pixelAt(picture, x, y);
        SCOPED_TRACE(testing::Message() << mark.name << " at " << x << "," << y << " is " << seen.r << ","
                                        << seen.g << "," << seen.b << "," << seen.a);
        EXPECT_NEAR(seen.r, mark.colour.r, tolerance);
        EXPECT_NEAR(seen.g, mark.colour.g, tolerance);
        EXPECT_NEAR(seen.b, mark.colour.b, tolerance);
        // Alpha gets no tolerance, so this check suits opaque pictures only.
        EXPECT_EQ(seen.a, 255);
    }
}
