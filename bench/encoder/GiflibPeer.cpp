// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/encoder/GiflibPeer.h"

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

namespace giflib {
namespace {

// Wraps giflib's file interface so that its coder, decoder and quantizer work on buffers in
// memory. encode() writes a whole GIF through a callback and lzwPayload() cuts the bare codes out
// of it; decodeLZW() goes the other way, building a minimal GIF around bare codes for giflib to
// read. The callbacks find their buffer through the file object's user pointer, so that buffer
// must outlive the object. Failures reach the caller as std::runtime_error, after an open file
// object has been closed.
[[noreturn]] void fail(const char* what, int error) {
    const char* text = GifErrorString(error);
    throw std::runtime_error(std::string(what) + ": " + (text ? text : "unknown giflib error"));
}

// giflib takes a returned count other than `length` as a failed write; running out of memory shows
// as an exception from insert().
int appendOutput(GifFileType* gif, const GifByteType* bytes, int length) {
    auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
    out->insert(out->end(), bytes, bytes + length);
    return length;
}

// `offset` never passes the end of `bytes`, which keeps the subtraction in readInput() from
// wrapping round.
struct Reader {
    std::span<const uint8_t> bytes;
    size_t offset = 0;
};

int readInput(GifFileType* gif, GifByteType* bytes, int length) {
    auto* reader = static_cast<Reader*>(gif->UserData);
    // With 10 bytes left and 255 asked for, 10 are copied and returned. At the end the result is
    // 0, and giflib reports the short read as an error.
    const size_t n = std::min(static_cast<size_t>(length), reader->bytes.size() - reader->offset);
    std::memcpy(bytes, reader->bytes.data() + reader->offset, n);
    reader->offset += n;
    return static_cast<int>(n);
}

struct MapDeleter {
    void operator()(ColorMapObject* map) const { GifFreeMapObject(map); }
};
using ColorMap = std::unique_ptr<ColorMapObject, MapDeleter>;

// GIF stores 16-bit numbers low byte first: 1920, or 0x0780, becomes 0x80, 0x07. Higher bits are
// dropped, so sizes must stay within 65535.
void word(std::vector<uint8_t>& out, int value) {
    out.push_back(static_cast<uint8_t>(value & 0xFF));
    out.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
}

}  // namespace

std::vector<uint8_t> encode(std::span<uint8_t> indices, int width, int height, int bits) {
    // One map per code size, made once: the library copies it into the file object.
    static const std::array<ColorMap, 9> maps = [] {
        // Slot 0 stays null so that the code size itself is the index; callers must pass 1 to 8.
        std::array<ColorMap, 9> made;
        for (int b = 1; b <= 8; ++b) {
            made[static_cast<size_t>(b)] = ColorMap(GifMakeMapObject(1 << b, nullptr));
        }
        return made;
    }();
    std::vector<uint8_t> out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, appendOutput, &error);
    if (!gif) {
        fail("EGifOpen", error);
    }
    const ColorMapObject* map = maps[static_cast<size_t>(bits)].get();
    // The image gets no colour table of its own, so giflib derives the LZW code size from the
    // global one. That is how `bits` reaches the coder.
    if (EGifPutScreenDesc(gif, width, height, 8, 0, map) == GIF_ERROR ||
        EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr) == GIF_ERROR) {
        // The error code is read first because closing frees the file object.
        const int code = gif->Error;
        EGifCloseFile(gif, &error);
        fail("EGifPut", code);
    }
    // The LZW state runs on from line to line, so the rows form one code stream.
    for (int y = 0; y < height; ++y) {
        if (EGifPutLine(gif, indices.data() + static_cast<size_t>(y) * static_cast<size_t>(width), width) ==
            GIF_ERROR) {
            const int code = gif->Error;
            EGifCloseFile(gif, &error);
            fail("EGifPutLine", code);
        }
    }
    if (EGifCloseFile(gif, &error) == GIF_ERROR) {
        fail("EGifCloseFile", error);
    }
    return out;
}

