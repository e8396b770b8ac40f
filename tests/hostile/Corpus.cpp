// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/hostile/Corpus.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <stdexcept>
#include <string_view>

#include "core/FileHelpers.h"
#include "tests/hostile/Bytes.h"

using namespace corpus;

namespace {

// FNV-1a: a seed that depends only on the text, unlike std::hash.
uint32_t seedOf(const std::string& text) {
    // The empty hash and the multiplier are the published FNV constants, and the product wraps
    // modulo 2^32. For "a" the result is 0xE40C292C. The loop reads `unsigned char` so that names
    // with bytes above 127 hash alike whether or not plain `char` is signed.
    uint32_t hash = 2166136261u;
    for (unsigned char c : text) {
        hash = (hash ^ c) * 16777619u;
    }
    return hash;
}

// Appends one chunk: length, type, data, CRC. The reference to an array of five accepts just a
// four-letter literal with its terminator, so a type of another length does not compile.
void pngChunk(std::vector<uint8_t>& out, const char (&type)[5], const std::vector<uint8_t>& data) {
    size_t start = out.size();
    out.resize(start + 8);
    // The length counts the data alone, while the CRC below covers the type and the data. An empty
    // IEND is thus 12 bytes long with a length of 0.
    putBE32(out, start, static_cast<uint32_t>(data.size()));
    std::copy(type, type + 4, out.begin() + static_cast<std::ptrdiff_t>(start + 4));
    out.insert(out.end(), data.begin(), data.end());
    // The pointer is taken after the insert, which may have moved the buffer.
    uint32_t crc = pngCrc32(out.data() + start + 4, data.size() + 4);
    out.resize(out.size() + 4);
    putBE32(out, out.size() - 4, crc);
}

// A zlib stream of `raw` in stored blocks.
std::vector<uint8_t> storedZlib(const std::vector<uint8_t>& raw) {
    // A zlib header for deflate with a 32 KiB window. Read as one big-endian number it must be a
    // multiple of 31: 0x7801 = 30721 = 31 × 991.
    std::vector<uint8_t> out{0x78, 0x01};
    size_t at = 0;
    // Runs at least once, so empty input still gets the final block a stream must have.
    do {
        // A stored block has a 16-bit length, so 65535 bytes is its limit. Input of 240001 bytes
        // becomes three full blocks and one of 43396.
        size_t length = std::min<size_t>(65535, raw.size() - at);
        bool last = at + length == raw.size();
        // Bit 0 marks the last block and the two bits after it, both 0, mean stored. The rest of
        // the byte is padding, so each block starts on a byte boundary.
        out.push_back(last ? 1 : 0);
        out.push_back(static_cast<uint8_t>(length));
        out.push_back(static_cast<uint8_t>(length >> 8));
        // The length is followed by its complement, both little-endian: 5 is written as 05 00 FA
        // FF.
        out.push_back(static_cast<uint8_t>(~length));
        out.push_back(static_cast<uint8_t>(~length >> 8));
        out.insert(out.end(), raw.begin() + static_cast<std::ptrdiff_t>(at),
                   raw.begin() + static_cast<std::ptrdiff_t>(at + length));
        at += length;
    } while (at < raw.size());
    // Adler-32 of the uncompressed bytes. The first sum starts at 1, the modulus is the largest
    // prime below 65536, and the result is stored big-endian, unlike the block lengths.
    uint32_t a = 1, b = 0;
    for (uint8_t byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    out.resize(out.size() + 4);
    putBE32(out, out.size() - 4, (b << 16) | a);
    return out;
}

// Does not compare `raw` with the declared size, which is what lets callers declare far more than
// they supply. The chunks themselves are well formed, with correct CRCs, so a reader gets as far
// as the size.
std::vector<uint8_t> pngWithHeader(uint32_t width, uint32_t height, uint8_t colourType,
                                   const std::vector<uint8_t>& raw) {
    std::vector<uint8_t> out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // The last three bytes stay 0: deflate compression, the standard filter set and no
    // interlacing.
    std::vector<uint8_t> header(13);
    putBE32(header, 0, width);
    putBE32(header, 4, height);
    header[8] = 8;  // bit depth
    header[9] = colourType;
    pngChunk(out, "IHDR", header);
    pngChunk(out, "IDAT", storedZlib(raw));
    pngChunk(out, "IEND", {});
    return out;
}

// The offset of the first SOFn segment's payload in a JPEG, found by walking the markers.
std::optional<size_t> jpegFrameHeader(const std::vector<uint8_t>& bytes) {
    // Starts after the two-byte start-of-image marker. Returns the offset of the precision byte,
    // with the height one byte further and the width three.
    size_t at = 2;
    while (at + 4 <= bytes.size() && bytes[at] == 0xFF) {
        uint8_t marker = bytes[at + 1];
        size_t length = static_cast<size_t>(bytes[at + 2] << 8 | bytes[at + 3]);
        if (marker >= 0xC0 && marker <= 0xC3) {
            return at + 4;
        }
        // Compressed picture data follows a start-of-scan segment, so lengths can no longer be
        // followed from here.
        if (marker == 0xDA) {
            break;
        }
        // A segment's length includes its own two bytes but not the marker. A segment at offset 2
        // with length 16 is thus followed by the next one at 20.
        at += 2 + length;
    }
    return std::nullopt;
}

// Offset of the value field of TIFF tag `tag` in IFD0 of a little-endian TIFF.
std::optional<size_t> tiffEntry(const std::vector<uint8_t>& bytes, uint16_t tag) {
    // Follows the offset at byte 4 to the directory and searches its entries in order. The result
    // is the start of the matching 12-byte entry, its tag; the type is at +2, the count at +4 and
    // the value at +8. A directory outside the file makes `at` throw.
    uint32_t ifd = getLE32(bytes, 4);
    uint16_t count = getLE16(bytes, ifd);
    for (uint16_t i = 0; i < count; ++i) {
        // Entries follow the two-byte count: with the directory at 8, entry 2 starts at 8 + 2 + 24
        // = 34.
        size_t entry = ifd + 2 + 12u * i;
        if (getLE16(bytes, entry) == tag) {
            return entry;
        }
    }
    return std::nullopt;
}

// The bits of an H.264 NAL unit's payload, with its emulation prevention bytes taken out or put back.
std::vector<uint8_t> unescapeNal(const std::vector<uint8_t>& nal) {
    std::vector<uint8_t> out;
    int zeros = 0;
    for (uint8_t byte : nal) {
        // A 3 after two zeros was inserted by the encoder and is dropped, so 00 00 03 01 becomes
        // 00 00 01. The run of zeros starts anew after it.
        if (zeros >= 2 && byte == 3) {
            zeros = 0;
            continue;
        }
        out.push_back(byte);
        zeros = byte == 0 ? zeros + 1 : 0;
    }
    return out;
}

std::vector<uint8_t> escapeNal(const std::vector<uint8_t>& rbsp) {
    std::vector<uint8_t> out;
    int zeros = 0;
    for (uint8_t byte : rbsp) {
        // Puts a 3 before any byte from 0 to 3 that follows two zeros, as the payload could
        // otherwise contain a start code. Five zeros become 00 00 03 00 00 03 00, because the zero
        // after an inserted 3 counts towards the next run.
        if (zeros >= 2 && byte <= 3) {
            out.push_back(3);
            zeros = 0;
        }
        out.push_back(byte);
        zeros = byte == 0 ? zeros + 1 : 0;
    }
    return out;
}

// Reads from the highest bit of each byte down. It keeps a reference, so the bytes must outlive
// it, and reading past their end throws.
class BitReader {
public:
    explicit BitReader(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}
    uint32_t bit() {
        // Position 10 is byte 1 shifted right by 5, the third bit from the top.
        uint32_t value = (bytes_.at(position_ >> 3) >> (7 - (position_ & 7))) & 1;
        ++position_;
        return value;
    }
    // A count of 0 reads nothing and returns 0, which `golomb` needs for the one-bit code of the
    // value 0.
    uint32_t bits(int count) {
        uint32_t value = 0;
        for (int i = 0; i < count; ++i) {
            value = value << 1 | bit();
        }
        return value;
    }
    // Reads an unsigned Exp-Golomb code: as many bits follow the first 1 as there were zeros
    // before it. For 00101 there are two zeros, the 1 is consumed by the loop, and the last two
    // bits give 4 − 1 + 1 = 4.
    uint32_t golomb() {
        int zeros = 0;
        while (bit() == 0) {
            ++zeros;
        }
        return (1u << zeros) - 1 + bits(zeros);
    }
    size_t position() const noexcept { return position_; }

private:
    const std::vector<uint8_t>& bytes_;
    size_t position_ = 0;
};

// Collects one element per bit, so fields need no alignment, and packs them in `bytes`.
class BitWriter {
public:
    void bits(uint32_t value, int count) {
        for (int i = count - 1; i >= 0; --i) {
            bits_.push_back((value >> i) & 1);
        }
    }
    void golomb(uint32_t value) {
        // The code is value + 1 in binary, preceded by one zero fewer than it has digits. For 19
        // that is 20, or 10100, so the output is 0000 10100.
        const uint64_t coded = uint64_t{value} + 1;
        int length = 0;
        while ((coded >> length) > 1) {
            ++length;
        }
        bits(0, length);
        bits(static_cast<uint32_t>(coded), length + 1);
    }
    std::vector<uint8_t> bytes() const {
        // Rounds up to whole bytes; the unused low bits of the last byte stay 0, which is the
        // padding expected after a stop bit.
        std::vector<uint8_t> out((bits_.size() + 7) / 8, 0);
        for (size_t i = 0; i < bits_.size(); ++i) {
            out[i / 8] = static_cast<uint8_t>(out[i / 8] | bits_[i] << (7 - i % 8));
        }
        return out;
    }

private:
    std::vector<uint32_t> bits_;
};

// The sequence parameter set `sps` (a NAL unit) with another picture size in macroblocks; the rest as it
// was. Handles the High-profile sets the fixtures hold (no scaling matrices, picture order type 0 or 2).
std::vector<uint8_t> resizedSps(const std::vector<uint8_t>& sps, uint32_t widthMbs, uint32_t heightMbs) {
    // Leaves out the one-byte NAL header, which is put back at the end, and removes the escapes so
    // that bit positions match the syntax.
    const std::vector<uint8_t> rbsp = unescapeNal({sps.begin() + 1, sps.end()});
    BitReader in(rbsp);
    BitWriter out;
    // The two copy helpers move reader and writer over the same field. Fields before the size vary
    // in length, so there is no fixed offset to patch and each one has to be parsed in order.
    auto copy = [&](int count) { out.bits(in.bits(count), count); };
    auto copyGolomb = [&] { out.golomb(in.golomb()); };
    const uint32_t profile = in.bits(8);
    out.bits(profile, 8);
    copy(8);       // constraint flags
    copy(8);       // level
    copyGolomb();  // set id
    // Sets of these profiles carry the chroma format, bit depths and scaling flag. Reading them
    // for another profile, or skipping them here, would put all later fields out of step.
    if (profile == 100 || profile == 110 || profile == 122 || profile == 244) {
        const uint32_t chroma = in.golomb();
        out.golomb(chroma);
        if (chroma == 3) {
            copy(1);
        }
        copyGolomb();  // luma bit depth
        copyGolomb();  // chroma bit depth
        copy(1);       // transform bypass
        // The matrices are not parsed, so their presence has to stop the work; the flag is written
        // back as 0 below.
        if (in.bits(1) != 0) {
            throw std::runtime_error("scaling matrices in the fixture's SPS");
        }
        out.bits(0, 1);
    }
    copyGolomb();  // log2 of the largest frame number
    const uint32_t order = in.golomb();
    out.golomb(order);
    // Type 0 has one more field, type 2 has none, and type 1 has a longer list that is not parsed.
    if (order == 0) {
        copyGolomb();
    } else if (order == 1) {
        throw std::runtime_error("picture order type 1 in the fixture's SPS");
    }
    copyGolomb();  // reference frames
    copy(1);       // gaps allowed
    // The old width and height are read and discarded to move past them.
    in.golomb();
    in.golomb();
    // The size is stored minus one, so both arguments must be at least 1: 120 macroblocks are
    // written as 119.
    out.golomb(widthMbs - 1);
    out.golomb(heightMbs - 1);
    // The rest as it stands, up to and including the stop bit.
    size_t last = rbsp.size() * 8 - 1;
    // The last 1 in the data is the stop bit and the zeros behind it are padding. That padding is
    // dropped because the new size codes may have another length, after which `bytes` pads afresh.
    // The loop relies on there being such a bit.
    while (((rbsp[last >> 3] >> (7 - (last & 7))) & 1) == 0) {
        --last;
    }
    // Goes bit by bit since reader and writer may no longer be at the same place within a byte.
    // Cropping values in this part stay those of the old size.
    while (in.position() <= last) {
        out.bits(in.bit(), 1);
    }
    std::vector<uint8_t> made{sps.front()};
    // The escapes have to be worked out again, as the shifted bits can form new runs of zeros.
    const std::vector<uint8_t> escaped = escapeNal(out.bytes());
    made.insert(made.end(), escaped.begin(), escaped.end());
    return made;
}

}  // namespace

std::filesystem::path fixturesFolder() {
    return ORVI_FIXTURES;
}

// Takes the regular files directly inside the two folders, not those in subfolders.
std::vector<std::filesystem::path> fixtureFiles() {
    std::vector<std::filesystem::path> files;
    for (const char* kind : {"images", "video"}) {
        for (const auto& entry : std::filesystem::directory_iterator(fixturesFolder() / kind)) {
            if (entry.is_regular_file()) {
                files.push_back(entry.path());
            }
        }
    }
    // Directory iteration has no defined order, so sorting keeps the list the same from run to
    // run.
    std::sort(files.begin(), files.end());
    return files;
}

// A file that cannot be opened gives an empty vector and no error, so callers find out by its size
// or by a checked access.
std::vector<uint8_t> readBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces a file of the same name and returns the path, so that Maker can record it in the same
// expression. A file that cannot be opened makes the write fail, which throws.
std::filesystem::path writeBytes(const std::filesystem::path& file, const std::vector<uint8_t>& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        throw std::runtime_error("cannot write " + file.string());
    }
    return file;
}

