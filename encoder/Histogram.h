// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "encoder/Color.h"

// A map from 15-bit bucket key (RGB::bucket) to the ColorSample of the pixels in that bucket.
// Stored as a flat table of all 32768 buckets, so entries always come out in ascending key order.
// A moved-from histogram is empty and usable.
class Histogram {
public:
    Histogram();
    Histogram(const Histogram& other);
    Histogram& operator=(const Histogram& other);
    Histogram(Histogram&& other) noexcept;
    Histogram& operator=(Histogram&& other) noexcept;

    // Adds one pixel of `colour` (components 0...255) to its bucket, creating the bucket if absent.
    void add(RGB colour) noexcept;

    // Merges `sample` into bucket `key` (0...32767), creating the bucket if absent.
    void merge(int key, const ColorSample& sample) noexcept;

    // Merges every bucket of `other` into this histogram.
    void merge(const Histogram& other) noexcept;

    // The sample of bucket `key`, or nullptr when the bucket is absent.
    const ColorSample* find(int key) const noexcept;

    // Number of buckets present.
    int64_t size() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0; }

    // The present buckets as (key, sample) in ascending key order.
    std::vector<std::pair<int, ColorSample>> entries() const;

private:
    friend struct GIFRaster;  // fills a fresh table directly, without the per-pixel bookkeeping

    ColorSample& slot(int key) noexcept;

    std::unique_ptr<std::array<ColorSample, kBucketCount>> samples_;
    std::bitset<kBucketCount> present_;
    int64_t size_ = 0;
};

struct GIFRaster;

// Pixel counts of exact colours, for a palette that keeps the colours a bucket would merge: the few
// flat colours of a screen, the steps of a smooth gradient. Kept as a sorted list, so entries always
// come out in ascending order of colour.
class ColorCounts {
public:
    // Adds the opaque pixels among those GIFRaster::histogram(limit) visits, each counted `weight` (at
    // least 1) times. Throws std::invalid_argument as that does.
    void add(const GIFRaster& raster, int64_t limit, int64_t weight);

    // Adds the counts of `other`, as adding its rasters here would have.
    void merge(const ColorCounts& other);

    // The colours present as (0xRRGGBB, pixels) in ascending order of colour.
    const std::vector<std::pair<uint32_t, int64_t>>& entries() const noexcept { return entries_; }

private:
    std::vector<std::pair<uint32_t, int64_t>> entries_;
};
