// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "tests/hostile/Corpus.h"

// Byte patching for the hostile corpus. Every access is checked (`at`): a fixture of another layout
// throws instead of writing past its end.
namespace corpus {

inline void putBE32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes.at(at + static_cast<size_t>(i)) = static_cast<uint8_t>(value >> (24 - 8 * i));
    }
}

inline void putBE16(std::vector<uint8_t>& bytes, size_t at, uint16_t value) {
    bytes.at(at) = static_cast<uint8_t>(value >> 8);
    bytes.at(at + 1) = static_cast<uint8_t>(value);
}

inline void putLE32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes.at(at + static_cast<size_t>(i)) = static_cast<uint8_t>(value >> (8 * i));
    }
}

inline void putLE16(std::vector<uint8_t>& bytes, size_t at, uint16_t value) {
    bytes.at(at) = static_cast<uint8_t>(value);
    bytes.at(at + 1) = static_cast<uint8_t>(value >> 8);
}

inline uint32_t getLE32(const std::vector<uint8_t>& bytes, size_t at) {
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i) {
        value = (value << 8) | bytes.at(at + static_cast<size_t>(i));
    }
    return value;
}

inline uint16_t getLE16(const std::vector<uint8_t>& bytes, size_t at) {
    return static_cast<uint16_t>(bytes.at(at) | (bytes.at(at + 1) << 8));
}

// Offsets of the payloads (after the 8-byte header) of every box of `type`, found by its four letters.
// The fixtures are tiny and fixed, so a plain scan finds exactly the boxes.
inline std::vector<size_t> boxPayloads(const std::vector<uint8_t>& bytes, std::string_view type) {
    std::vector<size_t> found;
    for (size_t i = 4; i + 4 <= bytes.size(); ++i) {
        if (std::equal(type.begin(), type.end(), bytes.begin() + static_cast<std::ptrdiff_t>(i))) {
            found.push_back(i + 4);
        }
    }
    return found;
}

// The CRC of PNG chunks (and zlib): reflected, polynomial 0xEDB88320.
inline uint32_t pngCrc32(const uint8_t* data, size_t size, uint32_t crc = 0) {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k) {
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            }
            t[n] = c;
        }
        return t;
    }();
    crc = ~crc;
    for (size_t i = 0; i < size; ++i) {
        crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    }
    return ~crc;
}

// Writes the hostile files of one kind into a folder, each with how it was made.
struct Maker {
    std::filesystem::path folder;
    std::vector<HostileFile> files;

    void add(const std::string& name, const std::vector<uint8_t>& bytes, const std::string& how) {
        files.push_back({writeBytes(folder / name, bytes), how});
    }
};

}  // namespace corpus
