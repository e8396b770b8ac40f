// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/encoder/SyntheticImages.h"

#include <algorithm>
#include <array>

namespace synthetic {
namespace {

// splitmix64: tiny, fast and fully specified, unlike the standard distributions.
class Random {
public:
    explicit Random(uint64_t seed) : state_(seed) {}

    // The state advances by a fixed odd step, wrapping at 64 bits, and the shifts and
    // multiplications scramble a copy of it. Changing a constant changes the pictures, so figures
    // from before and after could no longer be compared.
    uint64_t next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    // Uniform in lo...hi; the modulo bias is irrelevant here.
    int64_t between(int64_t lo, int64_t hi) {
        // Needs hi >= lo, or the divisor can become zero. For 5...8 the remainder by 4 is 0...3,
        // which gives 5...8.
        return lo + static_cast<int64_t>(next() % static_cast<uint64_t>(hi - lo + 1));
    }

private:
    uint64_t state_;
};

uint8_t clampByte(int64_t v) {
    return static_cast<uint8_t>(std::clamp<int64_t>(v, 0, 255));
}

// Triangle wave over 0...255 with the given period, so gradients rise and fall without sin().
int64_t triangle(int64_t t, int64_t period) {
    // Needs t >= 0 and a period of at least 2, since half is a divisor. With period 100, t = 25
    // gives 25 * 255 / 50 = 127, t = 50 gives the peak of 255, and t = 75 is back at 127.
    const int64_t phase = t % period;
    const int64_t half = period / 2;
    return (phase < half ? phase : period - phase) * 255 / half;
}

void put(GIFRaster& raster, int64_t x, int64_t y, int64_t r, int64_t g, int64_t b) {
    // There is no bounds check: callers keep x and y inside the raster. Colours may lie outside
    // 0...255 and are clamped, so shading can be added without care for overflow.
    uint8_t* p = raster.pixels.data() + 4 * (y * raster.width + x);
    p[0] = clampByte(r);
    p[1] = clampByte(g);
    p[2] = clampByte(b);
    p[3] = 255;
}

GIFRaster blank(int64_t width, int64_t height) {
    return GIFRaster{width, height, std::vector<uint8_t>(static_cast<size_t>(width * height * 4), 255)};
}

void fillRect(GIFRaster& raster, int64_t x0, int64_t y0, int64_t w, int64_t h, std::array<int64_t, 3> c) {
    // Clipping to the raster here is what lets callers pass rectangles that reach past an edge; an
    // empty or negative size paints nothing.
    const int64_t x1 = std::min(raster.width, x0 + w);
    const int64_t y1 = std::min(raster.height, y0 + h);
    for (int64_t y = std::max<int64_t>(0, y0); y < y1; ++y) {
        for (int64_t x = std::max<int64_t>(0, x0); x < x1; ++x) {
            put(raster, x, y, c[0], c[1], c[2]);
        }
    }
}

}  // namespace

GIFRaster photo(int64_t width, int64_t height, uint64_t seed) {
    Random random(seed);
    GIFRaster raster = blank(width, height);
    // The minimum of 4 keeps the half period in triangle() above zero for tiny pictures.
    const int64_t wave = std::max<int64_t>(4, (width + height) / 2);
    for (int64_t y = 0; y < height; ++y) {
        for (int64_t x = 0; x < width; ++x) {
            // The last column reaches exactly 255, and the maximum with 1 avoids a division by
            // zero when the picture is one pixel wide.
            const int64_t gx = x * 255 / std::max<int64_t>(1, width - 1);
            const int64_t gy = y * 255 / std::max<int64_t>(1, height - 1);
            put(raster, x, y, 40 + gx * 3 / 4, 30 + gy * 2 / 3 + gx / 8, triangle(x + 2 * y, wave));
        }
    }
    // Shaded shapes with hard edges: rectangles and ellipses, later ones over earlier ones.
    for (int shape = 0; shape < 14; ++shape) {
        // The size is drawn before the position, so that the position can be limited to where the
        // whole shape fits; put() relies on that. Each draw advances the generator, so reordering
        // these lines changes the picture.
        const int64_t sw = random.between(width / 12 + 1, width / 4 + 1);
        const int64_t sh = random.between(height / 12 + 1, height / 4 + 1);
        const int64_t x0 = random.between(0, width - sw);
        const int64_t y0 = random.between(0, height - sh);
        // Braced initializers are evaluated left to right, so the three draws land in the same
        // components with every compiler; function arguments would not promise that.
        const std::array<int64_t, 3> c{random.between(0, 255), random.between(0, 255),
                                       random.between(0, 255)};
        const bool ellipse = shape % 2 == 1;
        for (int64_t y = y0; y < y0 + sh; ++y) {
            for (int64_t x = x0; x < x0 + sw; ++x) {
                // Offsets from the centre are doubled to stay in whole numbers. The test below is
                // (dx/sw)² + (dy/sh)² > 1 multiplied out: in a 10 × 10 box the corner gives 20000
                // > 10000 and is skipped, while the middle of the left edge gives 10000 and is
                // painted.
                const int64_t dx = 2 * (x - x0) - sw;
                const int64_t dy = 2 * (y - y0) - sh;
                if (ellipse && dx * dx * sh * sh + dy * dy * sw * sw > sw * sw * sh * sh) {
                    continue;
                }
                // Brightens by up to 47 towards the right and darkens by up to 23 towards the
                // bottom, so that a shape is not one flat colour.
                const int64_t shade = (x - x0) * 48 / sw - (y - y0) * 24 / sh;
                put(raster, x, y, c[0] + shade, c[1] + shade, c[2] + shade);
            }
        }
    }
    // Sensor-like noise of up to ±10 levels per component.
    for (size_t i = 0; i < raster.pixels.size(); i += 4) {
        // One draw serves all three components, each taking its remainder after a further shift of
        // 16 bits; remainders 0...20 become -10...10. Alpha is not touched.
        const uint64_t n = random.next();
        for (size_t c = 0; c < 3; ++c) {
            const int64_t delta = static_cast<int64_t>((n >> (16 * c)) % 21) - 10;
            raster.pixels[i + c] = clampByte(raster.pixels[i + c] + delta);
        }
    }
    return raster;
}

GIFRaster flat(int64_t width, int64_t height, uint64_t seed) {
    Random random(seed);
    GIFRaster raster = blank(width, height);
    fillRect(raster, 0, 0, width, height, {236, 236, 240});
    // A title bar with a gentle gradient, and a dark sidebar.
    const int64_t bar = std::max<int64_t>(1, height / 16);
    for (int64_t y = 0; y < bar; ++y) {
        for (int64_t x = 0; x < width; ++x) {
            const int64_t t = x * 40 / std::max<int64_t>(1, width);
            put(raster, x, y, 60 + t, 90 + t, 160 + t);
        }
    }
    const int64_t side = width / 5;
    fillRect(raster, 0, bar, side, height - bar, {50, 54, 62});
    // Cards in a 3 × 2 grid: a border, a coloured block, lines of text-like glyphs.
    const std::array<std::array<int64_t, 3>, 6> accents{
        {{231, 76, 60}, {46, 204, 113}, {52, 152, 219}, {241, 196, 15}, {155, 89, 182}, {26, 188, 156}}};
    // Whole-number division may leave a few pixels over at the right and bottom. For a width of
    // 800 the sidebar takes 160, a card cell 213, its margin 13 and the card itself 187.
    const int64_t cardW = (width - side) / 3;
    const int64_t cardH = (height - bar) / 2;
    for (int64_t row = 0; row < 2; ++row) {
        for (int64_t col = 0; col < 3; ++col) {
            const int64_t x0 = side + col * cardW + cardW / 16;
            const int64_t y0 = bar + row * cardH + cardH / 16;
            const int64_t w = cardW - cardW / 8;
            const int64_t h = cardH - cardH / 8;
            // The white rectangle painted one pixel further in leaves a one-pixel grey border of
            // this one.
            fillRect(raster, x0, y0, w, h, {200, 200, 205});
            fillRect(raster, x0 + 1, y0 + 1, w - 2, h - 2, {255, 255, 255});
            fillRect(raster, x0 + w / 10, y0 + h / 10, w * 8 / 10, h * 4 / 10,
                     accents[static_cast<size_t>(row * 3 + col)]);
            // Text: rows of 2-pixel-tall glyph strokes in three shades, as anti-aliased type looks.
            for (int64_t line = y0 + h * 6 / 10; line + 4 < y0 + h * 9 / 10; line += 8) {
                for (int64_t x = x0 + w / 10; x < x0 + w * 9 / 10; ++x) {
                    // Drawn once per column: about a third of the columns stay blank as gaps, and
                    // higher bits of the same number choose the shade. Both rows of a stroke share
                    // it.
                    const uint64_t n = random.next();
                    if (n % 3 == 0) {
                        continue;
                    }
                    const int64_t shade = std::array<int64_t, 3>{30, 90, 160}[(n >> 8) % 3];
                    put(raster, x, line, shade, shade, shade);
                    put(raster, x, line + 1, shade, shade, shade);
                }
            }
        }
    }
    // Thin separator lines in the sidebar.
    for (int64_t y = bar + height / 10; y < height; y += height / 10) {
        // The line is inset equally on both sides: at a width of 600 it starts at 10 and is 100
        // long within a sidebar of 120.
        fillRect(raster, width / 60, y, side - width / 30, 1, {80, 86, 98});
    }
    return raster;
}

GIFRaster withChangedPatch(const GIFRaster& raster, uint64_t seed, GIFRect& changed) {
    Random random(seed);
    GIFRaster next = raster;
    // For 1200 × 600 this is a 100 × 50 patch at (400, 300). The minimum of 1 keeps the patch from
    // being empty in small pictures.
    changed = GIFRect{raster.width / 3, raster.height / 2, std::max<int64_t>(1, raster.width / 12),
                      std::max<int64_t>(1, raster.height / 12)};
    for (int64_t y = changed.y; y < changed.y + changed.height; ++y) {
        for (int64_t x = changed.x; x < changed.x + changed.width; ++x) {
            uint8_t* p = next.pixels.data() + 4 * (y * next.width + x);
            // Inverting guarantees every pixel of the patch differs, so the rectangle is exact.
            const int64_t jitter = random.between(0, 7);
            p[0] = clampByte(255 - p[0] + jitter);
            // 255 - v never equals v, because 255 is odd (127 becomes 128). Green and blue
            // therefore always change, whatever the jitter does to red.
            p[1] = static_cast<uint8_t>(255 - p[1]);
            p[2] = static_cast<uint8_t>(255 - p[2]);
        }
    }
    return next;
}

}  // namespace synthetic
