#include "encoder/GIFPalette.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <bit>
#include <cstring>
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

// Nearest palette entry by squared distance, the earliest on ties. The entries are kept sorted by red,
// so that the search can stop once the red difference alone exceeds the best distance found.
class Search {
public:
    Search(const std::vector<RGB>& colors, size_t first) {
        const size_t count = std::min<size_t>(colors.size(), 256);
        for (size_t i = first; i < count; ++i) {
            entries_.push_back({static_cast<int>(colors[i].r), static_cast<int>(colors[i].g),
                                static_cast<int>(colors[i].b), static_cast<int>(i)});
        }
        std::stable_sort(entries_.begin(), entries_.end(),
                         [](const Entry& a, const Entry& b) { return a.r < b.r; });
    }

    // Only called with at least one entry.
    int nearest(int r, int g, int b) const noexcept {
        int64_t best = INT64_MAX;
        int bestIndex = 0;
        auto consider = [&](const Entry& e) {
            const int64_t dg = g - e.g;
            const int64_t db = b - e.b;
            const int64_t dr = r - e.r;
            const int64_t distance = dr * dr + dg * dg + db * db;
            if (distance < best || (distance == best && e.index < bestIndex)) {
                best = distance;
                bestIndex = e.index;
            }
        };
        const auto start = std::lower_bound(entries_.begin(), entries_.end(), r,
                                            [](const Entry& e, int red) { return e.r < red; });
        for (auto it = start; it != entries_.end(); ++it) {
            const int64_t dr = it->r - r;
            if (dr * dr > best) {
                break;
            }
            consider(*it);
        }
        for (auto it = start; it != entries_.begin();) {
            --it;
            const int64_t dr = r - it->r;
            if (dr * dr > best) {
                break;
            }
            consider(*it);
        }
        return bestIndex;
    }

private:
    struct Entry {
        int r, g, b, index;
    };
    std::vector<Entry> entries_;
};

// Nearest integer with halves away from zero, clamped to 0...255. Every negative value ends at 0, so
// clamping first and then rounding the non-negative rest by adding one half gives the same result.
int clampedRound(double value) noexcept {
    return static_cast<int>(std::min(std::max(value, 0.0), 255.0) + 0.5);
}

// The four bytes of a pixel as one word, red in the low byte, whatever the machine's byte order.
uint32_t pixelWord(const uint8_t* p) noexcept {
    if constexpr (std::endian::native == std::endian::little) {
        uint32_t word;
        std::memcpy(&word, p, sizeof word);
        return word;
    } else {
        return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
    }
}

// Cache slot of a pixel word. Any one-to-one numbering of the buckets will do, since the cache lives
// for one call only; this one takes the top five bits of each byte of the word in place.
uint32_t slotOf(uint32_t word) noexcept {
    return ((word >> 3) & 0x1Fu) | ((word >> 6) & 0x3E0u) | ((word >> 9) & 0x7C00u);
}

// Whether a pixel word's alpha byte is below 128.
bool transparentWord(uint32_t word) noexcept {
    return word < 0x80000000u;
}

