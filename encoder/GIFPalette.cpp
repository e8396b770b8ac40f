// SPDX-License-Identifier: GPL-3.0-or-later
#include "encoder/GIFPalette.h"

#include <algorithm>
#include <array>
#include <bit>
#include <bitset>
#include <cstdint>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include "encoder/Cancellation.h"
#include "encoder/ColorSearch.h"

namespace {

// Cells of 64 levels a side: finer cells have shorter lists but cost more to make than they save on
// pictures of a few thousand buckets, when the lists last for one call.
using Search = colorsearch::Search<6>;
using colorsearch::pairWord;
using colorsearch::pixelWord;
using colorsearch::transparentWord;

// One histogram bucket in the median cut: its average colour, computed once, and its sample's place.
// Kept to eight bytes, since the sorts move these and not the samples.
struct Item {
    uint32_t sample;
    std::array<uint8_t, 3> average;
};

// A median-cut box: the items [begin, end) of one of the two working arrays.
struct Box {
    size_t begin = 0;
    size_t end = 0;
    size_t buffer = 0;  // which working array holds the items
    int64_t count = 0;  // pixels in the box
    int channel = 0;    // 0 red, 1 green, 2 blue
    int sortedBy = -1;  // the channel its items are already in stable order of, or -1
    int64_t score = 0;

    size_t size() const noexcept { return end - begin; }
};

// Smallest and largest value of each of `channels` among items[begin, end).
template <size_t N>
void widen(const Item* items, size_t begin, size_t end, const std::array<size_t, N>& channels,
           std::array<int, 3>& low, std::array<int, 3>& high) noexcept {
    for (size_t i = begin; i < end; ++i) {
        for (const size_t c : channels) {
            low[c] = std::min<int>(low[c], items[i].average[c]);
            high[c] = std::max<int>(high[c], items[i].average[c]);
        }
    }
}

// The median cut of a histogram's buckets. A box is sorted from its array into the other one, at the
// same place, so that no sorted range is copied back; its halves stay there.
class MedianCut {
public:
    // `items` names each of `samples` once.
    MedianCut(std::vector<ColorSample> samples, std::vector<Item> items)
        : samples_(std::move(samples)), buffers_{std::move(items), std::vector<Item>(samples_.size())} {}

