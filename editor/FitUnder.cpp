// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/FitUnder.h"

#include "editor/ByteCount.h"
#include "editor/CanvasSizing.h"
#include "core/ToolError.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

namespace FitUnder {

namespace {

// A width search aims the estimate into this band of the limit, up to the headroom: a width closer to
// the limit than the band changes the file by less than the estimate's own error.
constexpr double aimHigh = 0.95;
constexpr double aimLow = 0.9;
// An estimate this little under the aim ends a search too when the law puts its width in the aim:
// estimates of widths a few per cent apart differ by more than that at random (1080p: 0.87 of the
// limit at 1744 and 1800 px, 0.91 at 1790), so one more probe would land in the aim only about half
// the time. Further under, a probe is worth making closer to the next wider one.
constexpr double closeEnough = 0.88;
constexpr int maximumProbes = 4;
// What the smaller file's estimate typically is of the plain one at the same width (0.56–1.09 on the
// bench's documents, with noise at 2.6).
constexpr double smallerShare = 0.8;
// Estimates of nearby widths differ by a few per cent at random (mandelbrot: ±7 % from 600 to 605 px),
// so the exponent of a width search's power law is drawn towards bytesPower as if by a probe pair this
// far apart on a log scale, and probes weigh less the farther their widths are from the newest's.
constexpr double priorSpread = 0.1;
constexpr double nearby = 0.1;

// Probes closer than this add nothing but their noise, unless the best is still well under the aim:
// then one up to half as close is worth it.
int64_t widthTolerance(int64_t width) {
    return std::max<int64_t>(2, width / 40);
}

// The even width nearest `guess` from `low` to `high`, or the nearer end when none is even. Clips
// scaled to an odd width cost 3–11 % more, in the estimate as in the file, than at the even widths
// beside it.
int64_t evenWithin(double guess, int64_t low, int64_t high) {
    const int64_t even = 2 * std::llround(guess / 2);
    if (even < low) {
        return low % 2 == 0 || low + 1 > high ? low : low + 1;
    }
    if (even > high) {
        return high % 2 == 0 || high - 1 < low ? high : high - 1;
    }
    return even;
}

class Search {
public:
    struct Probe {
        int64_t width = 0;
        int64_t bytes = 0;
    };

    Search(int64_t limit, const Estimator& estimate, const ProgressReporter& progress)
        : limit_(static_cast<double>(limit)), estimate_(estimate), progress_(progress) {}

    int64_t measure(const Settings& settings) {
        ++outcome_.estimates;
        return estimate_(settings);
    }
    bool fits(int64_t bytes) const { return static_cast<double>(bytes) <= headroom * limit_; }
    bool inAim(int64_t bytes) const { return fits(bytes) && static_cast<double>(bytes) >= aimLow * limit_; }
    bool nearAim(int64_t bytes) const {
        return fits(bytes) && static_cast<double>(bytes) >= closeEnough * limit_;
    }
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

