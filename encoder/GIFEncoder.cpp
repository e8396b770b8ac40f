// SPDX-License-Identifier: GPL-3.0-or-later
#include "encoder/GIFEncoder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "encoder/Cancellation.h"
#include "encoder/LZW.h"
#include "encoder/LossyLZW.h"
#include "encoder/NearestMapping.h"

namespace {

constexpr int64_t kLocalPaletteSampleLimit = 100000;
constexpr int64_t kLocalPaletteColours = 256;
constexpr uint8_t kLeaveInPlace = 1;
constexpr uint8_t kRestoreToBackground = 2;
// Shortest run of pixels that show what the canvas shows to be written transparent between pixels that
// change: shorter ones keep their colours, since a row cut into many colour and transparent pieces
// costs more codes than either alone. Measured on a static-camera and a hand-held clip. The LZW coder
// may still take the other choice of any such pixel where that lengthens its string.
constexpr int64_t kShortestReuse = 6;

void word(std::vector<uint8_t>& data, int64_t value) {
    data.push_back(static_cast<uint8_t>(value & 0xFF));
    data.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
}

// Size field F of a colour table: it holds 2^(F + 1) entries.
int sizeField(const GIFPalette& palette) {
    return palette.tableBits() - 1;
}

void table(std::vector<uint8_t>& data, const GIFPalette& palette) {
    const size_t entries = size_t{1} << (sizeField(palette) + 1);
    for (const RGB& colour : palette.colors) {
        data.push_back(static_cast<uint8_t>(colour.r));
        data.push_back(static_cast<uint8_t>(colour.g));
        data.push_back(static_cast<uint8_t>(colour.b));
    }
    data.resize(data.size() + 3 * (entries - palette.colors.size()), 0);
}

// Whether some pixel opaque in `raster` is transparent in `following`.
bool uncovers(const GIFRaster& raster, const GIFRaster& following) {
    const size_t size = std::min(raster.pixels.size(), following.pixels.size());
    const uint8_t* now = raster.pixels.data();
    const uint8_t* next = following.pixels.data();
    for (size_t i = 3; i < size; i += 4) {
        if (now[i] >= 128 && next[i] < 128) {
            return true;
        }
    }
    return false;
}

// The shown_ word of each palette entry. Entry 0 of a palette with transparency, and entries past the
// palette, match no word of shown_, whose words are 0 or have an alpha of 255.
std::array<uint32_t, 256> shownWords(const GIFPalette& palette) {
    std::array<uint32_t, 256> words;
    words.fill(1);
    for (size_t i = palette.transparent ? 1 : 0; i < std::min<size_t>(palette.colors.size(), 256); ++i) {
        const RGB& c = palette.colors[i];
        words[i] = 0xFF000000u | static_cast<uint32_t>(c.b) << 16 | static_cast<uint32_t>(c.g) << 8 |
                   static_cast<uint32_t>(c.r);
    }
    return words;
}

// Appends `codes` as data sub-blocks of at most 255 bytes and the block terminator.
void subBlocks(std::vector<uint8_t>& data, const std::vector<uint8_t>& codes) {
    data.reserve(data.size() + codes.size() + codes.size() / 255 + 2);
    for (size_t offset = 0; offset < codes.size(); offset += 255) {
        const size_t length = std::min<size_t>(255, codes.size() - offset);
        data.push_back(static_cast<uint8_t>(length));
        data.insert(data.end(), codes.begin() + static_cast<std::ptrdiff_t>(offset),
                    codes.begin() + static_cast<std::ptrdiff_t>(offset + length));
    }
    data.push_back(0x00);
}

}  // namespace

