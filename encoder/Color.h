// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

// One opaque colour, components 0...255.
struct RGB {
    int64_t r = 0;
    int64_t g = 0;
    int64_t b = 0;

    static const RGB black;

    // 15-bit key of the top five bits of each component, red highest: 0...32767.
    constexpr int bucket() const noexcept {
        return static_cast<int>(((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
    }

    friend constexpr bool operator==(const RGB&, const RGB&) = default;
};

inline constexpr RGB RGB::black{0, 0, 0};

// Number of distinct bucket keys.
inline constexpr int kBucketCount = 32768;

// 15-bit bucket key of raw component bytes; the same key as RGB::bucket.
constexpr int bucketOf(uint8_t r, uint8_t g, uint8_t b) noexcept {
    return ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
}

// A running sum over pixels of similar colour.
struct ColorSample {
    int64_t count = 0;
    int64_t r = 0;
    int64_t g = 0;
    int64_t b = 0;

    void add(RGB colour) noexcept {
        ++count;
        r += colour.r;
        g += colour.g;
        b += colour.b;
    }

    void merge(const ColorSample& other) noexcept {
        count += other.count;
        r += other.r;
        g += other.g;
        b += other.b;
    }

    // Average colour, truncated toward zero. Only meaningful when count > 0.
    RGB color() const noexcept { return {r / count, g / count, b / count}; }

    friend constexpr bool operator==(const ColorSample&, const ColorSample&) = default;
};

template <>
struct std::hash<RGB> {
    size_t operator()(const RGB& c) const noexcept {
        size_t h = std::hash<int64_t>{}(c.r);
        h = h * 31 + std::hash<int64_t>{}(c.g);
        return h * 31 + std::hash<int64_t>{}(c.b);
    }
};
