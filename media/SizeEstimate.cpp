// SPDX-License-Identifier: GPL-3.0-or-later
#include "media/SizeEstimate.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <future>
#include <iomanip>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <utility>

#include "encoder/Cancellation.h"
#include "encoder/GIFEncoder.h"
#include "encoder/NearestMapping.h"
#include "media/EncodePipeline.h"
#include "media/FrameChanges.h"
#include "media/GIFMedia.h"
#include "media/Renderer.h"
#include "core/ToolError.h"

namespace {

using GIFMedia::EstimateCache;

constexpr int64_t kMaximumSide = 4096;
constexpr int64_t kPairs = 12;
// Runs of frames from one source priced by a pair of their own, at most; beyond, by the nearest pair.
constexpr int64_t kMostRuns = 64;
// Below this many bytes a pixel on the small canvas a picture is flat: too little detail to show how
// much more its full-size picture costs.
constexpr double kFlatDensity = 0.05;
// A preview whose neighbouring pixels differ by less than this many levels on average is flat.
constexpr double kFlatLevels = 1.0;
constexpr int64_t kClipMeasures = 2;
// A clip with fewer frames than this in the document is measured once: a second picture would cost a
// good part of its export.
constexpr size_t kLongClip = 100;
constexpr int64_t kStillMeasures = 2;
constexpr int64_t kTries = 4;        // pictures looked at per clip, and among the stills, to find those
constexpr double kClipStep = 1.0;    // seconds from a flat picture of a clip to the next looked at
constexpr double kSecondStep = 0.5;  // seconds from a clip's first measured picture to its second
// Seconds into a clip after which a lossy source's encoder has settled: over a still background it
// refines the picture for a second or so after its first key frame, faintly, which costs those frames
// more at full size against the small canvas than the frames after (a fifth more on `bench/fit-under`'s
// static camera at 480 px). With reuse a long clip's picks go on after its second with
// `kSettledMeasures` more, `kSettledStep` apart, and a frame from kSettled on is priced by the pairs
// from then on: two, since one frame's price can be a fifth off the clip's (one pair put that clip
// anywhere from 0.95 to 1.16 of the file over canvas widths of 360 to 1280 px, two at 0.97 to 1.04).
constexpr double kSettled = 1.5;
constexpr double kSettledStep = 1.5;
constexpr int64_t kSettledMeasures = 2;
constexpr size_t kMeasuresKept = 512;
// A pair whose later frame costs fewer bytes than this on the small canvas says little about its price.
constexpr double kLeastPairBytes = 64;
constexpr size_t kPicturesKept = 16;
constexpr size_t kClipsKept = 4;
// Bytes of previews on the small canvas kept for the next estimate, at most: the pairs' and the measured
// pictures' of a 320 × 180 canvas take some 40 of 230 KB.
constexpr int64_t kSmallKept = int64_t{16} << 20;
constexpr double kKeptPixels = 4.0 * 1920 * 1080;
// The least share of the measured pairs' bytes (on the small canvas; at full size, for faint changes the
// small canvas kept as shown) that their moves, and their faint changes, are to make for each to be priced
// on its own: a few bytes of one say nothing of how it scales.
constexpr double kLeastShare = 0.125;
// Faint pixels per moved one, on the small canvas of the measured pairs, from which faint changes are a
// flicker of their own and not the soft edges of what moves, whose bytes go with the moves'.
constexpr double kFlicker = 4;
// Pairs whose rectangles differ in area by less than this factor are priced by area alone.
constexpr double kAreaSpread = 2;
constexpr int64_t kAnyDelay = 10;  // a delay's value does not change a frame's bytes

// Threads besides the calling one that write the estimate's pictures: the writer spends 30–40 ns a
// pixel, so a dozen pairs on the small canvas take 40 ms on one thread.
constexpr size_t kWriters = 3;
// Full-size pictures' writings drawn and not yet ended, at most, since each holds its pictures.
constexpr int64_t kMeasuringTasks = 4;
// Threads that draw the palette frames and make the palette, the palette's writer among them (the other
// writers wait for it), at most, and the most bytes of full-size pictures they hold at once (eight
// 1280 × 720 canvases): fewer draw a larger canvas.
constexpr size_t kPaletteDrawers = 8;
constexpr int64_t kPaletteBytes = int64_t{32} << 20;
constexpr int kPaletteRefiners = 4;

// Threads that draw the previews of the frames' changes ahead of them, and how many previews ahead at most.
constexpr size_t kPreviewDrawers = 2;
constexpr size_t kPreviewsAhead = 8;

// Draws, on kPreviewDrawers threads of their own with renderers of their own, the pictures `draw` makes of
// `order`'s frames, taken in that order: drawing the previews is most of the frames' changes' time.
class DrawnAhead {
public:
    using Draw = std::function<GIFRaster(Renderer&, int64_t)>;
    // Each thread draws with a preview renderer of `options`.
    DrawnAhead(std::vector<int64_t> order, const MediaServices& services, const GIFOptions& options, Draw draw)
        : order_(std::move(order)), drawn_(order_.size()), failures_(order_.size()), draw_(std::move(draw)) {
        for (size_t t = 0; t < kPreviewDrawers && t < order_.size(); ++t) {
            threads_.emplace_back([this, &services, &options, token = runningStopToken()] {
                CancellationScope scope(token);
                Renderer renderer(services, options, true);
                work(renderer);
            });
        }
    }
    DrawnAhead(const DrawnAhead&) = delete;
    DrawnAhead& operator=(const DrawnAhead&) = delete;
    ~DrawnAhead() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        threads_.clear();
    }

    // The next picture of the order, which must be frame i's (rethrowing what drawing it threw).
    GIFRaster take(int64_t i) {
        std::unique_lock lock(mutex_);
        if (taken_ >= order_.size() || order_[taken_] != i) {
            throw std::logic_error("DrawnAhead: a frame out of order");
        }
        const size_t k = taken_;
        changed_.wait(lock, [&] { return drawn_[k] || failures_[k]; });
        if (failures_[k]) {
            std::rethrow_exception(failures_[k]);
        }
        GIFRaster raster = std::move(*drawn_[k]);
        drawn_[k].reset();
        ++taken_;
        changed_.notify_all();
        return raster;
    }

private:
    void work(Renderer& renderer) {
        std::unique_lock lock(mutex_);
        while (true) {
            changed_.wait(lock, [&] { return stopping_ || next_ >= order_.size() || next_ < taken_ + kPreviewsAhead; });
            if (stopping_ || next_ >= order_.size()) {
                return;
            }
            const size_t k = next_++;
            lock.unlock();
            std::optional<GIFRaster> raster;
            std::exception_ptr failed;
            try {
                raster = draw_(renderer, order_[k]);
            } catch (...) {
                failed = std::current_exception();
            }
            lock.lock();
            drawn_[k] = std::move(raster);
            failures_[k] = failed;
            changed_.notify_all();
        }
    }

    std::vector<int64_t> order_;
    std::vector<std::optional<GIFRaster>> drawn_;
    std::vector<std::exception_ptr> failures_;
    Draw draw_;
    std::mutex mutex_;
    std::condition_variable changed_;
    size_t next_ = 0;   // the next to draw
    size_t taken_ = 0;  // the next to take
    bool stopping_ = false;
    std::vector<std::jthread> threads_;
};

// Writes the estimate's pictures on kWriters threads of their own, under the running job's
// cancellation, while the calling thread draws the next ones. Tasks start in the order they are added,
// those added `first` before the others: the full-size writings are the longest, and begun last they
// would end last.
// Waiting writes on the calling thread too; the first failure drops the tasks not yet started and is
// rethrown by wait(). Ending abandons the tasks not started and waits for those running.
class Writers {
public:
    Writers() {
        for (size_t t = 0; t < kWriters; ++t) {
            threads_.emplace_back([this, token = runningStopToken()] {
                CancellationScope scope(token);
                work();
            });
        }
    }
    Writers(const Writers&) = delete;
    Writers& operator=(const Writers&) = delete;
    ~Writers() {
        {
            std::lock_guard lock(mutex_);
            closing_ = true;
            unstarted_ -= queue_.size();
            queue_.clear();
            firsts_ = 0;
        }
        changed_.notify_all();
        threads_.clear();  // joins them
    }

    void add(std::function<void()> task, bool first = false) {
        {
            std::lock_guard lock(mutex_);
            if (failure_) {
                return;
            }
            if (first) {
                queue_.insert(queue_.begin() + static_cast<std::ptrdiff_t>(firsts_), std::move(task));
                ++firsts_;
            } else {
                queue_.push_back(std::move(task));
            }
            ++unstarted_;
        }
        changed_.notify_one();
    }

    // Writes until `done()`, or every task added has ended, and rethrows the first failure.
    void wait(const std::function<bool()>& done = {}) {
        std::unique_lock lock(mutex_);
        while (!failure_ && !(done ? done() : unstarted_ + running_ == 0)) {
            if (queue_.empty()) {
                changed_.wait(lock);
                continue;
            }
            runNext(lock);
        }
        if (failure_) {
            std::rethrow_exception(failure_);
        }
    }

private:
    void work() {
        std::unique_lock lock(mutex_);
        while (true) {
            changed_.wait(lock, [this] { return closing_ || !queue_.empty(); });
            if (closing_) {
                return;
            }
            runNext(lock);
        }
    }

