#include "media/SizeEstimate.h"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <map>
#include <optional>
#include <sstream>

#include "encoder/Cancellation.h"
#include "encoder/GIFEncoder.h"
#include "media/EncodePipeline.h"
#include "media/FrameChanges.h"
#include "media/GIFMedia.h"
#include "media/Renderer.h"
#include "shell/core/ToolError.h"

namespace {

using GIFMedia::EstimateCache;

constexpr int64_t kMaximumSide = 4096;
constexpr int64_t kPairs = 12;
// Below this many bytes a pixel on the small canvas a picture is flat: too little detail to show how
// much more its full-size picture costs.
constexpr double kFlatDensity = 0.05;
constexpr int64_t kClipMeasures = 2;
// A clip with fewer frames than this in the document is measured once: a second picture would cost a
// good part of its export.
constexpr size_t kLongClip = 100;
constexpr int64_t kStillMeasures = 2;
constexpr int64_t kTries = 4;      // pictures looked at per clip, and among the stills, to find those
constexpr double kClipStep = 1.0;  // seconds between the pictures looked at in a clip
constexpr size_t kMeasuresKept = 512;
constexpr size_t kPicturesKept = 8;
constexpr int64_t kAnyDelay = 10;  // a delay's value does not change a frame's bytes

std::string pictureKey(const GIFFrame& frame) {
    std::ostringstream key;
    key << frame.url.string() << '|';
    if (frame.time) {
        key << frame.time->value << '/' << frame.time->timescale;
    }
    return key.str();
}

// Everything the bytes of a picture written whole depend on, besides the palette.
std::string measureKey(const GIFFrame& frame, const GIFOptions& options, bool transparency) {
    std::ostringstream key;
    key << std::setprecision(17) << pictureKey(frame) << '|' << frame.size.width << 'x' << frame.size.height
        << '|' << static_cast<int>(frame.fit) << '|' << frame.scale << '|' << frame.x << '|' << frame.y << '|'
        << options.width << 'x' << options.height << '|' << static_cast<int>(options.quality)
        << options.dither << options.transparent << transparency << options.smaller << '|' << options.lossy
        << '|' << options.background.r << ',' << options.background.g << ',' << options.background.b;
    return key.str();
}

// Bytes over the small canvas's and the full canvas's pictures of the measured frames of one kind.
struct Ratio {
    double full = 0;
    double small = 0;

    void add(const EstimateCache::Measure& m, int64_t overhead) {
        full += static_cast<double>(std::max<int64_t>(0, m.full - overhead));
        small += static_cast<double>(std::max<int64_t>(0, m.small - overhead));
    }
    std::optional<double> value() const {
        return small > 0 && full > 0 ? std::optional<double>(full / small) : std::nullopt;
    }
};

// A real neighbour pair written on the small canvas.
struct Pair {
    int64_t position = 0;
    double density = 0;    // bytes per changed small pixel, beyond the frame's fixed cost
    int64_t overhead = 0;  // what a frame costs with (next to) nothing changed: a repeat
};

class Estimator {
public:
    Estimator(const MediaServices& services, const std::vector<GIFFrame>& frames, const GIFOptions& options,
              EstimateCache& cache)
        : frames_(frames),
          options_(options),
          cache_(cache),
          n_(static_cast<int64_t>(frames.size())),
          transparency_(EncodePipeline::needsTransparency(frames, options)),
          small_(FrameChanges::smallCanvas(options.width, options.height)),
          smallOptions_(scaled(options, small_)),
          previews_(services, smallOptions_, true),
          sources_(services, options, false),
          compression_(EncodePipeline::compressionOf(options)) {}

