// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/FitUnder.h"

#include "editor/ByteCount.h"
#include "editor/CanvasSizing.h"
#include "core/ToolError.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace FitUnder {

namespace {

// A width search stops once the bracket is this narrow, or once the fitting side is this close to the
// target: a closer width changes the file by less than the estimate's own error.
int64_t widthTolerance(int64_t width) {
    return std::max<int64_t>(2, width / 100);
}
constexpr double closeEnough = 0.97;
constexpr int maximumProbes = 12;

class Search {
public:
    Search(int64_t limit, const Estimator& estimate, const ProgressReporter& progress)
        : target_(headroom * static_cast<double>(limit)), estimate_(estimate), progress_(progress) {}

    int64_t measure(const Settings& settings) {
        ++outcome_.estimates;
        return estimate_(settings);
    }
    bool fits(int64_t bytes) const { return static_cast<double>(bytes) <= target_; }
    void tell(double fraction, const std::string& text) const {
        if (progress_) {
            progress_(fraction, text);
        }
    }

    Outcome result(bool fits, const Settings& settings, int64_t bytes) {
        outcome_.fits = fits;
        outcome_.settings = settings;
        outcome_.estimate = bytes;
        return outcome_;
    }

    // The widest width between `lo` (fits, estimate `elo`) and `hi` (over, estimate `ehi`) that fits,
    // with its estimate. Sizes go roughly as a power of the width, so each probe interpolates on log
    // scales; a probe that hardly narrows the bracket is followed by a halving.
    std::pair<int64_t, int64_t> widest(Settings settings, int64_t lo, int64_t elo, int64_t hi, int64_t ehi) {
        bool halve = false;
        for (int probe = 0; probe < maximumProbes && hi - lo > widthTolerance(lo); ++probe) {
            if (static_cast<double>(elo) >= closeEnough * target_) {
                break;
            }
            double guess = 0.5 * static_cast<double>(lo + hi);
            if (!halve && elo > 0 && ehi > elo) {
                const double power = std::log(static_cast<double>(ehi) / static_cast<double>(elo)) /
                                     std::log(static_cast<double>(hi) / static_cast<double>(lo));
                guess = static_cast<double>(lo) * std::pow(target_ / static_cast<double>(elo), 1.0 / power);
            }
            const int64_t w = std::clamp<int64_t>(std::llround(guess), lo + 1, hi - 1);
            settings.width = w;
            const int64_t e = measure(settings);
            const int64_t before = hi - lo;
            if (fits(e)) {
                lo = w;
                elo = e;
            } else {
                hi = w;
                ehi = e;
            }
            halve = !halve && (hi - lo) * 10 > before * 7;
        }
        return {lo, elo};
    }

    // After a lever other than the width fits at a narrower width than `full`, the widest width that
    // still fits with it.
    Outcome widened(Settings settings, int64_t bytes, int64_t full) {
        if (settings.width >= full) {
            return result(true, settings, bytes);
        }
        Settings wide = settings;
        wide.width = full;
        const int64_t e = measure(wide);
        if (fits(e)) {
            return result(true, wide, e);
        }
        const auto [w, ew] = widest(settings, settings.width, bytes, full, e);
        settings.width = w;
        return result(true, settings, ew);
    }

private:
    double target_;
    const Estimator& estimate_;
    const ProgressReporter& progress_;
    Outcome outcome_;
};

bool samePicture(const SharedPicture& a, const SharedPicture& b) {
    if (a == b) {
        return a != nullptr;
    }
    return a && b && a->width == b->width && a->height == b->height && a->rgba == b->rgba;
}

// Whether `frame` follows `previous` in the same clip at the same import rate.
bool continues(const GIFFrame& previous, const GIFFrame& frame) {
    return frame.time && previous.time && frame.url == previous.url &&
           frame.time->timescale == previous.time->timescale && frame.time->value > previous.time->value;
}

int64_t interval(const MediaTime& time, int64_t fps) {
    // Whole 1/fps intervals before the time; value × fps stays far inside 64 bits for a 30 s clip.
    return time.value * fps / time.timescale;
}

// The frames thinned to `fps`, and whether a dropped frame showed a picture other than its predecessor's.
std::pair<std::vector<GIFFrame>, bool> thin(const std::vector<GIFFrame>& frames, int64_t fps) {
    std::vector<GIFFrame> kept;
    kept.reserve(frames.size());
    bool droppedDistinct = false;
    int64_t keptInterval = 0;
    for (size_t i = 0; i < frames.size(); ++i) {
        const GIFFrame& frame = frames[i];
        const bool thinnable = frame.time && frame.time->timescale > fps;
        if (thinnable && i > 0 && continues(frames[i - 1], frame) &&
            interval(*frame.time, fps) == keptInterval) {
            kept.back().duration += frame.duration;
            droppedDistinct = droppedDistinct || !samePicture(frames[i - 1].thumbnail, frame.thumbnail);
            continue;
        }
        kept.push_back(frame);
        if (thinnable) {
            keptInterval = interval(*frame.time, fps);
        }
    }
    return {std::move(kept), droppedDistinct};
}

}  // namespace

