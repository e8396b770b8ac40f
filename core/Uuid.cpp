// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/Uuid.h"

#include <random>

namespace {

// One generator per thread, so that making identifiers needs no lock.
std::mt19937_64& generator() {
    thread_local std::mt19937_64 engine = [] {
        std::random_device device;
        // One draw would leave few possible starting states for the engine; eight are mixed to
        // seed it.
        std::seed_seq seeds{device(), device(), device(), device(), device(), device(), device(), device()};
        return std::mt19937_64(seeds);
    }();
    return engine;
}

}  // namespace

Uuid Uuid::make() {
    Uuid id;
    std::mt19937_64& engine = generator();
    // Two 64-bit words fill the 16 bytes, at offsets 0 and 8, lowest byte first.
    for (size_t offset = 0; offset < id.bytes_.size(); offset += 8) {
        uint64_t word = engine();
        for (size_t i = 0; i < 8; ++i) {
            id.bytes_[offset + i] = static_cast<uint8_t>(word >> (8 * i));
        }
    }
    // The low four bits stay random: 0xA7 becomes 0x47.
    id.bytes_[6] = static_cast<uint8_t>((id.bytes_[6] & 0x0F) | 0x40);  // version 4
    id.bytes_[8] = static_cast<uint8_t>((id.bytes_[8] & 0x3F) | 0x80);  // RFC 4122 variant
    return id;
}

std::string Uuid::text() const {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(36);
    for (size_t i = 0; i < bytes_.size(); ++i) {
        // Dashes before these bytes group the 32 digits as 8-4-4-4-12, which gives the 36
        // characters reserved above.
        if (i == 4 || i == 6 || i == 8 || i == 10) {
            text.push_back('-');
        }
        text.push_back(digits[bytes_[i] >> 4]);
        text.push_back(digits[bytes_[i] & 0x0F]);
    }
    return text;
}