GIFEncoder::GIFEncoder(int64_t width, int64_t height, GIFPalette palette, bool localPalettes, bool dither,
                       GIFLoop loop, int64_t repetitions, GIFCompression compression, NearestMapping* mapping)
    : palette_(std::move(palette)),
      localPalettes_(localPalettes),
      dither_(dither),
      compression_(compression),
      width_(width),
      height_(height) {
    if (compression_.reuse && palette_.transparent) {
        shown_.assign(static_cast<size_t>(width_ * height_), 0);
        if (!localPalettes_) {
            if (!mapping) {
                nearest_.emplace(palette_);
            } else if (mapping->palette() == palette_) {
                given_ = mapping;
            } else {
                throw std::invalid_argument("GIFEncoder: the mapping is of another palette");
            }
            mapped_.assign(static_cast<size_t>(width_ * height_), 0);
        }
    }
    std::vector<uint8_t>& data = data_.bytes();
    static constexpr uint8_t header[] = {'G', 'I', 'F', '8', '9', 'a'};
    data.assign(std::begin(header), std::end(header));
    word(data, width);
    word(data, height);
    data.push_back(static_cast<uint8_t>(0xF0 + sizeField(palette_)));
    data.push_back(0x00);
    data.push_back(0x00);
    table(data, palette_);

    if (loop != GIFLoop::none) {
        static constexpr uint8_t application[] = {0x21, 0xFF, 0x0B, 'N', 'E', 'T', 'S',  'C',
                                                  'A',  'P',  'E',  '2', '.', '0', 0x03, 0x01};
        data.insert(data.end(), std::begin(application), std::end(application));
        const int64_t count = loop == GIFLoop::infinite ? 0 : std::clamp<int64_t>(repetitions, 1, 99);
        data.push_back(static_cast<uint8_t>(count));
        data.push_back(0x00);
        data.push_back(0x00);
    }
}

void GIFEncoder::useMapping(NearestMapping* mapping) {
    if (!exact()) {
        return;
    }
    if (mapping && !(mapping->palette() == palette_)) {
        throw std::invalid_argument("GIFEncoder: the mapping is of another palette");
    }
    given_ = mapping;
    if (given_) {
        nearest_.reset();
    } else if (!nearest_) {
        nearest_.emplace(palette_);
    }
}

GIFPalette GIFEncoder::localPalette(const GIFRaster& raster) const {
    return GIFPalette::make(raster.histogram(kLocalPaletteSampleLimit), kLocalPaletteColours, palette_.transparent);
}

std::optional<GIFEncoder::Ahead> GIFEncoder::ahead(const GIFRaster& raster, const GIFRaster* before) const {
    if (!localPalettes_) {
        return std::nullopt;
    }
    Ahead result;
    result.palette = localPalette(raster);
    // The rectangle of a frame left in place; frame() maps again where it chooses another.
    result.bounds = layout(raster, nullptr, before, false, dither_).bounds;
    if (compression_.reuse && result.palette.transparent) {
        result.mapping.emplace(result.palette, NearestMapping::kOneFrame);
        result.mapping->indices(raster, result.bounds, dither_, result.indices);
    } else {
        result.palette.indices(raster, result.bounds, dither_, result.indices);
    }
    return result;
}

