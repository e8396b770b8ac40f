// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Picture.h"
#include "platform/images/DecodeLimits.h"

#include <cstdint>
#include <optional>
#include <span>

// Large JPEGs decoded straight from libjpeg at the smallest DCT scale that still covers the size asked
// for, row by row into the reduced picture: a photo of any size takes little more memory than the
// result (a progressive one also holds all its coefficients, which is where its limit lies).

// What a JPEG's frame header declares.
struct JpegFrame {
    PixelSize size;
    bool progressive = false;
    // Memory the decoder needs for the whole image's coefficients when it is progressive.
    int64_t coefficientBytes = 0;
};

// The frame header of the JPEG whose first bytes are `head`, or nothing when none is found in them.
std::optional<JpegFrame> jpegFrame(std::span<const uint8_t> head) noexcept;

// The most coefficient memory a progressive JPEG may take: the one place a JPEG has to be held whole.
inline constexpr int64_t kMaxJpegCoefficientBytes = int64_t{256} * 1024 * 1024;

// Whether a JPEG with this frame can be decoded at some size within the limits.
bool jpegDecodable(const JpegFrame& frame) noexcept;

// The JPEG in `bytes` decoded, turned upright by EXIF `orientation` and reduced to `target` (upright,
// no larger than the image). nullptr when it cannot be decoded or memory runs out.
SharedPicture decodeJpegReduced(std::span<const uint8_t> bytes, PixelSize target, int orientation);
