#include "encoder/GIFPalette.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>

#include "encoder/Cancellation.h"

namespace {

// One histogram bucket with its average colour, computed once for every sort.
struct Item {
    ColorSample sample;
    std::array<uint8_t, 3> average;
};

// A median-cut box: the items [begin, end) of the shared working array.
struct Box {
    size_t begin = 0;
    size_t end = 0;
    int channel = 0;  // 0 red, 1 green, 2 blue
    int64_t score = 0;
    ColorSample total;

    size_t size() const noexcept { return end - begin; }
};

Box makeBox(const std::vector<Item>& items, size_t begin, size_t end) {
    Box box{begin, end, 0, 0, {}};
    std::array<int, 3> low{255, 255, 255};
    std::array<int, 3> high{0, 0, 0};
    for (size_t i = begin; i < end; ++i) {
        const Item& item = items[i];
        box.total.merge(item.sample);
        for (size_t c = 0; c < 3; ++c) {
            low[c] = std::min<int>(low[c], item.average[c]);
            high[c] = std::max<int>(high[c], item.average[c]);
        }
    }
    int range = 0;
    for (int c = 0; c < 3; ++c) {
        // Strictly greater, so that red beats green beats blue on a tie.
        const int width = std::max(0, high[static_cast<size_t>(c)] - low[static_cast<size_t>(c)]);
        if (width > range) {
            range = width;
            box.channel = c;
        }
    }
    box.score = range * box.total.count;
    return box;
}

// Stable counting sort of items[begin, end) by the average's `channel` component.
void sortByChannel(std::vector<Item>& items, size_t begin, size_t end, int channel,
                   std::vector<Item>& scratch) {
    std::array<size_t, 257> start{};
    const auto c = static_cast<size_t>(channel);
    for (size_t i = begin; i < end; ++i) {
        ++start[items[i].average[c] + 1u];
    }
    for (size_t v = 1; v < start.size(); ++v) {
        start[v] += start[v - 1];
    }
    scratch.resize(end - begin);
    for (size_t i = begin; i < end; ++i) {
        scratch[start[items[i].average[c]]++] = items[i];
    }
    std::copy(scratch.begin(), scratch.end(), items.begin() + static_cast<std::ptrdiff_t>(begin));
}

uint8_t clampedRound(double value) noexcept {
    // std::lround rounds halves away from zero.
    const long rounded = std::lround(value);
    return static_cast<uint8_t>(std::clamp<long>(rounded, 0, 255));
}

}  // namespace

int GIFPalette::tableBits() const noexcept {
    int bits = 1;
    while ((size_t{1} << bits) < colors.size()) {
        ++bits;
    }
    return bits;
}

GIFPalette GIFPalette::make(const Histogram& histogram, int64_t maximum, bool transparent) {
    std::vector<Item> items;
    items.reserve(static_cast<size_t>(histogram.size()));
    for (const auto& [key, sample] : histogram.entries()) {
        const RGB average = sample.color();
        items.push_back({sample,
                         {static_cast<uint8_t>(average.r), static_cast<uint8_t>(average.g),
                          static_cast<uint8_t>(average.b)}});
    }

    std::vector<Box> boxes;
    if (!items.empty()) {
        boxes.push_back(makeBox(items, 0, items.size()));
    }
    const int64_t target = transparent ? maximum - 1 : maximum;
    std::vector<Item> scratch;
    while (static_cast<int64_t>(boxes.size()) < target) {
        size_t best = boxes.size();
        for (size_t i = 0; i < boxes.size(); ++i) {
            if (boxes[i].size() > 1 && (best == boxes.size() || boxes[i].score > boxes[best].score)) {
                best = i;
            }
        }
        if (best == boxes.size()) {
            break;
        }
        const Box box = boxes[best];
        boxes.erase(boxes.begin() + static_cast<std::ptrdiff_t>(best));
        sortByChannel(items, box.begin, box.end, box.channel, scratch);

        const int64_t half = box.total.count / 2;
        const size_t last = box.size() - 1;
        size_t k = 1;
        int64_t running = items[box.begin].sample.count;
        while (running < half && k < last) {
            running += items[box.begin + k].sample.count;
            ++k;
        }
        boxes.push_back(makeBox(items, box.begin, box.begin + k));
        boxes.push_back(makeBox(items, box.begin + k, box.end));
    }

    GIFPalette palette;
    palette.transparent = transparent;
    palette.colors.reserve(boxes.size() + 1);
    if (transparent) {
        palette.colors.push_back(RGB::black);
    }
    for (const Box& box : boxes) {
        palette.colors.push_back(box.total.color());
    }
    if (palette.colors.empty()) {
        palette.colors.push_back(RGB::black);
    }
    return palette;
}

