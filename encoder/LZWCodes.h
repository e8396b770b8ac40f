// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <cstring>

// The parts the LZW coders share: the string table and the bit packing. Internal to the encoder.
namespace lzw {

constexpr int kMaxCodeBits = 12;
constexpr uint32_t kMaxCode = (1u << kMaxCodeBits) - 1;

// Open-addressed string table: 8192 slots for at most 4096 strings keeps probes short and the whole
// table (32 KB) in L1, where a flat 4096 × 256 table would not fit.
class StringTable {
public:
    StringTable() { clear(); }

    void clear() noexcept { std::memset(slots_.data(), 0xFF, sizeof(slots_)); }

    // The code of the string `key` (prefix × 256 + index), or -1; on a miss `slot` is where the key
    // would go, for insert().
    int find(uint32_t key, uint32_t& slot) const noexcept {
        for (slot = hash(key);; slot = (slot + 1) & kMask) {
            const uint32_t entry = slots_[slot];
            if (entry == kEmpty) {
                return -1;
            }
            if ((entry >> kMaxCodeBits) == key) {
                return static_cast<int>(entry & kMaxCode);
            }
        }
    }

    // Adds `key` with `code` at the `slot` its failed find() gave.
    void insert(uint32_t slot, uint32_t key, uint32_t code) noexcept {
        slots_[slot] = (key << kMaxCodeBits) | code;
    }

private:
    static constexpr uint32_t kSize = 8192;
    static constexpr uint32_t kMask = kSize - 1;
    static constexpr uint32_t kEmpty = 0xFFFFFFFF;  // a key has 20 bits, so no entry is all ones

    // The key's top ten bits folded onto its low ones: no multiply, since the lookup is one step of a
    // chain that runs from index to index. Measured against other folds on photographs and flat
    // pictures at 4 and 8 bits per index, it keeps probes near 1.2 on all of them.
    static uint32_t hash(uint32_t key) noexcept { return ((key >> 10) ^ key) & kMask; }

    std::array<uint32_t, kSize> slots_;
};

// Packs codes least significant bit first into a buffer sized in advance for the worst case.
class BitWriter {
public:
    explicit BitWriter(uint8_t* out) noexcept : out_(out), start_(out) {}

    void put(uint32_t code, int width) noexcept {
        accumulator_ |= static_cast<uint64_t>(code) << bits_;
        bits_ += width;
        if (bits_ >= 32) {
            uint32_t word = static_cast<uint32_t>(accumulator_);
            out_[0] = static_cast<uint8_t>(word);
            out_[1] = static_cast<uint8_t>(word >> 8);
            out_[2] = static_cast<uint8_t>(word >> 16);
            out_[3] = static_cast<uint8_t>(word >> 24);
            out_ += 4;
            accumulator_ >>= 32;
            bits_ -= 32;
        }
    }

    // Writes the remaining bits, the last byte padded with zeros; returns the number of bytes written.
    size_t finish() noexcept {
        while (bits_ > 0) {
            *out_++ = static_cast<uint8_t>(accumulator_);
            accumulator_ >>= 8;
            bits_ -= 8;
        }
        return static_cast<size_t>(out_ - start_);
    }

private:
    uint8_t* out_;
    uint8_t* start_;
    uint64_t accumulator_ = 0;
    int bits_ = 0;
};

}  // namespace lzw
