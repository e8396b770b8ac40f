// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/video/PictureConverter.h"

#include "platform/PlatformError.h"
#include "platform/video/FfmpegSupport.h"

extern "C" {
#include <libavutil/cpu.h>
#include <libavutil/frame.h>
#include <libavutil/mastering_display_metadata.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

namespace {

using ffmpeg::check;
using ffmpeg::fail;
using ffmpeg::FrameFreer;
using ffmpeg::ScalerFreer;

// Conversion threads: swscale splits a picture into bands of rows, one per thread, with the same bytes
// as one thread; past eight the bands are too short to pay for the hand-over.
constexpr int largestScalerThreads = 8;
// Pixels per thread of the light pass at least: below, starting a thread costs more than it saves.
constexpr int64_t lightPassBand = int64_t{1} << 17;


// Exact c·a/255, rounded.
inline uint8_t premultiplied(unsigned c, unsigned a) {
    unsigned t = c * a + 128;
    return static_cast<uint8_t>((t + (t >> 8)) >> 8);
}

void premultiply(uint8_t* rgba, int64_t pixels) {
    for (int64_t i = 0; i < pixels; ++i, rgba += 4) {
        unsigned a = rgba[3];
        if (a != 255) {
            rgba[0] = premultiplied(rgba[0], a);
            rgba[1] = premultiplied(rgba[1], a);
            rgba[2] = premultiplied(rgba[2], a);
        }
    }
}

// A scaler to `targetFormat` that threads its bands of rows; nothing when swscale refuses the conversion.
SwsContext* makeScaler(int width, int height, AVPixelFormat format, int targetWidth, int targetHeight,
                       AVPixelFormat targetFormat, int flags) {
    SwsContext* context = sws_alloc_context();
    if (context == nullptr) {
        return nullptr;
    }
    const int threads = std::clamp(av_cpu_count(), 1, largestScalerThreads);
    const bool set = av_opt_set_int(context, "srcw", width, 0) >= 0 &&
                     av_opt_set_int(context, "srch", height, 0) >= 0 &&
                     av_opt_set_int(context, "src_format", format, 0) >= 0 &&
                     av_opt_set_int(context, "dstw", targetWidth, 0) >= 0 &&
                     av_opt_set_int(context, "dsth", targetHeight, 0) >= 0 &&
                     av_opt_set_int(context, "dst_format", targetFormat, 0) >= 0 &&
                     av_opt_set_int(context, "sws_flags", flags, 0) >= 0 &&
                     av_opt_set_int(context, "threads", threads, 0) >= 0;
    if (!set || sws_init_context(context, nullptr, nullptr) < 0) {
        sws_freeContext(context);
        return nullptr;
    }
    return context;
}

// The colour matrix of a YUV frame as swscale numbers it (the same as FFmpeg's AVColorSpace). Untagged
// streams are guessed from their primaries, else from their height: high definition is almost always
// BT.709, smaller pictures BT.601.
int matrixOf(const AVFrame& frame) {
    switch (frame.colorspace) {
        case AVCOL_SPC_UNSPECIFIED:
        case AVCOL_SPC_RGB:
        case AVCOL_SPC_RESERVED:
            break;
        default:
            return frame.colorspace;
    }
    switch (frame.color_primaries) {
        case AVCOL_PRI_BT2020:
            return SWS_CS_BT2020;
        case AVCOL_PRI_BT470BG:
        case AVCOL_PRI_SMPTE170M:
            return SWS_CS_ITU601;
        case AVCOL_PRI_BT709:
            return SWS_CS_ITU709;
        default:
            return frame.height >= 720 ? SWS_CS_ITU709 : SWS_CS_DEFAULT;
    }
}

// --- Linear light ---

enum class Transfer { sdr, pq, hlg };

// Chromaticities of red, green and blue, all with the D65 white point.
struct Primaries {
    double x[3], y[3];
};
constexpr Primaries bt709{{0.640, 0.300, 0.150}, {0.330, 0.600, 0.060}};
constexpr Primaries bt2020{{0.708, 0.170, 0.131}, {0.292, 0.797, 0.046}};
constexpr Primaries p3{{0.680, 0.265, 0.150}, {0.320, 0.690, 0.060}};

using Matrix = std::array<double, 9>;

Matrix multiply(const Matrix& a, const Matrix& b) {
    Matrix m{};
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            for (int k = 0; k < 3; ++k) {
                m[r * 3 + c] += a[r * 3 + k] * b[k * 3 + c];
            }
        }
    }
    return m;
}

