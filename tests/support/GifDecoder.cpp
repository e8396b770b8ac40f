// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/GifDecoder.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace {

// Decodes a GIF held in memory with giflib and returns each image's indices, table, timing and
// disposal, together with the canvas as it looks once that image is drawn. decodeGif replays the
// saved images in file order on one RGBA canvas that carries over between them. It also walks the
// raw bytes for the code sizes and pairs them with images by position. decodeLZW wraps bare codes
// in a one-image GIF and sends it down the same path. The input bytes are borrowed, so they must
// stay alive during the call.
struct Reader {
    std::span<const uint8_t> bytes;
    size_t offset = 0;
};

// Read callback for giflib, which hands the Reader back through UserData. Near the end it copies
// what is left and returns the smaller count, which giflib treats as a failed read. The offset
// never passes the size, so the subtraction cannot wrap.
int readBytes(GifFileType* gif, GifByteType* out, int length) {
    auto* reader = static_cast<Reader*>(gif->UserData);
    const size_t count = std::min<size_t>(static_cast<size_t>(length), reader->bytes.size() - reader->offset);
    std::memcpy(out, reader->bytes.data() + reader->offset, count);
    reader->offset += count;
    return static_cast<int>(count);
}

// Lets unique_ptr close the file on every way out, including a throw, which also frees the saved
// images.
struct Closer {
    void operator()(GifFileType* gif) const {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};

std::vector<uint8_t> tableBytes(const ColorMapObject* map) {
    std::vector<uint8_t> bytes;
    if (map == nullptr) {
        return bytes;
    }
    for (int i = 0; i < map->ColorCount; ++i) {
        bytes.push_back(map->Colors[i].Red);
        bytes.push_back(map->Colors[i].Green);
        bytes.push_back(map->Colors[i].Blue);
    }
    return bytes;
}

// Returns the first loop count found, or -1 when there is none. Zero is a real value in this
// extension, so callers must not read it as absent.
int loopCount(const GifFileType* gif) {
    auto scan = [](const ExtensionBlock* blocks, int count) {
        // The count sits in the block after the NETSCAPE one, so the last block is never tried as
        // a header.
        for (int i = 0; i + 1 < count; ++i) {
            const ExtensionBlock& block = blocks[i];
            if (block.Function == APPLICATION_EXT_FUNC_CODE && block.ByteCount == 11 &&
                std::memcmp(block.Bytes, "NETSCAPE2.0", 11) == 0) {
                const ExtensionBlock& data = blocks[i + 1];
                if (data.ByteCount >= 3 && data.Bytes[0] == 1) {
                    // Low byte first: 0x2C, 0x01 gives 300.
                    return data.Bytes[1] | (data.Bytes[2] << 8);
                }
            }
        }
        return -1;
    };
    for (int i = 0; i < gif->ImageCount; ++i) {
        const int found = scan(gif->SavedImages[i].ExtensionBlocks, gif->SavedImages[i].ExtensionBlockCount);
        if (found >= 0) {
            return found;
        }
    }
    // giflib keeps extensions that follow the last image in the file's own list.
    return scan(gif->ExtensionBlocks, gif->ExtensionBlockCount);
}

// The minimum code size byte of every image, in order, read from the raw stream (giflib hides it).
std::vector<int> codeSizes(std::span<const uint8_t> file) {
    std::vector<int> sizes;
    // Six bytes of signature and seven of screen descriptor come before any table.
    size_t at = 13;
    if (file.size() < 13) {
        return sizes;
    }
    if (file[10] & 0x80) {
        // The low three bits n mean 2^(n+1) colours of three bytes: n = 7 skips 768 bytes.
        at += 3 * (size_t{1} << ((file[10] & 7) + 1));
    }
    // Steps over length-prefixed sub-blocks and the zero byte that ends them. On truncated data
    // the position may land past the end, so each loop tests it again before reading.
    auto skipBlocks = [&] {
        while (at < file.size() && file[at] != 0) {
            at += file[at] + 1;
        }
        ++at;
    };
    while (at < file.size()) {
        const uint8_t introducer = file[at];
        if (introducer == 0x21) {
            at += 2;
            skipBlocks();
        } else if (introducer == 0x2C) {
            if (at + 10 > file.size()) {
                break;
            }
            const uint8_t packed = file[at + 9];
            at += 10;
            if (packed & 0x80) {
                at += 3 * (size_t{1} << ((packed & 7) + 1));
            }
            if (at >= file.size()) {
                break;
            }
            sizes.push_back(file[at]);
            ++at;
            skipBlocks();
        } else {
            break;
        }
    }
    return sizes;
}

}  // namespace