    // The colours of at most `target` boxes, in list order.
    std::vector<RGB> colors(int64_t target) {
        // The list only ever loses a box or gains two at its end, so list order is the order in which
        // boxes were made: the list is every box made, less those split, and among boxes of equal
        // score the first in the list is the one made first. A heap on (score, first made) picks it.
        std::vector<Box> boxes;
        std::vector<bool> split;
        using Claim = std::pair<int64_t, size_t>;  // score, and the box's place counted down
        std::vector<Claim> claims;
        const auto add = [&](const Box& box) {
            if (box.size() > 1) {
                claims.emplace_back(box.score, SIZE_MAX - boxes.size());
                std::push_heap(claims.begin(), claims.end());
            }
            boxes.push_back(box);
            split.push_back(false);
        };
        if (!samples_.empty()) {
            int64_t count = 0;
            for (const ColorSample& sample : samples_) {
                count += sample.count;
            }
            add(make(0, buffers_[0].size(), 0, count, -1));
        }
        int64_t listed = boxes.empty() ? 0 : 1;
        while (listed < target && !claims.empty()) {
            std::pop_heap(claims.begin(), claims.end());
            const size_t best = SIZE_MAX - claims.back().second;
            claims.pop_back();
            split[best] = true;
            ++listed;
            Box box = boxes[best];
            // A stable sort of items already in that order would leave them as they are.
            if (box.sortedBy != box.channel) {
                sort(box);
            }
            const Item* const items = buffers_[box.buffer].data();
            const int64_t half = box.count / 2;
            const size_t last = box.size() - 1;
            size_t k = 1;
            int64_t running = samples_[items[box.begin].sample].count;
            while (running < half && k < last) {
                running += samples_[items[box.begin + k].sample].count;
                ++k;
            }
            add(make(box.begin, box.begin + k, box.buffer, running, box.channel));
            add(make(box.begin + k, box.end, box.buffer, box.count - running, box.channel));
        }
        std::vector<RGB> result;
        result.reserve(boxes.size());
        for (size_t b = 0; b < boxes.size(); ++b) {
            if (split[b]) {
                continue;
            }
            const Box& box = boxes[b];
            ColorSample total;
            for (size_t i = box.begin; i < box.end; ++i) {
                total.merge(samples_[buffers_[box.buffer][i].sample]);
            }
            result.push_back(total.color());
        }
        return result;
    }

private:
    Box make(size_t begin, size_t end, size_t buffer, int64_t count, int sortedBy) const noexcept {
        Box box{begin, end, buffer, count, 0, sortedBy, 0};
        const Item* const items = buffers_[buffer].data();
        std::array<int, 3> low{255, 255, 255};
        std::array<int, 3> high{0, 0, 0};
        if (sortedBy < 0) {
            widen<3>(items, begin, end, {0, 1, 2}, low, high);
        } else {
            // Sorted along one channel, the box has its extremes there at its ends.
            const auto sorted = static_cast<size_t>(sortedBy);
            low[sorted] = items[begin].average[sorted];
            high[sorted] = items[end - 1].average[sorted];
            widen<2>(items, begin, end, {(sorted + 1) % 3, (sorted + 2) % 3}, low, high);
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
        box.score = range * count;
        return box;
    }

    // Stable counting sort of the box's items by its channel, into the other array. The two halves of
    // the range scatter side by side, each with its own next place per value (the second half's after
    // all of the first half's), so that two items of equal value in a row do not wait on each other.
    void sort(Box& box) noexcept {
        const Item* const from = buffers_[box.buffer].data();
        Item* const to = buffers_[1 - box.buffer].data() + box.begin;
        const auto c = static_cast<size_t>(box.channel);
        const size_t half = box.size() / 2;
        const Item* const low = from + box.begin;
        const Item* const high = low + half;
        const size_t highSize = box.size() - half;
        std::array<uint32_t, 256> lowPlace{};
        std::array<uint32_t, 256> highPlace{};
        for (size_t i = 0; i < half; ++i) {
            ++lowPlace[low[i].average[c]];
        }
        for (size_t i = 0; i < highSize; ++i) {
            ++highPlace[high[i].average[c]];
        }
        uint32_t place = 0;
        for (size_t v = 0; v < 256; ++v) {
            const uint32_t lowCount = lowPlace[v];
            const uint32_t highCount = highPlace[v];
            lowPlace[v] = place;
            highPlace[v] = place + lowCount;
            place += lowCount + highCount;
        }
        for (size_t i = 0; i < half; ++i) {
            to[lowPlace[low[i].average[c]]++] = low[i];
            to[highPlace[high[i].average[c]]++] = high[i];
        }
        if (highSize > half) {
            to[highPlace[high[half].average[c]]] = high[half];
        }
        box.buffer = 1 - box.buffer;
    }

    std::vector<ColorSample> samples_;
    std::array<std::vector<Item>, 2> buffers_;
};

// Cache slot of a pixel word. Any one-to-one numbering of the buckets will do, since the cache lives
// for one call only; this one takes the top five bits of each byte of the word in place.
uint32_t slotOf(uint32_t word) noexcept {
    return ((word >> 3) & 0x1Fu) | ((word >> 6) & 0x3E0u) | ((word >> 9) & 0x7C00u);
}

// The slots of a pair of pixels (pairWord) at once, the first in the low half.
uint64_t slotPair(uint64_t pair) noexcept {
    return ((pair >> 3) & 0x0000001F'0000001Fu) | ((pair >> 6) & 0x000003E0'000003E0u) |
           ((pair >> 9) & 0x00007C00'00007C00u);
}

// Whether both pixels of a pair have an alpha of 128 or more.
bool opaquePair(uint64_t pair) noexcept {
    return (pair & 0x80000000'80000000u) == 0x80000000'80000000u;
}

// The per-call map from bucket to palette index. One byte per bucket keeps the table at 32 KB, near
// the first-level cache; since 255, the empty mark, is also an index, buckets that truly hold 255 are
// flagged beside it.
class BucketCache {
public:
    BucketCache() : indices_(kBucketCount, kMaybeEmpty) {}

    // Marks an empty slot, or one that holds 255.
    static constexpr uint8_t kMaybeEmpty = 255;

    // The byte stored for `slot`: its index, unless kMaybeEmpty, when find() tells.
    uint8_t peek(uint32_t slot) const noexcept { return indices_[slot]; }

    // The index stored for `slot` (0...32767), or -1.
    int find(uint32_t slot) const noexcept {
        const uint8_t index = indices_[slot];
        if (index != kMaybeEmpty) {
            return index;
        }
        return holds255_[slot] ? 255 : -1;
    }

    void store(uint32_t slot, int index) noexcept {
        indices_[slot] = static_cast<uint8_t>(index);
        if (index == kMaybeEmpty) {
            holds255_[slot] = true;
        }
    }

private:
    std::vector<uint8_t> indices_;
    std::bitset<kBucketCount> holds255_;
};

// Mapping without dithering. A pixel whose four bytes repeat the previous pixel's takes the same index
// without a lookup: the two share a bucket, whose cache entry never changes within a call. The state
// carries over from row to row for the same reason.
template <bool kTransparent>
class PlainMapper {
public:
    PlainMapper(Search& search, BucketCache& cache, uint32_t firstWord) noexcept
        : search_(search), cache_(cache), previous_(~firstWord) {}

    // Maps the `width` pixels at `p` into `out`.
    void row(const uint8_t* p, uint8_t* out, int64_t width) noexcept {
        uint32_t previous = previous_;
        uint8_t index = index_;
        int64_t x = 0;
        while (x < width) {
            // Four pixels at a time while the first does not repeat its predecessor (which starts a run)
            // and all hit the cache: two loads, two computations of two slots each. Anything else takes
            // the single steps below, in order.
            while (x + 4 <= width) {
                const uint64_t low = pairWord(p + 4 * x);
                const uint64_t high = pairWord(p + 4 * x + 8);
                if (static_cast<uint32_t>(low) == previous ||
                    (kTransparent && !(opaquePair(low) && opaquePair(high)))) {
                    break;
                }
                const uint64_t lowSlots = slotPair(low);
                const uint64_t highSlots = slotPair(high);
                const uint8_t a = cache_.peek(static_cast<uint32_t>(lowSlots));
                const uint8_t b = cache_.peek(static_cast<uint32_t>(lowSlots >> 32));
                const uint8_t c = cache_.peek(static_cast<uint32_t>(highSlots));
                const uint8_t d = cache_.peek(static_cast<uint32_t>(highSlots >> 32));
                if ((a == BucketCache::kMaybeEmpty) | (b == BucketCache::kMaybeEmpty) |
                    (c == BucketCache::kMaybeEmpty) | (d == BucketCache::kMaybeEmpty)) {
                    break;
                }
                out[x] = a;
                out[x + 1] = b;
                out[x + 2] = c;
                out[x + 3] = d;
                previous = static_cast<uint32_t>(high >> 32);
                index = d;
                x += 4;
            }
            if (x == width) {
                break;
            }
            const uint32_t word = pixelWord(p + 4 * x);
            if (word != previous) {
                index = lookUp(word, p + 4 * x);
                previous = word;
                out[x++] = index;
                continue;
            }
            // A repeat usually starts a run: four pixels at a time while they last.
            const uint64_t pair = uint64_t{previous} << 32 | previous;
            const uint32_t quad = index * 0x01010101u;
            while (x + 4 <= width && ((pairWord(p + 4 * x) ^ pair) | (pairWord(p + 4 * x + 8) ^ pair)) == 0) {
                std::memcpy(out + x, &quad, sizeof quad);
                x += 4;
            }
            while (x < width && pixelWord(p + 4 * x) == previous) {
                out[x++] = index;
            }
        }
        previous_ = previous;
        index_ = index;
    }

private:
    uint8_t lookUp(uint32_t word, const uint8_t* p) noexcept {
        if (kTransparent && transparentWord(word)) {
            return 0;
        }
        const uint32_t slot = slotOf(word);
        int index = cache_.find(slot);
        if (index < 0) {
            index = search_.nearest(p[0], p[1], p[2], hint_);
            cache_.store(slot, index);
            hint_ = index;
        }
        return static_cast<uint8_t>(index);
    }

    Search& search_;
    BucketCache& cache_;
    uint32_t previous_;  // the last pixel's word; at the start the complement of the first, so it differs
    uint8_t index_ = 0;
    int hint_ = -1;  // the entry found by the last search, often near the next one's answer
};

}  // namespace

int GIFPalette::tableBits() const noexcept {
    int bits = 1;
    while ((size_t{1} << bits) < colors.size()) {
        ++bits;
    }
    return bits;
}

namespace {

// The median cut of `samples`, each named once by `items`, into at most `maximum` colours counting the
// transparent entry.
GIFPalette cut(std::vector<ColorSample> samples, std::vector<Item> items, int64_t maximum, bool transparent) {
    const int64_t target = transparent ? maximum - 1 : maximum;
    const std::vector<RGB> boxColors = MedianCut(std::move(samples), std::move(items)).colors(target);

    GIFPalette palette;
    palette.transparent = transparent;
    palette.colors.reserve(boxColors.size() + 1);
    if (transparent) {
        palette.colors.push_back(RGB::black);
    }
    palette.colors.insert(palette.colors.end(), boxColors.begin(), boxColors.end());
    if (palette.colors.empty()) {
        palette.colors.push_back(RGB::black);
    }
    return palette;
}

}  // namespace

GIFPalette GIFPalette::make(const Histogram& histogram, int64_t maximum, bool transparent) {
    std::vector<ColorSample> samples;
    std::vector<Item> items;
    samples.reserve(static_cast<size_t>(histogram.size()));
    items.reserve(static_cast<size_t>(histogram.size()));
    for (const auto& [key, sample] : histogram.entries()) {
        // A bucket merged from an empty sample holds no pixel and has no average colour.
        if (sample.count <= 0) {
            continue;
        }
        const RGB average = sample.color();
        items.push_back({static_cast<uint32_t>(samples.size()),
                         {static_cast<uint8_t>(average.r), static_cast<uint8_t>(average.g),
                          static_cast<uint8_t>(average.b)}});
        samples.push_back(sample);
    }
    return cut(std::move(samples), std::move(items), maximum, transparent);
}

GIFPalette GIFPalette::make(const ColorCounts& counts, int64_t maximum, bool transparent) {
    std::vector<ColorSample> samples;
    std::vector<Item> items;
    samples.reserve(counts.entries().size());
    items.reserve(counts.entries().size());
    for (const auto& [colour, count] : counts.entries()) {
        const std::array<uint8_t, 3> value{static_cast<uint8_t>(colour >> 16), static_cast<uint8_t>(colour >> 8),
                                           static_cast<uint8_t>(colour)};
        items.push_back({static_cast<uint32_t>(samples.size()), value});
        samples.push_back({count, value[0] * count, value[1] * count, value[2] * count});
    }
    return cut(std::move(samples), std::move(items), maximum, transparent);
}

GIFPalette GIFPalette::refined(const ColorCounts& counts, int rounds, int threads) const {
    GIFPalette result = *this;
    const size_t first = transparent ? 1 : 0;
    const auto& entries = counts.entries();
    // Fewer colours than this a thread are searched on one: starting a thread costs more.
    constexpr size_t kLeastShare = 4096;
    const size_t parts = std::clamp<size_t>(entries.size() / kLeastShare, 1, static_cast<size_t>(std::max(threads, 1)));
    for (int round = 0; round < rounds && first < result.colors.size(); ++round) {
        // Each part of the colours sums its nearest entries' colours on its own; the sums are exact, so
        // adding the parts' gives what one pass would.
        std::vector<std::vector<ColorSample>> sums(parts, std::vector<ColorSample>(result.colors.size()));
        const auto sumPart = [&](size_t part) {
            // Colours come in ascending order, so the last one's entry is a near hint, and coarse cells
            // are made at once.
            Search search(result.colors, first);
            std::vector<ColorSample>& own = sums[part];
            int hint = -1;
            const size_t end = entries.size() * (part + 1) / parts;
            for (size_t k = entries.size() * part / parts; k < end; ++k) {
                const auto& [colour, count] = entries[k];
                const int r = static_cast<int>(colour >> 16);
                const int g = static_cast<int>((colour >> 8) & 0xFF);
                const int b = static_cast<int>(colour & 0xFF);
                hint = search.nearest(r, g, b, hint);
                own[static_cast<size_t>(hint)].merge({count, r * count, g * count, b * count});
            }
        };
        std::vector<std::exception_ptr> failures(parts);
        {
            std::vector<std::jthread> helpers;
            for (size_t part = 1; part < parts; ++part) {
                helpers.emplace_back([&, part] {
                    try {
                        sumPart(part);
                    } catch (...) {
                        failures[part] = std::current_exception();
                    }
                });
            }
            sumPart(0);
        }
        for (const std::exception_ptr& failure : failures) {
            if (failure) {
                std::rethrow_exception(failure);
            }
        }
        for (size_t part = 1; part < parts; ++part) {
            for (size_t i = 0; i < result.colors.size(); ++i) {
                sums[0][i].merge(sums[part][i]);
            }
        }
        bool moved = false;
        for (size_t i = first; i < result.colors.size(); ++i) {
            const ColorSample& s = sums[0][i];
            if (s.count > 0) {
                // Rounded, not truncated: the average of a few close colours stays among them.
                const RGB average{(2 * s.r + s.count) / (2 * s.count), (2 * s.g + s.count) / (2 * s.count),
                                  (2 * s.b + s.count) / (2 * s.count)};
                moved = moved || !(average == result.colors[i]);
                result.colors[i] = average;
            }
        }
        if (!moved) {
            break;
        }
    }
    return result;
}

std::vector<uint8_t> GIFPalette::indices(const GIFRaster& raster, const GIFRect& bounds, bool dither) const {
    std::vector<uint8_t> out;
    indices(raster, bounds, dither, out);
    return out;
}

void GIFPalette::indices(const GIFRaster& raster, const GIFRect& bounds, bool dither,
                         std::vector<uint8_t>& out) const {
    colorsearch::checkBounds(raster, bounds, "GIFPalette::indices");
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

    Search search(colors, first);
    // Locals rather than members or captures: the byte stores below may alias anything they can reach.
    BucketCache cache;
    const bool skipTransparent = transparent;
    const uint8_t* const pixels = raster.pixels.data();
    const int64_t stride = raster.width;

    if (!dither) {
        const uint32_t firstWord =
            height > 0 && width > 0 ? pixelWord(pixels + 4 * (bounds.y * stride + bounds.x)) : 0;
        const auto run = [&](auto& mapper) {
            for (int64_t y = 0; y < height; ++y) {
                checkCancellation();
                mapper.row(pixels + 4 * ((bounds.y + y) * stride + bounds.x), target + y * width, width);
            }
        };
        if (skipTransparent) {
            PlainMapper<true> mapper(search, cache, firstWord);
            run(mapper);
        } else {
            PlainMapper<false> mapper(search, cache, firstWord);
            run(mapper);
        }
        return;
    }

    int hint = -1;
    colorsearch::diffuse(raster, bounds, colors, skipTransparent, target, [&](int r, int g, int b) {
        const int key = bucketOf(static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b));
        int index = cache.find(static_cast<uint32_t>(key));
        if (index < 0) {
            index = search.nearest(r, g, b, hint);
            cache.store(static_cast<uint32_t>(key), index);
        }
        hint = index;
        return index;
    });
}