void GIFEncoder::frame(const GIFRaster& raster, int64_t delay, const GIFRaster* following, Ahead* ahead) {
    if (ahead && (!localPalettes_ ||
                  ahead->indices.size() != static_cast<size_t>(ahead->bounds.width * ahead->bounds.height))) {
        ahead = nullptr;
    }
    GIFPalette local;
    if (localPalettes_) {
        local = ahead ? std::move(ahead->palette) : localPalette(raster);
    }
    const GIFPalette& palette = localPalettes_ ? local : palette_;
    const bool transparent = palette.transparent;
    const bool reuse = compression_.reuse && transparent;
    const GIFRect whole{0, 0, width_, height_};
    // After the last frame the canvas is wiped for the first one, unless nothing was ever clear: the
    // transparent entry of an opaque document that reuses pixels never shows clear. Whether the last
    // frame is the first to hold a clear pixel is seen from its indices.
    const bool lastMayWipe = reuse && !clearSeen_ && following == nullptr;
    const bool wipeable = transparent && (following != nullptr || !reuse || clearSeen_);
    const GIFLayout placed = layout(raster, following, previous_ ? &*previous_ : nullptr, wipeable, dither_);
    uint8_t disposal = placed.restore ? kRestoreToBackground : kLeaveInPlace;
    GIFRect bounds = placed.bounds;
    // With reuse, to the exact nearest entry, so that a colour maps alike in every frame: the canvas then
    // shows the index an unchanged pixel takes.
    std::optional<NearestMapping> localMapping;
    if (reuse && localPalettes_) {
        if (ahead && ahead->mapping) {
            localMapping = std::move(ahead->mapping);
        } else {
            localMapping.emplace(local, NearestMapping::kOneFrame);
            ahead = nullptr;
        }
    }
    NearestMapping* const mapping = localMapping ? &*localMapping : exact();
    const bool exactOverCanvas = mapping && mapping == exact() && !dither_;
    const auto map = [&] {
        if (ahead && ahead->bounds == bounds) {
            indices_.swap(ahead->indices);
            ahead = nullptr;
        } else if (exactOverCanvas && previous_) {
            mapChanged(raster, bounds);
        } else if (mapping) {
            mapping->indices(raster, bounds, dither_, indices_);
        } else {
            palette.indices(raster, bounds, dither_, indices_);
        }
        if (exactOverCanvas) {
            for (int64_t y = 0; y < bounds.height; ++y) {
                std::memcpy(mapped_.data() + (bounds.y + y) * width_ + bounds.x,
                            indices_.data() + y * bounds.width, static_cast<size_t>(bounds.width));
            }
        }
    };
    map();
    // Only transparent pixels take index 0 here. Outside the rectangle a pixel is as it was, so only the
    // rectangle can hold the first clear one.
    if (reuse && !clearSeen_) {
        clearSeen_ = std::memchr(indices_.data(), 0, indices_.size()) != nullptr;
        if (clearSeen_ && lastMayWipe) {
            disposal = kRestoreToBackground;
            if (!(bounds == whole)) {
                bounds = whole;
                map();
            }
        }
    }
    // A frame that is wiped keeps the whole canvas, so that the next frame starts from a cleared one.
    // Without a previous frame the canvas shows nothing to reuse.
    if (reuse && previous_) {
        reuseShown(palette, raster, bounds, disposal == kLeaveInPlace);
    }

    // Waits here for the coding of the frame before, whose bytes come first: what this frame worked out
    // so far is what overlaps it.
    std::vector<uint8_t>& data = data_.bytes();
    static constexpr uint8_t control[] = {0x21, 0xF9, 0x04};
    data.insert(data.end(), std::begin(control), std::end(control));
    data.push_back(static_cast<uint8_t>(disposal * 4 + (transparent ? 1 : 0)));
    word(data, delay);
    data.push_back(0x00);
    data.push_back(0x00);

    data.push_back(0x2C);
    word(data, bounds.x);
    word(data, bounds.y);
    word(data, bounds.width);
    word(data, bounds.height);
    data.push_back(localPalettes_ ? static_cast<uint8_t>(0x80 + sizeField(palette)) : 0x00);
    if (localPalettes_) {
        table(data, palette);
    }

    const int minimumBits = std::max(2, palette.tableBits());
    data.push_back(static_cast<uint8_t>(minimumBits));
    const auto recordShown = [&] {
        if (reuse) {
            if (disposal == kRestoreToBackground) {
                std::fill(shown_.begin(), shown_.end(), 0);
            } else if (!previous_ || compression_.lossy > 0) {
                updateShown(palette, bounds);
            }
        }
    };
    const bool choosing = reuse && previous_;
    if (behind_ && compression_.lossy == 0) {
        // Without lossy coding the coder's choices show the same, so the canvas is known before it
        // runs, and nothing the next frame reads waits for it.
        recordShown();
        Coding coding = data_.spare();
        coding.indices.swap(indices_);
        if (choosing) {
            coding.alternatives.swap(alternatives_);
        }
        coding.minimumBits = minimumBits;
        coding.choosing = choosing;
        data_.follow(std::async(std::launch::async, [coding = std::move(coding),
                                                     token = runningStopToken()]() mutable {
            const CancellationScope scope(token);
            coding.codes.clear();
            if (coding.choosing) {
                lzwCompressChoosing(coding.indices, coding.alternatives, coding.minimumBits, coding.codes);
            } else {
                lzwCompress(coding.indices, coding.minimumBits, coding.codes);
            }
            return std::move(coding);
        }));
    } else {
        compressed_.clear();
        if (compression_.lossy > 0) {
            lossyLzwCompress(indices_, raster, bounds, palette, reuse ? shown_.data() : nullptr,
                             compression_.lossy, minimumBits, compressed_);
        } else if (choosing) {
            lzwCompressChoosing(indices_, alternatives_, minimumBits, compressed_);
        } else {
            lzwCompress(indices_, minimumBits, compressed_);
        }
        subBlocks(data, compressed_);
        recordShown();
    }
    if (disposal == kRestoreToBackground) {
        previous_.reset();
    } else if (previous_) {
        *previous_ = raster;  // copy-assign reuses the buffer of the last frame
    } else {
        previous_ = raster;
    }
}