std::vector<uint8_t> lzwPayload(std::span<const uint8_t> file, int bits) {
    // Header 6, screen descriptor 7, global table, image descriptor 10, then the code-size byte.
    size_t at = 13 + 3 * (size_t{1} << bits) + 10;
    // For 8 bits `at` is 13 + 768 + 10 = 791, and byte 781 must be the image separator 0x2C; for 4
    // bits they are 71 and 61. An extension block before the image would shift both and is caught
    // here.
    if (file.size() <= at || file[at - 10] != 0x2C || file[at] != bits) {
        throw std::runtime_error("giflib wrote an unexpected layout");
    }
    ++at;
    std::vector<uint8_t> codes;
    // Each sub-block is a length byte and that many data bytes; a length of zero ends the chain.
    // The lengths are left out of the result.
    while (at < file.size() && file[at] != 0) {
        const size_t length = file[at++];
        if (at + length > file.size()) {
            throw std::runtime_error("giflib's data sub-blocks run past the end of the file");
        }
        codes.insert(codes.end(), file.begin() + static_cast<std::ptrdiff_t>(at),
                     file.begin() + static_cast<std::ptrdiff_t>(at + length));
        at += length;
    }
    return codes;
}

std::vector<uint8_t> decodeLZW(std::span<const uint8_t> codes, int bits, int width, int height) {
    std::vector<uint8_t> file{'G', 'I', 'F', '8', '9', 'a'};
    word(file, width);
    word(file, height);
    // The flags announce a global table of 2^bits entries: 0xF7 for 8 bits, 0xF3 for 4.
    file.push_back(static_cast<uint8_t>(0xF0 | (bits - 1)));
    file.push_back(0);
    file.push_back(0);
    // The colours can all be black, since only the decoded indices are returned.
    file.resize(file.size() + 3 * (size_t{1} << bits), 0);
    file.push_back(0x2C);
    word(file, 0);
    word(file, 0);
    word(file, width);
    word(file, height);
    file.push_back(0);
    file.push_back(static_cast<uint8_t>(bits));
    // A sub-block's length is a single byte, so 600 code bytes are split into 255, 255 and 90.
    for (size_t at = 0; at < codes.size(); at += 255) {
        const size_t length = std::min<size_t>(255, codes.size() - at);
        file.push_back(static_cast<uint8_t>(length));
        file.insert(file.end(), codes.begin() + static_cast<std::ptrdiff_t>(at),
                    codes.begin() + static_cast<std::ptrdiff_t>(at + length));
    }
    file.push_back(0);
    file.push_back(0x3B);

    Reader reader{file, 0};
    int error = 0;
    GifFileType* gif = DGifOpen(&reader, readInput, &error);
    if (!gif) {
        fail("DGifOpen", error);
    }
    if (DGifSlurp(gif) == GIF_ERROR || gif->ImageCount < 1) {
        const int code = gif->Error;
        DGifCloseFile(gif, &error);
        fail("DGifSlurp", code);
    }
    const SavedImage& image = gif->SavedImages[0];
    const size_t count =
        static_cast<size_t>(image.ImageDesc.Width) * static_cast<size_t>(image.ImageDesc.Height);
    // The pixels are copied out before the close, which frees the image that `image` refers to.
    std::vector<uint8_t> decoded(image.RasterBits, image.RasterBits + count);
    DGifCloseFile(gif, &error);
    return decoded;
}

// Splits RGBA into one array per channel and drops alpha; an incomplete last pixel is ignored.
Planes planes(std::span<const uint8_t> rgba) {
    Planes p;
    const size_t count = rgba.size() / 4;
    p.red.resize(count);
    p.green.resize(count);
    p.blue.resize(count);
    for (size_t i = 0; i < count; ++i) {
        p.red[i] = rgba[4 * i];
        p.green[i] = rgba[4 * i + 1];
        p.blue[i] = rgba[4 * i + 2];
    }
    return p;
}

void quantize(Planes& planes, int width, int height, int colours, std::vector<uint8_t>& indices,
              std::vector<uint8_t>& table) {
    std::array<GifColorType, 256> map{};
    // Passed in as the most colours wanted, at most the 256 that `map` holds, and set by giflib to
    // the number it made. The table is therefore cut to that size.
    int size = colours;
    indices.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    if (GifQuantizeBuffer(static_cast<unsigned>(width), static_cast<unsigned>(height), &size,
                          planes.red.data(), planes.green.data(), planes.blue.data(), indices.data(),
                          map.data()) == GIF_ERROR) {
        throw std::runtime_error("GifQuantizeBuffer failed");
    }
    table.resize(3 * static_cast<size_t>(size));
    for (size_t i = 0; i < static_cast<size_t>(size); ++i) {
        table[3 * i] = map[i].Red;
        table[3 * i + 1] = map[i].Green;
        table[3 * i + 2] = map[i].Blue;
    }
}

}  // namespace giflib