Outcome search(int64_t limit, const Settings& start, const std::vector<int64_t>& rates,
               const Estimator& estimate, const ProgressReporter& progress) {
    Search search(limit, estimate, progress);
    constexpr double levers = 6;
    Settings s = start;
    int64_t current = search.measure(s);
    if (search.fits(current)) {
        return search.result(true, s, current);
    }
    // Narrows the canvas down to `floor`: the widest width that fits, or, when even `floor` does not,
    // `floor` with the levers after it still to try.
    const auto narrowTo = [&](int64_t floor, double done) -> std::optional<Outcome> {
        if (s.width <= floor) {
            return std::nullopt;
        }
        search.tell(done, "Canvas width");
        Settings narrow = s;
        narrow.width = floor;
        const int64_t e = search.measure(narrow);
        if (search.fits(e)) {
            const auto [w, ew] = search.widest(s, floor, e, s.width, current);
            s.width = w;
            return search.result(true, s, ew);
        }
        s = narrow;
        current = e;
        return std::nullopt;
    };

    if (s.dither) {
        search.tell(1 / levers, "Dithering off");
        s.dither = false;
        current = search.measure(s);
        if (search.fits(current)) {
            return search.result(true, s, current);
        }
    }
    if (!s.smaller) {
        search.tell(2 / levers, "Smaller file");
        s.smaller = true;
        current = search.measure(s);
        if (search.fits(current)) {
            return search.result(true, s, current);
        }
    }

    const int64_t full = s.width;
    if (auto fitted = narrowTo(widthFloor, 3 / levers)) {
        return *fitted;
    }

    for (int64_t rate : rates) {
        search.tell(4 / levers, std::to_string(rate) + " fps");
        s.clipRate = rate;
        current = search.measure(s);
        if (search.fits(current)) {
            return search.widened(s, current, full);
        }
    }

    if (s.quality != GIFQuality::compact) {
        search.tell(5 / levers, "Compact colours");
        s.quality = GIFQuality::compact;
        current = search.measure(s);
        if (search.fits(current)) {
            return search.widened(s, current, full);
        }
    }

    if (auto fitted = narrowTo(smallestWidth, 1)) {
        return *fitted;
    }
    return search.result(false, s, current);
}

std::vector<int64_t> thinningRates(const std::vector<GIFFrame>& frames) {
    std::vector<int64_t> rates;
    for (int64_t rate : clipRates) {
        if (thin(frames, rate).second) {
            rates.push_back(rate);
        }
    }
    return rates;
}

std::vector<GIFFrame> thinned(const std::vector<GIFFrame>& frames, int64_t fps) {
    return thin(frames, fps).first;
}

Limited encodeUnder(std::optional<int64_t> limit, const GIFOptions& options, bool locked, double ratio,
                    const std::function<GIFMedia::Encoded(const GIFOptions&)>& encode,
                    const std::function<int64_t(const GIFOptions&)>& estimate) {
    Limited made{encode(options), std::nullopt};
    const auto size = [&] { return static_cast<int64_t>(made.encoded.data.size()); };
    if (!limit || size() <= *limit) {
        return made;
    }
    const double target = headroom * static_cast<double>(*limit);
    const auto at = [&](int64_t width) {
        GIFOptions o = options;
        o.width = width;
        o.height = heightFor(width, options, locked, ratio);
        return o;
    };
    // Bytes go about as the canvas area, so without an estimate the width is scaled by the square root
    // of target ÷ real bytes.
    int64_t width = canvasDimension(
        std::floor(static_cast<double>(options.width) * std::sqrt(target / static_cast<double>(size()))));
    if (estimate) {
        // The estimate that fitted the document was low by real ÷ estimate; corrected by that, it tells
        // how bytes really go with the width, which reusing pixels makes slower than the area.
        const double correction =
            static_cast<double>(size()) / static_cast<double>(std::max<int64_t>(estimate(options), 1));
        const auto fits = [&](int64_t w) { return correction * static_cast<double>(estimate(at(w))) <= target; };
        int64_t low = std::min<int64_t>(smallestWidth, options.width - 1);
        int64_t high = options.width - 1;
        if (low >= 1 && fits(low)) {
            // The widest fitting width, to within 1 %.
            while (high - low > std::max<int64_t>(1, high / 100)) {
                const int64_t middle = low + (high - low + 1) / 2;
                (fits(middle) ? low : high) = middle;
            }
            width = fits(high) ? high : low;
        }
    }
    GIFOptions narrower = at(width);
    made.encoded = encode(narrower);
    if (size() > *limit) {
        throw ToolError(overLimitText(*limit, size()));
    }
    made.narrower = narrower;
    return made;
}

int64_t heightFor(int64_t width, const GIFOptions& options, bool locked, double ratio) {
    if (locked) {
        return canvasDimension(static_cast<double>(width) / ratio);
    }
    return canvasDimension(static_cast<double>(options.height) * static_cast<double>(width) /
                           static_cast<double>(std::max<int64_t>(options.width, 1)));
}

std::string limitText(int64_t limit) {
    return "Limit " + formatByteCount(limit);
}

std::string cantFitText(int64_t limit, int64_t smallest) {
    return "Can’t fit under " + formatByteCount(limit) + ": the smallest settings give about " +
           formatByteCount(smallest) + ".";
}

std::string overLimitText(int64_t limit, int64_t bytes) {
    std::string size = formatByteCount(bytes);
    // Just over the limit, both round alike: the exact count shows why the file was refused.
    if (size == formatByteCount(limit)) {
        size = std::to_string(bytes) + " bytes";
    }
    return "The GIF came out at " + size + ", over the " + formatByteCount(limit) +
           " limit, so nothing was written.";
}

}  // namespace FitUnder
