// SPDX-License-Identifier: GPL-3.0-or-later
#include "encoder/Histogram.h"

#include <algorithm>
#include <stdexcept>

#include "encoder/GIFRaster.h"

Histogram::Histogram() : samples_(std::make_unique<std::array<ColorSample, kBucketCount>>()) {}

Histogram::Histogram(const Histogram& other)
    : samples_(std::make_unique<std::array<ColorSample, kBucketCount>>()),
      present_(other.present_),
      size_(other.size_) {
    if (other.samples_) {
        *samples_ = *other.samples_;
    }
}

Histogram& Histogram::operator=(const Histogram& other) {
    if (this != &other) {
        Histogram copy(other);
        *this = std::move(copy);
    }
    return *this;
}

Histogram::Histogram(Histogram&& other) noexcept
    : samples_(std::move(other.samples_)), present_(other.present_), size_(other.size_) {
    other.present_.reset();
    other.size_ = 0;
}

Histogram& Histogram::operator=(Histogram&& other) noexcept {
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

Histogram GIFRaster::histogram(int64_t limit) const {
    const int64_t n = width * height;
    if (width < 0 || height < 0 || static_cast<int64_t>(pixels.size()) < 4 * n) {
        throw std::invalid_argument("GIFRaster::histogram: the pixels do not cover the raster's size");
    }
    int64_t step = n / std::max<int64_t>(limit, 1);
    if (step < 2) {
        step = 1;
    }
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
    for (size_t key = 0; key < table.size(); ++key) {
        if (table[key].count > 0) {
            result.present_[key] = true;
            ++result.size_;
        }
    }
    return result;
}
