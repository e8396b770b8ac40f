// SPDX-License-Identifier: GPL-3.0-or-later
#include "media/GIFOptions.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>
#include <vector>

namespace {

// One expected pairing of an enum value with its label. The rows are a second, independent list,
// so a renamed label or a reordered array shows up as a mismatch.
template <typename Case>
struct LabelRow {
    Case value;
    std::string_view text;
};

// Every case in `all` has the label of its row, in the rows' order, and that label converts back.
template <typename Case, size_t count, typename Parse>
void expectLabels(const std::array<Case, count>& all, const std::vector<LabelRow<Case>>& rows, Parse parse) {
    // Fatal on purpose: the loop uses one index for both sequences, and a shorter array would be
    // read past its end.
    ASSERT_EQ(all.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].text);
        EXPECT_EQ(all[i], rows[i].value);
        EXPECT_EQ(label(rows[i].value), rows[i].text);
        // The parser returns an optional, so an unknown label compares unequal here instead of
        // being dereferenced.
        EXPECT_EQ(parse(rows[i].text), std::optional<Case>(rows[i].value));
    }
}

}  // namespace

TEST(GIFOptionsLabels, EveryCaseKeepsItsOrderAndRoundTripsThroughItsLabel) {
    // A label can differ from the enumerator's name: original reads "Original Size", and count
    // below reads "Repeat".
    expectLabels<GIFFit>(allGIFFits,
                         {{GIFFit::fit, "Fit"},
                          {GIFFit::fill, "Fill"},
                          {GIFFit::stretch, "Stretch"},
                          {GIFFit::original, "Original Size"}},
                         gifFit);
    expectLabels<GIFLoop>(
        allGIFLoops, {{GIFLoop::none, "None"}, {GIFLoop::count, "Repeat"}, {GIFLoop::infinite, "Infinite"}},
        gifLoop);
    expectLabels<GIFQuality>(
        allGIFQualities,
        {{GIFQuality::compact, "Compact"}, {GIFQuality::standard, "Standard"}, {GIFQuality::high, "High"}},
        gifQuality);
}

TEST(GIFOptionsLabels, OnlyTheExactLabelConverts) {
    // Near misses: wrong case, a space at either end, a missing inner space, the bare enumerator
    // name and no text at all. A parser that trimmed or folded case would accept some of them.
    for (std::string_view text : {"original size", "original", "Original", "ORIGINAL SIZE", "fit", " Fit",
                                  "Fit ", "OriginalSize", ""}) {
        EXPECT_EQ(gifFit(text), std::nullopt) << '"' << text << '"';
    }
    for (std::string_view text : {"none", "count", "repeat", "infinite", "Forever", ""}) {
        EXPECT_EQ(gifLoop(text), std::nullopt) << '"' << text << '"';
    }
    for (std::string_view text : {"compact", "standard", "high", "Low", ""}) {
        EXPECT_EQ(gifQuality(text), std::nullopt) << '"' << text << '"';
    }
}

TEST(GIFOptionsQuality, HighHasTheSameColourBudgetAsStandard) {
    EXPECT_EQ(colors(GIFQuality::compact), 64);
    EXPECT_EQ(colors(GIFQuality::standard), 256);
    // Compared with standard and not with 256 again: the rule is that both share one budget, so
    // they have to change together.
    EXPECT_EQ(colors(GIFQuality::high), colors(GIFQuality::standard));
}

TEST(GIFOptionsDefaults, AreTheDocumentedOnes) {
    GIFOptions options;
    EXPECT_EQ(options.width, 640);
    EXPECT_EQ(options.height, 360);
    EXPECT_TRUE(options.transparent);
    EXPECT_EQ(options.background, (RGB{0, 0, 0}));
    EXPECT_EQ(options.speed, 1.0);
    EXPECT_EQ(options.loop, GIFLoop::infinite);
    // The count has a value of its own even while the loop is infinite.
    EXPECT_EQ(options.count, 1);
    EXPECT_EQ(options.quality, GIFQuality::standard);
    EXPECT_FALSE(options.dither);
    EXPECT_FALSE(options.smaller);
    EXPECT_EQ(options.lossy, 0);
}

TEST(GIFOptionsDefaults, FieldsLeftOutKeepTheirDefaults) {
    // Designated initialisers must follow the declaration order; members skipped between them take
    // their default member initialisers.
    GIFOptions options{.width = 100, .speed = 2.5, .dither = true};
    EXPECT_EQ(options.width, 100);
    EXPECT_EQ(options.height, 360);
    EXPECT_TRUE(options.transparent);
    EXPECT_EQ(options.speed, 2.5);
    EXPECT_EQ(options.loop, GIFLoop::infinite);
    EXPECT_EQ(options.quality, GIFQuality::standard);
    EXPECT_TRUE(options.dither);
}