Matrix inverse(const Matrix& m) {
    const double a = m[0], b = m[1], c = m[2], d = m[3], e = m[4], f = m[5], g = m[6], h = m[7], i = m[8];
    const double det = a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
    return {(e * i - f * h) / det, (c * h - b * i) / det, (b * f - c * e) / det,
            (f * g - d * i) / det, (a * i - c * g) / det, (c * d - a * f) / det,
            (d * h - e * g) / det, (b * g - a * h) / det, (a * e - b * d) / det};
}

// Linear RGB to CIE XYZ.
Matrix toXYZ(const Primaries& p) {
    const double wx = 0.3127, wy = 0.3290;
    Matrix columns{};
    for (int k = 0; k < 3; ++k) {
        columns[0 * 3 + k] = p.x[k] / p.y[k];
        columns[1 * 3 + k] = 1.0;
        columns[2 * 3 + k] = (1.0 - p.x[k] - p.y[k]) / p.y[k];
    }
    const Matrix inv = inverse(columns);
    const double white[3] = {wx / wy, 1.0, (1.0 - wx - wy) / wy};
    Matrix m = columns;
    for (int k = 0; k < 3; ++k) {
        const double s = inv[k * 3 + 0] * white[0] + inv[k * 3 + 1] * white[1] + inv[k * 3 + 2] * white[2];
        for (int r = 0; r < 3; ++r) {
            m[r * 3 + k] *= s;
        }
    }
    return m;
}

double hlgToScene(double e) {
    const double a = 0.17883277, b = 1.0 - 4.0 * a, c = 0.5 - a * std::log(4.0 * a);
    return e <= 0.5 ? e * e / 3.0 : (std::exp((e - c) / a) + b) / 12.0;
}

// PQ signal to cd/m².
double pqToLight(double e) {
    const double m1 = 2610.0 / 16384, m2 = 2523.0 / 4096 * 128;
    const double c1 = 3424.0 / 4096, c2 = 2413.0 / 4096 * 32, c3 = 2392.0 / 4096 * 32;
    const double p = std::pow(std::max(e, 0.0), 1.0 / m2);
    return 10000.0 * std::pow(std::max(p - c1, 0.0) / (c2 - c3 * p), 1.0 / m1);
}

// Möbius roll-off as FFmpeg's tonemap filter has it: the identity up to `knee`, then a curve that meets
// it smoothly there and reaches 1 at `peak`.
double mobius(double x, double knee, double peak) {
    if (x <= knee) {
        return x;
    }
    const double a = -knee * knee * (peak - 1.0) / (knee * knee - 2.0 * knee + peak);
    const double b = (knee * knee - 2.0 * knee * peak + peak) / std::max(peak - 1.0, 1e-6);
    return (b * b + 2.0 * b * knee + knee * knee) / (b - a) * (x + a) / (x + b);
}

// Below this share of SDR white, highlights left alone: what an SDR picture carried in HLG or PQ holds
// comes back nearly unchanged, and only light beyond SDR white is squeezed into the top of the range.
constexpr double rollOffKnee = 0.8;

// How a frame's colours reach BT.709: which transfer, which primaries, and for HDR the peak light in
// units of 100 cd/m².
struct ColourKey {
    Transfer transfer = Transfer::sdr;
    int primaries = AVCOL_PRI_BT709;
    double peak = 1.0;
    bool operator==(const ColourKey&) const = default;
};