    // Runs the first task waiting, unlocked.
    void runNext(std::unique_lock<std::mutex>& lock) {
        std::function<void()> task = std::move(queue_.front());
        queue_.pop_front();
        firsts_ -= firsts_ > 0 ? 1 : 0;
        --unstarted_;
        ++running_;
        lock.unlock();
        std::exception_ptr failed;
        try {
            task();
        } catch (...) {
            failed = std::current_exception();
        }
        lock.lock();
        --running_;
        if (failed && !failure_) {
            failure_ = failed;
            unstarted_ -= queue_.size();
            queue_.clear();
            firsts_ = 0;
        }
        changed_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::function<void()>> queue_;
    size_t unstarted_ = 0;
    size_t firsts_ = 0;  // of queue_'s front, those added first
    size_t running_ = 0;
    bool closing_ = false;
    std::exception_ptr failure_;
    std::vector<std::jthread> threads_;
};

// Exact mappings of one palette (NearestMapping, with reuse and one table) lent to one writer at a time:
// what a writer learnt of the palette serves the next, which writes the same bytes with it sooner (a
// noisy 1080p picture's mapping takes 77 ms cold, 17 ms warm).
class Mappings {
public:
    // A bucket's block costs 512 searches, which the few frames the estimate writes seldom repay: its
    // pixels are searched one by one until they would have cost as many.
    static constexpr uint32_t kFillAfter = 512;

    // A mapping to write with, or nullptr (the writer's own), given back when it ends.
    class Lease {
    public:
        Lease(Mappings* owner, std::unique_ptr<NearestMapping> mapping)
            : owner_(owner), mapping_(std::move(mapping)) {}
        Lease(Lease&&) noexcept = default;
        Lease& operator=(Lease&&) = delete;
        ~Lease() {
            if (mapping_) {
                owner_->giveBack(std::move(mapping_));
            }
        }
        NearestMapping* get() const noexcept { return mapping_.get(); }

    private:
        Mappings* owner_;
        std::unique_ptr<NearestMapping> mapping_;
    };

    // From now on lends mappings of `palette`.
    void use(const GIFPalette& palette) {
        std::lock_guard lock(mutex_);
        palette_ = palette;
        free_.clear();
    }

    Lease take() {
        std::lock_guard lock(mutex_);
        if (!palette_) {
            return {this, nullptr};
        }
        if (free_.empty()) {
            return {this, std::make_unique<NearestMapping>(*palette_, kFillAfter)};
        }
        std::unique_ptr<NearestMapping> mapping = std::move(free_.back());
        free_.pop_back();
        return {this, std::move(mapping)};
    }

private:
    void giveBack(std::unique_ptr<NearestMapping> mapping) {
        std::lock_guard lock(mutex_);
        if (palette_ && mapping->palette() == *palette_) {
            free_.push_back(std::move(mapping));
        }
    }

    std::mutex mutex_;
    std::optional<GIFPalette> palette_;
    std::vector<std::unique_ptr<NearestMapping>> free_;
};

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
    double bytes = 0;      // beyond the overhead
    double moved = 0;      // FrameChanges::Change::moved
    double area = 0;       // of the changed rectangle
    double moves = 0;      // beyond the overhead, with the faint changes left out (FrameChanges::settled)
};

// With reuse, how a frame's bytes go with its changed rectangle: `perMoved` for each pixel that changed
// by more than a few levels, `perPixel` for each pixel of the rectangle and `perFrame` for the frame. Without
// reuse every pixel of the rectangle is written, so only the area counts.
struct Weights {
    double perMoved = 0;
    double perPixel = 1;
    double perFrame = 0;

    double of(double moved, double area) const { return perFrame + perMoved * moved + perPixel * area; }
};

// The least-squares line of the pairs' bytes on their moved pixels, as weights, where it has a fixed part
// per frame: a picture that moves over a still one and changes as it moves writes much of its rectangle
// however far it moved, so its bytes do not go in proportion to its moved pixels (at 15 fps from 25 the
// steps of one and two source frames move a third more pixels for a tenth more bytes).
std::optional<Weights> line(const std::vector<const Pair*>& pairs) {
    if (pairs.size() < 3) {
        return std::nullopt;
    }
    double n = 0, sm = 0, sb = 0, smm = 0, smb = 0;
    for (const Pair* p : pairs) {
        n += 1;
        sm += p->moved;
        sb += p->bytes;
        smm += p->moved * p->moved;
        smb += p->moved * p->bytes;
    }
    const double spread = n * smm - sm * sm;
    if (spread <= 1e-9 * n * smm) {
        return std::nullopt;
    }
    const double slope = (n * smb - sm * sb) / spread;
    const double fixed = (sb - slope * sm) / n;
    if (slope <= 0 || fixed <= 0) {
        return std::nullopt;
    }
    return Weights{1, 0, fixed / slope};
}

// The least-squares weights, neither below 0, of the pairs' bytes on their moved pixels and areas; the
// area alone without two pairs that tell the two apart; where the area would weigh below 0, the moved
// pixels with the fixed part of their line (line()), if it has one.
Weights fitted(const std::vector<const Pair*>& pairs) {
    double mm = 0, ma = 0, aa = 0, mb = 0, ab = 0;
    for (const Pair* p : pairs) {
        mm += p->moved * p->moved;
        ma += p->moved * p->area;
        aa += p->area * p->area;
        mb += p->moved * p->bytes;
        ab += p->area * p->bytes;
    }
    if (pairs.size() < 2) {
        return {};
    }
    const auto [least, most] = std::minmax_element(
        pairs.begin(), pairs.end(), [](const Pair* a, const Pair* b) { return a->area < b->area; });
    const double det = mm * aa - ma * ma;
    // Rectangles of about one size tell little of how bytes go with their area (their noise would decide
    // it); then their bytes are taken as they are.
    if (aa <= 0 || det <= 1e-9 * mm * aa || (*most)->area < kAreaSpread * (*least)->area) {
        return {};
    }
    const double m = (mb * aa - ab * ma) / det;
    const double a = (ab * mm - mb * ma) / det;
    if (m < 0) {
        return {};
    }
    if (a < 0) {
        if (mm <= 0 || mb <= 0) {
            return {};
        }
        return line(pairs).value_or(Weights{1, 0});
    }
    // Only the proportion matters: each frame is priced against a pair's own bytes.
    const double scale = std::max(m, a);
    return scale > 0 ? Weights{m / scale, a / scale} : Weights{};
}

class Estimator {
public:
    Estimator(const MediaServices& services, const std::vector<GIFFrame>& frames, const GIFOptions& options,
              EstimateCache& cache)
        : services_(services),
          frames_(frames),
          options_(options),
          cache_(cache),
          n_(static_cast<int64_t>(frames.size())),
          transparency_(EncodePipeline::needsTransparency(frames, options)),
          small_(FrameChanges::smallCanvas(options.width, options.height)),
          smallOptions_(scaled(options, small_)),
          previews_(services, smallOptions_, true),
          fullSize_(services, options, false),
          compression_(EncodePipeline::compressionOf(options)) {
        runs_.reserve(frames.size());
        for (size_t i = 0; i < frames.size(); ++i) {
            runs_.push_back(i == 0 ? 0 : runs_.back() + (frames[i].url != frames[i - 1].url ? 1 : 0));
            if (frames[i].time) {
                const auto [at, added] =
                    clipStarts_.emplace(frames[i].url.string(), frames[i].time->seconds());
                if (!added) {
                    at->second = std::min(at->second, frames[i].time->seconds());
                }
            }
        }
        settledOnly_ = settledOnly();
    }