    int64_t run() {
        cache_.measured = 0;
        cache_.decoded = 0;

        const std::vector<int64_t> palettePositions = EncodePipeline::paletteFrames(n_);
        size_t next = 0;
        palette_ = EncodePipeline::palette(n_, options_, transparency_,
                                           [&] { return drawSmall(palettePositions[next++]); });
        const GIFRaster first = drawSmall(0);
        repeat_ = repeatCost(first);
        std::vector<Candidate> candidates = twelfths();
        const std::vector<FrameChanges::Change> changes = FrameChanges::changes(
            n_, [&](int64_t i) { return drawSmall(i); }, [&](int64_t i) { return samePicture(i); },
            transparency_, palette_.transparent, options_.dither,
            [&](int64_t i, const GIFRaster& before, const GIFRaster& now,
                const FrameChanges::Change& change) { keep(candidates, i, before, now, change); });
        const std::vector<Pair> pairs = encodePairs(candidates, changes);
        ratios();

        const GIFEncoder header = writer(options_.width, options_.height);
        double total = static_cast<double>(header.data().size()) + 1;  // with the trailer
        const EstimateCache::Measure start = measureSmall(0);
        if (std::optional<EstimateCache::Measure> full = measureFull(0)) {
            total += static_cast<double>(full->full);
        } else {
            total += static_cast<double>(start.small) * ratioOf(0);
        }

        const double smallArea = static_cast<double>(small_.width * small_.height);
        const double scaleArea = small_.scale * small_.scale;
        for (int64_t i = 1; i < n_; ++i) {
            const FrameChanges::Change& change = changes[static_cast<size_t>(i)];
            const Pair* pair = nearestPair(pairs, i);
            const double overhead = static_cast<double>(pair ? pair->overhead : repeat_);
            if (change.repeat || !pair) {
                total += overhead;
                continue;
            }
            double area = smallArea;
            if (!change.whole) {
                const GIFRect rect =
                    FrameChanges::toCanvas(change.rect, small_.scale, options_.width, options_.height);
                area = std::min(smallArea, static_cast<double>(rect.width * rect.height) * scaleArea);
            }
            total += overhead + pair->density * area * ratioOf(i);
        }
        return static_cast<int64_t>(std::llround(total));
    }

private:
    static GIFOptions scaled(GIFOptions options, const FrameChanges::SmallCanvas& small) {
        options.width = small.width;
        options.height = small.height;
        return options;
    }

    GIFRaster drawSmall(int64_t i) {
        return previews_.draw(FrameChanges::onSmallCanvas(frames_[static_cast<size_t>(i)], small_.scale));
    }

    // Whether frame i draws exactly as the one before it: the same preview placed the same way.
    bool samePicture(int64_t i) const {
        const GIFFrame& a = frames_[static_cast<size_t>(i)];
        const GIFFrame& b = frames_[static_cast<size_t>(i - 1)];
        return a.thumbnail == b.thumbnail && a.size == b.size && a.fit == b.fit && a.scale == b.scale &&
               a.x == b.x && a.y == b.y;
    }

    GIFEncoder writer(int64_t width, int64_t height) const { return writer(width, height, options_.dither); }

    GIFEncoder writer(int64_t width, int64_t height, bool dither) const {
        return GIFEncoder(width, height, palette_, options_.quality == GIFQuality::high, dither,
                          options_.loop, options_.count, compression_);
    }

    int64_t wholeBytes(const GIFRaster& raster) const {
        GIFEncoder encoder = writer(raster.width, raster.height);
        const size_t before = encoder.data().size();
        encoder.frame(raster, kAnyDelay, nullptr);
        return static_cast<int64_t>(encoder.data().size() - before);
    }

    // The writer's 1 × 1 image after `raster`, with its local table when it writes one: what a frame costs
    // besides its pixels. Undithered, since dithering writes every frame whole.
    int64_t repeatCost(const GIFRaster& raster) const {
        GIFEncoder encoder = writer(raster.width, raster.height, false);
        encoder.frame(raster, kAnyDelay, &raster);
        const size_t before = encoder.data().size();
        encoder.frame(raster, kAnyDelay, &raster);
        return static_cast<int64_t>(encoder.data().size() - before);
    }

    // Where each twelfth's pair is looked for: the first changed frame from its middle on, else the last
    // one before the middle.
    struct Candidate {
        int64_t lo = 0;
        int64_t middle = 0;
        int64_t hi = 0;
        std::optional<int64_t> before;  // the last changed frame before the middle
        std::optional<int64_t> chosen;  // the first from the middle on, with its two rasters
        GIFRaster previous;
        GIFRaster now;
    };

    std::vector<Candidate> twelfths() const {
        std::vector<Candidate> result;
        for (int64_t k = 0; k < kPairs; ++k) {
            const int64_t lo = std::max<int64_t>(1, k * n_ / kPairs);
            const int64_t hi = (k + 1) * n_ / kPairs;
            if (lo < hi) {
                result.push_back({lo, (lo + hi) / 2, hi, {}, {}, {}, {}});
            }
        }
        return result;
    }

    static void keep(std::vector<Candidate>& candidates, int64_t i, const GIFRaster& before,
                     const GIFRaster& now, const FrameChanges::Change& change) {
        if (change.repeat) {
            return;
        }
        for (Candidate& c : candidates) {
            if (i < c.lo || i >= c.hi || c.chosen) {
                continue;
            }
            if (i < c.middle) {
                c.before = i;
            } else {
                c.chosen = i;
                c.previous = before;
                c.now = now;
            }
        }
    }

