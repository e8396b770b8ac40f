// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// A random (version 4) UUID.
class Uuid {
public:
    // The nil UUID; use Uuid::make() for a fresh one.
    constexpr Uuid() = default;

    // A fresh random UUID. Safe to call from any thread.
    static Uuid make();

    // The usual 36-character text form, upper-case hexadecimal.
    std::string text() const;

    const std::array<uint8_t, 16>& bytes() const noexcept { return bytes_; }
    friend constexpr auto operator<=>(const Uuid&, const Uuid&) = default;

private:
    std::array<uint8_t, 16> bytes_{};
};

template <>
struct std::hash<Uuid> {
    size_t operator()(const Uuid& id) const noexcept {
        size_t h = 0;
        for (uint8_t byte : id.bytes()) {
            h = h * 131 + byte;
        }
        return h;
    }
};