// Makes an empty file for each accepted extension, then truncated copies and copies with flipped
// bits of each fixture. The fixture's own extension is kept, so the damaged bytes still go by
// their proper name.
std::vector<HostileFile> damagedFixtures(const std::filesystem::path& folder) {
    Maker make{folder, {}};
    for (const std::string& extension : acceptedExtensions()) {
        make.add("zero-bytes." + extension, {}, "zero bytes as ." + extension);
    }
    for (const std::filesystem::path& fixture : fixtureFiles()) {
        const std::vector<uint8_t> bytes = readBytes(fixture);
        const std::string name = fixture.filename().string();
        const std::string stem = fixture.stem().string();
        const std::string extension = fixture.extension().string();
        if (bytes.size() < 2) {
            continue;
        }
        const size_t size = bytes.size();
        // A file of 100 bytes is cut to 1, 8, 33, 25, 50, 75 and 99. Small files make some cuts
        // impossible, which are skipped, and some equal, which write the same bytes to the same
        // name again.
        for (size_t cut : {size_t{1}, size_t{8}, size_t{33}, size / 4, size / 2, 3 * size / 4, size - 1}) {
            if (cut == 0 || cut >= size) {
                continue;
            }
            make.add(stem + "-cut" + std::to_string(cut) + extension,
                     {bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut)},
                     name + " truncated to " + std::to_string(cut) + " bytes");
        }
        // Seeded from the file name, so adding or removing a fixture does not change the damage
        // done to the others. The distributions below are not specified bit for bit, so another
        // standard library may pick other places.
        std::mt19937 random(seedOf(name));
        for (int variant = 0; variant < 6; ++variant) {
            std::vector<uint8_t> flipped = bytes;
            // The first variants hit the headers, where a flipped bit changes what the decoder believes.
            const size_t span = variant < 3 ? std::min<size_t>(size, 512) : size;
            // Variants 0 to 2 flip a single bit; variants 3, 4 and 5 flip 7, 9 and 11 anywhere in
            // the file.
            const int flips = variant < 3 ? 1 : 1 + variant * 2;
            std::string where;
            for (int f = 0; f < flips; ++f) {
                size_t at = std::uniform_int_distribution<size_t>(0, span - 1)(random);
                int bit = std::uniform_int_distribution<int>(0, 7)(random);
                // Flipping the same bit twice restores it, though both flips are still listed in
                // `where`.
                flipped[at] ^= static_cast<uint8_t>(1u << bit);
                where += ' ' + std::to_string(at) + ':' + std::to_string(bit);
            }
            make.add(stem + "-flip" + std::to_string(variant) + extension, flipped,
                     name + " with bits flipped at" + where);
        }
    }
    return make.files;
}