void GIFEncoder::skip(const GIFRaster& raster, const GIFRaster* following) {
    if (compression_.reuse && palette_.transparent) {
        throw std::logic_error("GIFEncoder: an image cannot be skipped when pixels are reused");
    }
    // As frame() leaves it: a local palette has the transparent entry when the global one has.
    const GIFLayout placed =
        layout(raster, following, previous_ ? &*previous_ : nullptr, palette_.transparent, dither_);
    if (placed.restore) {
        previous_.reset();
    } else if (previous_) {
        *previous_ = raster;
    } else {
        previous_ = raster;
    }
}

void GIFEncoder::mapChanged(const GIFRaster& raster, const GIFRect& bounds) {
    indices_.resize(static_cast<size_t>(bounds.width * bounds.height));
    NearestMapping& mapping = *exact();
    const std::vector<RGB>& colours = mapping.palette().colors;
    for (int64_t y = 0; y < bounds.height; ++y) {
        checkCancellation();
        const int64_t start = (bounds.y + y) * width_ + bounds.x;
        const uint8_t* const now = raster.pixels.data() + 4 * start;
        const uint8_t* const before = previous_->pixels.data() + 4 * start;
        const uint8_t* const known = mapped_.data() + start;
        uint8_t* const row = indices_.data() + y * bounds.width;
        int64_t x = 0;
        while (x < bounds.width) {
            // Unchanged pixels two at a time, copied in one go.
            int64_t same = x;
            while (same + 2 <= bounds.width && std::memcmp(now + 4 * same, before + 4 * same, 8) == 0) {
                same += 2;
            }
            while (same < bounds.width && std::memcmp(now + 4 * same, before + 4 * same, 4) == 0) {
                ++same;
            }
            std::memcpy(row + x, known + x, static_cast<size_t>(same - x));
            x = same;
            if (x < bounds.width) {
                const uint8_t* p = now + 4 * x;
                const uint8_t index = mapping.index(p);
                const uint8_t kept = known[x];
                row[x] = index;
                // Keeps the entry of the last frame (what the canvas shows, without lossy coding) when it
                // is hardly farther from the new colour than the nearest one, unless that one is exact: a
                // video's re-coding noise then stops flipping pixels between two entries.
                if (index != kept && index != 0 && kept != 0) {
                    const auto squared = [p](const RGB& c) {
                        const int64_t dr = p[0] - c.r;
                        const int64_t dg = p[1] - c.g;
                        const int64_t db = p[2] - c.b;
                        return dr * dr + dg * dg + db * db;
                    };
                    // √kept ≤ √nearest + h/2 in integers: 4 (kept − nearest) − h² ≤ 4h √nearest.
                    constexpr int64_t h = static_cast<int64_t>(2 * GIFCompression::kSteadyLevels);
                    static_assert(h == 2 * GIFCompression::kSteadyLevels);
                    const int64_t nearest = squared(colours[index]);
                    const int64_t over = 4 * (squared(colours[kept]) - nearest) - h * h;
                    if (nearest > 0 && (over <= 0 || over * over <= 16 * h * h * nearest)) {
                        row[x] = kept;
                    }
                }
                ++x;
            }
        }
    }
}