// The light pass for frames that need one; nothing for BT.709-like SDR frames, which the scaler alone
// converts as before. BT.601's primaries are so close to BT.709's (under two code values) that they are
// left as they are, like players do.
std::optional<ColourKey> colourKey(const AVFrame& frame) {
    ColourKey key;
    key.primaries = frame.color_primaries;
    if (frame.color_trc == AVCOL_TRC_SMPTE2084) {
        key.transfer = Transfer::pq;
        // The brightest light the clip says it holds: its content light level, else its mastering
        // display's peak, else 1000 cd/m², the usual grade.
        double nits = 1000.0;
        const AVFrameSideData* light = av_frame_get_side_data(&frame, AV_FRAME_DATA_CONTENT_LIGHT_LEVEL);
        const AVFrameSideData* display =
            av_frame_get_side_data(&frame, AV_FRAME_DATA_MASTERING_DISPLAY_METADATA);
        if (light != nullptr && reinterpret_cast<const AVContentLightMetadata*>(light->data)->MaxCLL > 0) {
            nits = reinterpret_cast<const AVContentLightMetadata*>(light->data)->MaxCLL;
        } else if (display != nullptr) {
            const auto* mastering = reinterpret_cast<const AVMasteringDisplayMetadata*>(display->data);
            if (mastering->has_luminance && mastering->max_luminance.den > 0 &&
                av_q2d(mastering->max_luminance) > 0) {
                nits = av_q2d(mastering->max_luminance);
            }
        }
        key.peak = std::clamp(nits / 100.0, 1.0, 100.0);
    } else if (frame.color_trc == AVCOL_TRC_ARIB_STD_B67) {
        key.transfer = Transfer::hlg;
        key.peak = 10.0;
    }
    const bool wide = key.primaries == AVCOL_PRI_BT2020 || key.primaries == AVCOL_PRI_SMPTE432;
    if (key.transfer == Transfer::sdr && !wide) {
        return std::nullopt;
    }
    if (!wide) {
        // HDR without primaries of its own: HDR is graded in BT.2020.
        key.primaries = key.primaries == AVCOL_PRI_BT709 ? AVCOL_PRI_BT709 : AVCOL_PRI_BT2020;
    }
    return key;
}

// Tables for one ColourKey: 16-bit RGB as swscale gives it → linear light → BT.709 primaries → roll-off
// → 8-bit BT.709 signal (BT.1886's 2.4 gamma, as an SDR clip is shown).
class LightPass {
public:
    explicit LightPass(const ColourKey& key) : key_(key) {
        const Primaries& source = key.primaries == AVCOL_PRI_SMPTE432 ? p3
                                  : key.primaries == AVCOL_PRI_BT2020 ? bt2020
                                                                      : bt709;
        const Matrix m = multiply(inverse(toXYZ(bt709)), toXYZ(source));
        for (size_t i = 0; i < 9; ++i) {
            matrix_[i] = static_cast<float>(m[i]);
        }
        for (size_t i = 0; i < signalSteps; ++i) {
            const double e = (static_cast<double>(i) * 16 + 8) / 65535.0;
            double light = 0;
            switch (key.transfer) {
                case Transfer::sdr:
                    light = std::pow(e, 2.4);
                    break;
                case Transfer::pq:
                    light = pqToLight(e) / 100.0;
                    break;
                case Transfer::hlg:
                    // The display's 1.2 gamma on each component, as zimg (FFmpeg's zscale) has it, on
                    // the nominal 1000 cd/m² display.
                    light = 10.0 * std::pow(hlgToScene(e), 1.2);
                    break;
            }
            toLight_[i] = static_cast<float>(light);
        }
        // The roll-off as a factor on the largest component, indexed by √(light / peak), so that hues
        // keep their balance.
        for (size_t i = 0; i <= tableSteps; ++i) {
            const double root = static_cast<double>(i) / tableSteps;
            const double light = root * root * key.peak;
            rollOff_[i] =
                light > rollOffKnee ? static_cast<float>(mobius(light, rollOffKnee, key.peak) / light) : 1.0f;
        }
        for (size_t i = 0; i < toSignal_.size(); ++i) {
            // The middle of the run of floats that share this index.
            const uint32_t bits =
                darkest + (static_cast<uint32_t>(i) << mantissaShift) + (1u << (mantissaShift - 1));
            const double light = std::min(static_cast<double>(std::bit_cast<float>(bits)), 1.0);
            toSignal_[i] = static_cast<uint8_t>(std::lround(255.0 * std::pow(light, 1.0 / 2.4)));
        }
    }