// Mapping without dithering. A pixel whose four bytes repeat the previous pixel's takes the same index
// without a lookup: the two share a bucket, whose cache entry never changes within a call.
template <bool kTransparent>
void mapPlain(const uint8_t* pixels, int64_t stride, const GIFRect& bounds, const Search& search,
              int16_t* cache, uint8_t* target) {
    const int64_t width = bounds.width;
    if (width == 0 || bounds.height == 0) {
        return;
    }
    // No pixel equals the complement of the first one, so the first pixel is always looked up.
    uint32_t previous = ~pixelWord(pixels + 4 * (bounds.y * stride + bounds.x));
    uint8_t previousIndex = 0;
    for (int64_t y = 0; y < bounds.height; ++y) {
        checkCancellation();
        const uint8_t* const p = pixels + 4 * ((bounds.y + y) * stride + bounds.x);
        uint8_t* const row = target + y * width;
        for (int64_t x = 0; x < width; ++x) {
            const uint32_t word = pixelWord(p + 4 * x);
            if (word == previous) {
                row[x] = previousIndex;
                continue;
            }
            int index;
            if (kTransparent && transparentWord(word)) {
                index = 0;
            } else {
                const uint32_t slot = slotOf(word);
                index = cache[slot];
                if (index < 0) {
                    index = search.nearest(p[4 * x], p[4 * x + 1], p[4 * x + 2]);
                    cache[slot] = static_cast<int16_t>(index);
                }
            }
            previous = word;
            previousIndex = static_cast<uint8_t>(index);
            row[x] = previousIndex;
        }
    }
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
        // A bucket merged from an empty sample holds no pixel and has no average colour.
        if (sample.count <= 0) {
            continue;
        }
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

    const Search search(colors, first);
    // Locals rather than members or captures: the byte stores below may alias anything they can reach.
    std::vector<int16_t> cacheStorage(kBucketCount, -1);
    int16_t* const cache = cacheStorage.data();
    const bool skipTransparent = transparent;
    const uint8_t* const pixels = raster.pixels.data();
    const int64_t stride = raster.width;

    if (!dither) {
        if (skipTransparent) {
            mapPlain<true>(pixels, stride, bounds, search, cache, target);
        } else {
            mapPlain<false>(pixels, stride, bounds, search, cache, target);
        }
        return;
    }

    std::array<std::array<int, 3>, 256> table{};
    for (size_t i = 0; i < std::min<size_t>(colors.size(), table.size()); ++i) {
        table[i] = {static_cast<int>(colors[i].r), static_cast<int>(colors[i].g),
                    static_cast<int>(colors[i].b)};
    }
    // Two error rows of width + 2 entries, three components each. Entry x + 1 holds column x's error;
    // the margins at 0 and width + 1 swallow what is pushed past the edges.
    const auto rowLength = static_cast<size_t>(3 * (width + 2));
    std::vector<double> errorRows(2 * rowLength, 0.0);
    double* current = errorRows.data();
    double* next = current + rowLength;
    for (int64_t y = 0; y < height; ++y) {
        checkCancellation();
        const uint8_t* p = pixels + 4 * ((bounds.y + y) * stride + bounds.x);
        uint8_t* const row = target + y * width;
        // The error pushed right is carried in registers: it is the only value a pixel needs from the one
        // just before it, and a round trip through memory would lengthen that chain.
        double carryR = 0.0;
        double carryG = 0.0;
        double carryB = 0.0;
        for (int64_t x = 0; x < width; ++x, p += 4) {
            if (skipTransparent && p[3] < 128) {
                row[x] = 0;
                carryR = carryG = carryB = 0.0;
                continue;
            }
            const double* const here = current + 3 * (x + 1);
            const int r = clampedRound(p[0] + (here[0] + carryR));
            const int g = clampedRound(p[1] + (here[1] + carryG));
            const int b = clampedRound(p[2] + (here[2] + carryB));
            const int key =
                bucketOf(static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b));
            int index = cache[key];
            if (index < 0) {
                index = search.nearest(r, g, b);
                cache[key] = static_cast<int16_t>(index);
            }
            row[x] = static_cast<uint8_t>(index);

            const auto& chosen = table[static_cast<size_t>(index)];
            const double er = (r - chosen[0]) / 16.0;
            const double eg = (g - chosen[1]) / 16.0;
            const double eb = (b - chosen[2]) / 16.0;
            carryR = 7 * er;
            carryG = 7 * eg;
            carryB = 7 * eb;
            double* const below = next + 3 * x;
            below[0] += 3 * er;
            below[1] += 3 * eg;
            below[2] += 3 * eb;
            below[3] += 5 * er;
            below[4] += 5 * eg;
            below[5] += 5 * eb;
            below[6] += er;
            below[7] += eg;
            below[8] += eb;
        }
        std::swap(current, next);
        std::fill_n(next, rowLength, 0.0);
    }
}
