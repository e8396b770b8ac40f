// SPDX-License-Identifier: GPL-3.0-or-later
#include "media/GIFOptions.h"

namespace {

// The case of `all` whose label is exactly `text`.
template <typename Case, size_t count>
std::optional<Case> caseLabelled(const std::array<Case, count>& all, std::string_view text) noexcept {
    // Each case's label doubles as its lookup key, so the labels within one enum must differ: with
    // duplicates, the earlier entry of the array would win.
    for (Case each : all) {
        if (label(each) == text) {
            return each;
        }
    }
    return std::nullopt;
}

}  // namespace

// gifFit matches against these same strings, so rewording one also changes the text gifFit
// accepts.
std::string_view label(GIFFit fit) noexcept {
    switch (fit) {
        case GIFFit::fit:
            return "Fit";
        case GIFFit::fill:
            return "Fill";
        case GIFFit::stretch:
            return "Stretch";
        case GIFFit::original:
            return "Original Size";
    }
    // Reached only by a value that is none of the enumerators, such as a cast integer; it gets an
    // empty label.
    return {};
}

// The label need not echo the enumerator: gifLoop("Repeat") gives GIFLoop::count, while
// gifLoop("Count") gives nothing.
std::string_view label(GIFLoop loop) noexcept {
    switch (loop) {
        case GIFLoop::none:
            return "None";
        case GIFLoop::count:
            return "Repeat";
        case GIFLoop::infinite:
            return "Infinite";
    }
    return {};
}

std::string_view label(GIFQuality quality) noexcept {
    switch (quality) {
        case GIFQuality::compact:
            return "Compact";
        case GIFQuality::standard:
            return "Standard";
        case GIFQuality::high:
            return "High";
    }
    return {};
}

// Searches only allGIFFits, so a new case must be added there as well as to label, or its text is
// never found.
std::optional<GIFFit> gifFit(std::string_view text) noexcept {
    return caseLabelled(allGIFFits, text);
}

std::optional<GIFLoop> gifLoop(std::string_view text) noexcept {
    return caseLabelled(allGIFLoops, text);
}

std::optional<GIFQuality> gifQuality(std::string_view text) noexcept {
    return caseLabelled(allGIFQualities, text);
}
