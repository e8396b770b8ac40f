// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/images/JpegReduced.h"

#include "platform/images/AreaReducer.h"
#include "platform/images/PictureFromImage.h"

#include <QByteArray>
#include <QColorSpace>

#include <cstdio>  // jpeglib.h needs FILE
#include <jpeglib.h>
#include <jerror.h>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

namespace {

// libjpeg's own working memory beyond the coefficients: a backstop against a header that lies.
constexpr long kLibjpegMemory = static_cast<long>(kMaxJpegCoefficientBytes + int64_t{64} * 1024 * 1024);

// Rounds up for `a` of 0 or more and positive `b`: 17 over 8 gives 24 / 8 = 3.
int64_t ceilDiv(int64_t a, int64_t b) {
    return (a + b - 1) / b;
}

// `manager` must stay the first member: libjpeg holds a pointer to it, and the callbacks cast that
// pointer back to the whole struct.
struct ErrorExit {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    bool cutShort;  // libjpeg padded a scan that ended early
};

// libjpeg requires that its error handler not return, so this jumps to the setjmp in decode(),
// which then reports failure.
[[noreturn]] void exitOnError(j_common_ptr info) {
    std::longjmp(reinterpret_cast<ErrorExit*>(info->err)->jump, 1);
}

// Negative levels are warnings, the others trace messages. Only a flag is set here; decode() tests
// it after each row.
void noteWarning(j_common_ptr info, int level) {
    // The data ran out, or a marker came, before the last block: the rest would be padding.
    if (level < 0 && (info->err->msg_code == JWRN_JPEG_EOF || info->err->msg_code == JWRN_HIT_MARKER)) {
        reinterpret_cast<ErrorExit*>(info->err)->cutShort = true;
    }
}

void ignoreMessage(j_common_ptr /*info*/) {}

struct DecompressRelease {
    void operator()(jpeg_decompress_struct* info) const noexcept {
        jpeg_destroy_decompress(info);
        delete info;
    }
};

// The smallest M of libjpeg's M/8 scaling at which both sides still cover `target`.
unsigned scaleFor(PixelSize stored, PixelSize target) {
    // For 4000x3000 and a target of 1000x750, `m` = 1 gives 500x375, too small, and `m` = 2 gives
    // exactly 1000x750, so 2 is returned.
    for (unsigned m = 1; m < 8; ++m) {
        if (ceilDiv(stored.width * m, 8) >= target.width && ceilDiv(stored.height * m, 8) >= target.height) {
            return m;
        }
    }
    return 8;
}

// Adobe's inverted CMYK, as libjpeg hands it out, to RGBX.
void cmykToRgbx(const uint8_t* in, uint8_t* out, JDIMENSION width) {
    for (JDIMENSION x = 0; x < width; ++x, in += 4, out += 4) {
        const unsigned k = in[3];
        // Inverted values mean 255 is no ink, so a product scaled back to a byte suffices: `k` =
        // 128 and a cyan of 200 give 25600 / 255 = 100.
        out[0] = static_cast<uint8_t>(k * in[0] / 255);
        out[1] = static_cast<uint8_t>(k * in[1] / 255);
        out[2] = static_cast<uint8_t>(k * in[2] / 255);
        out[3] = 255;
    }
}

// The decode itself, kept free of objects with destructors between setjmp and any longjmp: everything
// it needs is made by the caller.
bool decode(jpeg_decompress_struct& info, ErrorExit& error, std::span<const uint8_t> bytes, PixelSize target,
            int orientation, std::unique_ptr<AreaReducer>& reducer, std::unique_ptr<RowConverter>& rows,
            QColorSpace& space, std::vector<uint8_t>& line, std::vector<uint8_t>& rgbx) {
    // A fatal error in any libjpeg call below lands here a second time with a nonzero value.
    if (setjmp(error.jump) != 0) {
        return false;
    }
    jpeg_create_decompress(&info);
    // The memory manager exists only once jpeg_create_decompress has run, so the cap is set after
    // it.
    info.mem->max_memory_to_use = kLibjpegMemory;
    jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    // ICC profiles lie in APP2 markers, which libjpeg drops unless told to keep them before the
    // header is read.
    jpeg_save_markers(&info, JPEG_APP0 + 2, 0xFFFF);
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) {
        return false;
    }
    const PixelSize stored{info.image_width, info.image_height};
    const bool turned = orientation >= 5;
    // Orientations 5 to 8 swap the sides, while libjpeg and the reducer work on rows as stored: an
    // upright target of 750x1000 becomes 1000x750 here.
    const PixelSize storedTarget = turned ? PixelSize{target.height, target.width} : target;
    info.scale_num = scaleFor(stored, storedTarget);
    info.scale_denom = 8;
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    // libjpeg turns YCCK into CMYK but not into RGB, so cmykToRgbx finishes both. Either output
    // takes four bytes a pixel, so `line` has one size for both.
    info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBX;
    // Works out the scaled size before decoding starts, since the reducer and the row buffers are
    // sized by it.
    jpeg_calc_output_dimensions(&info);
    const PixelSize decoded{info.output_width, info.output_height};
    // The reducer only shrinks, so a target larger than the decoded image is refused.
    if (storedTarget.width > decoded.width || storedTarget.height > decoded.height) {
        return false;
    }

