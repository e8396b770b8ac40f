// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/images/ExifOrientation.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <vector>

namespace {

// Looks up the orientation tag in a TIFF-structured EXIF block, and steps through the chunks of a
// PNG to find such a block. The PNG walk passes the first eXIf payload to the block parser, so
// both entries share its bounds checks. Malformed or truncated input gives nothing rather than an
// error.
constexpr uint16_t kOrientationTag = 0x0112;
constexpr uint32_t kMaxExifChunk = 1 << 20;
constexpr int kMaxChunks = 100000;

uint32_t bigEndian(const uint8_t* bytes) {
    return (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) | bytes[3];
}

}  // namespace

std::optional<int> exifOrientation(std::span<const uint8_t> exif) noexcept {
    if (exif.size() >= 6 && std::memcmp(exif.data(), "Exif\0\0", 6) == 0) {
        exif = exif.subspan(6);
    }
    if (exif.size() < 8) {
        return std::nullopt;
    }
    bool little;
    if (exif[0] == 'I' && exif[1] == 'I') {
        little = true;
    } else if (exif[0] == 'M' && exif[1] == 'M') {
        little = false;
    } else {
        return std::nullopt;
    }
    // Builds the value most significant byte first, walking backwards for little-endian data, so
    // that bytes 12 01 give 0x0112. It checks no bounds: the caller must have shown that `at +
    // count` lies within `exif`.
    auto read = [&](size_t at, size_t count) -> uint32_t {
        uint32_t value = 0;
        for (size_t i = 0; i < count; ++i) {
            const uint8_t byte = exif[at + (little ? count - 1 - i : i)];
            value = (value << 8) | byte;
        }
        return value;
    };
    if (read(2, 2) != 42) {
        return std::nullopt;
    }
    const uint32_t directory = read(4, 4);
    // At least 8 bytes are present here, so the subtraction cannot wrap; passing leaves room for
    // the two-byte entry count.
    if (directory > exif.size() - 2) {
        return std::nullopt;
    }
    const uint32_t entries = read(directory, 2);
    for (uint32_t i = 0; i < entries; ++i) {
        // Entries are 12 bytes each after the count: with the directory at 8 they start at 10, 22,
        // 34.
        const size_t entry = size_t{directory} + 2 + size_t{i} * 12;
        if (entry + 12 > exif.size()) {
            return std::nullopt;
        }
        // Type 3 is a 16-bit value, held in the first two bytes of the entry's four-byte value
        // field in either byte order.
        if (read(entry, 2) == kOrientationTag && read(entry + 2, 2) == 3 && read(entry + 4, 4) >= 1) {
            const uint32_t value = read(entry + 8, 2);
            if (value >= 1 && value <= 8) {
                return static_cast<int>(value);
            }
            return std::nullopt;
        }
    }
    return std::nullopt;
}

std::optional<int> pngExifOrientation(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::array<uint8_t, 8> signature{};
    static constexpr std::array<uint8_t, 8> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (!in.read(reinterpret_cast<char*>(signature.data()), signature.size()) || signature != png) {
        return std::nullopt;
    }
    // Chunk headers only, seeking over the data: eXIf may come before or after the image data.
    for (int chunk = 0; chunk < kMaxChunks; ++chunk) {
        std::array<uint8_t, 8> header{};
        if (!in.read(reinterpret_cast<char*>(header.data()), header.size())) {
            return std::nullopt;
        }
        const uint32_t length = bigEndian(header.data());
        if (std::memcmp(header.data() + 4, "eXIf", 4) == 0) {
            // The length comes from the file, so it is bounded before it sizes the buffer.
            if (length > kMaxExifChunk) {
                return std::nullopt;
            }
            std::vector<uint8_t> exif(length);
            if (!in.read(reinterpret_cast<char*>(exif.data()), static_cast<std::streamsize>(length))) {
                return std::nullopt;
            }
            return exifOrientation(exif);
        }
        if (std::memcmp(header.data() + 4, "IEND", 4) == 0) {
            return std::nullopt;
        }
        // Skips the chunk's data and the four-byte CRC after it.
        if (!in.seekg(std::streamoff{length} + 4, std::ios::cur)) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}