    // Each twelfth's pair written by the writer: the frame before, then the changed frame.
    std::vector<Pair> encodePairs(std::vector<Candidate>& candidates,
                                  const std::vector<FrameChanges::Change>& changes) {
        std::vector<Pair> pairs;
        const bool localTables = options_.quality == GIFQuality::high;
        for (Candidate& c : candidates) {
            if (!c.chosen && c.before) {
                c.chosen = c.before;
                c.previous = drawSmall(*c.before - 1);
                c.now = drawSmall(*c.before);
            }
            if (!c.chosen) {
                continue;
            }
            GIFEncoder encoder = writer(small_.width, small_.height);
            encoder.frame(c.previous, kAnyDelay, transparency_ ? &c.now : nullptr);
            const size_t start = encoder.data().size();
            // With local tables each frame carries one of its own colours.
            const int64_t overhead = localTables ? repeatCost(c.previous) : repeat_;
            encoder.frame(c.now, kAnyDelay, nullptr);
            const auto bytes = static_cast<int64_t>(encoder.data().size() - start);
            const FrameChanges::Change& change = changes[static_cast<size_t>(*c.chosen)];
            const double area = static_cast<double>(change.rect.width * change.rect.height);
            pairs.push_back(
                {*c.chosen, static_cast<double>(std::max<int64_t>(0, bytes - overhead)) / area, overhead});
        }
        return pairs;
    }

    const Pair* nearestPair(const std::vector<Pair>& pairs, int64_t i) const {
        const Pair* best = nullptr;
        for (const Pair& pair : pairs) {
            if (!best || std::abs(pair.position - i) < std::abs(best->position - i)) {
                best = &pair;
            }
        }
        return best;
    }

    EstimateCache::Measure measureSmall(int64_t i) {
        const std::string key = measureKey(frames_[static_cast<size_t>(i)], options_, transparency_);
        if (auto found = cache_.measures.find(key); found != cache_.measures.end()) {
            return found->second;
        }
        return {0, wholeBytes(drawSmall(i))};
    }

    bool flat(const EstimateCache::Measure& m) const {
        return static_cast<double>(m.small) <
               kFlatDensity * static_cast<double>(small_.width * small_.height);
    }

    // Frame i written whole at full size and on the small canvas; nothing when its file cannot be read.
    std::optional<EstimateCache::Measure> measureFull(int64_t i,
                                                      std::optional<EstimateCache::Measure> small = {}) {
        const GIFFrame& frame = frames_[static_cast<size_t>(i)];
        const std::string key = measureKey(frame, options_, transparency_);
        if (auto found = cache_.measures.find(key); found != cache_.measures.end()) {
            return found->second;
        }
        EstimateCache::Measure m = small ? *small : measureSmall(i);
        try {
            if (fullSizeIsPreview(frame)) {
                m.full = m.small;
            } else {
                m.full = wholeBytes(drawFull(frame));
                ++cache_.measured;
            }
        } catch (const TaskCancelled&) {
            throw;
        } catch (const std::exception&) {
            return std::nullopt;
        }
        if (cache_.measures.size() >= kMeasuresKept) {
            cache_.measures.clear();
        }
        cache_.measures[key] = m;
        return m;
    }

    // Whether the small canvas is the canvas and the frame's preview is drawn on it no larger than it is:
    // its full-size picture would then be the same picture, and is not decoded.
    bool fullSizeIsPreview(const GIFFrame& frame) const {
        if (small_.scale < 1 || !frame.thumbnail) {
            return false;
        }
        const RectF rect = GIFMedia::placement(frame, static_cast<double>(options_.width),
                                               static_cast<double>(options_.height));
        return static_cast<double>(frame.thumbnail->width) >= std::abs(rect.width) - 0.5 &&
               static_cast<double>(frame.thumbnail->height) >= std::abs(rect.height) - 0.5;
    }

    // The frame at full size, from the source picture decoded for it or for a larger canvas before.
    GIFRaster drawFull(const GIFFrame& frame) {
        const RectF rect = GIFMedia::placement(frame, static_cast<double>(options_.width),
                                               static_cast<double>(options_.height));
        const auto width = static_cast<int64_t>(std::ceil(std::abs(rect.width)));
        const auto height = static_cast<int64_t>(std::ceil(std::abs(rect.height)));
        const std::string key = pictureKey(frame);
        if (auto found = cache_.pictures.find(key); found != cache_.pictures.end() &&
                                                    found->second.width >= width &&
                                                    found->second.height >= height) {
            return sources_.draw(frame, found->second.picture);
        }
        SharedPicture picture = sources_.sourcePicture(frame);
        ++cache_.decoded;
        if (cache_.pictures.size() >= kPicturesKept) {
            cache_.pictures.clear();
        }
        cache_.pictures[key] = {picture, width, height};
        return sources_.draw(frame, picture);
    }