void GIFEncoder::reuseShown(const GIFPalette& palette, const GIFRaster& raster, GIFRect& bounds,
                            bool shrink) {
    const std::array<uint32_t, 256> words = shownWords(palette);
    const int32_t limit = compression_.lossy > 0 ? lossyLimit(compression_.lossy) : 0;
    const int64_t n = bounds.width;
    if (limit == 0) {
        alternatives_.resize(indices_.size());
    }
    same_.resize(static_cast<size_t>((n + 63) / 64));
    uint64_t* const same = same_.data();
    // The first place from x on whose mark is `value`, or n; marks past n are clear.
    const auto next = [same, n](int64_t x, bool value) {
        while (x < n) {
            const uint64_t marks = (value ? same[x >> 6] : ~same[x >> 6]) & (~uint64_t{0} << (x & 63));
            if (marks != 0) {
                return std::min(n, (x & ~int64_t{63}) + std::countr_zero(marks));
            }
            x = (x & ~int64_t{63}) + 64;
        }
        return n;
    };
    int64_t minX = bounds.width;
    int64_t maxX = -1;
    int64_t minY = bounds.height;
    int64_t maxY = -1;
    for (int64_t y = 0; y < bounds.height; ++y) {
        uint8_t* row = indices_.data() + y * bounds.width;
        const int64_t start = (bounds.y + y) * width_ + bounds.x;
        uint32_t* shown = shown_.data() + start;
        std::fill(same_.begin(), same_.end(), 0);
        // Which pixels show what the canvas shows; index 0 is a transparent pixel's, which shows the
        // canvas anyway. Without lossy coding the others change shown_ whatever is written, so it
        // follows them here, without a branch.
        uint8_t* const other = limit == 0 ? alternatives_.data() + y * bounds.width : nullptr;
        if (limit == 0) {
            // The marks of 64 pixels gather in a register, stored once.
            for (int64_t base = 0; base < n; base += 64) {
                const int64_t end = std::min(n, base + 64);
                uint64_t marks = 0;
                for (int64_t x = base; x < end; ++x) {
                    const uint8_t index = row[x];
                    const uint32_t under = shown[x];
                    const uint32_t word = words[index];
                    const bool shows = (index == 0) | (word == under);
                    marks |= uint64_t{shows} << (x - base);
                    shown[x] = shows ? under : word;
                    other[x] = shows ? 0 : index;
                }
                same[base >> 6] = marks;
            }
        } else {
            // With lossy coding also a colour whose error exceeds that of the pixel's own by at most the
            // limit; shown_ follows what the coder writes.
            const uint8_t* pixel = raster.pixels.data() + 4 * start;
            for (int64_t x = 0; x < bounds.width; ++x) {
                const uint8_t index = row[x];
                const uint32_t under = shown[x];
                bool shows = index == 0 || words[index] == under;
                if (!shows && under != 0) {
                    const uint8_t* p = pixel + 4 * x;
                    const RGB& own = palette.colors[index];
                    shows =
                        lossyDistance(p[0] - static_cast<int32_t>(under & 0xFF),
                                      p[1] - static_cast<int32_t>((under >> 8) & 0xFF),
                                      p[2] - static_cast<int32_t>((under >> 16) & 0xFF)) <=
                        lossyDistance(p[0] - static_cast<int32_t>(own.r), p[1] - static_cast<int32_t>(own.g),
                                      p[2] - static_cast<int32_t>(own.b)) +
                            limit;
                }
                same[x >> 6] |= uint64_t{shows} << (x & 63);
            }
        }
        int64_t left = -1;
        int64_t right = -1;
        for (int64_t x = 0; x < n;) {
            const int64_t run = next(x, true);
            if (run > x) {
                left = left < 0 ? x : left;
                right = run - 1;
            }
            const int64_t end = next(run, false);
            if (end - run >= kShortestReuse) {
                if (other != nullptr) {
                    std::memcpy(other + run, row + run, static_cast<size_t>(end - run));
                }
                std::memset(row + run, 0, static_cast<size_t>(end - run));
            }
            x = end;
        }
        if (left >= 0) {
            minX = std::min(minX, left);
            maxX = std::max(maxX, right);
            minY = std::min(minY, y);
            maxY = y;
        }
    }
    if (!shrink) {
        return;
    }
    if (maxX < 0) {
        // Nothing changes: one transparent pixel keeps the frame's delay.
        bounds = {bounds.x, bounds.y, 1, 1};
        indices_.assign(1, 0);
        alternatives_.assign(1, 0);
        return;
    }
    const GIFRect inner{bounds.x + minX, bounds.y + minY, maxX - minX + 1, maxY - minY + 1};
    const auto cut = [&](std::vector<uint8_t>& indices) {
        for (int64_t y = 0; y < inner.height; ++y) {
            std::memmove(indices.data() + y * inner.width, indices.data() + (minY + y) * bounds.width + minX,
                         static_cast<size_t>(inner.width));
        }
        indices.resize(static_cast<size_t>(inner.width * inner.height));
    };
    cut(indices_);
    if (limit == 0) {
        cut(alternatives_);
    }
    bounds = inner;
}

