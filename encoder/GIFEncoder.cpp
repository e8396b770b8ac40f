#include "encoder/GIFEncoder.h"

#include <algorithm>
#include <cmath>

#include "encoder/LZW.h"

namespace {

constexpr int64_t kLocalPaletteSampleLimit = 100000;
constexpr int64_t kLocalPaletteColours = 256;
constexpr uint8_t kLeaveInPlace = 1;
constexpr uint8_t kRestoreToBackground = 2;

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

}  // namespace

GIFEncoder::GIFEncoder(int64_t width, int64_t height, GIFPalette palette, bool localPalettes, bool dither,
                       GIFLoop loop, int64_t repetitions, GIFCompression compression)
    : palette_(std::move(palette)),
      localPalettes_(localPalettes),
      dither_(dither),
      compression_(compression),
      width_(width),
      height_(height) {
    static constexpr uint8_t header[] = {'G', 'I', 'F', '8', '9', 'a'};
    data_.assign(std::begin(header), std::end(header));
    word(data_, width);
    word(data_, height);
    data_.push_back(static_cast<uint8_t>(0xF0 + sizeField(palette_)));
    data_.push_back(0x00);
    data_.push_back(0x00);
    table(data_, palette_);

    if (loop != GIFLoop::none) {
        static constexpr uint8_t application[] = {0x21, 0xFF, 0x0B, 'N', 'E', 'T', 'S',  'C',
                                                  'A',  'P',  'E',  '2', '.', '0', 0x03, 0x01};
        data_.insert(data_.end(), std::begin(application), std::end(application));
        const int64_t count = loop == GIFLoop::infinite ? 0 : std::clamp<int64_t>(repetitions, 1, 99);
        data_.push_back(static_cast<uint8_t>(count));
        data_.push_back(0x00);
        data_.push_back(0x00);
    }
}

void GIFEncoder::frame(const GIFRaster& raster, int64_t delay, const GIFRaster* following) {
    GIFPalette local;
    if (localPalettes_) {
        local = GIFPalette::make(raster.histogram(kLocalPaletteSampleLimit), kLocalPaletteColours,
                                 palette_.transparent);
    }
    const GIFPalette& palette = localPalettes_ ? local : palette_;
    const bool transparent = palette.transparent;

    uint8_t disposal = kLeaveInPlace;
    if (transparent && (following == nullptr || uncovers(raster, *following))) {
        disposal = kRestoreToBackground;
    }

    GIFRect bounds{0, 0, width_, height_};
    if (previous_ && disposal == kLeaveInPlace && !dither_) {
        bounds = GIFRect::difference(raster, *previous_);
    }

    static constexpr uint8_t control[] = {0x21, 0xF9, 0x04};
    data_.insert(data_.end(), std::begin(control), std::end(control));
    data_.push_back(static_cast<uint8_t>(disposal * 4 + (transparent ? 1 : 0)));
    word(data_, delay);
    data_.push_back(0x00);
    data_.push_back(0x00);

    data_.push_back(0x2C);
    word(data_, bounds.x);
    word(data_, bounds.y);
    word(data_, bounds.width);
    word(data_, bounds.height);
    data_.push_back(localPalettes_ ? static_cast<uint8_t>(0x80 + sizeField(palette)) : 0x00);
    if (localPalettes_) {
        table(data_, palette);
    }

    palette.indices(raster, bounds, dither_, indices_);

    const int minimumBits = std::max(2, palette.tableBits());
    data_.push_back(static_cast<uint8_t>(minimumBits));
    compressed_.clear();
    lzwCompress(indices_, minimumBits, compressed_);
    data_.reserve(data_.size() + compressed_.size() + compressed_.size() / 255 + 2);
    for (size_t offset = 0; offset < compressed_.size(); offset += 255) {
        const size_t length = std::min<size_t>(255, compressed_.size() - offset);
        data_.push_back(static_cast<uint8_t>(length));
        data_.insert(data_.end(), compressed_.begin() + static_cast<std::ptrdiff_t>(offset),
                     compressed_.begin() + static_cast<std::ptrdiff_t>(offset + length));
    }
    data_.push_back(0x00);

    if (disposal == kRestoreToBackground) {
        previous_.reset();
    } else if (previous_) {
        *previous_ = raster;  // copy-assign reuses the buffer of the last frame
    } else {
        previous_ = raster;
    }
}

std::vector<uint8_t> GIFEncoder::finish() {
    data_.push_back(0x3B);
    return data_;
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