    // Measures the first frame, up to two pictures about a second apart in each clip, and two stills,
    // passing over flat ones, and keeps their ratios by source and kind.
    void ratios() {
        std::map<std::string, std::vector<int64_t>> clips;
        std::vector<std::string> clipOrder;
        std::vector<int64_t> stills;
        std::map<std::string, bool> seen;
        for (int64_t i = 0; i < n_; ++i) {
            const GIFFrame& frame = frames_[static_cast<size_t>(i)];
            const std::string url = frame.url.string();
            if (frame.time) {
                if (!clips.contains(url)) {
                    clipOrder.push_back(url);
                }
                clips[url].push_back(i);
            } else if (!seen[url]) {
                seen[url] = true;
                stills.push_back(i);
            }
        }

        auto take = [&](int64_t i) {
            const EstimateCache::Measure small = measureSmall(i);
            if (flat(small)) {
                return false;
            }
            std::optional<EstimateCache::Measure> m = measureFull(i, small);
            if (!m) {
                return false;
            }
            const GIFFrame& frame = frames_[static_cast<size_t>(i)];
            bySource_[frame.url.string()].add(*m, repeat_);
            (frame.time ? clipRatio_ : stillRatio_).add(*m, repeat_);
            return true;
        };

        for (const std::string& url : clipOrder) {
            std::vector<int64_t> positions = clips[url];
            std::stable_sort(positions.begin(), positions.end(), [&](int64_t a, int64_t b) {
                return frames_[static_cast<size_t>(a)].time->seconds() <
                       frames_[static_cast<size_t>(b)].time->seconds();
            });
            const double start = frames_[static_cast<size_t>(positions.front())].time->seconds();
            int64_t taken = 0;
            size_t at = 0;
            const int64_t wanted = positions.size() >= kLongClip ? kClipMeasures : 1;
            for (int64_t attempt = 0; attempt < kTries && taken < wanted && at < positions.size();
                 ++attempt) {
                const double from = start + kClipStep * static_cast<double>(attempt);
                while (at + 1 < positions.size() &&
                       frames_[static_cast<size_t>(positions[at])].time->seconds() < from) {
                    ++at;
                }
                if (take(positions[at])) {
                    ++taken;
                }
                ++at;
            }
        }

        std::vector<int64_t> order;
        if (!stills.empty()) {
            order.push_back(stills.front());
            if (stills.size() > 2) {
                order.push_back(stills[stills.size() / 2]);
            }
            for (int64_t i : stills) {
                if (std::find(order.begin(), order.end(), i) == order.end()) {
                    order.push_back(i);
                }
            }
        }
        int64_t taken = 0;
        for (size_t j = 0; j < order.size() && j < kTries && taken < kStillMeasures; ++j) {
            if (take(order[j])) {
                ++taken;
            }
        }
    }

    // How many times its bytes on the small canvas frame i's picture costs at full size.
    double ratioOf(int64_t i) const {
        const GIFFrame& frame = frames_[static_cast<size_t>(i)];
        if (auto found = bySource_.find(frame.url.string()); found != bySource_.end()) {
            if (std::optional<double> r = found->second.value()) {
                return *r;
            }
        }
        const Ratio& kind = frame.time ? clipRatio_ : stillRatio_;
        if (std::optional<double> r = kind.value()) {
            return *r;
        }
        Ratio all = clipRatio_;
        all.full += stillRatio_.full;
        all.small += stillRatio_.small;
        if (std::optional<double> r = all.value()) {
            return *r;
        }
        return 1 / (small_.scale * small_.scale);
    }

    const std::vector<GIFFrame>& frames_;
    const GIFOptions& options_;
    EstimateCache& cache_;
    int64_t n_;
    bool transparency_;
    FrameChanges::SmallCanvas small_;
    GIFOptions smallOptions_;
    Renderer previews_;
    Renderer sources_;
    GIFCompression compression_;
    GIFPalette palette_;
    int64_t repeat_ = 0;
    std::map<std::string, Ratio> bySource_;
    Ratio clipRatio_;
    Ratio stillRatio_;
};

}  // namespace

namespace GIFMedia {

int64_t estimateSize(const MediaServices& services, const std::vector<GIFFrame>& frames,
                     const GIFOptions& options, EstimateCache* cache) {
    if (frames.empty()) {
        throw ToolError("Add a frame before exporting.");
    }
    if (options.width < 1 || options.width > kMaximumSide || options.height < 1 ||
        options.height > kMaximumSide) {
        throw ToolError("GIF dimensions must be between 1 and 4096 pixels.");
    }
    EstimateCache local;
    EstimateCache& used = cache ? *cache : local;
    std::lock_guard lock(used.mutex);
    return Estimator(services, frames, options, used).run();
}

}  // namespace GIFMedia