    JOCTET* profile = nullptr;
    unsigned int profileLength = 0;
    if (jpeg_read_icc_profile(&info, &profile, &profileLength) && profile != nullptr) {
        space = QColorSpace::fromIccProfile(
            QByteArray(reinterpret_cast<const char*>(profile), static_cast<qsizetype>(profileLength)));
        // libjpeg allocates the profile with malloc and leaves it to the caller; the QByteArray
        // above holds its own copy.
        std::free(profile);
    }
    // Throwing out of here would skip libjpeg's frames; allocation failures end the decode instead.
    try {
        reducer = std::make_unique<AreaReducer>(decoded, storedTarget, orientation, false);
        rows =
            std::make_unique<RowConverter>(QImage::Format_RGBX8888, static_cast<int>(decoded.width), space);
        line.resize(static_cast<size_t>(decoded.width) * 4);
        rgbx.resize(cmyk ? line.size() : 0);
    } catch (const std::bad_alloc&) {
        return false;
    }

    jpeg_start_decompress(&info);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = line.data();
        // The flag is tested before the row is used, so that padding for missing data never
        // reaches the reducer.
        if (jpeg_read_scanlines(&info, &row, 1) != 1 || error.cutShort) {
            return false;
        }
        const uint8_t* pixels = line.data();
        if (cmyk) {
            cmykToRgbx(line.data(), rgbx.data(), info.output_width);
            pixels = rgbx.data();
        }
        try {
            reducer->addRow(rows->convert(pixels, static_cast<qsizetype>(line.size())));
        } catch (const std::bad_alloc&) {
            return false;
        }
    }
    jpeg_finish_decompress(&info);
    return true;
}

}  // namespace

// Steps from segment to segment after the start marker, by their declared lengths, until a frame
// header turns up. Running past the end of `head` gives nothing.
std::optional<JpegFrame> jpegFrame(std::span<const uint8_t> head) noexcept {
    const size_t size = head.size();
    if (size < 4 || head[0] != 0xFF || head[1] != 0xD8) {
        return std::nullopt;
    }
    size_t at = 2;
    while (at + 4 <= size) {
        if (head[at] != 0xFF) {
            return std::nullopt;
        }
        const uint8_t marker = head[at + 1];
        // A marker may be preceded by extra 0xFF fill bytes, so the walk moves on by one byte.
        if (marker == 0xFF) {
            ++at;
            continue;
        }
        const size_t length = (size_t{head[at + 2]} << 8) | head[at + 3];
        // C4, C8 and CC lie within the frame markers' range but are not frame headers.
        const bool frame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (!frame) {
            // The length counts its own two bytes, so less than 2 is malformed. A scan (DA) or the
            // end of the image (D9) before a frame header ends the search.
            if (length < 2 || marker == 0xDA || marker == 0xD9) {
                return std::nullopt;
            }
            at += 2 + length;
            continue;
        }
        const uint8_t* sof = head.data() + at + 4;
        if (at + 4 + 6 > size || length < 8) {
            return std::nullopt;
        }
        JpegFrame result;
        // Height is stored before width, after one byte of sample precision.
        result.size = {(int64_t{sof[3]} << 8) | sof[4], (int64_t{sof[1]} << 8) | sof[2]};
        // Progressive (SOF2, SOF6, SOF10, SOF14) frames are held whole while their scans come in.
        result.progressive = (marker & 0x03) == 0x02;
        const size_t components = sof[5];
        // When the component table is cut off, the size is still returned, with `coefficientBytes`
        // left at 0.
        if (at + 4 + 6 + components * 3 > size || components == 0) {
            return result;
        }
        int hMax = 1, vMax = 1;
        for (size_t c = 0; c < components; ++c) {
            // The high four bits are the horizontal sampling factor, the low four the vertical
            // one.
            hMax = std::max(hMax, sof[6 + c * 3 + 1] >> 4);
            vMax = std::max(vMax, sof[6 + c * 3 + 1] & 0x0F);
        }
        for (size_t c = 0; c < components; ++c) {
            const int h = std::max(1, sof[6 + c * 3 + 1] >> 4);
            const int v = std::max(1, sof[6 + c * 3 + 1] & 0x0F);
            // For 1000x800 with colour halved both ways, the first component has 125 * 100 blocks
            // and the other two 63 * 50 each. At 64 coefficients of 2 bytes that is 1600000 + 2 *
            // 403200 = 2406400 bytes.
            const int64_t blocksAcross = ceilDiv(ceilDiv(result.size.width * h, hMax), 8);
            const int64_t blocksDown = ceilDiv(ceilDiv(result.size.height * v, vMax), 8);
            result.coefficientBytes += blocksAcross * blocksDown * 64 * 2;
        }
        return result;
    }
    return std::nullopt;
}

bool jpegDecodable(const JpegFrame& frame) noexcept {
    return frame.size.width > 0 && frame.size.height > 0 &&
           (!frame.progressive || frame.coefficientBytes <= kMaxJpegCoefficientBytes);
}

SharedPicture decodeJpegReduced(std::span<const uint8_t> bytes, PixelSize target, int orientation) {
    if (target.width < 1 || target.height < 1) {
        return nullptr;
    }
    std::optional<JpegFrame> frame = jpegFrame(bytes);
    if (!frame || !jpegDecodable(*frame)) {
        return nullptr;
    }
    ErrorExit error{};
    auto info = std::make_unique<jpeg_decompress_struct>();
    info->err = jpeg_std_error(&error.manager);
    error.manager.error_exit = exitOnError;
    error.manager.output_message = ignoreMessage;
    error.manager.emit_message = noteWarning;
    // The deleter now both destroys the decompressor and frees the struct. `error`, to which it
    // points, is declared earlier and so outlives it.
    std::unique_ptr<jpeg_decompress_struct, DecompressRelease> owned(info.release());

    std::unique_ptr<AreaReducer> reducer;
    std::unique_ptr<RowConverter> rows;
    std::vector<uint8_t> line;
    std::vector<uint8_t> rgbx;
    QColorSpace space;
    if (!decode(*owned, error, bytes, target, orientation, reducer, rows, space, line, rgbx) || !reducer ||
        error.cutShort) {
        return nullptr;
    }
    return reducer->finish();
}
