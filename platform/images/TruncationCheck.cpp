// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/images/TruncationCheck.h"

#include <cstdlib>
#include <cstring>

namespace {

// Tells from structure alone, without decoding pixels, whether a file was cut short. The JPEG
// check walks the marker segments up to the end-of-image marker; the BMP check works out from
// header fields how many bytes the rows need and compares that with the file size. The helper
// reads those fields without a bounds check, so its callers must make sure that at + count stays
// within the span.
uint32_t littleEndian(std::span<const uint8_t> bytes, size_t at, size_t count) {
    uint32_t value = 0;
    for (size_t i = count; i-- > 0;) {
        value = (value << 8) | bytes[at + i];
    }
    return value;
}

}  // namespace

bool jpegHasEnd(std::span<const uint8_t> bytes) noexcept {
    const size_t size = bytes.size();
    if (size < 4 || bytes[0] != 0xFF || bytes[1] != 0xD8) {
        return false;
    }
    bool sawScan = false;
    size_t at = 2;
    while (at + 1 < size) {
        if (bytes[at] != 0xFF) {
            // Entropy-coded data, or stray bytes between segments that libjpeg skips as well.
            const void* next = std::memchr(bytes.data() + at, 0xFF, size - at);
            if (next == nullptr) {
                return false;
            }
            at = static_cast<size_t>(static_cast<const uint8_t*>(next) - bytes.data());
            continue;
        }
        uint8_t marker = bytes[at + 1];
        if (marker == 0xFF) {  // fill byte
            ++at;
            continue;
        }
        if (marker == 0x00 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
            // A stuffed 0xFF inside scan data, a restart marker, or TEM: none has a length.
            at += 2;
            continue;
        }
        if (marker == 0xD9) {
            return sawScan;
        }
        if (at + 3 >= size) {
            return false;
        }
        size_t length = (size_t{bytes[at + 2]} << 8) | bytes[at + 3];
        if (length < 2) {
            return false;
        }
        // The length counts its own two bytes but not the marker's: a length of 16 moves 18 bytes
        // on. Jumping the whole segment keeps an end marker inside it, such as an embedded
        // thumbnail's, from counting. A segment reaching past the end stops the loop, giving
        // false.
        at += 2 + length;
        if (marker == 0xDA) {
            sawScan = true;
        }
    }
    return false;
}

bool bmpHasAllRows(std::span<const uint8_t> head, uint64_t fileSize) noexcept {
    if (head.size() < 34 || head[0] != 'B' || head[1] != 'M') {
        return true;
    }
    uint64_t dataOffset = littleEndian(head, 10, 4);
    uint32_t headerSize = littleEndian(head, 14, 4);
    int64_t width = 0, height = 0;
    uint32_t bitsPerPixel = 0, compression = 0;
    if (headerSize == 12) {  // OS/2 core header
        width = littleEndian(head, 18, 2);
        height = littleEndian(head, 20, 2);
        bitsPerPixel = littleEndian(head, 24, 2);
    } else if (headerSize >= 40) {
        width = static_cast<int32_t>(littleEndian(head, 18, 4));
        height = static_cast<int32_t>(littleEndian(head, 22, 4));
        bitsPerPixel = littleEndian(head, 28, 2);
        compression = littleEndian(head, 30, 4);
    } else {
        return true;
    }
    // Uncompressed rows only (BI_RGB, BI_BITFIELDS, BI_ALPHABITFIELDS); run-length data has no fixed size.
    if ((compression != 0 && compression != 3 && compression != 6) || width <= 0 || height == 0 ||
        bitsPerPixel == 0 || bitsPerPixel > 32) {
        return true;
    }
    // Rows are padded to four bytes: 3 pixels of 24 bits make 72 bits, (72 + 31) / 32 = 3 words,
    // 12 bytes.
    uint64_t rowBytes = (static_cast<uint64_t>(width) * bitsPerPixel + 31) / 32 * 4;
    // A negative height means rows stored top-down, so its magnitude is the count.
    uint64_t rows = static_cast<uint64_t>(std::llabs(height));
    return fileSize >= dataOffset + rowBytes * rows;
}
