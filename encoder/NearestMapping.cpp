// SPDX-License-Identifier: GPL-3.0-or-later
#include "encoder/NearestMapping.h"

#include <algorithm>
#include <utility>

#include "encoder/Cancellation.h"

NearestMapping::NearestMapping(GIFPalette palette)
    : palette_(std::move(palette)), search_(palette_.colors, palette_.transparent ? 1 : 0) {}

void NearestMapping::indices(const GIFRaster& raster, const GIFRect& bounds, bool dither,
                             std::vector<uint8_t>& out) {
    colorsearch::checkBounds(raster, bounds, "NearestMapping::indices");
    const int64_t width = bounds.width;
    const int64_t height = bounds.height;
    out.resize(static_cast<size_t>(width * height));
    uint8_t* const target = out.data();
    const bool transparent = palette_.transparent;
    if ((transparent ? 1u : 0u) >= palette_.colors.size()) {
        for (int64_t y = 0; y < height; ++y) {
            checkCancellation();
            std::fill_n(target + y * width, width, uint8_t{0});
        }
        return;
    }
    colorsearch::Search<3>& search = search_;
    int hint = -1;
    if (dither) {
        colorsearch::diffuse(raster, bounds, palette_.colors, transparent, target, [&](int r, int g, int b) {
            hint = search.nearest(r, g, b, hint);
            return hint;
        });
        return;
    }
    // A pixel that repeats the one before takes its index without a search.
    const uint8_t* const pixels = raster.pixels.data();
    uint32_t previous = 0;
    uint8_t index = 0;
    bool started = false;
    for (int64_t y = 0; y < height; ++y) {
        checkCancellation();
        const uint8_t* p = pixels + 4 * ((bounds.y + y) * raster.width + bounds.x);
        uint8_t* const row = target + y * width;
        for (int64_t x = 0; x < width; ++x, p += 4) {
            const uint32_t word = colorsearch::pixelWord(p);
            if (word != previous || !started) {
                started = true;
                previous = word;
                if (transparent && colorsearch::transparentWord(word)) {
                    index = 0;
                } else {
                    hint = search.nearest(p[0], p[1], p[2], hint);
                    index = static_cast<uint8_t>(hint);
                }
            }
            row[x] = index;
        }
    }
}