std::vector<uint8_t> GIFPalette::indices(const GIFRaster& raster, const GIFRect& bounds, bool dither) const {
    std::vector<uint8_t> out;
    indices(raster, bounds, dither, out);
    return out;
}

void GIFPalette::indices(const GIFRaster& raster, const GIFRect& bounds, bool dither,
                         std::vector<uint8_t>& out) const {
    if (bounds.x < 0 || bounds.y < 0 || bounds.width < 0 || bounds.height < 0 ||
        bounds.x + bounds.width > raster.width || bounds.y + bounds.height > raster.height ||
        static_cast<int64_t>(raster.pixels.size()) < 4 * raster.width * raster.height) {
        throw std::invalid_argument("GIFPalette::indices: the rectangle does not lie within the raster");
    }
    const int64_t width = bounds.width;
    const int64_t height = bounds.height;
    out.resize(static_cast<size_t>(width * height));
    uint8_t* target = out.data();

    const size_t first = transparent ? 1 : 0;
    if (first >= colors.size()) {
        for (int64_t y = 0; y < height; ++y) {
            checkCancellation();
            std::fill_n(target + y * width, width, uint8_t{0});
        }
        return;
    }

    // The palette as plain ints for the search loop; 3 × 255² fits comfortably.
    std::array<std::array<int, 3>, 256> table{};
    const size_t count = std::min<size_t>(colors.size(), table.size());
    for (size_t i = 0; i < count; ++i) {
        table[i] = {static_cast<int>(colors[i].r), static_cast<int>(colors[i].g),
                    static_cast<int>(colors[i].b)};
    }
    std::vector<int16_t> cache(kBucketCount, -1);
    auto nearest = [&](int r, int g, int b) {
        int16_t& cached = cache[static_cast<size_t>(
            bucketOf(static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b)))];
        if (cached < 0) {
            size_t best = first;
            int bestDistance = 0x7fffffff;
            for (size_t i = first; i < count; ++i) {
                const int dr = r - table[i][0];
                const int dg = g - table[i][1];
                const int db = b - table[i][2];
                const int distance = dr * dr + dg * dg + db * db;
                if (distance < bestDistance) {
                    bestDistance = distance;
                    best = i;
                }
            }
            cached = static_cast<int16_t>(best);
        }
        return static_cast<size_t>(cached);
    };

    const uint8_t* pixels = raster.pixels.data();
    if (!dither) {
        for (int64_t y = 0; y < height; ++y) {
            checkCancellation();
            const uint8_t* p = pixels + 4 * ((bounds.y + y) * raster.width + bounds.x);
            uint8_t* row = target + y * width;
            for (int64_t x = 0; x < width; ++x, p += 4) {
                if (transparent && p[3] < 128) {
                    row[x] = 0;
                } else {
                    row[x] = static_cast<uint8_t>(nearest(p[0], p[1], p[2]));
                }
            }
        }
        return;
    }

    // Entry x + 1 holds column x's error; the margins at 0 and width + 1 swallow what leaves the edges.
    const auto rowLength = static_cast<size_t>(3 * (width + 2));
    std::vector<double> current(rowLength, 0.0);
    std::vector<double> next(rowLength, 0.0);
    for (int64_t y = 0; y < height; ++y) {
        checkCancellation();
        const uint8_t* p = pixels + 4 * ((bounds.y + y) * raster.width + bounds.x);
        uint8_t* row = target + y * width;
        for (int64_t x = 0; x < width; ++x, p += 4) {
            if (transparent && p[3] < 128) {
                row[x] = 0;
                continue;
            }
            double* here = current.data() + 3 * (x + 1);
            const int r = clampedRound(p[0] + here[0]);
            const int g = clampedRound(p[1] + here[1]);
            const int b = clampedRound(p[2] + here[2]);
            const size_t index = nearest(r, g, b);
            row[x] = static_cast<uint8_t>(index);

            const std::array<double, 3> error{(r - table[index][0]) / 16.0, (g - table[index][1]) / 16.0,
                                              (b - table[index][2]) / 16.0};
            double* right = current.data() + 3 * (x + 2);
            double* below = next.data() + 3 * x;
            for (size_t c = 0; c < 3; ++c) {
                right[c] += 7 * error[c];
                below[c] += 3 * error[c];
                below[3 + c] += 5 * error[c];
                below[6 + c] += 1 * error[c];
            }
        }
        current.swap(next);
        std::fill(next.begin(), next.end(), 0.0);
    }
}