    const ColourKey& key() const noexcept { return key_; }

    // `pixels` pixels of 16-bit planes (alpha may be null: opaque) into RGBA.
    void run(const uint16_t* reds, const uint16_t* greens, const uint16_t* blues, const uint16_t* alphas,
             uint8_t* target, int64_t pixels) const noexcept {
        const bool rolling = key_.transfer != Transfer::sdr && key_.peak > 1.0;
        const float toRoot = 1.0f / static_cast<float>(key_.peak);
        const float* m = matrix_.data();
        for (int64_t i = 0; i < pixels; ++i, target += 4) {
            float r = toLight_[reds[i] >> 4];
            float g = toLight_[greens[i] >> 4];
            float b = toLight_[blues[i] >> 4];
            float red = std::max(m[0] * r + m[1] * g + m[2] * b, 0.0f);
            float green = std::max(m[3] * r + m[4] * g + m[5] * b, 0.0f);
            float blue = std::max(m[6] * r + m[7] * g + m[8] * b, 0.0f);
            if (rolling) {
                const float largest = std::max({red, green, blue});
                if (largest > static_cast<float>(rollOffKnee)) {
                    const float root = std::sqrt(std::min(largest * toRoot, 1.0f));
                    const float factor = rollOff_[static_cast<size_t>(root * tableSteps)];
                    red *= factor;
                    green *= factor;
                    blue *= factor;
                }
            }
            target[0] = encode(red);
            target[1] = encode(green);
            target[2] = encode(blue);
            target[3] = alphas != nullptr ? static_cast<uint8_t>(alphas[i] >> 8) : 255;
        }
    }

private:
    static constexpr size_t signalSteps = 4096;  // the top 12 bits of each component
    static constexpr size_t tableSteps = 4096;
    // The output table is indexed by a float's exponent and top ten mantissa bits, from 2^-24 (a
    // quarter of a code value) to 1: as fine near black as near white, without a root per component.
    static constexpr uint32_t darkest = 0x33800000;    // 2^-24
    static constexpr uint32_t brightest = 0x3F800000;  // 1
    static constexpr int mantissaShift = 13;

    uint8_t encode(float light) const noexcept {
        const uint32_t bits = std::bit_cast<uint32_t>(std::clamp(light, 0.0f, 1.0f));
        return bits <= darkest ? toSignal_[0] : toSignal_[(bits - darkest) >> mantissaShift];
    }

    ColourKey key_;
    std::array<float, 9> matrix_{};
    std::array<float, signalSteps> toLight_{};
    std::array<float, tableSteps + 1> rollOff_{};
    std::array<uint8_t, ((brightest - darkest) >> mantissaShift) + 1> toSignal_{};
};

}  // namespace

struct PictureConverter::State {
    std::unique_ptr<SwsContext, ScalerFreer> scaler;
    struct ScalerKey {
        int width = 0, height = 0, format = -1, targetWidth = 0, targetHeight = 0, flags = 0;
        int space = -1, range = -1;
        bool light = false;
        bool operator==(const ScalerKey&) const = default;
    } scalerKey;
    std::unique_ptr<LightPass> light;
    std::vector<uint16_t> wide;  // the scaler's 16-bit planes for the light pass
    std::vector<uint8_t> turned;

    // `line`: the bytes of a row of a 16-bit plane.
    void scaleInto(const AVFrame& frame, uint8_t* target, int64_t width, int64_t height,
                   AVPixelFormat format, int64_t line = 0);
    void lightPass(uint8_t* target, int64_t pixels, bool alpha);
};