void GIFEncoder::updateShown(const GIFPalette& palette, const GIFRect& bounds) {
    const std::array<uint32_t, 256> words = shownWords(palette);
    for (int64_t y = 0; y < bounds.height; ++y) {
        const uint8_t* row = indices_.data() + y * bounds.width;
        uint32_t* shown = shown_.data() + (bounds.y + y) * width_ + bounds.x;
        for (int64_t x = 0; x < bounds.width; ++x) {
            shown[x] = row[x] != 0 ? words[row[x]] : shown[x];
        }
    }
}

GIFLayout GIFEncoder::layout(const GIFRaster& raster, const GIFRaster* following, const GIFRaster* shown,
                             bool transparent, bool dither) {
    GIFLayout result{{0, 0, raster.width, raster.height}, false};
    result.restore = transparent && (following == nullptr || uncovers(raster, *following));
    if (shown && !result.restore && !dither) {
        result.bounds = GIFRect::difference(raster, *shown);
    }
    return result;
}

std::vector<uint8_t> GIFEncoder::finish() {
    std::vector<uint8_t>& data = data_.bytes();
    data.push_back(0x3B);
    return data;
}

GIFEncoder::Written& GIFEncoder::Written::operator=(const Written& other) {
    if (this != &other) {
        const std::vector<uint8_t>& bytes = other.bytes();
        // Whatever this one still codes is replaced: it only has to end before its buffers go.
        pending_ = {};
        bytes_ = bytes;
    }
    return *this;
}

void GIFEncoder::Written::settle() const {
    if (!pending_.valid()) {
        return;
    }
    // get() leaves pending_ empty also when it throws, so an error surfaces once.
    spare_ = pending_.get();
    subBlocks(bytes_, spare_.codes);
}

std::vector<int64_t> GIFEncoder::delays(std::span<const double> durations, double speed) {
    std::vector<int64_t> result;
    result.reserve(durations.size());
    double ideal = 0.0;
    int64_t written = 0;
    for (double duration : durations) {
        double hundredths = duration * 100 / speed;
        // Written so that NaN takes the lower bound.
        hundredths = hundredths >= 2 ? std::min(hundredths, 65535.0) : 2.0;
        ideal += hundredths;
        const int64_t target = static_cast<int64_t>(std::round(ideal));
        const int64_t delay = std::clamp<int64_t>(target - written, 2, 65535);
        written += delay;
        result.push_back(delay);
    }
    return result;
}
