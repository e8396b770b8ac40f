// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/images/AreaReducer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Shrinks a picture by area averaging, one source row at a time, and writes it upright. The
// constructor works out how each source column spreads over the output columns; addRow, called
// from the top row down, averages a row across and adds it to the running sums, and emitRow rounds
// these into the picture whenever an output row is full. With equal sizes the pixels are copied
// instead. Both ways turn the pixels by the same mapping, and finish hands the picture over once
// all output rows are written. Target sides must be positive, as they are divided by.
AreaReducer::AreaReducer(PixelSize stored, PixelSize target, int orientation, bool hasAlpha)
    : stored_(stored),
      target_(target),
      orientation_(orientation >= 1 && orientation <= 8 ? orientation : 1),
      rowStep_(static_cast<double>(stored.height) / static_cast<double>(target.height)) {
    // Both sizes are given before turning; orientations 5 to 8 swap the axes, so a 40 × 30 target
    // becomes a picture 30 wide and 40 high.
    const bool turned = orientation_ >= 5;
    picture_ = std::make_shared<Picture>();
    picture_->width = turned ? target.height : target.width;
    picture_->height = turned ? target.width : target.height;
    picture_->hasAlpha = hasAlpha;
    picture_->rgba.resize(static_cast<size_t>(target.width * target.height * 4));

    // Each source column spreads over the output columns it overlaps, by the share of it each takes.
    const double columnStep = static_cast<double>(stored.width) / static_cast<double>(target.width);
    firstTap_.reserve(static_cast<size_t>(stored.width + 1));
    for (int64_t x = 0; x < stored.width; ++x) {
        firstTap_.push_back(static_cast<int32_t>(taps_.size()));
        const double left = static_cast<double>(x) / columnStep;
        const double right = static_cast<double>(x + 1) / columnStep;
        // For 3 columns into 2 the step is 1.5: column 1 spans 0.667 to 1.333 and gives a third to
        // each output column, while column 0 gives two thirds to the first, whose weights thus add
        // up to 1.
        for (auto out = static_cast<int64_t>(left); out < target.width && static_cast<double>(out) < right;
             ++out) {
            const double covered =
                std::min(right, static_cast<double>(out + 1)) - std::max(left, static_cast<double>(out));
            if (covered > 0) {
                taps_.push_back({static_cast<int32_t>(out), static_cast<float>(covered)});
            }
        }
    }
    // A closing entry, so that the last column's taps also end where the next column's would
    // begin.
    firstTap_.push_back(static_cast<int32_t>(taps_.size()));
    row_.assign(static_cast<size_t>(target.width * 4), 0.0f);
    sums_.assign(row_.size(), 0.0f);
}

void AreaReducer::addRow(const uint8_t* rgba) {
    if (rowsIn_ >= stored_.height) {
        return;
    }
    if (stored_ == target_) {
        // Nothing to average: the row only finds its place.
        if (orientation_ == 1) {
            std::memcpy(picture_->rgba.data() + rowsIn_ * target_.width * 4, rgba,
                        static_cast<size_t>(target_.width) * 4);
        } else {
            for (int64_t x = 0; x < target_.width; ++x) {
                place(x, rowsIn_, rgba + x * 4);
            }
        }
        ++rowsIn_;
        rowsOut_ = rowsIn_;
        return;
    }
    // Averaged across once and kept apart from the sums, as one source row may feed several output
    // rows.
    std::fill(row_.begin(), row_.end(), 0.0f);
    for (int64_t x = 0; x < stored_.width; ++x) {
        const uint8_t* pixel = rgba + x * 4;
        for (int32_t t = firstTap_[static_cast<size_t>(x)]; t < firstTap_[static_cast<size_t>(x + 1)]; ++t) {
            float* sum = row_.data() + static_cast<size_t>(taps_[static_cast<size_t>(t)].target) * 4;
            const float w = taps_[static_cast<size_t>(t)].weight;
            sum[0] += w * pixel[0];
            sum[1] += w * pixel[1];
            sum[2] += w * pixel[2];
            sum[3] += w * pixel[3];
        }
    }

    // This source row covers [rowsIn_, rowsIn_ + 1) in source rows, that is 1 / rowStep_ of output rows.
    double left = 1.0 / rowStep_;
    // With 3 rows into 2, each source row is worth 0.667: the second puts 0.333 into output row 0,
    // completing it, and the remaining 0.333 into row 1.
    while (left > 0 && rowsOut_ < target_.height) {
        const double share = std::min(left, 1.0 - filled_);
        const auto w = static_cast<float>(share);
        for (size_t i = 0; i < sums_.size(); ++i) {
            sums_[i] += w * row_[i];
        }
        filled_ += share;
        left -= share;
        // Shares rarely add up to exactly 1 in floating point; the tolerance closes the row now
        // instead of letting it take a sliver of the next one.
        if (filled_ >= 1.0 - 1e-9) {
            emitRow();
        }
    }
    ++rowsIn_;
    if (rowsIn_ == stored_.height && rowsOut_ < target_.height) {
        emitRow();  // rounding left the last row a hair short
    }
}

void AreaReducer::emitRow() {
    // The columns' and the rows' shares each add up to one output pixel: the sums are the averages.
    for (int64_t x = 0; x < target_.width; ++x) {
        put(x, rowsOut_, sums_.data() + x * 4);
    }
    std::fill(sums_.begin(), sums_.end(), 0.0f);
    filled_ = 0;
    ++rowsOut_;
}

// Maps a position in the unturned target to its bytes in the upright picture. For a 40 × 30 target
// with orientation 6, (0, 0) goes to (29, 0), the top right corner, at byte 116.
uint8_t* AreaReducer::uprightPixel(int64_t x, int64_t y) {
    const int64_t w = target_.width;
    const int64_t h = target_.height;
    int64_t ux = x, uy = y;  // upright position
    switch (orientation_) {
        case 2:
            ux = w - 1 - x;
            break;
        case 3:
            ux = w - 1 - x;
            uy = h - 1 - y;
            break;
        case 4:
            uy = h - 1 - y;
            break;
        case 5:
            ux = y;
            uy = x;
            break;
        case 6:
            ux = h - 1 - y;
            uy = x;
            break;
        case 7:
            ux = h - 1 - y;
            uy = w - 1 - x;
            break;
        case 8:
            ux = y;
            uy = w - 1 - x;
            break;
        default:
            break;
    }
    return picture_->rgba.data() + (uy * picture_->width + ux) * 4;
}

void AreaReducer::place(int64_t x, int64_t y, const uint8_t* pixel) {
    std::memcpy(uprightPixel(x, y), pixel, 4);
}

void AreaReducer::put(int64_t x, int64_t y, const float* sums) {
    uint8_t* out = uprightPixel(x, y);
    // Alpha is rounded first because it caps the colours: red 100.6 over alpha 100.4 becomes 100,
    // not 101. The cap ignores hasAlpha, so averaged opaque rows need 255 as their fourth byte to
    // keep their colours.
    const float alpha = std::clamp(std::nearbyint(sums[3]), 0.0f, 255.0f);
    for (int c = 0; c < 3; ++c) {
        // Premultiplied: no colour above its alpha.
        out[c] = static_cast<uint8_t>(std::clamp(std::nearbyint(sums[c]), 0.0f, alpha));
    }
    out[3] = static_cast<uint8_t>(alpha);
}

std::shared_ptr<Picture> AreaReducer::finish() {
    // Too few rows came in: no half-filled picture is given out.
    if (rowsOut_ < target_.height) {
        return nullptr;
    }
    // Ownership moves to the caller, so a second call returns null.
    return std::move(picture_);
}