DecodedGif decodeGif(std::span<const uint8_t> file) {
    // Must outlive the giflib handle, which keeps a pointer to it; being declared first, it is
    // destroyed last.
    Reader reader{file};
    int error = 0;
    std::unique_ptr<GifFileType, Closer> gif(DGifOpen(&reader, readBytes, &error));
    if (!gif) {
        throw std::runtime_error(GifErrorString(error));
    }
    if (DGifSlurp(gif.get()) != GIF_OK) {
        throw std::runtime_error(GifErrorString(gif->Error));
    }

    DecodedGif result;
    result.width = gif->SWidth;
    result.height = gif->SHeight;
    result.globalTable = tableBytes(gif->SColorMap);
    result.loopCount = loopCount(gif.get());
    const std::vector<int> sizes = codeSizes(file);

    // Starts as transparent black; the file's background colour is not used.
    std::vector<uint8_t> canvas(static_cast<size_t>(result.width * result.height * 4), 0);
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& saved = gif->SavedImages[i];
        DecodedImage image;
        image.left = saved.ImageDesc.Left;
        image.top = saved.ImageDesc.Top;
        image.width = saved.ImageDesc.Width;
        image.height = saved.ImageDesc.Height;
        image.hasLocalTable = saved.ImageDesc.ColorMap != nullptr;
        // A local table replaces the global one. With neither, the table is empty and the first
        // visible pixel throws below.
        image.table = tableBytes(saved.ImageDesc.ColorMap ? saved.ImageDesc.ColorMap : gif->SColorMap);
        image.minimumCodeSize = i < static_cast<int>(sizes.size()) ? sizes[static_cast<size_t>(i)] : 0;
        GraphicsControlBlock control{};
        // Without a graphics control block the call fails and the fields keep their defaults.
        if (DGifSavedExtensionToGCB(gif.get(), i, &control) == GIF_OK) {
            image.disposal = control.DisposalMode;
            image.transparentIndex = control.TransparentColor;
            image.transparent = control.TransparentColor != NO_TRANSPARENT_COLOR;
            image.delay = control.DelayTime;
        }
        image.indices.assign(saved.RasterBits, saved.RasterBits + image.width * image.height);

        std::vector<uint8_t> before;
        // The copy has to be made before drawing, as it is what the canvas returns to afterwards.
        if (image.disposal == DISPOSE_PREVIOUS) {
            before = canvas;
        }
        for (int64_t y = 0; y < image.height; ++y) {
            for (int64_t x = 0; x < image.width; ++x) {
                const int64_t cx = image.left + x;
                const int64_t cy = image.top + y;
                // Clips an image that reaches past the canvas on the right or bottom; GIF
                // positions are unsigned, so left and top need no test.
                if (cx >= result.width || cy >= result.height) {
                    continue;
                }
                const int index = image.indices[static_cast<size_t>(y * image.width + x)];
                if (image.transparent && index == image.transparentIndex) {
                    continue;
                }
                uint8_t* pixel = &canvas[static_cast<size_t>((cy * result.width + cx) * 4)];
                const size_t entry = static_cast<size_t>(index) * 3;
                // With a table of 4 colours (12 bytes), index 3 ends at byte 11 and passes, while
                // index 4 would need byte 14 and throws.
                if (entry + 2 >= image.table.size()) {
                    throw std::runtime_error("colour index outside the table");
                }
                pixel[0] = image.table[entry];
                pixel[1] = image.table[entry + 1];
                pixel[2] = image.table[entry + 2];
                pixel[3] = 255;
            }
        }
        // The snapshot comes before disposal, which only affects what the next image is drawn on.
        result.composited.push_back(canvas);
        if (image.disposal == DISPOSE_BACKGROUND) {
            for (int64_t y = image.top; y < std::min(result.height, image.top + image.height); ++y) {
                for (int64_t x = image.left; x < std::min(result.width, image.left + image.width); ++x) {
                    std::memset(&canvas[static_cast<size_t>((y * result.width + x) * 4)], 0, 4);
                }
            }
        } else if (image.disposal == DISPOSE_PREVIOUS) {
            canvas = std::move(before);
        }
        result.images.push_back(std::move(image));
    }
    return result;
}

// Returns the indices that the bare LZW codes stand for, by letting giflib decode a GIF built
// around them. minimumBits must be 1 to 8, because minimumBits - 1 goes into a three-bit header
// field.
std::vector<uint8_t> decodeLZW(std::span<const uint8_t> codes, int minimumBits, int64_t count) {
    if (count <= 0) {
        throw std::runtime_error("nothing to decode");
    }
    // Finds a width and height whose product is exactly count, starting from the fewest rows that
    // keep the width within 16 bits. 65536 gives 2 rows of 32768. 65537 is prime, so the search
    // ends at 65537 rows of 1 and is refused below.
    int64_t height = (count + 65534) / 65535;
    while (count % height != 0) {
        ++height;
    }
    const int64_t width = count / height;
    if (width > 65535 || height > 65535) {
        throw std::runtime_error("too many indices for one image");
    }

    std::vector<uint8_t> file = {'G', 'I', 'F', '8', '9', 'a'};
    auto word = [&](int64_t value) {
        file.push_back(static_cast<uint8_t>(value & 0xFF));
        file.push_back(static_cast<uint8_t>(value >> 8));
    };
    word(width);
    word(height);
    const int field = minimumBits - 1;
    // 0xF0 sets the global table flag and the colour resolution; the low bits give the table size.
    file.push_back(static_cast<uint8_t>(0xF0 | field));
    file.push_back(0);
    file.push_back(0);
    // A grey entry for every value that fits in minimumBits, so compositing finds a colour for
    // each of them.
    for (int i = 0; i < (1 << (field + 1)); ++i) {
        file.insert(file.end(), {static_cast<uint8_t>(i), static_cast<uint8_t>(i), static_cast<uint8_t>(i)});
    }
    file.push_back(0x2C);
    word(0);
    word(0);
    word(width);
    word(height);
    file.push_back(0);
    file.push_back(static_cast<uint8_t>(minimumBits));
    // A sub-block's length is one byte, so 600 bytes of codes are split into 255, 255 and 90.
    for (size_t offset = 0; offset < codes.size(); offset += 255) {
        const size_t length = std::min<size_t>(255, codes.size() - offset);
        file.push_back(static_cast<uint8_t>(length));
        file.insert(file.end(), codes.begin() + static_cast<std::ptrdiff_t>(offset),
                    codes.begin() + static_cast<std::ptrdiff_t>(offset + length));
    }
    file.push_back(0);
    file.push_back(0x3B);

    DecodedGif decoded = decodeGif(file);
    return std::move(decoded.images.at(0).indices);
}
