// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Picture.h"
#include "platform/images/DecodeLimits.h"

#include <cstdint>
#include <memory>
#include <vector>

// Reduces a picture given row by row, from the top, to a smaller size by area averaging, and turns the
// result upright on the way out. Only the result and one row's sums are held, so that a large photo is
// reduced without a full-size copy of it.
class AreaReducer {
public:
    // Rows of `stored` premultiplied RGBA pixels go in; out comes a picture of `target` (in the stored
    // orientation, each side at most that of `stored` and at least 1), turned by EXIF orientation
    // `orientation` (1 to 8). Throws std::bad_alloc when the result does not fit in memory.
    AreaReducer(PixelSize stored, PixelSize target, int orientation, bool hasAlpha);

    // The next row: stored.width premultiplied RGBA pixels. Rows beyond stored.height are ignored.
    void addRow(const uint8_t* rgba);

    // The picture, once every row has been added; nullptr before.
    std::shared_ptr<Picture> finish();

private:
    struct Tap {
        int32_t target;  // output column
        float weight;
    };

    void emitRow();
    uint8_t* uprightPixel(int64_t x, int64_t y);
    void place(int64_t x, int64_t y, const uint8_t* pixel);
    void put(int64_t x, int64_t y, const float* sums);

    PixelSize stored_;
    PixelSize target_;
    int orientation_;
    std::shared_ptr<Picture> picture_;
    std::vector<int32_t> firstTap_;  // per source column, its first tap; one more at the end
    std::vector<Tap> taps_;
    std::vector<float> row_;   // the current source row reduced across
    std::vector<float> sums_;  // the output row being gathered
    double rowStep_;           // source rows per output row
    int64_t rowsIn_ = 0;
    int64_t rowsOut_ = 0;
    double filled_ = 0;  // how much of the current output row's height the rows so far covered
};
