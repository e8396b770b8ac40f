// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/ByteCount.h"

#include <array>
#include <string_view>

namespace {

struct Unit {
    std::string_view name;
    uint64_t divisor;
    int decimals;
};

// Must stay in ascending order, since magnitude takes the first unit that fits. Each divisor is a
// multiple of 10^decimals, so the step derived from it is exact.
constexpr std::array<Unit, 6> units{{
    {"KB", 1'000ULL, 0},
    {"MB", 1'000'000ULL, 1},
    {"GB", 1'000'000'000ULL, 2},
    {"TB", 1'000'000'000'000ULL, 2},
    {"PB", 1'000'000'000'000'000ULL, 2},
    {"EB", 1'000'000'000'000'000'000ULL, 2},
}};

constexpr uint64_t power10(int exponent) {
    uint64_t value = 1;
    for (int i = 0; i < exponent; ++i) {
        value *= 10;
    }
    return value;
}

// `value` / `step` rounded to the nearest integer, halves up, without overflow.
constexpr uint64_t roundedQuotient(uint64_t value, uint64_t step) {
    // Comparing the remainder avoids adding half a step to a value near the maximum. With step 5
    // the threshold is 3: remainder 2 rounds down, 3 rounds up.
    return value / step + (value % step >= step - step / 2 ? 1 : 0);
}

std::string magnitude(uint64_t bytes) {
    if (bytes == 0) {
        return "Zero KB";
    }
    if (bytes == 1) {
        return "1 byte";
    }
    if (bytes < 1000) {
        return std::to_string(bytes) + " bytes";
    }
    for (size_t u = 0; u < units.size(); ++u) {
        const Unit& unit = units[u];
        const uint64_t scale = power10(unit.decimals);
        // Counts in units of the last decimal shown: 1,234,567 bytes give 1235 KB, which is too
        // many, then 12 tenths of a MB, shown as 1.2 MB.
        const uint64_t scaled = roundedQuotient(bytes, unit.divisor / scale);
        // 999.96 MB reads as 1 GB, not 1000 MB.
        if (scaled >= 1000 * scale && u + 1 < units.size()) {
            continue;
        }
        std::string text = std::to_string(scaled / scale);
        if (unit.decimals > 0) {
            std::string fraction = std::to_string(scaled % scale);
            // Restores leading zeros lost in the number: 105 hundredths leave 5, padded to 05, for
            // 1.05 GB. The remainder is below scale, so the padding count cannot go negative.
            fraction.insert(0, static_cast<size_t>(unit.decimals) - fraction.size(), '0');
            while (!fraction.empty() && fraction.back() == '0') {
                fraction.pop_back();
            }
            if (!fraction.empty()) {
                text += "." + fraction;
            }
        }
        return text + " " + std::string(unit.name);
    }
    // Not reached, because the largest unit returns whatever its size.
    return {};
}

}  // namespace

std::string formatByteCount(int64_t bytes) {
    if (bytes < 0) {
        // Through unsigned arithmetic so that the most negative value has a magnitude too.
        std::string text(1, '-');
        // The lowest int64_t value becomes 2^63 here and reads as -9.22 EB.
        text += magnitude(0 - static_cast<uint64_t>(bytes));
        return text;
    }
    return magnitude(static_cast<uint64_t>(bytes));
}