// One generator with a fixed seed serves the whole list, so a new size or extension changes the
// content of the files made after it.
std::vector<HostileFile> randomFiles(const std::filesystem::path& folder) {
    Maker make{folder, {}};
    std::mt19937 random(20240601);
    for (const std::string& extension : acceptedExtensions()) {
        for (size_t size : {size_t{3}, size_t{64}, size_t{5000}}) {
            std::vector<uint8_t> bytes(size);
            for (uint8_t& byte : bytes) {
                // Uses the low byte of the raw output, which the standard fixes for this engine.
                byte = static_cast<uint8_t>(random());
            }
            make.add("random-" + std::to_string(size) + "." + extension, bytes,
                     std::to_string(size) + " random bytes as ." + extension);
        }
    }
    return make.files;
}

// The bytes are whole fixtures and the extension alone contradicts them, partly within stills and
// partly between stills and video.
std::vector<HostileFile> misnamedFiles(const std::filesystem::path& folder) {
    Maker make{folder, {}};
    const std::vector<std::pair<std::string, std::string>> swaps{
        {"images/opaque.png", "mp4"},  {"images/orientation-6.jpg", "mov"}, {"images/picture.heic", "m4v"},
        {"video/clip-2s.mp4", "png"},  {"video/clip-2s.mov", "jpg"},        {"video/bframes.mp4", "heic"},
        {"video/alpha.mov", "tiff"},   {"images/picture.tiff", "bmp"},      {"images/picture.bmp", "heic"},
        {"images/alpha.heic", "jpeg"}, {"video/clip-2s.webm", "gif"},       {"video/clip-2s.mkv", "webp"},
        {"images/fast.gif", "webm"},   {"images/animated.webp", "mkv"},     {"images/animated.apng", "avi"},
        {"video/clip-2s.ts", "apng"},  {"images/picture.avif", "ogv"},      {"video/clip-2s.ogv", "avif"},
    };
    for (const auto& [fixture, extension] : swaps) {
        std::filesystem::path source = fixturesFolder() / fixture;
        // The source's own extension is lost from the new name, as in clip-2s-as.png, so fixtures
        // with the same stem need different target extensions or the later one overwrites the
        // earlier.
        make.add(source.stem().string() + "-as." + extension, readBytes(source),
                 fixture + " named ." + extension);
    }
    return make.files;
}


