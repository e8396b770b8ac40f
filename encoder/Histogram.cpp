// SPDX-License-Identifier: GPL-3.0-or-later
#include "encoder/Histogram.h"

#include <algorithm>
#include <stdexcept>

#include "encoder/GIFRaster.h"

// Gathers colour statistics from pixels in two forms: sums per 15-bit bucket, and exact counts per
// 24-bit colour. A histogram keeps a flat table on the heap beside a bitset and a count of present
// buckets, which must agree, so adding and merging reach a bucket through slot(). Filling from a
// raster bypasses slot() and derives the bitset and count in one pass at the end. Both raster
// paths first call sampleStep(), which checks the pixel buffer's length.
Histogram::Histogram() : samples_(std::make_unique<std::array<ColorSample, kBucketCount>>()) {}

Histogram::Histogram(const Histogram& other)
    : samples_(std::make_unique<std::array<ColorSample, kBucketCount>>()),
      present_(other.present_),
      size_(other.size_) {
    if (other.samples_) {
        *samples_ = *other.samples_;
    }
}

// Copies first and then moves the copy in, so a failed allocation throws while this histogram
// still has its old contents.
Histogram& Histogram::operator=(const Histogram& other) {
    if (this != &other) {
        Histogram copy(other);
        *this = std::move(copy);
    }
    return *this;
}

Histogram::Histogram(Histogram&& other) noexcept
    : samples_(std::move(other.samples_)), present_(other.present_), size_(other.size_) {
    // Reading the bitset and size leaves the source's values in place, so both are cleared here;
    // otherwise find() on the source would see a present bit and dereference a null table.
    other.present_.reset();
    other.size_ = 0;
}

Histogram& Histogram::operator=(Histogram&& other) noexcept {
    // Without this check a self-move would reach the resets below and wipe the histogram's own
    // bitset and size.
    if (this != &other) {
        samples_ = std::move(other.samples_);
        present_ = other.present_;
        size_ = other.size_;
        other.present_.reset();
        other.size_ = 0;
    }
    return *this;
}

ColorSample& Histogram::slot(int key) noexcept {
    // Only a moved-from histogram lacks its table; absent buckets are kept zeroed.
    if (!samples_) {
        samples_ = std::make_unique<std::array<ColorSample, kBucketCount>>();
    }
    auto index = static_cast<size_t>(key);
    if (!present_[index]) {
        present_[index] = true;
        ++size_;
    }
    return (*samples_)[index];
}

void Histogram::add(RGB colour) noexcept {
    slot(colour.bucket()).add(colour);
}

void Histogram::merge(int key, const ColorSample& sample) noexcept {
    slot(key).merge(sample);
}

void Histogram::merge(const Histogram& other) noexcept {
    if (this == &other) {
        if (!samples_) {
            return;
        }
        for (auto& sample : *samples_) {
            sample.merge(sample);
        }
        return;
    }
    for (int key = 0; key < kBucketCount; ++key) {
        if (other.present_[static_cast<size_t>(key)]) {
            slot(key).merge((*other.samples_)[static_cast<size_t>(key)]);
        }
    }
}

const ColorSample* Histogram::find(int key) const noexcept {
    // The range test comes first because the key indexes the bitset. The bitset in turn guards the
    // table, which is null after a move, when no bit is set.
    if (key < 0 || key >= kBucketCount || !present_[static_cast<size_t>(key)]) {
        return nullptr;
    }
    return &(*samples_)[static_cast<size_t>(key)];
}

std::vector<std::pair<int, ColorSample>> Histogram::entries() const {
    std::vector<std::pair<int, ColorSample>> result;
    result.reserve(static_cast<size_t>(size_));
    for (int key = 0; key < kBucketCount; ++key) {
        if (present_[static_cast<size_t>(key)]) {
            result.emplace_back(key, (*samples_)[static_cast<size_t>(key)]);
        }
    }
    return result;
}