    int64_t run() {
        cache_.measured = 0;
        cache_.decoded = 0;
        smallKnown_ = smallCanvasKnown();

        // The source pictures are decoded on a thread of their own while the previews are worked on:
        // opening a clip and decoding its first picture takes about as long as all the small-canvas work.
        // Each is written at full size as soon as it is decoded, while the next one is.
        std::vector<Measured> chosen = chooseMeasured();
        std::vector<Candidate> candidates = twelfths();
        std::vector<FrameChanges::Change> changes;
        std::vector<Pair> pairs;
        {
            Decoded decoded;
            std::jthread decoding([this, &chosen, &decoded, token = runningStopToken()] {
                CancellationScope scope(token);
                decode(chosen, decoded);
            });
            // Every picture is written while the next is drawn: the palette first, then the pairs as
            // the frames' changes find them and the full-size pictures as they are decoded. The palette
            // frames are drawn as the export draws them, from the pictures the import kept, converted
            // on threads of their own; a palette made before for the same pictures is taken as it is.
            const std::vector<EncodePipeline::PaletteFrame> paletteFrames =
                EncodePipeline::choosePaletteFrames(frames_, options_.quality);
            const std::vector<std::optional<GIFFrame>> paletteInFull = drawnInFull(paletteFrames);
            const std::string paletteKey = paletteKeyOf(paletteFrames, paletteInFull);
            const auto known = cache_.palettes.find(paletteKey);
            const bool paletteCached = known != cache_.palettes.end();
            std::promise<void> paletteMade;
            paletteKnown_ = paletteMade.get_future().share();
            std::deque<PairJob> jobs;
            std::vector<MeasureWork> works(chosen.size());
            std::vector<GIFRaster> smallPictures(chosen.size());
            size_t started = 0;
            std::atomic<int64_t> measuring = 0;  // tasks of full-size pictures not ended
            Writers writers;
            writers.add([&] {
                try {
                    if (paletteCached) {
                        palette_ = known->second;
                    } else {
                        palette_ = exportPalette(paletteFrames, paletteInFull);
                    }
                    if (compression_.reuse && palette_.transparent && options_.quality != GIFQuality::high) {
                        mappings_.use(palette_);
                    }
                    paletteMade.set_value();
                } catch (...) {
                    paletteMade.set_exception(std::current_exception());
                    throw;
                }
            }, true);  // ahead of the full-size writings, which wait for it
            {
                GIFRaster first = drawSmall(0);
                writers.add([this, first = std::move(first)] { repeat_ = repeatCost(first); });
            }
            const auto submitPair = [&](PairJob job) {
                jobs.push_back(std::move(job));
                PairJob& added = jobs.back();
                writers.add([this, &added] { writePair(added); });
            };
            // Starts the next chosen picture's measure, after its history's pair where it has one.
            const auto startNext = [&] {
                const Measured& m = chosen[started];
                startMeasure(m, works[started], m.history ? &works[*m.history].pair : nullptr, writers, measuring);
                ++started;
            };
            const auto poll = [&] {
                while (started < chosen.size() && measuring.load() < kMeasuringTasks) {
                    {
                        std::lock_guard lock(decoded.mutex);
                        if (decoded.ready <= started && !decoded.over) {
                            return;
                        }
                    }
                    startNext();
                }
            };
            if (smallKnown_) {
                // The same small canvas as the last estimate's: its changes stand, and the pairs' previews
                // were kept.
                changes = cache_.small.changes;
                for (int64_t i = 1; i < n_; ++i) {
                    const FrameChanges::Change& change = changes[static_cast<size_t>(i)];
                    if (keep(candidates, i, change)) {
                        submitPair({i, drawSmall(i - 1), drawSmall(i), change, {}, 0, shownBefore(i)});
                    }
                    poll();
                }
            } else {
                // The frames the changes draw: each but those that draw as the one before.
                std::vector<int64_t> drawnFrames{0};
                for (int64_t i = 1; i < n_; ++i) {
                    if (!samePicture(i)) {
                        drawnFrames.push_back(i);
                    }
                }
                DrawnAhead ahead(std::move(drawnFrames), services_, smallOptions_,
                                 [this](Renderer& renderer, int64_t i) { return drawSmall(renderer, i); });
                // With reuse, the frame before each frame's `before`, for the pair that may be chosen next.
                std::optional<GIFRaster> earlier;
                changes = FrameChanges::changes(
                    n_, [&](int64_t i) { return ahead.take(i); }, [&](int64_t i) { return samePicture(i); },
                    transparency_, transparency_, options_.dither,
                    [&](int64_t i, const GIFRaster& before, const GIFRaster& now,
                        const FrameChanges::Change& change) {
                        if (keep(candidates, i, change)) {
                            keepSmall(i - 1, before);
                            keepSmall(i, now);
                            if (earlier) {
                                keepSmall(i - 2, *earlier);
                            }
                            submitPair({i, before, now, change, {}, 0, earlier});
                        }
                        if (compression_.reuse) {
                            earlier = before;
                        }
                        poll();
                    },
                    compression_.reuse);
                cache_.small.changes = changes;
            }
            for (PairJob& job : pairJobs(candidates, changes, jobs)) {
                submitPair(std::move(job));
            }
            for (size_t k = 0; k < chosen.size(); ++k) {
                if (!chosen[k].known) {
                    smallPictures[k] = drawSmall(chosen[k].position);
                    writers.add([&, k] {
                        chosen[k].small = {0, wholeBytes(smallPictures[k])};
                        smallPictures[k] = {};
                    });
                }
            }
            while (started < chosen.size()) {
                {
                    std::unique_lock lock(decoded.mutex);
                    decoded.changed.wait(lock, [&] { return decoded.ready > started || decoded.over; });
                }
                writers.wait([&] { return measuring.load() < kMeasuringTasks; });
                checkCancellation();
                startNext();
            }
            writers.wait();
            if (!paletteCached) {
                if (cache_.palettes.size() >= kPicturesKept) {
                    cache_.palettes.clear();
                }
                cache_.palettes[paletteKey] = palette_;
            }
            for (const PairJob& job : jobs) {
                pairs.push_back(pairOf(job));
            }
            std::sort(pairs.begin(), pairs.end(),
                      [](const Pair& a, const Pair& b) { return a.position < b.position; });
            weigh(pairs);
            for (size_t k = 0; k < chosen.size(); ++k) {
                finishMeasure(chosen[k], works[k]);
            }
        }
        checkCancellation();

        const Mappings::Lease mapping = lease();
        const GIFEncoder header = writer(options_.width, options_.height, mapping);
        double total = static_cast<double>(header.data().size()) + 1;  // with the trailer
        if (first_) {
            total += static_cast<double>(first_->full);
        } else {
            total += static_cast<double>(measureSmall(0).small) * ratioOf(0);
        }

        const double smallArea = static_cast<double>(small_.width * small_.height);
        const double scaleArea = small_.scale * small_.scale;
        for (int64_t i = 1; i < n_; ++i) {
            const FrameChanges::Change& change = changes[static_cast<size_t>(i)];
            const Pair* pair = nearestPair(pairs, changes, i);
            const double overhead = static_cast<double>(pair ? pair->overhead : repeat_);
            if (change.repeat || !pair) {
                total += overhead;
                continue;
            }
            // With reuse, a frame that changes (nearly) every pixel, as the cut to a clip after another
            // source does, keeps nothing of what is shown, while the pairs of its run, which keep most
            // of it, would price it as one of them (an eighth of its bytes on a still camera's clip).
            // Its picture written whole, where it was measured, is what it costs.
            if (compression_.reuse && 2 * static_cast<double>(change.moved) >= smallArea) {
                if (const auto whole = wholes_.find(i); whole != wholes_.end()) {
                    total += static_cast<double>(whole->second);
                    continue;
                }
            }
            double area = smallArea;
            if (!change.whole) {
                const GIFRect rect =
                    FrameChanges::toCanvas(change.rect, small_.scale, options_.width, options_.height);
                area = std::min(smallArea, static_cast<double>(rect.width * rect.height) * scaleArea);
            }
            const double bytes = priced(*pair, static_cast<double>(change.moved), area);
            const std::optional<double> measured = measuredBytes(i, *pair, change, bytes);
            total += overhead + (measured ? *measured : bytes * ratioOf(i));
        }
        cache_.drawn = drawn_.load();
        return static_cast<int64_t>(std::llround(total));
    }

private:
    // The weights of each run of frames from one source, fitted on its pairs, with reuse.
    void weigh(const std::vector<Pair>& pairs) {
        if (!compression_.reuse) {
            return;
        }
        std::map<int64_t, std::vector<const Pair*>> byRun;
        for (const Pair& p : pairs) {
            byRun[runOf(p.position)].push_back(&p);
        }
        for (const auto& [run, its] : byRun) {
            weights_[run] = fitted(its);
        }
    }

    // The small canvas's bytes of a frame with `moved` pixels changed in a rectangle of `area` small
    // pixels (its margin included), scaled from `pair`'s by the weights of the frame's run.
    double priced(const Pair& pair, double moved, double area, std::optional<int64_t> run = {}) const {
        const auto found = weights_.find(run ? *run : runOf(pair.position));
        if (found == weights_.end()) {
            return pair.density * area;
        }
        const double base = found->second.of(pair.moved, pair.area);
        return base > 0 ? pair.bytes * found->second.of(moved, area) / base : pair.density * area;
    }

    // The export draws its palette frames at full size, and a screen's exact flat colours fall on other
    // entries in a palette of previews, where they are dithered differently: that moved such a clip's
    // estimate by 16 %. So a clip's palette frame is drawn as the export draws it, from the picture the
    // import kept for it (GIFFrame::kept), converted at the drawn size. Where the import kept none (the
    // clip does not begin the document, frames were deleted), the kept picture of that clip nearest in
    // time stands in, if no farther than the next palette frame: a full-size picture of a neighbour
    // colours the palette much as its own would. Any other palette frame is drawn from its preview on the
    // small canvas. By palette frame, the frame to draw at full size with its kept picture.
    std::vector<std::optional<GIFFrame>> drawnInFull(
        const std::vector<EncodePipeline::PaletteFrame>& chosen) const {
        std::vector<std::optional<GIFFrame>> drawn(chosen.size());
        const int64_t spacing = chosen.size() > 1 ? chosen[1].position - chosen[0].position : n_;
        for (size_t k = 0; k < chosen.size(); ++k) {
            const GIFFrame& frame = frames_[static_cast<size_t>(chosen[k].position)];
            if (!chosen[k].spread || !frame.time) {
                continue;
            }
            if (keptForPalette(chosen[k].position)) {
                drawn[k] = frame;
                continue;
            }
            const double t = frame.time->seconds();
            const double farthest = static_cast<double>(spacing) * frame.duration;
            const GIFFrame* nearest = nullptr;
            for (int64_t j = 0; j < n_; ++j) {
                const GIFFrame& other = frames_[static_cast<size_t>(j)];
                if (keptForPalette(j) && other.time && other.url == frame.url &&
                    std::abs(other.time->seconds() - t) <= farthest &&
                    (!nearest ||
                     std::abs(other.time->seconds() - t) < std::abs(nearest->time->seconds() - t))) {
                    nearest = &other;
                }
            }
            if (nearest) {
                // Its time too: the picture drawn is that one's.
                drawn[k] = frame;
                drawn[k]->kept = nearest->kept;
                drawn[k]->time = nearest->time;
            }
        }
        return drawn;
    }