// Makes an 8-bit grey picture, one filter byte and `width` samples per row, with either all of its
// data or at most 4096 bytes of it.
std::vector<uint8_t> greyPng(uint32_t width, uint32_t height, bool truncatedData) {
    // Worked out in 64 bits: at the largest PNG size a row is 2^31 bytes and the total close to
    // 2^62.
    const uint64_t rowBytes = uint64_t{width} + 1;
    const uint64_t total = rowBytes * height;
    // A truncated picture holds only its first few kilobytes, however large it claims to be.
    std::vector<uint8_t> raw(static_cast<size_t>(truncatedData ? std::min<uint64_t>(total, 4096) : total),
                             0x80);
    // Steps from row to row to clear the filter byte. With 60000 columns and 4096 bytes the first
    // row is all there is.
    for (uint64_t at = 0; at < raw.size(); at += rowBytes) {
        raw[static_cast<size_t>(at)] = 0;  // filter type none
    }
    return pngWithHeader(width, height, 0, raw);
}

std::vector<HostileFile> hugeDeclaredImages(const std::filesystem::path& folder) {
    Maker make{folder, {}};
    make.add("declares-60000x60000.png", greyPng(60000, 60000, true), "PNG declaring 60000 × 60000");
    // The two thin pictures are complete, with 200000 and 100001 bytes of rows, so they are
    // extreme in shape rather than damaged.
    make.add("declares-1x100000.png", greyPng(1, 100000), "PNG of 1 × 100000");
    make.add("declares-100000x1.png", greyPng(100000, 1), "PNG of 100000 × 1");
    make.add("declares-2147483647x2147483647.png", greyPng(0x7FFFFFFF, 0x7FFFFFFF, true),
             "PNG declaring the largest size PNG allows");
    make.add("declares-0x0.png", pngWithHeader(0, 0, 0, {}), "PNG declaring 0 × 0");
    {
        // RGBA 60000 × 60000 with only one row of data.
        std::vector<uint8_t> raw(1 + 60000 * 4, 0xFF);
        // Filter type none for the single row of 1 + 60000 × 4 = 240001 bytes.
        raw[0] = 0;
        make.add("declares-60000x60000-rgba.png", pngWithHeader(60000, 60000, 6, raw),
                 "RGBA PNG declaring 60000 × 60000");
    }

    const std::vector<uint8_t> jpeg = readBytes(fixturesFolder() / "images/orientation-1.jpg");
    const std::vector<std::pair<uint16_t, uint16_t>> jpegSizes{
        {60000, 60000}, {1, 65535}, {65535, 1}, {0, 0}};
    for (auto [width, height] : jpegSizes) {
        std::vector<uint8_t> bytes = jpeg;
        // `value` throws if no frame header was found, so a changed fixture stops the run instead
        // of being written unpatched.
        size_t at = jpegFrameHeader(bytes).value();
        // The height comes before the width here, both after the one-byte precision.
        putBE16(bytes, at + 1, height);
        putBE16(bytes, at + 3, width);
        std::string size = std::to_string(width) + "x" + std::to_string(height);
        make.add("declares-" + size + ".jpg", bytes, "JPEG declaring " + size);
    }

    const std::vector<uint8_t> bmp = readBytes(fixturesFolder() / "images/picture.bmp");
    const std::vector<std::pair<int32_t, int32_t>> bmpSizes{
        {60000, 60000}, {1, 100000}, {1, -100000}, {-40, 24}, {40, INT32_MIN}, {0x7FFFFFFF, 0x7FFFFFFF}};
    for (auto [width, height] : bmpSizes) {
        std::vector<uint8_t> bytes = bmp;
        // Width and height are signed, little-endian fields at 18 and 22, and the cast keeps the
        // bit pattern: −40 is written as D8 FF FF FF. A negative height means rows stored from the
        // top down, and INT32_MIN is the one value whose sign cannot be turned within 32 bits.
        putLE32(bytes, 18, static_cast<uint32_t>(width));
        putLE32(bytes, 22, static_cast<uint32_t>(height));
        std::string size = std::to_string(width) + "x" + std::to_string(height);
        make.add("declares-" + size + ".bmp", bytes, "BMP declaring " + size);
    }

    const std::vector<uint8_t> tiff = readBytes(fixturesFolder() / "images/picture.tiff");
    // tiffEntry reads little-endian alone, so with a big-endian fixture these cases are left out.
    if (tiff.size() > 8 && tiff[0] == 'I') {
        const std::vector<std::pair<uint32_t, uint32_t>> tiffSizes{{60000, 60000}, {1, 100000}, {0, 0}};
        for (auto [width, height] : tiffSizes) {
            std::vector<uint8_t> bytes = tiff;
            for (auto [tag, value] : {std::pair{uint16_t{256}, width}, std::pair{uint16_t{257}, height}}) {
                // The entry is rewritten as a single LONG because a SHORT cannot hold 100000. One
                // LONG fills the four-byte value field, so it needs no offset. A tag that is not
                // found is left alone.
                if (std::optional<size_t> entry = tiffEntry(bytes, tag)) {
                    putLE16(bytes, *entry + 2, 4);  // LONG
                    putLE32(bytes, *entry + 4, 1);
                    putLE32(bytes, *entry + 8, value);
                }
            }
            std::string size = std::to_string(width) + "x" + std::to_string(height);
            make.add("declares-" + size + ".tiff", bytes, "TIFF declaring " + size);
        }
    }

    const std::vector<uint8_t> heic = readBytes(fixturesFolder() / "images/picture.heic");
    const std::vector<std::pair<uint32_t, uint32_t>> heicSizes{
        {60000, 60000}, {1, 100000}, {0, 0}, {0xFFFFFFFF, 0xFFFFFFFF}};
    for (auto [width, height] : heicSizes) {
        std::vector<uint8_t> bytes = heic;
        // Patches each such box, since a HEIC can hold several pictures with a size of their own.
        // Four bytes of version and flags come before the width.
        for (size_t at : boxPayloads(bytes, "ispe")) {
            putBE32(bytes, at + 4, width);
            putBE32(bytes, at + 8, height);
        }
        std::string size = std::to_string(width) + "x" + std::to_string(height);
        make.add("declares-" + size + ".heic", bytes, "HEIC declaring " + size);
    }
    return make.files;
}