    // The widest width from `floor` to `ceiling` whose estimate with `settings` fits, searched from
    // `probes`, estimates made already (the newest last). Estimates go roughly as a power of the width:
    // each probe goes where the power law fitted to the probes so far (bytesPower through a single one)
    // reaches the middle of the aim, so that a search usually ends in the aim after one or two. Ends as
    // soon as the best probe's own estimate is in the aim (or near it, where the law puts it in), when
    // no width is left between the best probe and the next wider one (widthTolerance off each), or
    // after maximumProbes. The answer is the widest probe that fits and that the law puts under the
    // aim (a probe whose estimate fits by chance where the law says its neighbours do not is passed
    // over); failing that the widest that fits, failing that `floor`. Nothing when even `floor` does
    // not fit: then `floorBytes` holds its estimate.
    std::optional<Probe> widest(Settings settings, int64_t floor, int64_t ceiling, std::vector<Probe> probes,
                                int64_t& floorBytes) {
        const double goal = std::sqrt(aimLow * aimHigh) * limit_;
        for (int probe = 0;; ++probe) {
            const Law law = fitted(probes);
            const std::optional<Probe> best = aimedBest(probes, law);
            if (best &&
                (inAim(best->bytes) || (nearAim(best->bytes) && law.at(best->width) >= aimLow * limit_))) {
                break;
            }
            if (probe == maximumProbes) {
                break;
            }
            // Between the best probe and the narrowest wider one (all over), off both by widthTolerance,
            // or half of it when that leaves nothing and the best is well under the aim.
            const auto between = [&](int64_t divisor) {
                int64_t lowest = best ? best->width + widthTolerance(best->width) / divisor : floor;
                int64_t highest = ceiling;
                for (const Probe& p : probes) {
                    if (!best || p.width > best->width) {
                        highest = std::min(highest, p.width - widthTolerance(p.width) / divisor);
                    }
                }
                return std::pair{lowest, highest};
            };
            auto [low, high] = between(1);
            if (best && high < low && !nearAim(best->bytes)) {
                std::tie(low, high) = between(2);
            }
            if (!best && high < low && std::none_of(probes.begin(), probes.end(),
                                                    [&](const Probe& p) { return p.width <= floor; })) {
                high = low;  // the floor itself, narrower than every probe made
            }
            if (high < low) {
                break;
            }
            const int64_t w = evenWithin(law.widthAt(goal), low, high);
            settings.width = w;
            probes.push_back({w, measure(settings)});
        }
        if (const std::optional<Probe> best = aimedBest(probes, fitted(probes))) {
            return best;
        }
        std::optional<Probe> widestFitting;
        for (const Probe& p : probes) {
            if (fits(p.bytes) && (!widestFitting || p.width > widestFitting->width)) {
                widestFitting = p;
            }
        }
        if (widestFitting) {
            return widestFitting;
        }
        const auto atFloor =
            std::find_if(probes.begin(), probes.end(), [&](const Probe& p) { return p.width == floor; });
        Probe p = atFloor != probes.end() ? *atFloor : Probe{floor, 0};
        if (atFloor == probes.end()) {
            settings.width = floor;
            p.bytes = measure(settings);
            if (fits(p.bytes)) {
                return p;
            }
        }
        floorBytes = p.bytes;
        return std::nullopt;
    }

    // The even width from `floor` to `width` where bytes going as bytesPower of the width from `bytes`
    // at `width` reach the middle of the aim.
    int64_t firstGuess(int64_t width, double bytes, int64_t floor) const {
        const double goal = std::sqrt(aimLow * aimHigh) * limit_;
        return evenWithin(static_cast<double>(width) * std::pow(goal / std::max(bytes, 1.0), 1 / bytesPower),
                          floor, width);
    }

    // After a lever other than the width fits at a narrower width than `full`, the widest width that
    // still fits with it.
    Outcome widened(Settings settings, int64_t bytes, int64_t full) {
        if (settings.width >= full) {
            return result(true, settings, bytes);
        }
        int64_t unused = 0;
        const Probe p = *widest(settings, settings.width, full, {{settings.width, bytes}}, unused);
        settings.width = p.width;
        return result(true, settings, p.bytes);
    }

private:
    // Estimated bytes as c · width^power.
    struct Law {
        double logC = 0;
        double power = bytesPower;

        double at(int64_t width) const { return std::exp(logC + power * std::log(static_cast<double>(width))); }
        double widthAt(double bytes) const { return std::exp((std::log(bytes) - logC) / power); }
    };

