// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <span>

// Checks for files cut short that a decoder would otherwise accept, padding the missing part: libjpeg fills a
// JPEG's missing scan data with grey and Qt's BMP reader leaves missing rows blank, both reporting success.

// False when the JPEG in `bytes` has image data but ends before its end-of-image marker.
bool jpegHasEnd(std::span<const uint8_t> bytes) noexcept;

// False when the uncompressed BMP whose first bytes are `head` declares more pixel rows than a file of
// `fileSize` bytes holds. Compressed and unrecognised headers pass, being left to the decoder.
bool bmpHasAllRows(std::span<const uint8_t> head, uint64_t fileSize) noexcept;
