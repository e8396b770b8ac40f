// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/FitUnder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/ToolError.h"

namespace {

using FitUnder::Settings;

// An estimator whose every setting scales the size by a known factor, with bytes going as the canvas
// area; it keeps every settings it was asked about.
struct FakeEstimator {
    double bytesAt640 = 10'000'000;  // dithering off, smaller off, all frames, standard colours
    std::vector<Settings> asked;

    int64_t operator()(const Settings& s) {
        asked.push_back(s);
        double bytes = bytesAt640 * std::pow(static_cast<double>(s.width) / 640.0, 2);
        bytes *= s.dither ? 1.3 : 1.0;
        bytes *= s.smaller ? 0.8 : 1.0;
        bytes *= !s.clipRate ? 1.0 : *s.clipRate == 15 ? 0.6 : 0.4;
        bytes *= s.quality == GIFQuality::compact ? 0.7 : 1.0;
        return static_cast<int64_t>(bytes);
    }
    FitUnder::Estimator function() {
        return [this](const Settings& s) { return (*this)(s); };
    }
};

// Where a settings stands in the fit's order: 0 untouched, 1 dithering off, 2 smaller file, 3 narrower
// than the start, 4 and 5 the two rates, 6 compact colours, 7 narrower than 320 px. Widening again after
// a later lever keeps that lever's stage.
int stage(const Settings& s, const Settings& start) {
    if (s.width < FitUnder::widthFloor) {
        return 7;
    }
    if (s.quality == GIFQuality::compact && start.quality != GIFQuality::compact) {
        return 6;
    }
    if (s.clipRate) {
        return *s.clipRate == 15 ? 4 : 5;
    }
    if (s.width < start.width) {
        return 3;
    }
    if (s.smaller && !start.smaller) {
        return 2;
    }
    return s.dither == start.dither ? 0 : 1;
}

const Settings start{true, false, 640, std::nullopt, GIFQuality::high};
const std::vector<int64_t> rates{15, 10};

TEST(FitUnder, GivesUpSettingsInOrderAndStopsAtTheFirstThatFits) {
    // Start: 13 MB. Dithering off 10 MB, smaller 8 MB, 320 px 2 MB, 15 fps 1.2 MB, 10 fps 0.8 MB, compact
    // 0.56 MB, 64 px 22.4 KB.
    struct Case {
        int64_t limit;
        int lastStage;
        // The answer's width: where the estimate is 87 % of the limit at least, 95 % at most.
        int64_t narrowest;
        int64_t widest;
    };
    const std::vector<Case> cases{
        {20'000'000, 0, 640, 640},  // fits as it is
        {11'000'000, 1, 640, 640},  // 10 MB ≤ 10.45 MB
        {9'000'000, 2, 640, 640},   // 8 MB ≤ 8.55 MB
        {5'000'000, 3, 472, 493},   // 8 MB × (w / 640)² from 4.35 to 4.75 MB
        {1'500'000, 4, 334, 348},   // 1.2 MB × (w / 320)² from 1.305 to 1.425 MB
        {1'000'000, 5, 334, 348},   // 0.8 MB × (w / 320)² from 0.87 to 0.95 MB
        {700'000, 6, 334, 348},     // 0.56 MB × (w / 320)² from 0.609 to 0.665 MB
        {300'000, 7, 219, 228},     // below the floor: 0.56 MB × (w / 320)² from 0.261 to 0.285 MB
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limit);
        FakeEstimator estimator;
        const FitUnder::Outcome outcome = FitUnder::search(c.limit, start, rates, estimator.function());
        ASSERT_TRUE(outcome.fits);
        EXPECT_LE(static_cast<double>(outcome.estimate), 0.95 * static_cast<double>(c.limit));
        EXPECT_EQ(outcome.estimate, estimator(outcome.settings));
        EXPECT_EQ(stage(outcome.settings, start), c.lastStage);
        EXPECT_GE(outcome.settings.width, c.narrowest);
        EXPECT_LE(outcome.settings.width, c.widest);
        EXPECT_EQ(outcome.estimates, static_cast<int64_t>(estimator.asked.size()) - 1);

        // Each lever is tried only after every earlier one, and none after the one that fitted. The
        // smaller file may be estimated at a narrower width before the full one.
        int reached = 0;
        for (const Settings& asked : estimator.asked) {
            const int s = stage(asked, start) == 3 ? 2 : stage(asked, start);
            EXPECT_GE(s, reached);
            EXPECT_LE(s, c.lastStage);
            reached = std::max(reached, s);
        }
    }
}

TEST(FitUnder, SettingsAlreadyGivenUpAreNotTriedAgain) {
    FakeEstimator estimator;
    const Settings plain{false, true, 640, std::nullopt, GIFQuality::compact};
    // 5.6 MB at 640 px: straight to the width.
    const FitUnder::Outcome outcome = FitUnder::search(4'000'000, plain, {}, estimator.function());
    ASSERT_TRUE(outcome.fits);
    EXPECT_FALSE(outcome.settings.dither);
    EXPECT_TRUE(outcome.settings.smaller);
    EXPECT_EQ(outcome.settings.quality, GIFQuality::compact);
    EXPECT_LT(outcome.settings.width, 640);
    EXPECT_GT(outcome.settings.width, FitUnder::widthFloor);
}

TEST(FitUnder, WhenNothingFitsTheSmallestSettingsAndTheirEstimateAreTheAnswer) {
    FakeEstimator estimator;
    const FitUnder::Outcome outcome = FitUnder::search(20'000, start, rates, estimator.function());
    EXPECT_FALSE(outcome.fits);
    const Settings smallest{false, true, FitUnder::smallestWidth, 10, GIFQuality::compact};
    EXPECT_EQ(outcome.settings, smallest);
    EXPECT_EQ(outcome.estimate, 22'400);
    EXPECT_EQ(FitUnder::cantFitText(1'000'000, 2'400'000),
              "Can’t fit under 1 MB: the smallest settings give about 2.4 MB.");
}

TEST(FitUnder, AnEstimateThatFailsEndsTheSearch) {
    int calls = 0;
    const FitUnder::Estimator failing = [&](const Settings&) -> int64_t {
        if (++calls == 2) {
            throw ToolError("broken");
        }
        return 50'000'000;
    };
    EXPECT_THROW(FitUnder::search(1'000'000, start, rates, failing), ToolError);
    EXPECT_EQ(calls, 2);
}

// Estimates of the width alone (everything else already given up), going as `power` of it from 10 MB
// at 1280 px, with a repeatable ±`noise` that changes from one width to the next, and an odd width
// `oddCost` dearer.
struct WidthModel {
    double power = 1.6;
    double noise = 0;
    double oddCost = 1;
    double plainCost = 1.25;  // without the smaller file, this many times as much
    int64_t widthAsked = 0;  // estimates at another width than the start's
    int64_t asked = 0;
    bool fullWithSmaller = false;  // whether the full width was estimated with the smaller file
    std::vector<int64_t> answers{};  // every estimate, in order

    int64_t operator()(const Settings& s) {
        answers.push_back(estimate(s));
        return answers.back();
    }
    int64_t estimate(const Settings& s) {
        ++asked;
        if (s.width != 1280) {
            ++widthAsked;
        }
        fullWithSmaller = fullWithSmaller || (s.width == 1280 && s.smaller);
        double bytes = 10'000'000 * std::pow(static_cast<double>(s.width) / 1280, power) * (s.smaller ? 1 : plainCost);
        const auto hash = static_cast<uint64_t>(s.width) * 2654435761u % 1000;
        bytes *= 1 + noise * (static_cast<double>(hash) / 500 - 1);
        bytes *= s.width % 2 == 1 ? oddCost : 1;
        return static_cast<int64_t>(bytes);
    }
};

TEST(FitUnder, AWidthIsFoundWithAFewEstimatesNearTheLimitAndNeverOverIt) {
    // Only the width is left to give up.
    const Settings narrowOnly{false, true, 1280, std::nullopt, GIFQuality::compact};
    struct Case {
        std::string name;
        WidthModel model;
        double closest;  // the least estimate ÷ limit taken
    };
    const std::vector<Case> cases{
        {"as assumed", {1.6, 0, 1, 0}, 0.87},
        {"slower than assumed", {1.1, 0, 1, 0}, 0.85},
        {"faster than assumed", {2.4, 0, 1, 0}, 0.85},
        {"noisy", {1.8, 0.06, 1, 0}, 0.80},
        {"odd widths dearer", {1.6, 0.01, 1.1, 0}, 0.85},
    };
    for (const Case& c : cases) {
        // Each fits above the floor.
        for (const int64_t limit : {9'000'000, 6'000'000, 3'000'000}) {
            SCOPED_TRACE(testing::Message() << c.name << ", limit " << limit);
            WidthModel model = c.model;
            const FitUnder::Outcome outcome = FitUnder::search(
                limit, narrowOnly, {}, [&](const Settings& s) { return model(s); });
            ASSERT_TRUE(outcome.fits);
            EXPECT_LE(model.widthAsked, 4);
            // Nothing is estimated after an estimate inside the aim.
            const auto inAim = [&](int64_t bytes) {
                return static_cast<double>(bytes) >= 0.9 * static_cast<double>(limit) &&
                       static_cast<double>(bytes) <= 0.95 * static_cast<double>(limit);
            };
            const auto firstInAim = std::find_if(model.answers.begin(), model.answers.end(), inAim);
            if (firstInAim != model.answers.end()) {
                EXPECT_EQ(firstInAim + 1, model.answers.end());
                EXPECT_EQ(outcome.estimate, *firstInAim);
            }

            // From the plain file, where the smaller file saves nothing: it is first estimated where the
            // width would fit with a typical one. Where bytes fall no faster than assumed, that is over the
            // limit, which spares the full width's estimate unless the full width is near the limit.
            WidthModel fromPlain = c.model;
            fromPlain.plainCost = 1;
            Settings plain = narrowOnly;
            plain.smaller = false;
            const FitUnder::Outcome withSmaller =
                FitUnder::search(limit, plain, {}, [&](const Settings& s) { return fromPlain(s); });
            ASSERT_TRUE(withSmaller.fits);
            EXPECT_TRUE(withSmaller.settings.smaller);
            EXPECT_LE(fromPlain.asked, 1 + 4);
            if (c.model.power <= 1.6) {
                EXPECT_EQ(fromPlain.fullWithSmaller, limit == 9'000'000);
            }
            EXPECT_LE(static_cast<double>(withSmaller.estimate), FitUnder::headroom * static_cast<double>(limit));
            const double share = static_cast<double>(outcome.estimate) / static_cast<double>(limit);
            EXPECT_LE(share, FitUnder::headroom);
            EXPECT_GE(share, c.closest);
            EXPECT_EQ(outcome.settings.width % 2, 0);
        }
    }
}

TEST(FitUnder, TheSmallerFileIsEstimatedAtTheFullWidthOnlyWhereItMayFit) {
    // From the plain file at 1280 px; the smaller file is first estimated where it would fit at 0.8 of
    // the plain file with bytes going as width^1.6. The full width's estimate is the dearest: it is made
    // when that first estimate fits and, going up as width^1.6 from it, so would the full width.
    const Settings plain{false, false, 1280, std::nullopt, GIFQuality::compact};
    struct Case {
        std::string name;
        double share;  // the smaller file ÷ the plain one
        double power;
        double fullShare;  // the smaller file at the full width ÷ the limit
        bool fullAsked;
        int64_t estimates;
    };
    const std::vector<Case> cases{
        {"typical, fits at once", 0.8, 1.6, 0.9, true, 2},  // the first guess is the full width
        {"typical, far over", 0.8, 1.6, 1.5, false, 2},     // the first guess lands in the aim
        {"much smaller, fits at the full width", 0.5, 1.6, 0.9, true, 3},
        {"much smaller, just over at the full width", 0.5, 1.2, 1.0, false, 4},
        {"growing slowly, fits at the full width", 0.6, 1.0, 0.93, false, 4},
        {"no smaller than plain", 1.0, 1.6, 1.5, false, 3},  // over where first estimated
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WidthModel model{c.power, 0, 1, 1 / c.share};
        const auto limit = static_cast<int64_t>(10'000'000 / c.fullShare);
        const FitUnder::Outcome outcome =
            FitUnder::search(limit, plain, {}, [&](const Settings& s) { return model(s); });
        ASSERT_TRUE(outcome.fits);
        EXPECT_TRUE(outcome.settings.smaller);
        EXPECT_EQ(model.fullWithSmaller, c.fullAsked);
        EXPECT_EQ(model.asked, c.estimates);
        const double share = static_cast<double>(outcome.estimate) / static_cast<double>(limit);
        EXPECT_LE(share, FitUnder::headroom);
        // Where the full width fits without being asked, the search still ends near the aim.
        if (c.fullShare <= FitUnder::headroom && outcome.settings.width < 1280) {
            EXPECT_GE(share, 0.88);
        }
    }
}

// ---- Thinning clips ----

SharedPicture picture(uint8_t shade) {
    auto p = std::make_shared<Picture>();
    p->width = 2;
    p->height = 1;
    p->rgba = {shade, shade, shade, 255, shade, shade, shade, 255};
    return p;
}

// `count` frames of clip `url` at `fps`, each 1/fps long; `shade(i)` gives frame i's picture.
std::vector<GIFFrame> clipFrames(const std::string& url, int32_t fps, int64_t count,
                                 const std::function<uint8_t(int64_t)>& shade) {
    std::vector<GIFFrame> frames;
    for (int64_t i = 0; i < count; ++i) {
        GIFFrame frame;
        frame.url = url;
        frame.time = MediaTime{i, fps};
        frame.duration = 1.0 / fps;
        frame.thumbnail = picture(shade(i));
        frames.push_back(frame);
    }
    return frames;
}

double total(const std::vector<GIFFrame>& frames) {
    double seconds = 0;
    for (const GIFFrame& frame : frames) {
        seconds += frame.duration;
    }
    return seconds;
}

TEST(FitUnder, ThinningKeepsTheFirstFrameOfEachIntervalAndItsTime) {
    const auto distinct = [](int64_t i) { return static_cast<uint8_t>(i * 7); };
    std::vector<GIFFrame> frames = clipFrames("/a.mp4", 25, 50, distinct);
    GIFFrame still;
    still.url = "/s.png";
    still.duration = 2;
    frames.insert(frames.begin() + 25, still);  // splits the clip in two runs
    const std::vector<GIFFrame> more = clipFrames("/b.mp4", 10, 10, distinct);
    frames.insert(frames.end(), more.begin(), more.end());

    struct Case {
        int64_t fps;
        size_t count;    // 2 s of /a.mp4 at fps, the still, and /b.mp4 (thinned only below 10)
        int64_t second;  // the first frame at or after 1/fps s
    };
    for (const Case& c : std::vector<Case>{{15, 30 + 1 + 10, 2}, {10, 20 + 1 + 10, 3}}) {
        SCOPED_TRACE(c.fps);
        const std::vector<GIFFrame> thinned = FitUnder::thinned(frames, c.fps);
        EXPECT_EQ(thinned.size(), c.count);
        EXPECT_NEAR(total(thinned), total(frames), 1e-9);
        EXPECT_EQ(thinned.at(0).time, (MediaTime{0, 25}));
        EXPECT_EQ(thinned.at(1).time, (MediaTime{c.second, 25}));
        EXPECT_EQ(thinned.at(1).id, frames.at(static_cast<size_t>(c.second)).id);
        EXPECT_NEAR(thinned.at(0).duration, static_cast<double>(c.second) / 25, 1e-12);
        const auto stillAt =
            std::find_if(thinned.begin(), thinned.end(), [](const GIFFrame& f) { return !f.time; });
        ASSERT_NE(stillAt, thinned.end());
        EXPECT_EQ(stillAt->duration, 2);
        // The second run starts again with its own first frame.
        EXPECT_EQ((stillAt + 1)->id, frames.at(26).id);
    }
}

TEST(FitUnder, RatesAreOfferedOnlyWhereThinningDropsADistinctPicture) {
    const auto distinct = [](int64_t i) { return static_cast<uint8_t>(i * 7); };
    const auto still = [](int64_t) { return uint8_t{9}; };
    // A 10 fps source taken at 20 fps: every picture shows twice, and both rates drop only repeats.
    const auto doubled = [](int64_t i) { return static_cast<uint8_t>(i / 2 * 7); };
    struct Case {
        std::string name;
        std::vector<GIFFrame> frames;
        std::vector<int64_t> rates;
    };
    const std::vector<Case> cases{
        {"distinct at 25 fps", clipFrames("/c.mp4", 25, 25, distinct), {15, 10}},
        {"distinct at 15 fps", clipFrames("/c.mp4", 15, 15, distinct), {10}},
        {"distinct at 10 fps", clipFrames("/c.mp4", 10, 10, distinct), {}},
        {"one picture throughout", clipFrames("/c.mp4", 25, 25, still), {}},
        {"each picture twice at 20 fps", clipFrames("/c.mp4", 20, 20, doubled), {}},
        {"stills only", {GIFFrame{}, GIFFrame{}}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FitUnder::thinningRates(c.frames), c.rates) << c.name;
    }
}

// ---- Export under the limit ----

struct FakeEncoder {
    std::vector<int64_t> sizes;  // bytes of each call in turn
    std::vector<GIFOptions> asked;

    GIFMedia::Encoded operator()(const GIFOptions& options) {
        asked.push_back(options);
        GIFMedia::Encoded encoded;
        encoded.data.assign(static_cast<size_t>(sizes.at(asked.size() - 1)), 0);
        return encoded;
    }
};

TEST(FitUnder, AFileOverTheLimitIsMadeOnceMoreNarrower) {
    GIFOptions options;
    options.width = 640;
    options.height = 360;
    FakeEncoder encoder{{1200, 900}, {}};
    const FitUnder::Limited made = FitUnder::encodeUnder(1000, options, true, 16.0 / 9.0, std::ref(encoder));
    ASSERT_EQ(encoder.asked.size(), 2u);
    // 640 × (920 / 1200)^(1 / 1.6) = 542.1
    EXPECT_EQ(encoder.asked[1].width, 542);
    EXPECT_EQ(encoder.asked[1].height, 305);
    EXPECT_EQ(made.encoded.data.size(), 900u);
    ASSERT_TRUE(made.narrower);
    EXPECT_EQ(made.narrower->width, 542);

    // Unlocked, the height is scaled with the width.
    FakeEncoder unlocked{{1200, 900}, {}};
    FitUnder::encodeUnder(1000, options, false, 1.0, std::ref(unlocked));
    EXPECT_EQ(unlocked.asked.at(1).height, 305);
}

// Real files whose bytes go as other powers of the width than the one assumed, and first tries over by
// a little or by a fifth: the second try fits, and not far under the limit.
TEST(FitUnder, TheSecondTryIsAimedByTheFirstFileAlone) {
    GIFOptions options;
    options.width = 1000;
    options.height = 500;
    const int64_t limit = 1'000'000;
    struct Encoder {
        double power;
        double over;  // the first file ÷ the limit
        std::vector<int64_t> widths;
        GIFMedia::Encoded operator()(const GIFOptions& o) {
            widths.push_back(o.width);
            GIFMedia::Encoded encoded;
            const double bytes = over * std::pow(static_cast<double>(o.width) / 1000, power) * limit;
            encoded.data.assign(static_cast<size_t>(bytes), 0);
            return encoded;
        }
    };
    for (const double power : {1.3, 1.6, 2.2}) {
        for (const double over : {1.05, 1.2}) {
            SCOPED_TRACE(testing::Message() << "power " << power << ", over " << over);
            Encoder encoder{power, over, {}};
            const FitUnder::Limited made = FitUnder::encodeUnder(limit, options, false, 2.0, std::ref(encoder));
            ASSERT_EQ(encoder.widths.size(), 2u);
            EXPECT_EQ(encoder.widths[1] % 2, 0);
            const auto bytes = static_cast<double>(made.encoded.data.size());
            EXPECT_LE(bytes, static_cast<double>(limit));
            EXPECT_GE(bytes, 0.8 * static_cast<double>(limit));
            EXPECT_EQ(made.narrower->height, made.narrower->width / 2);
        }
    }
}

TEST(FitUnder, AFileUnderTheLimitOrWithoutOneIsMadeOnce) {
    const GIFOptions options;
    for (const std::optional<int64_t> limit : {std::optional<int64_t>{1000}, std::optional<int64_t>{}}) {
        FakeEncoder encoder{{limit ? 1000 : 5000}, {}};
        const FitUnder::Limited made =
            FitUnder::encodeUnder(limit, options, true, 16.0 / 9.0, std::ref(encoder));
        EXPECT_EQ(encoder.asked.size(), 1u);
        EXPECT_FALSE(made.narrower);
    }
}

TEST(FitUnder, AFileOverTheLimitTwiceIsRefusedWithBothSizes) {
    const GIFOptions options;
    struct Case {
        int64_t second;
        std::string message;
    };
    const std::vector<Case> cases{
        {10'400'000, "The GIF came out at 10.4 MB, over the 10 MB limit, so nothing was written."},
        {10'000'001, "The GIF came out at 10000001 bytes, over the 10 MB limit, so nothing was written."},
    };
    for (const Case& c : cases) {
        FakeEncoder encoder{{12'000'000, c.second}, {}};
        try {
            FitUnder::encodeUnder(10'000'000, options, true, 16.0 / 9.0, std::ref(encoder));
            ADD_FAILURE() << "no error";
        } catch (const ToolError& error) {
            EXPECT_EQ(error.message(), c.message);
        }
        EXPECT_EQ(encoder.asked.size(), 2u);
    }
}

TEST(FitUnder, TheLimitLineShowsTheLimitAsTheEstimateShowsSizes) {
    EXPECT_EQ(FitUnder::limitText(10'000'000), "Limit 10 MB");
    EXPECT_EQ(FitUnder::limitText(2'500'000), "Limit 2.5 MB");
    EXPECT_EQ(FitUnder::limitText(500'000), "Limit 500 KB");
}

}  // namespace