namespace {

// The step between the pixel indices a histogram of `raster` visits, checking that its pixels cover it.
int64_t sampleStep(const GIFRaster& raster, int64_t limit) {
    const int64_t n = raster.width * raster.height;
    if (raster.width < 0 || raster.height < 0 || static_cast<int64_t>(raster.pixels.size()) < 4 * n) {
        throw std::invalid_argument("GIFRaster::histogram: the pixels do not cover the raster's size");
    }
    // Rounds down, so a large raster gets at least `limit` visits: 1,000,000 pixels with a limit
    // of 300,000 give step 3 and 333,334 visits. A limit of 0 or less counts as 1, which leaves
    // only the first pixel.
    const int64_t step = n / std::max<int64_t>(limit, 1);
    return step < 2 ? 1 : step;
}

// The sorted lists `a` and `b` as one, the counts of a colour in both added up.
std::vector<std::pair<uint32_t, int64_t>> combine(const std::vector<std::pair<uint32_t, int64_t>>& a,
                                                  const std::vector<std::pair<uint32_t, int64_t>>& b) {
    std::vector<std::pair<uint32_t, int64_t>> result;
    result.reserve(a.size() + b.size());
    size_t i = 0;
    size_t j = 0;
    while (i < a.size() || j < b.size()) {
        if (j == b.size() || (i < a.size() && a[i].first < b[j].first)) {
            result.push_back(a[i++]);
        } else if (i == a.size() || b[j].first < a[i].first) {
            result.push_back(b[j++]);
        } else {
            result.emplace_back(a[i].first, a[i].second + b[j].second);
            ++i;
            ++j;
        }
    }
    return result;
}

}  // namespace

void ColorCounts::add(const GIFRaster& raster, int64_t limit, int64_t weight) {
    const int64_t step = sampleStep(raster, limit);
    const int64_t n = raster.width * raster.height;
    std::vector<uint32_t> colours;
    // Enough for the visits, which number n / step rounded up: 10 pixels at step 3 visit 0, 3, 6
    // and 9.
    colours.reserve(static_cast<size_t>(n / step + 1));
    const uint8_t* data = raster.pixels.data();
    for (int64_t i = 0; i < n; i += step) {
        const uint8_t* p = data + 4 * i;
        if (p[3] >= 128) {
            colours.push_back(uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2]);
        }
    }
    // Sorting puts equal colours side by side, so the loop below need only compare with the last
    // entry, and it gives the order combine() relies on.
    std::sort(colours.begin(), colours.end());
    std::vector<std::pair<uint32_t, int64_t>> counted;
    const int64_t each = std::max<int64_t>(weight, 1);
    for (size_t k = 0; k < colours.size(); ++k) {
        if (counted.empty() || counted.back().first != colours[k]) {
            counted.emplace_back(colours[k], 0);
        }
        counted.back().second += each;
    }
    entries_ = entries_.empty() ? std::move(counted) : combine(entries_, counted);
}

void ColorCounts::merge(const ColorCounts& other) {
    // combine() builds a separate list, so merging an object with itself works and doubles its
    // counts.
    entries_ = entries_.empty() ? other.entries_ : combine(entries_, other.entries_);
}

Histogram GIFRaster::histogram(int64_t limit) const {
    const int64_t n = width * height;
    const int64_t step = sampleStep(*this, limit);
    Histogram result;
    auto& table = *result.samples_;
    const uint8_t* data = pixels.data();
    for (int64_t i = 0; i < n; i += step) {
        const uint8_t* p = data + 4 * i;
        if (p[3] >= 128) {
            ColorSample& sample = table[static_cast<size_t>(bucketOf(p[0], p[1], p[2]))];
            ++sample.count;
            sample.r += p[0];
            sample.g += p[1];
            sample.b += p[2];
        }
    }
    // Each pixel taken raised its bucket's count, so a count above 0 marks exactly the buckets
    // present.
    for (size_t key = 0; key < table.size(); ++key) {
        if (table[key].count > 0) {
            result.present_[key] = true;
            ++result.size_;
        }
    }
    return result;
}