    // Whether frame i's kept picture may colour the palette: not one the import kept only for the smaller
    // file's settled picks (ClipPicks), which would stand in for palette frames that they did not before
    // and move estimates that never write those picks.
    bool keptForPalette(int64_t i) const {
        return frames_[static_cast<size_t>(i)].kept && !settledOnly_.contains(i);
    }

    // The frames the import kept only for each clip's settled picks: those and the frames before them,
    // found as the import finds them, over the clip's frames in order as though it began the document,
    // unless among its palette frames or the other picks' pictures.
    std::set<int64_t> settledOnly() const {
        std::map<std::string, std::vector<int64_t>> clips;
        for (int64_t i = 0; i < n_; ++i) {
            if (frames_[static_cast<size_t>(i)].time) {
                clips[frames_[static_cast<size_t>(i)].url.string()].push_back(i);
            }
        }
        std::set<int64_t> result;
        for (auto& clip : clips) {
            std::vector<int64_t>& positions = clip.second;  // a plain reference, which the lambdas can take
            std::stable_sort(positions.begin(), positions.end(), [&](int64_t a, int64_t b) {
                return frames_[static_cast<size_t>(a)].time->seconds() <
                       frames_[static_cast<size_t>(b)].time->seconds();
            });
            const auto count = static_cast<int64_t>(positions.size());
            const auto picked = [&](bool settled) {
                std::set<int64_t> kept;
                GIFMedia::ClipPicks picks(positions.size(), settled);
                for (int64_t k = 0; k < count && !picks.done(); ++k) {
                    const GIFFrame& frame = frames_[static_cast<size_t>(positions[static_cast<size_t>(k)])];
                    if (picks.looksAt(frame.time->seconds(), k + 1 == count)) {
                        const bool taken = k == 0 || !GIFMedia::flatPicture(frame.thumbnail);
                        picks.decided(frame.time->seconds(), taken);
                        if (taken) {
                            kept.insert(k);
                            kept.insert(k == 0 ? 1 : k - 1);
                        }
                    }
                }
                return kept;
            };
            const std::set<int64_t> without = picked(false);
            const std::vector<int64_t> palette = EncodePipeline::paletteFrames(count);
            for (int64_t k : picked(true)) {
                if (k < count && !without.contains(k) &&
                    !std::binary_search(palette.begin(), palette.end(), k)) {
                    result.insert(positions[static_cast<size_t>(k)]);
                }
            }
        }
        return result;
    }

    // Everything the palette of `chosen` depends on: each frame's picture and placement, whether it is
    // drawn at full size (`drawn`) or from its preview, its weight, and the colour settings.
    std::string paletteKeyOf(const std::vector<EncodePipeline::PaletteFrame>& chosen,
                             const std::vector<std::optional<GIFFrame>>& drawn) const {
        std::string key;
        for (size_t k = 0; k < chosen.size(); ++k) {
            const GIFFrame& frame = drawn[k] ? *drawn[k] : frames_[static_cast<size_t>(chosen[k].position)];
            key += measureKey(frame, options_, transparency_);
            key += drawn[k] ? "|full|" : "|preview|";
            key += std::to_string(chosen[k].weight) + ';';
        }
        return key;
    }

    static void fromKept(Renderer& renderer) {
        renderer.forFewPictures();
        renderer.useKeptPictures();
    }

    // The palette of `chosen` (choosePaletteFrames), drawn at full size where `drawn` says so, else (or
    // where that fails) from its preview on the small canvas. Each frame is drawn and its colours
    // gathered on up to kPaletteDrawers threads, which then share the palette's refinement: the writers wait
    // for it.
    GIFPalette exportPalette(const std::vector<EncodePipeline::PaletteFrame>& chosen,
                             const std::vector<std::optional<GIFFrame>>& drawn) const {
        std::vector<std::optional<EncodePipeline::PaletteColors>> colours(chosen.size());
        std::vector<std::exception_ptr> failures(chosen.size());
        std::atomic<size_t> next = 0;
        const auto gather = [&] {
            Renderer kept(services_, options_, false);
            fromKept(kept);
            Renderer previews(services_, smallOptions_, true);
            for (size_t k = next++; k < chosen.size(); k = next++) {
                try {
                    std::optional<GIFRaster> raster;
                    if (drawn[k]) {
                        try {
                            raster = kept.draw(*drawn[k]);
                        } catch (const TaskCancelled&) {
                            throw;
                        } catch (const std::exception&) {
                        }
                    }
                    if (!raster) {
                        raster = previews.draw(FrameChanges::onSmallCanvas(
                            frames_[static_cast<size_t>(chosen[k].position)], small_.scale));
                    }
                    colours[k].emplace(options_.smaller);
                    colours[k]->add(*raster, chosen[k].weight);
                } catch (...) {
                    failures[k] = std::current_exception();
                    return;
                }
            }
        };
        {
            std::vector<std::jthread> drawing;
            const int64_t canvasBytes = std::max<int64_t>(1, options_.width * options_.height * 4);
            const auto threads =
                static_cast<size_t>(std::clamp<int64_t>(kPaletteBytes / canvasBytes, 1, kPaletteDrawers));
            for (size_t t = 1; t < threads; ++t) {
                drawing.emplace_back([&gather, token = runningStopToken()] {
                    CancellationScope scope(token);
                    gather();
                });
            }
            gather();
        }
        checkCancellation();
        EncodePipeline::PaletteColors merged(options_.smaller);
        for (size_t k = 0; k < chosen.size(); ++k) {
            if (failures[k]) {
                std::rethrow_exception(failures[k]);
            }
            if (!colours[k]) {  // every frame is taken until one fails, and the first failure is thrown
                throw std::logic_error("The palette frames were not all drawn.");
            }
            merged.merge(*colours[k]);
        }
        return EncodePipeline::palette(merged, options_, transparency_, kPaletteRefiners);
    }

    static GIFOptions scaled(GIFOptions options, const FrameChanges::SmallCanvas& small) {
        options.width = small.width;
        options.height = small.height;
        return options;
    }

    // Frame i's preview on the small canvas, kept in the cache for an estimate on the same small canvas.
    GIFRaster drawSmall(int64_t i) {
        const auto found = cache_.small.drawn.find(i);
        if (found != cache_.small.drawn.end()) {
            return found->second;
        }
        GIFRaster raster = drawSmall(previews_, i);
        keepSmall(i, raster);
        return raster;
    }

    GIFRaster drawSmall(Renderer& renderer, int64_t i) const {
        ++drawn_;
        return renderer.draw(FrameChanges::onSmallCanvas(frames_[static_cast<size_t>(i)], small_.scale));
    }

    void keepSmall(int64_t i, const GIFRaster& raster) {
        EstimateCache::SmallCanvas& kept = cache_.small;
        const auto bytes = static_cast<int64_t>(raster.pixels.size());
        if (kept.bytes + bytes <= kSmallKept && kept.drawn.emplace(i, raster).second) {
            kept.bytes += bytes;
        }
    }

    // Everything the previews on the small canvas and the frames' changes there depend on: the canvas,
    // each frame's preview and its place (not the palette, nor the canvas's full size, which the
    // placement on the small canvas leaves out where it can).
    std::string smallKey() const {
        std::ostringstream key;
        key << std::hexfloat << small_.width << 'x' << small_.height << '|' << options_.transparent << '|'
            << options_.background.r << ',' << options_.background.g << ',' << options_.background.b << '|'
            << transparency_ << options_.dither << compression_.reuse << '|' << n_;
        for (const GIFFrame& frame : frames_) {
            const RectF rect = GIFMedia::drawnPlacement(FrameChanges::onSmallCanvas(frame, small_.scale),
                                                   static_cast<double>(small_.width),
                                                   static_cast<double>(small_.height));
            key << ';' << frame.thumbnail.get() << ':' << rect.x << ',' << rect.y << ',' << rect.width << ','
                << rect.height;
        }
        return key.str();
    }

    // Whether the cache holds the small canvas of this estimate; if not, starts it afresh.
    bool smallCanvasKnown() {
        std::string key = smallKey();
        EstimateCache::SmallCanvas& kept = cache_.small;
        if (kept.key == key && kept.changes.size() == static_cast<size_t>(n_)) {
            return true;
        }
        kept = {};
        kept.key = std::move(key);
        for (const GIFFrame& frame : frames_) {
            kept.previews.push_back(frame.thumbnail);
        }
        return false;
    }

    // Whether frame i draws exactly as the one before it: the same preview placed the same way.
    bool samePicture(int64_t i) const {
        const GIFFrame& a = frames_[static_cast<size_t>(i)];
        const GIFFrame& b = frames_[static_cast<size_t>(i - 1)];
        return a.thumbnail == b.thumbnail && a.size == b.size && a.fit == b.fit && a.scale == b.scale &&
               a.x == b.x && a.y == b.y;
    }

    // A mapping for a writer, once the palette is made (rethrowing what making it threw).
    Mappings::Lease lease() const {
        paletteKnown_.get();
        return mappings_.take();
    }

    GIFEncoder writer(int64_t width, int64_t height, const Mappings::Lease& mapping) const {
        return writer(width, height, options_.dither, mapping);
    }

    GIFEncoder writer(int64_t width, int64_t height, bool dither, const Mappings::Lease& mapping) const {
        return GIFEncoder(width, height, palette_, options_.quality == GIFQuality::high, dither,
                          options_.loop, options_.count, compression_, mapping.get());
    }