    // The power law through `probes` by weighted least squares on log scales, the newest weighing most
    // and the power drawn towards bytesPower (all of it with one probe).
    static Law fitted(const std::vector<Probe>& probes) {
        const double newest = std::log(static_cast<double>(probes.back().width));
        std::vector<double> xs, ys, weights;
        double sw = 0, sx = 0, sy = 0;
        for (const Probe& p : probes) {
            xs.push_back(std::log(static_cast<double>(p.width)));
            ys.push_back(std::log(static_cast<double>(std::max<int64_t>(p.bytes, 1))));
            const double d = (xs.back() - newest) / nearby;
            weights.push_back(1 / (1 + d * d));
            sw += weights.back();
            sx += weights.back() * xs.back();
            sy += weights.back() * ys.back();
        }
        const double mx = sx / sw;
        const double my = sy / sw;
        double sxx = 0, sxy = 0;
        for (size_t i = 0; i < probes.size(); ++i) {
            sxx += weights[i] * (xs[i] - mx) * (xs[i] - mx);
            sxy += weights[i] * (xs[i] - mx) * (ys[i] - my);
        }
        const double prior = priorSpread * priorSpread;
        const double power = std::clamp((sxy + prior * bytesPower) / (sxx + prior), 0.5, 4.0);
        return {my - power * mx, power};
    }

    // The widest probe that fits and that `law` puts under the aim.
    std::optional<Probe> aimedBest(const std::vector<Probe>& probes, const Law& law) const {
        std::optional<Probe> best;
        for (const Probe& p : probes) {
            if (fits(p.bytes) && law.at(p.width) <= aimHigh * limit_ && (!best || p.width > best->width)) {
                best = p;
            }
        }
        return best;
    }

    double limit_;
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
        int64_t floorBytes = 0;
        if (const auto fitted = search.widest(s, floor, s.width, {{s.width, current}}, floorBytes)) {
            s.width = fitted->width;
            return search.result(true, s, fitted->bytes);
        }
        s.width = floor;
        current = floorBytes;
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
    const int64_t full = s.width;
    if (!s.smaller) {
        search.tell(2 / levers, "Smaller file");
        s.smaller = true;
        // Estimated first where the width would fit with a typical smaller file, since estimates at the
        // full width are the dearest: over the limit there, the full width is over too and the width
        // search has its first probe. Under it, the full width is estimated as the lever asks when bytes
        // going as bytesPower from there would fit; otherwise it is left to the width search, which goes
        // there only when its probes say it may fit.
        Settings narrow = s;
        narrow.width = search.firstGuess(s.width, static_cast<double>(current) * smallerShare, widthFloor);
        if (narrow.width < s.width) {
            const int64_t e = search.measure(narrow);
            std::vector<Search::Probe> probes;
            int64_t ceiling = narrow.width;
            if (search.fits(e)) {
                const double atFull =
                    static_cast<double>(e) *
                    std::pow(static_cast<double>(s.width) / static_cast<double>(narrow.width), bytesPower);
                if (search.fits(static_cast<int64_t>(atFull))) {
                    current = search.measure(s);
                    if (search.fits(current)) {
                        return search.result(true, s, current);
                    }
                    probes.push_back({s.width, current});
                }
                ceiling = s.width;
            }
            probes.push_back({narrow.width, e});  // last, as the nearer the aim
            search.tell(3 / levers, "Canvas width");
            int64_t floorBytes = 0;
            if (const auto fitted = search.widest(s, widthFloor, ceiling, probes, floorBytes)) {
                s.width = fitted->width;
                return search.result(true, s, fitted->bytes);
            }
            s.width = widthFloor;
            current = floorBytes;
        } else {
            current = search.measure(s);
            if (search.fits(current)) {
                return search.result(true, s, current);
            }
        }
    }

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
                    const std::function<GIFMedia::Encoded(const GIFOptions&)>& encode) {
    Limited made{encode(options), std::nullopt};
    const auto size = [&] { return static_cast<int64_t>(made.encoded.data.size()); };
    if (!limit || size() <= *limit) {
        return made;
    }
    // The file's own bytes say how far to go; the exponent is the one part guessed, so the aim is
    // lower than a fit's.
    const double target = secondAim * static_cast<double>(*limit);
    const double scale = std::pow(target / static_cast<double>(size()), 1 / bytesPower);
    GIFOptions narrower = options;
    // Even, as the fit's widths are.
    const auto width = static_cast<int64_t>(std::floor(static_cast<double>(options.width) * scale));
    narrower.width = std::clamp<int64_t>(width - width % 2, 1, std::max<int64_t>(1, options.width - 1));
    narrower.height = heightFor(narrower.width, options, locked, ratio);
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