// Damages the directory inside the EXIF block while the picture data stays as it was. Returns an
// empty list if the fixture has no such block.
std::vector<HostileFile> corruptExifImages(const std::filesystem::path& folder) {
    Maker make{folder, {}};
    const std::vector<uint8_t> jpeg = readBytes(fixturesFolder() / "images/orientation-6.jpg");
    // Big-endian EXIF in an APP1 segment: "Exif\0\0", then the TIFF header; offsets count from it.
    std::vector<size_t> exif = boxPayloads(jpeg, "Exif");
    if (exif.empty()) {
        return make.files;
    }
    // The search returns the offset just after the four letters, so two zero bytes remain before
    // the TIFF header.
    const size_t tiff = exif.front() + 2;
    // The header states its byte order, and the three helpers below follow it, so the patches suit
    // a fixture of either order.
    const bool little = jpeg.at(tiff) == 'I';
    auto put32 = [little](std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
        little ? putLE32(bytes, at, value) : putBE32(bytes, at, value);
    };
    auto put16 = [little](std::vector<uint8_t>& bytes, size_t at, uint16_t value) {
        little ? putLE16(bytes, at, value) : putBE16(bytes, at, value);
    };
    auto get32 = [little, &jpeg](size_t at) {
        return little ? getLE32(jpeg, at)
                      : uint32_t{jpeg.at(at)} << 24 | uint32_t{jpeg.at(at + 1)} << 16 |
                            uint32_t{jpeg.at(at + 2)} << 8 | jpeg.at(at + 3);
    };
    // Makes the offset absolute: a stored 8 means that the directory directly follows the
    // eight-byte header.
    const size_t ifd = tiff + get32(tiff + 4);
    // The orientation patches write to the first entry at ifd + 2 without looking at its tag, so
    // the fixture must have the orientation there. Within an entry the type is at +2, the count at
    // +4 and the value at +8.
    const std::vector<std::pair<std::string, std::function<void(std::vector<uint8_t>&)>>> damages{
        {"IFD offset beyond the file", [&](auto& b) { put32(b, tiff + 4, 0xFFFFFFF0u); }},
        {"IFD offset into itself", [&](auto& b) { put32(b, tiff + 4, 0); }},
        {"65535 IFD entries", [&](auto& b) { put16(b, ifd, 0xFFFF); }},
        {"orientation with a huge count",
         [&](auto& b) {
             put16(b, ifd + 2 + 2, 3);
             put32(b, ifd + 2 + 4, 0x7FFFFFFF);
         }},
        {"orientation of type LONG pointing away",
         [&](auto& b) {
             // Two LONGs take eight bytes and do not fit the four-byte value field, so a reader
             // has to treat the field as an offset, which here lies far outside the file.
             put16(b, ifd + 2 + 2, 4);
             put32(b, ifd + 2 + 4, 2);
             put32(b, ifd + 2 + 8, 0xFFFFFF00u);
         }},
        {"orientation 0x7FFF", [&](auto& b) { put16(b, ifd + 2 + 8, 0x7FFF); }},
        {"next IFD pointing back at the first", [&](auto& b) {
             uint16_t count = little ? getLE16(b, ifd) : static_cast<uint16_t>(b[ifd] << 8 | b[ifd + 1]);
             // The link to the next directory follows the last entry. It is written relative to
             // the TIFF header, like the other offsets, so it really leads back to the first
             // directory and forms a loop.
             put32(b, ifd + 2 + 12u * count, static_cast<uint32_t>(ifd - tiff));
         }}};
    int n = 0;
    for (const auto& [how, damage] : damages) {
        // Each damage starts from a fresh copy, so they never add up.
        std::vector<uint8_t> bytes = jpeg;
        damage(bytes);
        make.add("exif-" + std::to_string(n++) + ".jpg", bytes, "JPEG with EXIF " + how);
    }
    // The APP1 length running past the end of the file.
    std::vector<uint8_t> bytes = jpeg;
    putBE16(bytes, exif.front() - 2, 0xFFFF);
    make.add("exif-length.jpg", bytes, "JPEG whose EXIF segment is longer than the file");
    return make.files;
}