    // Appends `raster` as a frame whose bytes are not counted: without reuse the next frame's bytes depend
    // only on what it shows, so it is not written (the frame before a pair's was a third of the writing).
    void write(GIFEncoder& encoder, const GIFRaster& raster, const GIFRaster* following) const {
        if (compression_.reuse) {
            encoder.frame(raster, kAnyDelay, following);
        } else {
            encoder.skip(raster, following);
        }
    }

    int64_t wholeBytes(const GIFRaster& raster) const {
        const Mappings::Lease mapping = lease();
        GIFEncoder encoder = writer(raster.width, raster.height, mapping);
        const size_t before = encoder.data().size();
        encoder.frame(raster, kAnyDelay, nullptr);
        return static_cast<int64_t>(encoder.data().size() - before);
    }

    // The writer's 1 × 1 image after `raster`, with its local table when it writes one: what a frame costs
    // besides its pixels. Undithered, since dithering writes every frame whole.
    int64_t repeatCost(const GIFRaster& raster) const {
        const Mappings::Lease mapping = lease();
        GIFEncoder encoder = writer(raster.width, raster.height, false, mapping);
        write(encoder, raster, &raster);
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
        std::optional<int64_t> chosen;  // the first from the middle on
    };

    std::vector<Candidate> twelfths() const {
        std::vector<Candidate> result;
        for (int64_t k = 0; k < kPairs; ++k) {
            const int64_t lo = std::max<int64_t>(1, k * n_ / kPairs);
            const int64_t hi = (k + 1) * n_ / kPairs;
            if (lo < hi) {
                result.push_back({lo, (lo + hi) / 2, hi, {}, {}});
            }
        }
        return result;
    }

    // A pair to write on the small canvas: frame `position` after the frame before it, and what the
    // writer wrote of it.
    struct PairJob {
        int64_t position = 0;
        GIFRaster previous;
        GIFRaster now;
        FrameChanges::Change change;
        EstimateCache::PairBytes bytes;
        int64_t overhead = 0;  // with local tables; else repeat_
        // With reuse, the frame before `previous`, written first: the export writes `previous` over what
        // the frames before it left, where the steadiness bound kept some of their pixels, and pixels that
        // lag the picture are written again in `now`. Where every frame moves (a zoom) a frame written
        // after that one frame costs 1.1–1.35× what it costs after its neighbour alone, as in the file;
        // more frames before add little.
        std::optional<GIFRaster> earlier;
    };

    // PairJob::earlier of frame i's pair.
    std::optional<GIFRaster> shownBefore(int64_t i) {
        if (!compression_.reuse || i < 2) {
            return std::nullopt;
        }
        return drawSmall(i - 2);
    }

    // Notes frame i in the twelfth it falls in, and whether its pair is that twelfth's.
    static bool keep(std::vector<Candidate>& candidates, int64_t i, const FrameChanges::Change& change) {
        if (change.repeat) {
            return false;
        }
        for (Candidate& c : candidates) {
            if (i < c.lo || i >= c.hi || c.chosen) {
                continue;
            }
            if (i < c.middle) {
                c.before = i;
            } else {
                c.chosen = i;
                return true;
            }
        }
        return false;
    }

    // The pairs to write besides those found so far (`found`): the twelfths' without a changed frame
    // from the middle on, and those of the runs and kinds that have none.
    std::vector<PairJob> pairJobs(std::vector<Candidate>& candidates,
                                  const std::vector<FrameChanges::Change>& changes,
                                  const std::deque<PairJob>& found) {
        std::vector<PairJob> jobs;
        std::vector<int64_t> positions;
        for (const PairJob& job : found) {
            positions.push_back(job.position);
        }
        for (Candidate& c : candidates) {
            if (!c.chosen && c.before &&
                std::find(positions.begin(), positions.end(), *c.before) == positions.end()) {
                c.chosen = c.before;
                positions.push_back(*c.before);
                jobs.push_back({*c.before, drawSmall(*c.before - 1), drawSmall(*c.before),
                                changes[static_cast<size_t>(*c.before)], {}, 0, shownBefore(*c.before)});
            }
        }
        // A run of frames from one source is priced by its own pictures, and a whole frame by a whole
        // one: a still after a clip, or a clip's frame written whole before a transparent picture, does
        // not cost what the clip's changed pixels cost. Each run gets a pair for each kind it lacks.
        std::vector<int64_t> firsts;
        for (int64_t i = 1; i < n_; ++i) {
            const FrameChanges::Change& change = changes[static_cast<size_t>(i)];
            if (change.repeat) {
                continue;
            }
            auto sameKind = [&](int64_t j) {
                return runOf(j) == runOf(i) && changes[static_cast<size_t>(j)].whole == change.whole;
            };
            if (std::none_of(firsts.begin(), firsts.end(), sameKind)) {
                firsts.push_back(i);
            }
            if (static_cast<int64_t>(firsts.size()) > kMostRuns) {
                return jobs;
            }
        }
        for (int64_t i : firsts) {
            const bool priced = std::any_of(positions.begin(), positions.end(), [&](int64_t p) {
                return runOf(p) == runOf(i) &&
                       changes[static_cast<size_t>(p)].whole == changes[static_cast<size_t>(i)].whole;
            });
            if (!priced) {
                positions.push_back(i);
                jobs.push_back(
                    {i, drawSmall(i - 1), drawSmall(i), changes[static_cast<size_t>(i)], {}, 0, shownBefore(i)});
            }
        }
        return jobs;
    }

    // Writes `job`'s pair, and lets go of its pictures.
    void writePair(PairJob& job) const {
        // With local tables each frame carries one of its own colours.
        if (options_.quality == GIFQuality::high) {
            job.overhead = repeatCost(job.previous);
        }
        std::shared_ptr<Continued> from;
        if (job.earlier) {
            Mappings::Lease mapping = lease();
            GIFEncoder encoder = writer(job.previous.width, job.previous.height, mapping);
            encoder.frame(*job.earlier, kAnyDelay, transparency_ ? &job.previous : nullptr);
            from = std::make_shared<Continued>(Continued{std::move(mapping), std::move(encoder)});
            job.earlier.reset();
        }
        job.bytes = pairBytes(job.previous, job.now, 1, nullptr, std::move(from));
        job.previous = {};
        job.now = {};
    }

    Pair pairOf(const PairJob& job) const {
        const int64_t overhead = options_.quality == GIFQuality::high ? job.overhead : repeat_;
        const double area = static_cast<double>(job.change.rect.width * job.change.rect.height);
        const auto beyond = static_cast<double>(std::max<int64_t>(0, job.bytes.bytes - overhead));
        const double moves = std::clamp(static_cast<double>(job.bytes.moves - overhead), 0.0, beyond);
        return {job.position, beyond / area, overhead, beyond, static_cast<double>(job.change.moved), area, moves};
    }

    // The pair nearest to frame i among those of its own run and kind (whole or not), else of its run,
    // else of all.
    const Pair* nearestPair(const std::vector<Pair>& pairs, const std::vector<FrameChanges::Change>& changes,
                            int64_t i) const {
        const Pair* best = nullptr;
        int bestRank = -1;
        for (const Pair& pair : pairs) {
            const bool inRun = runOf(pair.position) == runOf(i);
            const bool kind =
                changes[static_cast<size_t>(pair.position)].whole == changes[static_cast<size_t>(i)].whole;
            const int rank = (inRun ? 2 : 0) + (inRun && kind ? 1 : 0);
            if (!best || rank > bestRank ||
                (rank == bestRank && std::abs(pair.position - i) < std::abs(best->position - i))) {
                best = &pair;
                bestRank = rank;
            }
        }
        return best;
    }

    int64_t runOf(int64_t i) const { return runs_[static_cast<size_t>(i)]; }