PictureConverter::PictureConverter() : state_(std::make_unique<State>()) {}

PictureConverter::~PictureConverter() = default;

SharedPicture PictureConverter::convert(const AVFrame& frame, int64_t width, int64_t height,
                                        Orientation orientation) {
    State& s = *state_;
    const auto sourceFormat = static_cast<AVPixelFormat>(frame.format);
    const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(sourceFormat);
    if (frame.width <= 0 || frame.height <= 0 || descriptor == nullptr) {
        fail(AVERROR_INVALIDDATA);
    }
    const int64_t scaledWidth = orientation.swapsAxes() ? height : width;
    const int64_t scaledHeight = orientation.swapsAxes() ? width : height;

    const bool alpha = (descriptor->flags & AV_PIX_FMT_FLAG_ALPHA) != 0;
    const bool yuv = (descriptor->flags & AV_PIX_FMT_FLAG_RGB) == 0 && descriptor->nb_components >= 3;
    const std::optional<ColourKey> colour = colourKey(frame);
    State::ScalerKey key;
    key.width = frame.width;
    key.height = frame.height;
    key.format = frame.format;
    key.targetWidth = static_cast<int>(scaledWidth);
    key.targetHeight = static_cast<int>(scaledHeight);
    key.light = colour.has_value();
    // Area averaging for reductions; bicubic with full chroma where pixels are widened. A picture of
    // the source's size takes swscale's direct path, which the accuracy flags would turn off (3× slower).
    const bool reduced = scaledWidth <= frame.width && scaledHeight <= frame.height;
    const bool sameSize = scaledWidth == frame.width && scaledHeight == frame.height;
    key.flags = sameSize  ? SWS_POINT
                : reduced ? SWS_AREA | SWS_ACCURATE_RND
                          : SWS_BICUBIC | SWS_FULL_CHR_H_INT;
    if (yuv) {
        key.space = matrixOf(frame);
        const bool jpegFormat = sourceFormat == AV_PIX_FMT_YUVJ420P || sourceFormat == AV_PIX_FMT_YUVJ422P ||
                                sourceFormat == AV_PIX_FMT_YUVJ444P || sourceFormat == AV_PIX_FMT_YUVJ440P ||
                                sourceFormat == AV_PIX_FMT_YUVJ411P;
        key.range = frame.color_range == AVCOL_RANGE_JPEG || jpegFormat ? 1 : 0;
    }
    // The light pass reads planes: swscale's packed 16-bit output looks its format up for every pixel.
    const AVPixelFormat targetFormat = !key.light ? AV_PIX_FMT_RGBA
                                       : alpha    ? AV_PIX_FMT_GBRAP16
                                                  : AV_PIX_FMT_GBRP16;
    if (!s.scaler || !(key == s.scalerKey)) {
        s.scaler.reset();
        s.scalerKey = {};
        s.scaler.reset(makeScaler(key.width, key.height, sourceFormat, key.targetWidth, key.targetHeight,
                                  targetFormat, key.flags));
        if (!s.scaler) {
            fail(AVERROR(EINVAL));
        }
        if (yuv) {
            sws_setColorspaceDetails(s.scaler.get(), sws_getCoefficients(key.space), key.range,
                                     sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
        }
        s.scalerKey = key;
    }
    if (colour && (!s.light || !(s.light->key() == *colour))) {
        s.light = std::make_unique<LightPass>(*colour);
    }

    auto picture = std::make_shared<Picture>();
    picture->width = width;
    picture->height = height;
    picture->hasAlpha = alpha;
    picture->rgba.resize(static_cast<size_t>(width * height * 4));
    const bool turning = !(orientation == Orientation{});
    if (turning) {
        s.turned.resize(picture->rgba.size());
    }
    uint8_t* target = turning ? s.turned.data() : picture->rgba.data();
    const int64_t pixels = scaledWidth * scaledHeight;
    if (colour) {
        // swscale's vector code writes a row of a 16-bit plane in whole blocks, past the row's end (into
        // the next plane's first row, or past the buffer): each row gets room for them, and the rows are
        // then packed together for the light pass.
        const int64_t line = (scaledWidth * 2 + 63) / 64 * 64;
        const int64_t planes = alpha ? 4 : 3;
        s.wide.resize(static_cast<size_t>((line * scaledHeight * planes + 64) / 2));
        auto* bytes = reinterpret_cast<uint8_t*>(s.wide.data());
        s.scaleInto(frame, bytes, scaledWidth, scaledHeight, targetFormat, line);
        for (int64_t plane = 0; plane < planes; ++plane) {
            for (int64_t y = 0; y < scaledHeight; ++y) {
                std::memmove(bytes + (plane * pixels + y * scaledWidth) * 2,
                             bytes + (plane * scaledHeight + y) * line, static_cast<size_t>(scaledWidth * 2));
            }
        }
        s.lightPass(target, pixels, alpha);
    } else {
        s.scaleInto(frame, target, scaledWidth, scaledHeight, targetFormat);
    }
    if (alpha) {
        premultiply(target, pixels);
    }
    if (turning) {
        orientation.apply(s.turned.data(), scaledWidth, scaledHeight, picture->rgba.data());
    }
    return picture;
}

// Converts `frame` into `target`: rows of width × 4 bytes for RGBA, else planes of `height` rows of
// `line` bytes of 16-bit components in the order green, blue, red (, alpha). The target is lent to swscale as a buffer it does
// not own, so that its threads write straight into it.
void PictureConverter::State::scaleInto(const AVFrame& frame, uint8_t* target, int64_t width, int64_t height,
                                        AVPixelFormat format, int64_t line) {
    std::unique_ptr<AVFrame, FrameFreer> output(av_frame_alloc());
    if (!output) {
        fail(AVERROR(ENOMEM));
    }
    const bool packed = format == AV_PIX_FMT_RGBA;
    const int planes = packed ? 1 : format == AV_PIX_FMT_GBRAP16 ? 4 : 3;
    const int64_t rowBytes = packed ? width * 4 : line;
    const int64_t planeBytes = rowBytes * height;
    output->buf[0] = av_buffer_create(
        target, static_cast<size_t>(planeBytes * planes), [](void*, uint8_t*) {}, nullptr, 0);
    if (output->buf[0] == nullptr) {
        fail(AVERROR(ENOMEM));
    }
    for (int plane = 0; plane < planes; ++plane) {
        output->data[plane] = target + plane * planeBytes;
        output->linesize[plane] = static_cast<int>(rowBytes);
    }
    output->width = static_cast<int>(width);
    output->height = static_cast<int>(height);
    output->format = format;
    check(sws_scale_frame(scaler.get(), output.get(), &frame));
}

// The light pass over the scaler's planes, in bands on a few threads for large pictures (a 4K picture
// takes a quarter of a second on one).
void PictureConverter::State::lightPass(uint8_t* target, int64_t pixels, bool alpha) {
    const uint16_t* greens = wide.data();
    const uint16_t* blues = greens + pixels;
    const uint16_t* reds = blues + pixels;
    const uint16_t* alphas = alpha ? reds + pixels : nullptr;
    const int64_t bands = std::clamp<int64_t>(pixels / lightPassBand, 1, av_cpu_count());
    auto run = [&](int64_t band) {
        const int64_t begin = pixels * band / bands;
        const int64_t end = pixels * (band + 1) / bands;
        light->run(reds + begin, greens + begin, blues + begin, alphas != nullptr ? alphas + begin : nullptr,
                   target + begin * 4, end - begin);
    };
    std::vector<std::thread> helpers;
    int64_t band = 1;
    try {
        for (; band < bands; ++band) {
            helpers.emplace_back(run, band);
        }
    } catch (const std::system_error&) {
        // No more threads: this one does the rest.
    }
    for (int64_t rest = band; rest < bands; ++rest) {
        run(rest);
    }
    run(0);
    for (std::thread& helper : helpers) {
        helper.join();
    }
}