// Applies each patch in the table to each of six clips, one patch per file. The patches overwrite
// bytes in place, so the file length and the positions of the other boxes do not change.
std::vector<HostileFile> patchedClips(const std::filesystem::path& folder) {
    Maker make{folder, {}};
    struct Field {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> patch;
    };
    // Offsets of the fields inside each box's payload, by the box's version byte where it matters.
    auto timeScaleAt = [](const std::vector<uint8_t>& b, size_t payload) {
        // Version 1 stores creation and modification times in 64 bits, which moves the field eight
        // bytes on: 12 becomes 20.
        return payload + (b.at(payload) == 1 ? 20 : 12);
    };
    auto durationAt = [](const std::vector<uint8_t>& b, size_t payload) {
        return payload + (b.at(payload) == 1 ? 28 : 16);  // the low 32 bits of a 64-bit duration
    };
    auto tkhdSizeAt = [](const std::vector<uint8_t>& b, size_t payload) {
        // The size ends the track header. Version 1 has three 64-bit fields in place of 32-bit
        // ones, hence 76 + 12 = 88.
        return payload + (b.at(payload) == 1 ? 88 : 76);
    };
    // Turns a patch for one box into a patch for all boxes of a type, so clips with several tracks
    // are changed in each. The type is kept as a view, so it must be a literal or something else
    // that outlives the table.
    auto every = [](std::string_view type, std::function<void(std::vector<uint8_t>&, size_t)> patch) {
        return [type, patch](std::vector<uint8_t>& b) {
            for (size_t at : boxPayloads(b, type)) {
                patch(b, at);
            }
        };
    };
    const std::vector<Field> fields{
        {"tkhd 60000 × 60000", every("tkhd",
                                     [&](auto& b, size_t p) {
                                         // The sizes are 16.16 fixed point, so 60000 is shifted up
                                         // by 16 bits, which still fits an unsigned 32-bit value.
                                         putBE32(b, tkhdSizeAt(b, p), 60000u << 16);
                                         putBE32(b, tkhdSizeAt(b, p) + 4, 60000u << 16);
                                     })},
        {"tkhd 0 × 0", every("tkhd",
                             [&](auto& b, size_t p) {
                                 putBE32(b, tkhdSizeAt(b, p), 0);
                                 putBE32(b, tkhdSizeAt(b, p) + 4, 0);
                             })},
        {"avc1 65535 × 65535", every("avc1",
                                     [](auto& b, size_t p) {
                                         // A sample entry has whole 16-bit sizes, at 24 and 26 in
                                         // its payload, so 65535 is the largest it can declare.
                                         putBE16(b, p + 24, 65535);
                                         putBE16(b, p + 26, 65535);
                                     })},
        {"avc1 0 × 0", every("avc1",
                             [](auto& b, size_t p) {
                                 putBE16(b, p + 24, 0);
                                 putBE16(b, p + 26, 0);
                             })},
        {"avc1 1 × 65535", every("avc1",
                                 [](auto& b, size_t p) {
                                     putBE16(b, p + 24, 1);
                                     putBE16(b, p + 26, 65535);
                                 })},
        {"tkhd matrix all zeros", every("tkhd",
                                        [&](auto& b, size_t p) {
                                            for (size_t i = 0; i < 9; ++i) {
                                                // The nine matrix values of four bytes each stand
                                                // directly before the size, at 40 to 75 in a version
                                                // 0 header.
                                                putBE32(b, tkhdSizeAt(b, p) - 36 + 4 * i, 0);
                                            }
                                        })},
        {"tkhd matrix scaled by 2^15 and sheared", every("tkhd",
                                                         [&](auto& b, size_t p) {
                                                             // The horizontal scale is 16.16 fixed point, so this
                                                             // is just under 32768, and the next value,
                                                             // 0x00010000, is a shear of exactly 1.
                                                             putBE32(b, tkhdSizeAt(b, p) - 36, 0x7FFFFFFF);
                                                             putBE32(b, tkhdSizeAt(b, p) - 32, 0x00010000);
                                                         })},
        {"pasp 2^31 − 1 : 1", every("pasp",
                                    [](auto& b, size_t p) {
                                        // This box has no version field, so the two numbers start
                                        // at its first byte.
                                        putBE32(b, p, 0x7FFFFFFF);
                                        putBE32(b, p + 4, 1);
                                    })},
        {"pasp 1 : 2^31 − 1", every("pasp",
                                    [](auto& b, size_t p) {
                                        putBE32(b, p, 1);
                                        putBE32(b, p + 4, 0x7FFFFFFF);
                                    })},
        {"pasp 0 : 0", every("pasp",
                             [](auto& b, size_t p) {
                                 putBE32(b, p, 0);
                                 putBE32(b, p + 4, 0);
                             })},
        {"mvhd time scale 0", every("mvhd", [&](auto& b, size_t p) { putBE32(b, timeScaleAt(b, p), 0); })},
        {"mvhd duration 2^32 − 1",
         every("mvhd", [&](auto& b, size_t p) { putBE32(b, durationAt(b, p), 0xFFFFFFFF); })},
        {"mdhd time scale 0", every("mdhd", [&](auto& b, size_t p) { putBE32(b, timeScaleAt(b, p), 0); })},
        {"mdhd time scale 1 (hours long)",
         every("mdhd", [&](auto& b, size_t p) { putBE32(b, timeScaleAt(b, p), 1); })},
        {"mdhd time scale 2^32 − 1 (a blink)",
         every("mdhd", [&](auto& b, size_t p) { putBE32(b, timeScaleAt(b, p), 0xFFFFFFFF); })},
        {"mdhd duration 0", every("mdhd", [&](auto& b, size_t p) { putBE32(b, durationAt(b, p), 0); })},
        {"mdhd and mvhd duration 2^32 − 1",
         [&](auto& b) {
             // Changes the track's and the movie's headers together, so neither contradicts the
             // other.
             for (size_t p : boxPayloads(b, "mdhd"))
                 putBE32(b, durationAt(b, p), 0xFFFFFFFF);
             for (size_t p : boxPayloads(b, "mvhd"))
                 putBE32(b, durationAt(b, p), 0xFFFFFFFF);
         }},
        {"every duration absurd (mvhd, tkhd, mdhd, elst, stts)",
         [&](auto& b) {
             for (size_t p : boxPayloads(b, "stts"))
                 putBE32(b, p + 12, 0x7FFFFFFF);
             for (size_t p : boxPayloads(b, "mvhd"))
                 putBE32(b, durationAt(b, p), 0xFFFFFFFF);
             for (size_t p : boxPayloads(b, "mdhd"))
                 putBE32(b, durationAt(b, p), 0xFFFFFFFF);
             // The track header has its duration at 20, or in version 1 the low half of it at 32,
             // so `durationAt` does not apply to it.
             for (size_t p : boxPayloads(b, "tkhd"))
                 putBE32(b, p + (b.at(p) == 1 ? 32 : 20), 0xFFFFFFFF);
             for (size_t p : boxPayloads(b, "elst"))
                 putBE32(b, p + 8, 0xFFFFFFFF);
         }},
        {"stts without entries (no timestamps)",
         every("stts", [](auto& b, size_t p) { putBE32(b, p + 4, 0); })},
        {"stts claiming 2^31 − 1 entries",
         every("stts", [](auto& b, size_t p) { putBE32(b, p + 4, 0x7FFFFFFF); })},
        {"stts sample delta 0", every("stts", [](auto& b, size_t p) { putBE32(b, p + 12, 0); })},
        {"stts sample delta 1 (thousands of frames a second)",
         every("stts", [](auto& b, size_t p) { putBE32(b, p + 12, 1); })},
        {"stts sample delta 2^31 − 1 (cut short by the edit list)",
         every("stts", [](auto& b, size_t p) { putBE32(b, p + 12, 0x7FFFFFFF); })},
        {"stts sample delta 2^32 − 1",
         every("stts", [](auto& b, size_t p) { putBE32(b, p + 12, 0xFFFFFFFF); })},
        {"stts sample count 2^32 − 1",
         every("stts", [](auto& b, size_t p) { putBE32(b, p + 8, 0xFFFFFFFF); })},
        {"stsz sample count 2^32 − 1",
         every("stsz", [](auto& b, size_t p) { putBE32(b, p + 8, 0xFFFFFFFF); })},
        {"stsz first sample 2^32 − 1 bytes",
         every("stsz", [](auto& b, size_t p) { putBE32(b, p + 12, 0xFFFFFFFF); })},
        {"stco offset beyond the file",
         every("stco", [](auto& b, size_t p) { putBE32(b, p + 8, 0xFFFFFF00u); })},
        {"stco claiming 2^30 chunks", every("stco", [](auto& b, size_t p) { putBE32(b, p + 4, 1u << 30); })},
        {"stsc first chunk 0", every("stsc", [](auto& b, size_t p) { putBE32(b, p + 8, 0); })},
        {"stsc 2^32 − 1 samples per chunk",
         every("stsc", [](auto& b, size_t p) { putBE32(b, p + 12, 0xFFFFFFFF); })},
        {"ctts offset −2^31", every("ctts", [](auto& b, size_t p) { putBE32(b, p + 12, 0x80000000u); })},
        {"avcC SPS length 65535", every("avcC", [](auto& b, size_t p) { putBE16(b, p + 6, 0xFFFF); })},
        {"avcC 31 SPS", every("avcC", [](auto& b, size_t p) { b.at(p + 5) = 0xFF; })},
        {"elst media time 2^31 − 1",
         every("elst", [](auto& b, size_t p) { putBE32(b, p + 12, 0x7FFFFFFF); })},
        {"elst segment duration 2^32 − 1",
         every("elst", [](auto& b, size_t p) { putBE32(b, p + 8, 0xFFFFFFFF); })},
        {"moov box size 2^32 − 16", every("moov", [](auto& b, size_t p) { putBE32(b, p - 8, 0xFFFFFFF0u); })},
        {"moov box size 0 (to the end)", every("moov", [](auto& b, size_t p) { putBE32(b, p - 8, 0); })},
        {"trak box size 9", every("trak", [](auto& b, size_t p) { putBE32(b, p - 8, 9); })},
        {"mdat box size 1 (a 64-bit size follows)",
         every("mdat", [](auto& b, size_t p) { putBE32(b, p - 8, 1); })},
    };
    for (const char* name :
         {"clip-2s.mp4", "bframes.mp4", "clip-2s.mov", "sar-2to1.mp4", "rotation-cw90.mp4", "clip-2s.3gp"}) {
        const std::vector<uint8_t> clip = readBytes(fixturesFolder() / "video" / name);
        const std::string stem = std::filesystem::path(name).stem().string();
        const std::string extension = std::filesystem::path(name).extension().string();
        int n = 0;
        for (const Field& field : fields) {
            // Works on a copy, so that the comparison below can tell whether the patch changed
            // anything.
            std::vector<uint8_t> bytes = clip;
            field.patch(bytes);
            if (bytes == clip) {
                continue;  // this clip has no such box
            }
            // The number counts the patches that took effect on this clip, so the same number can
            // mean different fields for different clips; the description names the field.
            make.add(stem + "-patch" + std::to_string(n++) + extension, bytes,
                     std::string(name) + " with " + field.what);
        }
    }
    return make.files;
}