    // Whether frame i is kSettled or more into its clip (as shown in the document), where the source's
    // encoder has settled: such frames are priced by the pairs from there on where there are any, the
    // earlier frames by the earlier pairs.
    bool settled(int64_t i) const {
        const GIFFrame& frame = frames_[static_cast<size_t>(i)];
        const auto start = clipStarts_.find(frame.url.string());
        return frame.time && start != clipStarts_.end() && frame.time->seconds() - start->second >= kSettled;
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

    // Whether the small canvas is the canvas and the frame's preview is drawn on it no larger than it is:
    // its full-size picture would then be the same picture, and is not decoded.
    bool fullSizeIsPreview(const GIFFrame& frame) const {
        if (small_.scale < 1 || !frame.thumbnail) {
            return false;
        }
        const RectF rect = GIFMedia::drawnPlacement(frame, static_cast<double>(options_.width),
                                               static_cast<double>(options_.height));
        return static_cast<double>(frame.thumbnail->width) >= std::abs(rect.width) - 0.5 &&
               static_cast<double>(frame.thumbnail->height) >= std::abs(rect.height) - 0.5;
    }

    // The size a frame's source picture is decoded for: its placed size on the canvas.
    std::pair<int64_t, int64_t> drawnSize(const GIFFrame& frame) const {
        const RectF rect = GIFMedia::drawnPlacement(frame, static_cast<double>(options_.width),
                                               static_cast<double>(options_.height));
        return {static_cast<int64_t>(std::ceil(std::abs(rect.width))),
                static_cast<int64_t>(std::ceil(std::abs(rect.height)))};
    }

    // A source picture decoded before for this frame at its drawn size or larger (`exact`: at its drawn
    // size), or nullptr.
    SharedPicture decodedBefore(const GIFFrame& frame, bool exact = false) const {
        const auto [width, height] = drawnSize(frame);
        if (auto found = cache_.pictures.find(pictureKey(frame));
            found != cache_.pictures.end() && found->second.width >= width &&
            found->second.height >= height &&
            (!exact || (found->second.width == width && found->second.height == height))) {
            return found->second.picture;
        }
        return nullptr;
    }

    // One picture to write at full size: the frame, its bytes on the small canvas, and its source
    // picture once decoded (nullptr when that failed).
    struct Measured {
        int64_t position = 0;
        EstimateCache::Measure small;
        bool known = false;  // in the cache already
        bool decode = false;
        SharedPicture picture;
        // With reuse, a clip's picture is also written after its neighbour in the document (before it, or
        // after it for the first): reuse finds other runs at full size than on the small canvas.
        std::optional<int64_t> neighbour;
        std::optional<EstimateCache::PairBytes> pairFull;  // in the cache already
        bool decodeNeighbour = false;
        SharedPicture neighbourPicture;
        std::string pairKey;            // of the pair in the cache, its history's included
        std::optional<size_t> history;  // the chosen picture whose pair this one's is written after
    };

    // Over a still camera's flicker, a clip's later pair is written after the one before it (see
    // PairWork::history): the chosen picture with that pair, if the small canvas shows its frames
    // flickering (kFlicker). Elsewhere what the frames before leave shown costs next to nothing, except
    // for the settled picks (a clip's pairs after its second), always written after the one before: over
    // a lossy source's faint noise its frame written whole and the next after it alone cost a fifth more
    // than the export's frame at some canvas widths (`bench/fit-under`'s static camera at 640, 1024 and
    // 1112 px), after the earlier pair within a per cent or two.
    std::optional<size_t> history(const std::vector<Measured>& chosen, const GIFFrame& frame) {
        const auto pairs = std::count_if(chosen.begin(), chosen.end(), [&](const Measured& m) {
            return m.neighbour && frames_[static_cast<size_t>(m.position)].url == frame.url;
        });
        for (size_t k = chosen.size(); k-- > 0;) {
            const Measured& earlier = chosen[k];
            if (!earlier.neighbour || frames_[static_cast<size_t>(earlier.position)].url != frame.url) {
                continue;
            }
            if (pairs >= kClipMeasures) {
                return k;
            }
            const FrameChanges::Change change =
                changeOf(drawSmall(std::min(earlier.position, *earlier.neighbour)),
                         drawSmall(std::max(earlier.position, *earlier.neighbour)));
            if (change.repeat ||
                static_cast<double>(change.faint) < kFlicker * static_cast<double>(change.moved)) {
                return std::nullopt;
            }
            return k;
        }
        return std::nullopt;
    }

    // The pictures m's pair is written with, where not decoded for m already.
    void pairPictures(Measured& m) const {
        const GIFFrame& other = frames_[static_cast<size_t>(*m.neighbour)];
        m.neighbourPicture = decodedBefore(other, true);
        m.decodeNeighbour = !m.neighbourPicture;
        if (!m.decode && !m.picture) {
            m.picture = decodedBefore(frames_[static_cast<size_t>(m.position)], true);
            m.decode = !m.picture;
        }
    }

    // The first frame, then up to two pictures about a second apart in each clip (one of a short clip)
    // and two stills, passing over flat ones.
    std::vector<Measured> chooseMeasured() {
        std::vector<Measured> chosen;
        auto add = [&](int64_t i, bool always) {
            for (const Measured& m : chosen) {
                if (m.position == i) {
                    return true;
                }
            }
            const GIFFrame& frame = frames_[static_cast<size_t>(i)];
            if (!always && GIFMedia::flatPicture(frame.thumbnail)) {
                return false;
            }
            Measured m{i, {}, false, false, nullptr, {}, {}, false, nullptr, {}, {}};
            const std::string key = measureKey(frame, options_, transparency_);
            const bool preview = fullSizeIsPreview(frame);
            // With reuse, pictures are decoded at their drawn size, as the export decodes them: its exact
            // matches of pixels change with a picture scaled down twice, and so would the estimate of a
            // fit against a fresh one.
            if (auto found = cache_.measures.find(key); found != cache_.measures.end()) {
                m.small = found->second;
                m.known = true;
            } else if (!preview) {
                m.picture = decodedBefore(frame, compression_.reuse);
                m.decode = !m.picture;
            }
            if (compression_.reuse) {
                m.neighbour = neighbourOf(i);
            }
            if (m.neighbour && !preview) {
                m.pairKey = pairKey(i, *m.neighbour);
                if (*m.neighbour < i) {
                    m.history = history(chosen, frame);
                    if (m.history) {
                        m.pairKey += '<' + chosen[*m.history].pairKey;
                    }
                }
                if (auto found = cache_.pairs.find(m.pairKey); found != cache_.pairs.end()) {
                    m.pairFull = found->second;
                } else {
                    pairPictures(m);
                    // Its history is written again, whatever the cache holds of it.
                    if (m.history && chosen[*m.history].pairFull) {
                        chosen[*m.history].pairFull.reset();
                        pairPictures(chosen[*m.history]);
                    }
                }
            } else if (preview) {
                m.neighbour.reset();
            }
            chosen.push_back(std::move(m));
            return true;
        };
        add(0, true);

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
        for (const std::string& url : clipOrder) {
            std::vector<int64_t> positions = clips[url];
            std::stable_sort(positions.begin(), positions.end(), [&](int64_t a, int64_t b) {
                return frames_[static_cast<size_t>(a)].time->seconds() <
                       frames_[static_cast<size_t>(b)].time->seconds();
            });
            GIFMedia::ClipPicks picks(positions.size(), compression_.reuse);
            for (size_t at = 0; at < positions.size() && !picks.done(); ++at) {
                const double seconds = frames_[static_cast<size_t>(positions[at])].time->seconds();
                if (picks.looksAt(seconds, at + 1 == positions.size())) {
                    picks.decided(seconds, add(positions[at], false));
                }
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
            if (add(order[j], false)) {
                ++taken;
            }
        }
        return chosen;
    }

    // How far the decoding thread has come: the chosen pictures before `ready` are decoded, all of them
    // once `over`.
    struct Decoded {
        std::mutex mutex;
        std::condition_variable changed;
        size_t ready = 0;
        bool over = false;
    };

    // Decodes the chosen pictures that need it, on the calling thread, with a renderer of its own and
    // the clips the cache kept open, which it keeps again for the next estimate (EstimateCache::clips;
    // the others are closed here). A picture that cannot be read is left out; cancellation
    // ends the work and is noticed by the estimate's own next check.
    void decode(std::vector<Measured>& chosen, Decoded& decoded) {
        {
            Renderer sources(services_, options_, false);
            sources.forFewPictures();
            sources.useKeptPictures();
            sources.adoptClips(std::move(cache_.clips));
            const auto keep = [&] {
                Renderer::Clips clips = sources.takeClips();
                std::erase_if(clips, [&](const auto& clip) {
                    return !clip.second || std::none_of(frames_.begin(), frames_.end(), [&](const GIFFrame& f) {
                        return f.url.string() == clip.first;
                    });
                });
                // Each keeps its decoder's reference pictures: a few clips of up to 1080p stay open.
                double pixels = 0;
                for (const auto& [url, clip] : clips) {
                    pixels += clip->naturalSize().width * clip->naturalSize().height;
                }
                if (clips.size() <= kClipsKept && pixels <= kKeptPixels) {
                    cache_.clips = std::move(clips);
                }
            };
            auto one = [&](int64_t i, SharedPicture& picture) {
                try {
                    picture = sources.sourcePicture(frames_[static_cast<size_t>(i)]);
                } catch (const TaskCancelled&) {
                    return false;
                } catch (const std::exception&) {
                    picture = nullptr;
                }
                return true;
            };
            for (size_t k = 0; k < chosen.size(); ++k) {
                Measured& m = chosen[k];
                // In the clip's order, so that a clip opened for a few pictures decodes on from the one
                // before.
                const bool neighbourFirst = m.neighbour && *m.neighbour < m.position;
                if ((neighbourFirst && m.decodeNeighbour && !one(*m.neighbour, m.neighbourPicture)) ||
                    (m.decode && !one(m.position, m.picture)) ||
                    (!neighbourFirst && m.decodeNeighbour && !one(*m.neighbour, m.neighbourPicture))) {
                    break;
                }
                std::lock_guard lock(decoded.mutex);
                decoded.ready = k + 1;
                decoded.changed.notify_all();
            }
            keep();
        }
        std::lock_guard lock(decoded.mutex);
        decoded.over = true;
        decoded.changed.notify_all();
    }

    void keepPicture(const GIFFrame& frame, const SharedPicture& picture) {
        ++cache_.decoded;
        if (cache_.pictures.size() >= kPicturesKept) {
            cache_.pictures.clear();
        }
        const auto [width, height] = drawnSize(frame);
        cache_.pictures[pictureKey(frame)] = {picture, width, height};
    }

    std::string pairKey(int64_t i, int64_t neighbour) const {
        const int64_t a = std::min(i, neighbour);
        const int64_t b = std::max(i, neighbour);
        return measureKey(frames_[static_cast<size_t>(a)], options_, transparency_) + '#' +
               measureKey(frames_[static_cast<size_t>(b)], options_, transparency_);
    }

    // The clip frame next to frame i in the document that draws another picture of the same clip: the
    // one before, else (the first frame) the one after. Only with reuse are pairs priced at full size:
    // the small canvas's smoother pictures reuse more of what is shown, but without it their changed
    // pixels scale as whole pictures do (measured pairs put a flat clip 7 % lower, no closer elsewhere).
    std::optional<int64_t> neighbourOf(int64_t i) const {
        const GIFFrame& frame = frames_[static_cast<size_t>(i)];
        if (!frame.time) {
            return std::nullopt;
        }
        auto usable = [&](int64_t a, int64_t b) {  // a before b
            return a >= 0 && b < n_ &&
                   frames_[static_cast<size_t>(a)].url == frames_[static_cast<size_t>(b)].url &&
                   frames_[static_cast<size_t>(a)].time && !samePicture(b);
        };
        if (usable(i - 1, i)) {
            return i - 1;
        }
        if (usable(i, i + 1)) {
            return i + 1;
        }
        return std::nullopt;
    }

    // A writer after a pair, with the mapping it writes with (one writer at a time).
    struct Continued {
        Mappings::Lease mapping;
        GIFEncoder encoder;
    };

    // A pair's writing and the later pair of its clip written after it, started once it is written so
    // that no writing thread waits for it.
    struct Chain {
        std::mutex mutex;
        bool written = false;
        std::shared_ptr<Continued> after;  // once written
        std::function<void()> next;
    };

    // A measured picture's neighbour pair: the later frame's bytes at full size against what the small
    // canvas's pricing says for it, added to its source's pair ratio by finishPair once written.
    struct PairWork {
        bool active = false;
        int64_t a = 0;  // the earlier frame
        int64_t b = 0;
        std::optional<EstimateCache::PairBytes> full;
        bool written = false;  // `full` written here rather than found in the cache
        int64_t firstFull = 0;  // then the earlier frame's bytes, written first
        GIFRaster fullBefore;
        GIFRaster fullNow;
        GIFRaster before;  // on the small canvas
        GIFRaster now;
        FrameChanges::Change change;
        EstimateCache::PairBytes small;
        int64_t overhead = 0;  // with local tables; else repeat_
        std::string key;
        // The export writes a frame over the canvas that the frames before it left, where the steadiness
        // bound kept some of their pixels as shown: over a still camera's noise those lag its newest
        // picture, and more of the next one is written than after its neighbour alone (a tenth to a
        // quarter more of its bytes without lossy coding). So there a clip's later pair is written after
        // the one before it (`earlier`, whose writer goes on to this one once that is written).
        std::shared_ptr<Chain> chain;  // when written here
        std::shared_ptr<Chain> earlier;
    };

    // Draws m's pair into `w` and adds the writing of it to `tasks`.
    void preparePair(const Measured& m, PairWork& w, PairWork* earlier, Writers& writers,
                     std::vector<std::function<void()>>& tasks) {
        if (!m.neighbour) {
            return;
        }
        w.a = std::min(m.position, *m.neighbour);
        w.b = std::max(m.position, *m.neighbour);
        w.key = m.pairKey;
        w.full = m.pairFull;
        if (!w.full) {
            if (earlier) {
                w.earlier = earlier->chain;
            }
            if (!m.picture || !m.neighbourPicture) {
                return;
            }
            const SharedPicture& pa = w.a == m.position ? m.picture : m.neighbourPicture;
            const SharedPicture& pb = w.b == m.position ? m.picture : m.neighbourPicture;
            w.fullBefore = fullSize_.draw(frames_[static_cast<size_t>(w.a)], pa);
            w.fullNow = fullSize_.draw(frames_[static_cast<size_t>(w.b)], pb);
            w.written = true;
            w.chain = std::make_shared<Chain>();
            // Full pairs are written with reuse only.
            tasks.emplace_back([this, &w, &writers] {
                std::shared_ptr<Continued> after;
                w.full = pairBytes(w.fullBefore, w.fullNow, small_.scale, &w.firstFull,
                                   w.earlier ? std::move(w.earlier->after) : nullptr, &after);
                w.fullBefore = {};
                w.fullNow = {};
                std::function<void()> next;
                {
                    std::lock_guard lock(w.chain->mutex);
                    w.chain->after = std::move(after);
                    w.chain->written = true;
                    next = std::move(w.chain->next);
                }
                if (next) {
                    writers.add(std::move(next), true);
                }
            });
        }
        w.active = true;
        w.before = drawSmall(w.a);
        w.now = drawSmall(w.b);
        w.change = changeOf(w.before, w.now);
        if (!w.change.repeat) {
            tasks.emplace_back([this, &w] {
                if (options_.quality == GIFQuality::high) {
                    w.overhead = repeatCost(w.before);
                }
                w.small = pairBytes(w.before, w.now);
                w.before = {};
                w.now = {};
            });
        }
    }

    void finishPair(const PairWork& w) {
        if (!w.active) {
            return;
        }
        const int64_t overhead = options_.quality == GIFQuality::high ? w.overhead : repeat_;
        if (w.written) {
            ++cache_.measured;
            if (cache_.pairs.size() >= kMeasuresKept) {
                cache_.pairs.clear();
            }
            cache_.pairs[w.key] = *w.full;
        }
        if (w.change.repeat) {
            return;
        }
        const auto small = static_cast<double>(std::max<int64_t>(0, w.small.bytes - overhead));
        const double smallArea = static_cast<double>(small_.width * small_.height);
        double area = smallArea;
        if (!w.change.whole) {
            const GIFRect rect =
                FrameChanges::toCanvas(w.change.rect, small_.scale, options_.width, options_.height);
            area = std::min(smallArea,
                            static_cast<double>(rect.width * rect.height) * small_.scale * small_.scale);
        }
        const double changedArea = static_cast<double>(w.change.rect.width * w.change.rect.height);
        if (small < kLeastPairBytes || changedArea <= 0) {
            return;
        }
        const Pair own{0, small / changedArea, 0, small, static_cast<double>(w.change.moved), changedArea};
        const double predicted = priced(own, static_cast<double>(w.change.moved), area, runOf(w.b));
        PairRatio& r = pairRatios_[{frames_[static_cast<size_t>(w.b)].url.string(), settled(w.b)}];
        const auto full = static_cast<double>(std::max<int64_t>(0, w.full->bytes - overhead));
        r.full += full;
        r.predicted += predicted;
        r.small += small;
        r.fullMoves += std::clamp(static_cast<double>(w.full->moves - overhead), 0.0, full);
        r.smallMoves += std::clamp(static_cast<double>(w.small.moves - overhead), 0.0, small);
        r.moved += static_cast<double>(w.change.moved);
        r.faint += static_cast<double>(w.change.faint);
    }

    // What is written at full size for one chosen picture.
    struct MeasureWork {
        bool whole = false;  // the picture written whole here
        int64_t wholeFull = 0;
        PairWork pair;
    };

    // Once m's pictures are decoded: keeps them in the cache, draws what m writes at full size and its
    // pair's frames on the small canvas, and adds their writing to `writers`, each task counted in
    // `measuring` until it ends.
    void startMeasure(const Measured& m, MeasureWork& work, PairWork* earlier, Writers& writers,
                      std::atomic<int64_t>& measuring) {
        const GIFFrame& frame = frames_[static_cast<size_t>(m.position)];
        if (m.decode && m.picture) {
            keepPicture(frame, m.picture);
        }
        if (m.decodeNeighbour && m.neighbourPicture) {
            keepPicture(frames_[static_cast<size_t>(*m.neighbour)], m.neighbourPicture);
        }
        std::vector<std::function<void()>> tasks;
        preparePair(m, work.pair, earlier, writers, tasks);
        // A pair written after an earlier one (its first task) waits for it off the writing threads.
        const std::shared_ptr<Chain> after = work.pair.written ? work.pair.earlier : nullptr;
        work.whole = !m.known && !fullSizeIsPreview(frame) && m.picture;
        // The pair's earlier frame, when it is this picture, is its whole picture as well.
        if (work.whole && !(work.pair.written && work.pair.a == m.position)) {
            tasks.emplace_back([this, &work, whole = fullSize_.draw(frame, m.picture)] {
                work.wholeFull = wholeBytes(whole);
            });
        }
        for (size_t k = 0; k < tasks.size(); ++k) {
            ++measuring;
            std::function<void()> task = [task = std::move(tasks[k]), &measuring] {
                task();
                --measuring;
            };
            if (after && k == 0) {
                std::lock_guard lock(after->mutex);
                if (!after->written) {
                    after->next = std::move(task);
                    continue;
                }
            }
            writers.add(std::move(task), true);
        }
    }

    // Adds m's pictures, written, to the ratios of their source and kind (flat ones only to the first
    // frame's) and keeps them in the cache.
    void finishMeasure(const Measured& m, const MeasureWork& work) {
        const GIFFrame& frame = frames_[static_cast<size_t>(m.position)];
        const std::string key = measureKey(frame, options_, transparency_);
        std::optional<EstimateCache::Measure> result;
        if (m.known) {
            result = cache_.measures[key];
        } else if (fullSizeIsPreview(frame)) {
            result = EstimateCache::Measure{m.small.small, m.small.small};
        } else if (work.whole) {
            const bool inPair = work.pair.written && work.pair.a == m.position;
            result = EstimateCache::Measure{inPair ? work.pair.firstFull : work.wholeFull, m.small.small};
            ++cache_.measured;
        }
        finishPair(work.pair);
        if (!result) {
            return;
        }
        if (!m.known) {
            if (cache_.measures.size() >= kMeasuresKept) {
                cache_.measures.clear();
            }
            cache_.measures[key] = *result;
        }
        if (m.position == 0) {
            first_ = result;
        }
        wholes_[m.position] = result->full;
        if (!flat(*result)) {
            bySource_[frame.url.string()].add(*result, repeat_);
            (frame.time ? clipRatio_ : stillRatio_).add(*result, repeat_);
        }
    }

    // The writer's bytes for `now` written after `before` and, with reuse, for its moves alone (else the
    // same; FrameChanges::settled at `scale`, a canvas's pixels in small ones), from one writing of
    // `before`, whose bytes go to `first` when given. Its own raster as the next keeps each frame in
    // place, so that it is written as the document's frame is, not whole as a last frame with
    // transparency would be. Written `from` the writer after an earlier pair where given, and handed on
    // to `then` once written, where given.
    EstimateCache::PairBytes pairBytes(const GIFRaster& before, const GIFRaster& now, double scale = 1,
                                       int64_t* first = nullptr, std::shared_ptr<Continued> from = nullptr,
                                       std::shared_ptr<Continued>* then = nullptr) const {
        Mappings::Lease mapping = from ? std::move(from->mapping) : lease();
        GIFEncoder encoder = from ? std::move(from->encoder) : writer(before.width, before.height, mapping);
        const size_t header = encoder.data().size();
        if (first) {
            encoder.frame(before, kAnyDelay, transparency_ ? &now : nullptr);
        } else {
            write(encoder, before, transparency_ ? &now : nullptr);
        }
        const size_t start = encoder.data().size();
        if (first) {
            *first = static_cast<int64_t>(start - header);
        }
        auto after = [&](GIFEncoder& e, const GIFRaster& raster) {
            e.frame(raster, kAnyDelay, transparency_ ? &raster : nullptr);
            return static_cast<int64_t>(e.data().size() - start);
        };
        const auto handOn = [&] {
            if (then) {
                *then = std::make_shared<Continued>(Continued{std::move(mapping), std::move(encoder)});
            }
        };
        if (!compression_.reuse) {
            const int64_t bytes = after(encoder, now);
            handOn();
            return {bytes, bytes};
        }
        GIFEncoder copy = encoder;
        // Apart, the copy maps with a mapping of its own.
        std::optional<Mappings::Lease> copyMapping;
        if (scale < 1) {
            copyMapping.emplace(mappings_.take());
            copy.useMapping(copyMapping->get());
        }
        // At full size the moves alone are written on a thread of their own: the pair's writing is the
        // longest task of the estimate.
        int64_t moves = 0;
        std::exception_ptr failed;
        {
            std::optional<std::jthread> apart;
            const auto writeMoves = [&] {
                try {
                    moves = after(copy, FrameChanges::settled(before, now, scale));
                } catch (...) {
                    failed = std::current_exception();
                }
            };
            if (scale < 1) {
                apart.emplace([&writeMoves, token = runningStopToken()] {
                    CancellationScope cancelling(token);
                    writeMoves();
                });
            }
            const int64_t bytes = after(encoder, now);
            if (!apart) {
                writeMoves();
            }
            apart.reset();
            if (failed) {
                std::rethrow_exception(failed);
            }
            handOn();
            return {bytes, moves};
        }
    }

    // The writer's decision for `now` after `before`, as FrameChanges works it out.
    FrameChanges::Change changeOf(const GIFRaster& before, const GIFRaster& now) const {
        const std::vector<FrameChanges::Change> two = FrameChanges::changes(
            2, [&](int64_t k) { return k == 0 ? before : now; }, [](int64_t) { return false; }, transparency_,
            transparency_, options_.dither, {}, compression_.reuse);
        return two[1];
    }

    // Frame i's bytes at full size from `bytes`, the small canvas's pricing of its changed pixels, as the
    // pairs of its source measured them, or nullopt; `pair` is the small pair frame i is priced by. Moves
    // and faint changes scale apart: the small canvas averages most of a faint change away, so a frame
    // whose bytes are more of it than the measured pairs' costs more at full size, one that is more of
    // moves less. Only over a flicker of their own (kFlicker in the measured pairs): where the whole
    // picture moves, the faint pixels are only where it has little detail, and priced apart a panning
    // camera's frames came out at 0.73 to 1.2 of their bytes, the clip 5–8 % low. Where reuse showed all
    // of the small canvas's faint changes as they were, the flicker costs what each faintly changed small
    // pixel of the pairs did at full size: a still camera's flicker at the start of a clip is not priced
    // into the moves after it.
    std::optional<double> measuredBytes(int64_t i, const Pair& pair, const FrameChanges::Change& change,
                                        double bytes) const {
        const std::string url = frames_[static_cast<size_t>(i)].url.string();
        auto found = pairRatios_.find({url, settled(i)});
        if (found == pairRatios_.end()) {
            found = pairRatios_.find({url, !settled(i)});
        }
        if (found == pairRatios_.end() || found->second.predicted <= 0 || found->second.full <= 0) {
            return std::nullopt;
        }
        const PairRatio& r = found->second;
        const double faintSmall = r.small - r.smallMoves;
        const double faintFull = r.full - r.fullMoves;
        const double least = std::max(kLeastPairBytes, kLeastShare * r.small);
        if (r.smallMoves < least || faintFull <= 0 || pair.bytes <= 0 || r.faint < kFlicker * r.moved) {
            return bytes * r.full / r.predicted;
        }
        const double small = bytes * r.small / r.predicted;
        const double share = std::clamp(pair.moves / pair.bytes, 0.0, 1.0);
        const double moves = small * share * r.fullMoves / r.smallMoves;
        if (faintSmall >= least) {
            return moves + small * (1 - share) * faintFull / faintSmall;
        }
        if (faintFull < std::max(kLeastPairBytes, kLeastShare * r.full)) {
            return bytes * r.full / r.predicted;
        }
        return moves + faintFull * static_cast<double>(change.faint) / r.faint;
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
        // Only flat pictures: the first frame's, flat or not, says more than the count of pixels.
        Ratio start;
        if (first_) {
            start.add(*first_, repeat_);
        }
        return start.value().value_or(1 / (small_.scale * small_.scale));
    }

    const MediaServices& services_;
    const std::vector<GIFFrame>& frames_;
    const GIFOptions& options_;
    EstimateCache& cache_;
    int64_t n_;
    bool transparency_;
    bool smallKnown_ = false;  // the cache's small canvas is this estimate's
    mutable std::atomic<int64_t> drawn_ = 0;  // previews drawn on the small canvas
    FrameChanges::SmallCanvas small_;
    GIFOptions smallOptions_;
    Renderer previews_;
    Renderer fullSize_;  // draws the decoded pictures; the decoding thread has its own
    GIFCompression compression_;
    GIFPalette palette_;  // once paletteKnown_ is ready
    std::shared_future<void> paletteKnown_;
    mutable Mappings mappings_;
    int64_t repeat_ = 0;
    std::optional<EstimateCache::Measure> first_;  // the first frame's, unless its file cannot be read
    std::vector<int64_t> runs_;  // by frame: the number of its run of frames from one source
    std::map<std::string, double> clipStarts_;  // by clip: the earliest time the document shows of it
    std::set<int64_t> settledOnly_;             // settledOnly()
    std::map<std::string, Ratio> bySource_;
    // Sums over a source's measured pairs, beyond their overheads: the later frames' bytes at full size
    // and on the small canvas, of their moves alone too, and the small canvas's pricing of them.
    struct PairRatio {
        double full = 0;
        double predicted = 0;
        double small = 0;
        double fullMoves = 0;
        double smallMoves = 0;
        double moved = 0;  // FrameChanges::Change::moved
        double faint = 0;  // FrameChanges::Change::faint
    };
    std::map<std::pair<std::string, bool>, PairRatio> pairRatios_;  // by source and settled()
    std::map<int64_t, Weights> weights_;  // by run, with reuse
    std::map<int64_t, int64_t> wholes_;   // by frame: the measured pictures' bytes written whole
    Ratio clipRatio_;
    Ratio stillRatio_;
};

}  // namespace

namespace GIFMedia {

ClipPicks::ClipPicks(size_t frames, bool settled)
    : wanted_(frames >= kLongClip ? kClipMeasures + (settled ? kSettledMeasures : 0) : 1) {}

bool ClipPicks::looksAt(double seconds, bool last) const {
    return !done() && (seconds >= from_ || last);
}

// Flat pictures are passed over a second at a time; the second measure follows closely, since decoding
// up to it costs a picture's decoding for every frame between.
void ClipPicks::decided(double seconds, bool taken) {
    ++looked_;
    taken_ += taken ? 1 : 0;
    from_ = seconds + (taken ? (taken_ == 1 ? kSecondStep : kSettledStep) : kClipStep);
}

bool ClipPicks::done() const {
    return looked_ >= kTries || taken_ >= wanted_;
}

bool flatPicture(const SharedPicture& preview) {
    if (!preview || preview->width < 2) {
        return true;
    }
    const Picture& p = *preview;
    const auto row = static_cast<size_t>(p.width) * 4;
    uint64_t sum = 0;
    for (size_t y = 0; y < static_cast<size_t>(p.height); ++y) {
        const uint8_t* line = p.rgba.data() + y * row;
        for (size_t i = 4; i < row; ++i) {
            sum += static_cast<uint64_t>(std::abs(line[i] - line[i - 4]));
        }
    }
    return static_cast<double>(sum) < kFlatLevels * static_cast<double>(p.height * (p.width - 1) * 4);
}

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