// Replaces the picture size in the clip's H.264 parameter set alone; the sizes in the sample entry
// and the track header stay as they were. The set may change length, so the boxes around it are
// resized too.
std::vector<uint8_t> clipDeclaringMacroblocks(uint32_t widthMbs, uint32_t heightMbs) {
    std::vector<uint8_t> bytes = readBytes(fixturesFolder() / "video/clip-2s.mp4");
    // The sample data comes before the movie box here, so growing the boxes moves no chunk offset.
    std::vector<size_t> avcC = boxPayloads(bytes, "avcC");
    std::vector<size_t> mdat = boxPayloads(bytes, "mdat");
    std::vector<size_t> moov = boxPayloads(bytes, "moov");
    // Chunk offsets count from the start of the file, so the samples must come before the part
    // that is about to grow; any other layout throws.
    if (avcC.size() != 1 || mdat.empty() || moov.empty() || moov.front() < mdat.front()) {
        throw std::runtime_error("unexpected layout of clip-2s.mp4");
    }
    const size_t at = avcC.front() + 6;  // the first set's length, then the set
    const size_t length = static_cast<size_t>(bytes.at(at) << 8 | bytes.at(at + 1));
    // A copy, because the range it comes from is erased below.
    const std::vector<uint8_t> sps(bytes.begin() + static_cast<std::ptrdiff_t>(at + 2),
                                   bytes.begin() + static_cast<std::ptrdiff_t>(at + 2 + length));
    const std::vector<uint8_t> resized = resizedSps(sps, widthMbs, heightMbs);
    // May be negative, in which case it wraps and the unsigned addition below still comes out
    // right: three bytes fewer is 0xFFFFFFFD, and 100 plus that is 97.
    const auto growth = static_cast<uint32_t>(resized.size() - sps.size());
    bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(at + 2),
                bytes.begin() + static_cast<std::ptrdiff_t>(at + 2 + length));
    bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at + 2), resized.begin(), resized.end());
    // The length in front of the set has to follow it, or a reader would look for the next
    // parameter set in the wrong place.
    putBE16(bytes, at, static_cast<uint16_t>(resized.size()));
    // These are the boxes nested around the set, from the innermost out. Leaving one with its old
    // size would make a reader misplace whatever follows it.
    for (std::string_view type : {"avcC", "avc1", "stsd", "stbl", "minf", "mdia", "trak", "moov"}) {
        // Searched after the edit and taken from the first match, so the video track must be the
        // first one in the file. The size stands eight bytes before the payload.
        const size_t header = boxPayloads(bytes, type).at(0) - 8;
        putBE32(bytes, header,
                (uint32_t{bytes[header]} << 24 | uint32_t{bytes[header + 1]} << 16 |
                 uint32_t{bytes[header + 2]} << 8 | bytes[header + 3]) +
                    growth);
    }
    return bytes;
}
