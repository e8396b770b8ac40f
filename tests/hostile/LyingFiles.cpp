// SPDX-License-Identifier: GPL-3.0-or-later
// Animated pictures and clips in the newer containers whose headers lie, made from the fixtures by
// patching a field or two; checksums are made right again, so that the lie gets past the demuxer.
#include <algorithm>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "tests/hostile/Bytes.h"
#include "tests/hostile/Corpus.h"

using namespace corpus;

namespace {

using Patch = std::function<void(std::vector<uint8_t>&)>;

// Makes damaged copies of good fixtures, one lie to a copy, and builds two GIFs from nothing. A
// lie pairs a file name part and a description with a patch over the whole file's bytes; tell()
// runs it on a fresh copy and passes the result to the Maker, whose list the last function
// returns. Patches find their fields by walking the container or by searching for bytes, and
// overwrite them without changing the file's length, so offsets found before a patch stay good.
// Where a format carries checksums, they must be resealed after the change.
struct Lie {
    std::string name;  // put between the fixture's stem and its extension
    std::string what;
    Patch patch;
};

// Each lie told by each fixture that has the field it patches.
void tell(Maker& make, const std::vector<std::string>& fixtures, const std::vector<Lie>& lies) {
    for (const std::string& fixture : fixtures) {
        const std::filesystem::path source = fixturesFolder() / fixture;
        const std::vector<uint8_t> original = readBytes(source);
        for (const Lie& lie : lies) {
            // A fresh copy for each lie, so that lies never add up in one file.
            std::vector<uint8_t> bytes = original;
            lie.patch(bytes);
            // A patch that finds nothing to change makes no file. This is how one list of lies
            // serves fixtures with different codecs: a patch for VP8 leaves an H.264 file as it
            // was, and that pair is dropped.
            if (bytes != original) {
                // The extension stays last: "clip-2s.mkv" with the lie "years" becomes
                // "clip-2s-years.mkv".
                make.add(source.stem().string() + "-" + lie.name + source.extension().string(), bytes,
                         source.filename().string() + " " + lie.what);
            }
        }
    }
}

// Highest byte first: 65520 (0x00FFF0) is written as 00 FF F0. at() throws when the field would
// run past the end, so a short fixture stops the run instead of being written out of bounds.
void putBE24(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    bytes.at(at) = static_cast<uint8_t>(value >> 16);
    bytes.at(at + 1) = static_cast<uint8_t>(value >> 8);
    bytes.at(at + 2) = static_cast<uint8_t>(value);
}

// Lowest byte first; bits above the 24th are dropped.
void putLE24(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    bytes.at(at) = static_cast<uint8_t>(value);
    bytes.at(at + 1) = static_cast<uint8_t>(value >> 8);
    bytes.at(at + 2) = static_cast<uint8_t>(value >> 16);
}

// The CRC of MPEG-TS sections (start 0xFFFFFFFF) and Ogg pages (start 0): polynomial 0x04C11DB7, not
// reflected, no final inversion.
uint32_t msbCrc32(const uint8_t* data, size_t size, uint32_t crc) {
    for (size_t i = 0; i < size; ++i) {
        // Each byte enters at the top of the register, because the bits are taken highest first.
        crc ^= uint32_t{data[i]} << 24;
        for (int k = 0; k < 8; ++k) {
            crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
        }
    }
    return crc;
}

// Replaces every `from` with `to`, of the same length.
Patch replaced(std::string from, std::string to) {
    // Searching on from at + 1 ends even when `to` contains `from`. Equal lengths matter because
    // the copy overwrites in place: a longer `to` would spill over the bytes that follow.
    return [from = std::move(from), to = std::move(to)](std::vector<uint8_t>& bytes) {
        for (auto at = std::search(bytes.begin(), bytes.end(), from.begin(), from.end()); at != bytes.end();
             at = std::search(at + 1, bytes.end(), from.begin(), from.end())) {
            std::copy(to.begin(), to.end(), at);
        }
    };
}

// --- MPEG-TS (188-byte packets, or 192 with the M2TS time code in front) ---

struct TsLayout {
    std::vector<size_t> pmtSections;  // offsets of the program map sections' table ids
    std::vector<size_t> pts;          // offsets of every PES header's 5-byte PTS, then DTS where present
    std::vector<size_t> keyPts;       // offsets of the PTS fields only
};

// Works in two passes, as a program map can only be told by its PID, which the program association
// section on PID 0 gives. The first pass lists the packets that start something; the second sorts
// them into program maps and video PES headers. Throws when the sync is lost or either kind is
// absent.
TsLayout tsLayout(const std::vector<uint8_t>& bytes) {
    // A sync byte at 4 but not at 0 means that a four-byte time code leads each packet.
    const size_t packet = bytes.size() > 4 && bytes[0] != 0x47 && bytes[4] == 0x47 ? 192 : 188;
    const size_t lead = packet - 188;
    struct Unit {
        uint16_t pid;
        size_t payload;
    };
    std::vector<Unit> starts;  // packets that start a section or a PES packet
    // A cut-off packet at the end is ignored.
    for (size_t at = 0; at + packet <= bytes.size(); at += packet) {
        const size_t sync = at + lead;
        if (bytes[sync] != 0x47) {
            throw std::runtime_error("lost the MPEG-TS packet sync");
        }
        // The PID has 13 bits: the low five of one byte and all of the next. Bytes 41 00 give PID
        // 0x100, and the 0x40 in the first marks the start of a unit.
        const auto pid = static_cast<uint16_t>((bytes[sync + 1] & 0x1F) << 8 | bytes[sync + 2]);
        const bool unitStart = (bytes[sync + 1] & 0x40) != 0;
        // Bit 1 says that an adaptation field is present, bit 0 that a payload is.
        const int control = bytes[sync + 3] >> 4 & 3;
        size_t payload = sync + 4;
        if (control & 2) {
            // The field's length byte does not count itself, hence the 1: a length of 7 puts the
            // payload at sync + 12.
            payload += 1 + bytes[sync + 4];
        }
        // An adaptation field can fill the packet; the last test keeps the payload offset inside
        // it.
        if (unitStart && (control & 1) && payload < sync + 188) {
            starts.push_back({pid, payload});
        }
    }
    // A 12-bit length that counts the bytes after itself, CRC included, so a section ends at s + 3
    // + length.
    auto sectionLength = [&](size_t s) { return size_t{bytes.at(s + 1) & 0x0Fu} << 8 | bytes.at(s + 2); };
    std::vector<uint16_t> pmtPids;
    for (const Unit& unit : starts) {
        // The first payload byte of a section packet says how many bytes to skip before the table
        // id. For a PES packet the sum means nothing, but it is then not used.
        const size_t s = unit.payload + 1 + bytes[unit.payload];
        if (unit.pid == 0 && bytes.at(s) == 0) {
            // Four-byte entries start 8 bytes in and stop before the CRC. With a length of 13 the
            // CRC starts at s + 12, which leaves room for just one entry, at s + 8.
            for (size_t e = s + 8; e + 4 <= s + 3 + sectionLength(s) - 4; e += 4) {
                // Program number 0 names the network information PID, not a program map.
                if ((bytes[e] << 8 | bytes[e + 1]) != 0) {
                    pmtPids.push_back(static_cast<uint16_t>((bytes[e + 2] & 0x1F) << 8 | bytes[e + 3]));
                }
            }
        }
    }
    TsLayout layout;
    for (const Unit& unit : starts) {
        if (std::find(pmtPids.begin(), pmtPids.end(), unit.pid) != pmtPids.end()) {
            const size_t s = unit.payload + 1 + bytes[unit.payload];
            if (bytes.at(s) == 2) {
                layout.pmtSections.push_back(s);
            }
            continue;
        }
        const size_t p = unit.payload;
        // Start code 00 00 01 with a stream id from E0 to EF is video; other streams' times are
        // left alone.
        if (bytes.at(p) == 0 && bytes.at(p + 1) == 0 && bytes.at(p + 2) == 1 &&
            (bytes.at(p + 3) & 0xF0) == 0xE0) {
            // 2 means a PTS alone and 3 a PTS with a DTS. The PTS follows nine bytes of PES header
            // and takes five, which puts the DTS at p + 14.
            const int flags = bytes.at(p + 7) >> 6;
            if (flags & 2) {
                layout.pts.push_back(p + 9);
                layout.keyPts.push_back(p + 9);
            }
            if (flags == 3) {
                layout.pts.push_back(p + 14);
            }
        }
    }
    // The patches take front() and back() of these lists, which must therefore not be empty.
    if (layout.pmtSections.empty() || layout.keyPts.empty()) {
        throw std::runtime_error("no program map or no video timestamps in the MPEG-TS fixture");
    }
    return layout;
}

// Reads 33 bits spread over five bytes as 3, 15 and 15, with a marker bit at the end of each
// group. Bytes 21 00 05 BF 21 give 65536 + 24448 + 16 = 90000, one second.
uint64_t getPts(const std::vector<uint8_t>& b, size_t at) {
    auto byte = [&b, at](size_t i) { return uint64_t{b.at(at + i)}; };
    return (byte(0) >> 1 & 7) << 30 | byte(1) << 22 | (byte(2) >> 1) << 15 | byte(3) << 7 | byte(4) >> 1;
}

void putPts(std::vector<uint8_t>& b, size_t at, uint64_t value) {
    // Keeps the low 33 bits, so a sum past the top of the clock starts again from zero: 2^33 + 5
    // is stored as 5.
    value &= (uint64_t{1} << 33) - 1;
    // The upper four bits stay, as they tell a lone PTS, a PTS with a DTS, and a DTS apart. The
    // ones put in at the bottom here and below are the marker bits.
    b.at(at) = static_cast<uint8_t>((b.at(at) & 0xF0) | (value >> 29 & 0x0E) | 1);
    b.at(at + 1) = static_cast<uint8_t>(value >> 22);
    b.at(at + 2) = static_cast<uint8_t>((value >> 14 & 0xFE) | 1);
    b.at(at + 3) = static_cast<uint8_t>(value >> 7);
    b.at(at + 4) = static_cast<uint8_t>((value << 1 & 0xFE) | 1);
}

// Every program map section changed by `change` (given the offset of its first stream entry), with its
// CRC made right again.
Patch everyProgramMap(std::function<void(std::vector<uint8_t>&, size_t section, size_t stream)> change) {
    return [change = std::move(change)](std::vector<uint8_t>& b) {
        auto sectionLength = [&b](size_t s) { return size_t{b.at(s + 1) & 0x0Fu} << 8 | b.at(s + 2); };
        // The sections are all located before the first change, so a false length in one does not
        // disturb finding the next.
        for (size_t s : tsLayout(b).pmtSections) {
            const size_t length = sectionLength(s);
            // Descriptors for the whole program come before the stream entries; with none, the
            // first entry is at s + 12.
            const size_t programInfo = size_t{b.at(s + 10) & 0x0Fu} << 8 | b.at(s + 11);
            change(b, s, s + 12 + programInfo);
            if (sectionLength(s) != length) {
                continue;  // a section that lies about its length keeps its old CRC
            }
            // The CRC covers the table id up to the CRC's own four bytes. Offsets run straight on
            // through the file, so this holds for a section that lies within one packet.
            const size_t end = s + 3 + length - 4;
            putBE32(b, end, msbCrc32(b.data() + s, end - s, 0xFFFFFFFFu));
        }
    };
}

// A stream entry is a type byte, a PID and the length of its descriptors. The 0xE000, 0xF000 and
// 0xB000 in the values keep the flag and reserved bits around the numbers set as a valid stream
// has them. Only the first entry of each map is changed.
std::vector<Lie> tsLies() {
    // 7776000000 ticks of the 90 kHz clock. This is below 2^33 = 8589934592, so a clip's early
    // times can take it without wrapping.
    constexpr uint64_t day = uint64_t{90000} * 86400;
    return {
        {"stream-mpeg2", "whose program map calls the H.264 video MPEG-2",
         everyProgramMap([](auto& b, size_t, size_t e) { b.at(e) = 0x02; })},
        {"stream-private", "whose program map calls the video private data",
         everyProgramMap([](auto& b, size_t, size_t e) { b.at(e) = 0x06; })},
        {"stream-nowhere", "whose program map puts the video on a PID that carries nothing",
         everyProgramMap([](auto& b, size_t, size_t e) { putBE16(b, e + 1, 0xE000 | 0x1FF0); })},
        {"stream-info-long", "whose program map's stream descriptors run past the section",
         everyProgramMap([](auto& b, size_t, size_t e) { putBE16(b, e + 3, 0xF000 | 0x3FF); })},
        {"pmt-long", "whose program map section claims 1021 bytes",
         everyProgramMap([](auto& b, size_t s, size_t) { putBE16(b, s + 1, 0xB000 | 0x3FD); })},
        {"last-pts-day", "whose last picture comes a day after the others",
         [day](auto& b) {
             const TsLayout layout = tsLayout(b);
             // Taken from keyPts because pts may end with a DTS. The test below then moves the
             // last picture's PTS and the DTS behind it together, leaving their distance as it
             // was.
             const size_t last = layout.keyPts.back();
             for (size_t at : layout.pts) {
                 if (at >= last) {
                     putPts(b, at, getPts(b, at) + day);
                 }
             }
         }},
        {"pts-same", "whose pictures all have the same time",
         [](auto& b) {
             const TsLayout layout = tsLayout(b);
             const uint64_t first = getPts(b, layout.pts.front());
             // The DTS fields are set too, so decoding times stand still along with display times.
             for (size_t at : layout.pts) {
                 putPts(b, at, first);
             }
         }},
        {"pts-backwards", "whose pictures' times run backwards",
         [](auto& b) {
             const TsLayout layout = tsLayout(b);
             const uint64_t first = getPts(b, layout.pts.front());
             for (size_t i = 0; i < layout.pts.size(); ++i) {
                 // Steps of 3600 ticks, 1/25 s. With 50 fields the first gets first + 180000 and
                 // the last first + 3600, so none falls below the original start. A DTS takes a
                 // step of its own.
                 putPts(b, layout.pts[i], first + 3600 * (layout.pts.size() - i));
             }
         }},
        {"pts-wrap", "whose times wrap around the 33-bit clock half-way",
         [](auto& b) {
             const TsLayout layout = tsLayout(b);
             for (size_t i = layout.pts.size() / 2; i < layout.pts.size(); ++i) {
                 putPts(b, layout.pts[i], getPts(b, layout.pts[i]) + (uint64_t{1} << 33) - 90000);
             }
         }},
    };
}

// --- Ogg (Theora) ---

struct OggPage {
    // `start` is where the page's letters stand, `data` is past its header and segment table, and
    // `length` counts the data alone.
    size_t start;
    size_t data;
    size_t length;
};

std::vector<OggPage> oggPages(const std::vector<uint8_t>& bytes) {
    std::vector<OggPage> pages;
    // Pages follow each other without gaps, each with 27 fixed header bytes; fewer bytes than that
    // at the end are ignored.
    for (size_t at = 0; at + 27 <= bytes.size();) {
        if (!std::equal(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                        bytes.begin() + static_cast<std::ptrdiff_t>(at + 4), "OggS")) {
            throw std::runtime_error("lost the Ogg page sync");
        }
        const size_t segments = bytes.at(at + 26);
        size_t length = 0;
        for (size_t i = 0; i < segments; ++i) {
            // The page has no length field: its data is as long as the segment table's entries add
            // up to. Entries 255, 255 and 10 mean 520 bytes, which start 30 bytes into the page.
            length += bytes.at(at + 27 + i);
        }
        pages.push_back({at, at + 27 + segments, length});
        at += 27 + segments + length;
    }
    // The patches take the first page for the Theora one, so a file that opens with another stream
    // is refused.
    if (pages.empty() || bytes.at(pages[0].data) != 0x80) {
        throw std::runtime_error("the Ogg fixture does not start with a Theora header");
    }
    return pages;
}

void sealOggPages(std::vector<uint8_t>& bytes) {
    for (const OggPage& page : oggPages(bytes)) {
        // The CRC is defined over the page with its own field zero, so the field must be cleared
        // before the sum is taken. Pages that were not changed get their old value back.
        putLE32(bytes, page.start + 22, 0);
        putLE32(bytes, page.start + 22,
                msbCrc32(bytes.data() + page.start, page.data + page.length - page.start, 0));
    }
}

// The Theora identification header changed by `change` (given the offset of its first byte, 0x80).
Patch theoraHeader(std::function<void(std::vector<uint8_t>&, size_t)> change) {
    return [change = std::move(change)](std::vector<uint8_t>& b) {
        // The header's page has to be changed before sealing, or its CRC would still match the old
        // bytes and a demuxer would drop the page.
        change(b, oggPages(b).front().data);
        sealOggPages(b);
    };
}

// `page` is the offset of the page's start; the 64-bit position lies 6 bytes in, lowest byte
// first. The caller must seal the pages afterwards.
void putGranule(std::vector<uint8_t>& b, size_t page, uint64_t granule) {
    putLE32(b, page + 6, static_cast<uint32_t>(granule));
    putLE32(b, page + 10, static_cast<uint32_t>(granule >> 32));
}

std::vector<Lie> oggLies() {
    // Offsets in the identification header: macroblocks 10/12, picture 14/17, frame rate 22/26, pixel
    // aspect 30/33, then quality (6 bits), key frame shift (5) and pixel format (2) from 40.
    return {
        {"frames-65520x65520", "whose Theora header declares 65520 × 65520 pixels",
         theoraHeader([](auto& b, size_t h) {
             // The frame is counted in macroblocks of 16 pixels: 4095 × 16 = 65520, so the picture
             // fills the frame exactly and only the size is extreme.
             putBE16(b, h + 10, 4095);
             putBE16(b, h + 12, 4095);
             putBE24(b, h + 14, 65520);
             putBE24(b, h + 17, 65520);
         })},
        {"picture-0x0", "whose Theora picture is 0 × 0", theoraHeader([](auto& b, size_t h) {
             putBE24(b, h + 14, 0);
             putBE24(b, h + 17, 0);
         })},
        {"picture-outside", "whose Theora picture lies outside its frame",
         theoraHeader([](auto& b, size_t h) {
             // The picture's offsets in the frame take one byte each, so 255 is the furthest they
             // can say.
             b.at(h + 20) = 255;
             b.at(h + 21) = 255;
         })},
        {"rate-0-0", "whose Theora frame rate is 0/0", theoraHeader([](auto& b, size_t h) {
             putBE32(b, h + 22, 0);
             putBE32(b, h + 26, 0);
         })},
        {"rate-1-1000000", "whose Theora frame rate is one frame in 11.6 days",
         theoraHeader([](auto& b, size_t h) {
             // Numerator, then denominator: 1/1000000 of a frame a second.
             putBE32(b, h + 22, 1);
             putBE32(b, h + 26, 1000000);
         })},
        {"rate-4294967295", "whose Theora frame rate is 4294967295 a second",
         theoraHeader([](auto& b, size_t h) {
             putBE32(b, h + 22, 0xFFFFFFFF);
             putBE32(b, h + 26, 1);
         })},
        {"aspect-0-0", "whose Theora pixel aspect is 0 : 0", theoraHeader([](auto& b, size_t h) {
             putBE24(b, h + 30, 0);
             putBE24(b, h + 33, 0);
         })},
        {"key-shift-31", "whose Theora key frame shift is 31", theoraHeader([](auto& b, size_t h) {
             // The 16 bits hold quality in the top six, then the shift. 0x03E0 sets just the
             // shift's five bits, so quality and pixel format survive.
             putBE16(b, h + 40, static_cast<uint16_t>(b.at(h + 40) << 8 | b.at(h + 41) | 0x03E0));
         })},
        {"granule-years", "whose last page's position is years into the clip",
         [](auto& b) {
             // The position holds the key frame's number above the shift bits: with a shift of 6
             // this is frame 2^44.
             putGranule(b, oggPages(b).back().start, uint64_t{1} << 50);
             sealOggPages(b);
         }},
        {"granule-none", "whose pages give no positions",
         [](auto& b) {
             for (const OggPage& page : oggPages(b)) {
                 // All ones is Ogg's own mark for a page on which no packet ends.
                 putGranule(b, page.start, ~uint64_t{0});
             }
             sealOggPages(b);
         }},
        {"granule-backwards", "whose pages' positions run backwards",
         [](auto& b) {
             const std::vector<OggPage> pages = oggPages(b);
             // The first two pages keep their positions. Of ten pages, the third gets 8 << 6 = 512
             // and the last 1 << 6 = 64; with a shift of 6 these are key frames 8 down to 1.
             for (size_t i = 2; i < pages.size(); ++i) {
                 putGranule(b, pages[i].start, uint64_t{pages.size() - i} << 6);
             }
             sealOggPages(b);
         }},
    };
}

// --- Matroska and WebM ---

// The first EBML element `id` of one size byte `sizeByte`, its data changed by `change`.
Patch element(std::vector<uint8_t> id, uint8_t sizeByte, std::function<void(uint8_t*)> change) {
    // The size byte joins the search pattern, so an element stored with another size is not
    // matched. Its top bit marks a one-byte size and the rest is the count: 0x88 means 8 bytes of
    // data.
    id.push_back(sizeByte);
    return [id = std::move(id), sizeByte, change = std::move(change)](std::vector<uint8_t>& b) {
        auto at = std::search(b.begin(), b.end(), id.begin(), id.end());
        // The data must lie inside the file, because `change` gets a bare pointer and may write as
        // many bytes as the size says, no more. Without a match nothing changes and tell() makes
        // no file.
        if (at != b.end() &&
            static_cast<size_t>(std::distance(at, b.end())) > id.size() + (sizeByte & 0x7F)) {
            change(&*(at + static_cast<std::ptrdiff_t>(id.size())));
        }
    };
}

// These elements carry no checksum that needs resealing here. Numbers are stored highest byte
// first, so setting the top bit of the duration's first byte turns the float negative.
std::vector<Lie> matroskaLies() {
    return {
        {"years", "whose duration is 31 years",
         // Duration (0x4489) as an 8-byte float of milliseconds: 1e12.
         element({0x44, 0x89}, 0x88,
                 [](uint8_t* d) {
                     const uint8_t years[] = {0x42, 0x6C, 0xB4, 0x17, 0x80, 0x00, 0x00, 0x00};
                     std::copy(std::begin(years), std::end(years), d);
                 })},
        {"duration-negative", "whose duration is below zero",
         element({0x44, 0x89}, 0x88, [](uint8_t* d) { d[0] |= 0x80; })},
        {"pixels-0x0", "whose track declares 0 × 0 pixels",
         [](auto& b) {
             // Width and height are patched by separate searches, each for a value held in a
             // single byte, which reaches to 255 pixels.
             element({0xB0}, 0x81, [](uint8_t* d) { d[0] = 0; })(b);
             element({0xBA}, 0x81, [](uint8_t* d) { d[0] = 0; })(b);
         }},
        {"timescale-1", "whose time codes count in nanoseconds",
         // TimecodeScale (0x2AD7B1) of 3 bytes, usually 1000000.
         element({0x2A, 0xD7, 0xB1}, 0x83, [](uint8_t* d) { d[0] = 0, d[1] = 0, d[2] = 1; })},
        {"codec-vp8", "whose track names VP8 for VP9 pictures", replaced("V_VP9", "V_VP8")},
        {"codec-vp9", "whose track names VP9 for VP8 or AV1 pictures",
         [](auto& b) {
             // The fixture names at most the codec it holds, so these calls can both run; a file
             // that already says V_VP9 comes out unchanged and is dropped.
             replaced("V_VP8", "V_VP9")(b);
             replaced("V_AV1", "V_VP9")(b);
         }},
        {"codec-asp", "whose track names MPEG-4 Part 2 for H.264 pictures",
         replaced("V_MPEG4/ISO/AVC", "V_MPEG4/ISO/ASP")},
    };
}

std::vector<Lie> aviLies() {
    return {
        {"declares-60000x60000", "whose headers declare 60000 × 60000",
         [](auto& b) {
             // at(0) throws when the header is not there, so a fixture that lost it stops the run
             // rather than giving a harmless file.
             const size_t avih = boxPayloads(b, "avih").at(0);
             const size_t strf = boxPayloads(b, "strf").at(0);
             putLE32(b, avih + 32, 60000);
             putLE32(b, avih + 36, 60000);
             putLE32(b, strf + 4, 60000);
             putLE32(b, strf + 8, 60000);
         }},
        {"frames-4294967295", "whose headers count 4294967295 frames",
         [](auto& b) {
             putLE32(b, boxPayloads(b, "avih").at(0) + 16, 0xFFFFFFFF);
             for (size_t strh : boxPayloads(b, "strh")) {
                 putLE32(b, strh + 32, 0xFFFFFFFF);  // dwLength
             }
         }},
        {"rate-0", "whose stream's rate is 0/0",
         [](auto& b) {
             for (size_t strh : boxPayloads(b, "strh")) {
                 putLE32(b, strh + 20, 0);  // dwScale
                 putLE32(b, strh + 24, 0);  // dwRate
             }
         }},
        {"codec-h264", "whose stream names H.264 for MPEG-4 Part 2 pictures", replaced("FMP4", "H264")},
        {"index-outside", "whose index points past the end of the file",
         [](auto& b) {
             const size_t index = boxPayloads(b, "idx1").at(0);
             const uint32_t size = getLE32(b, index - 4);
             // Goes by 16-byte entries and stops at the stated size or the end of the file,
             // whichever comes first, so a cut-off entry is left alone.
             for (size_t entry = index; entry + 16 <= index + size && entry + 16 <= b.size(); entry += 16) {
                 putLE32(b, entry + 8, 0xFFFFFF00u);
             }
         }},
        {"index-huge-chunks", "whose index claims chunks of 4 GB",
         [](auto& b) {
             const size_t index = boxPayloads(b, "idx1").at(0);
             const uint32_t size = getLE32(b, index - 4);
             for (size_t entry = index; entry + 16 <= index + size && entry + 16 <= b.size(); entry += 16) {
                 putLE32(b, entry + 12, 0xFFFFFFF0u);
             }
         }},
    };
}

// --- Animated pictures ---

std::vector<Lie> gifLies() {
    return {
        {"screen-65535x65535", "whose logical screen is 65535 × 65535",
         [](auto& b) {
             // The screen's width and height come right after the six letters of the signature,
             // lowest byte first.
             putLE16(b, 6, 65535);
             putLE16(b, 8, 65535);
         }},
        {"screen-0x0", "whose logical screen is 0 × 0",
         [](auto& b) {
             putLE16(b, 6, 0);
             putLE16(b, 8, 0);
         }},
        {"delays-655s", "whose every frame shows for 655 s",
         [](auto& b) {
             // The start of a graphic control extension, found by its bytes and not by walking the
             // blocks. The delay follows one flag byte, at + 4, in hundredths of a second: 65535
             // is 655.35 s.
             const uint8_t control[] = {0x21, 0xF9, 0x04};
             for (auto at = std::search(b.begin(), b.end(), std::begin(control), std::end(control));
                  at != b.end(); at = std::search(at + 1, b.end(), std::begin(control), std::end(control))) {
                 putLE16(b, static_cast<size_t>(at - b.begin()) + 4, 65535);
             }
         }},
    };
}

// WebP has no checksums, so nothing is sealed. The canvas offsets are fixed because VP8X is the
// first chunk: 12 bytes of RIFF header, 8 of chunk header and 4 of flags make 24. Frame durations
// are in milliseconds: 16777215 is about 4.7 hours.
std::vector<Lie> webpLies() {
    // A RIFF chunk's four letters come before its size: the payload is 8 bytes on from the letters.
    auto everyFrame = [](std::function<void(std::vector<uint8_t>&, size_t)> change) -> Patch {
        return [change = std::move(change)](std::vector<uint8_t>& b) {
            for (size_t size : boxPayloads(b, "ANMF")) {
                change(b, size + 4);
            }
        };
    };
    return {
        {"canvas-16777216", "declaring a canvas of 16777216 × 16777216",
         [](auto& b) {
             // VP8X canvas size, stored less one in 24 bits at offsets 24 and 27.
             putLE24(b, 24, 0xFFFFFF);
             putLE24(b, 27, 0xFFFFFF);
         }},
        {"frame-16777216", "whose frames are 16777216 × 16777216 on a small canvas",
         everyFrame([](auto& b, size_t p) {
             // Frame sizes are stored less one, as the canvas is, so 0xFFFFFF means 16777216.
             putLE24(b, p + 6, 0xFFFFFF);
             putLE24(b, p + 9, 0xFFFFFF);
         })},
        {"frame-outside", "whose frames lie far outside the canvas", everyFrame([](auto& b, size_t p) {
             // Frame positions are stored halved, so this puts the corner at 33554430 in both
             // directions.
             putLE24(b, p, 0xFFFFFF);
             putLE24(b, p + 3, 0xFFFFFF);
         })},
        {"durations-4h", "whose every frame shows for 4.7 hours",
         everyFrame([](auto& b, size_t p) { putLE24(b, p + 12, 0xFFFFFF); })},
    };
}

std::vector<Lie> apngLies() {
    // fcTL: sequence, width, height, x, y (4 bytes each), delay numerator and denominator (2 each),
    // dispose and blend; its CRC covers the type and the 26 bytes.
    auto everyControl = [](std::function<void(std::vector<uint8_t>&, size_t)> change) -> Patch {
        return [change = std::move(change)](std::vector<uint8_t>& b) {
            for (size_t p : boxPayloads(b, "fcTL")) {
                change(b, p);
                // Must follow the change. `p` is just past the type, so the sum starts at p - 4
                // and takes 4 + 26 bytes, and the CRC stands behind the data at p + 26.
                putBE32(b, p + 26, pngCrc32(b.data() + p - 4, 30));
            }
        };
    };
    return {
        {"declares-60000x60000", "whose header declares 60000 × 60000",
         [](auto& b) {
             const size_t ihdr = boxPayloads(b, "IHDR").at(0);
             putBE32(b, ihdr, 60000);
             putBE32(b, ihdr + 4, 60000);
             // IHDR has 13 bytes of data, so the CRC covers 17 with the type.
             putBE32(b, ihdr + 13, pngCrc32(b.data() + ihdr - 4, 17));
         }},
        {"frames-4294967295", "whose control chunk counts 4294967295 frames",
         [](auto& b) {
             const size_t actl = boxPayloads(b, "acTL").at(0);
             putBE32(b, actl, 0xFFFFFFFF);
             // acTL holds two numbers of four bytes, frames and plays: the CRC covers 12 bytes and
             // stands 8 in.
             putBE32(b, actl + 8, pngCrc32(b.data() + actl - 4, 12));
         }},
        {"frame-60000x60000", "whose frames are 60000 × 60000 on a small canvas",
         everyControl([](auto& b, size_t p) {
             putBE32(b, p + 4, 60000);
             putBE32(b, p + 8, 60000);
         })},
        {"frame-outside", "whose frames lie far outside the canvas", everyControl([](auto& b, size_t p) {
             // 2^31 - 1 is the largest number PNG allows, so adding the frame's width overflows a
             // signed 32-bit sum.
             putBE32(b, p + 12, 0x7FFFFFFF);
             putBE32(b, p + 16, 0x7FFFFFFF);
         })},
        {"delays-65535s", "whose every frame shows for 65535 s", everyControl([](auto& b, size_t p) {
             putBE16(b, p + 20, 65535);
             putBE16(b, p + 22, 1);
         })},
        {"delays-0-0", "whose every delay is 0/0", everyControl([](auto& b, size_t p) {
             // APNG reads a denominator of 0 as 100, so this is a delay of zero rather than a
             // division by zero.
             putBE16(b, p + 20, 0);
             putBE16(b, p + 22, 0);
         })},
    };
}

}  // namespace

// An exception from a fixture that cannot be read or parsed passes through to the caller, and no
// list is returned.
std::vector<HostileFile> lyingPicturesAndContainers(const std::filesystem::path& folder) {
    Maker make{folder, {}};
    tell(make, {"images/fast.gif"}, gifLies());
    {
        // 1 × 1 pixel frames, each with a delay of zero: 10000 of them show for 1000 s.
        std::vector<uint8_t> bytes{'G',  'I', 'F', '8', '9', 'a', 1,   0,   1,  0,
                                   0x80, 0,   0,   0,   0,   0,   255, 255, 255};
        for (int frame = 0; frame < 10000; ++frame) {
            // 23 bytes: 8 of graphic control, 10 of image descriptor and 5 of pixel data. The file
            // is thus only 19 + 230000 + 1 bytes long.
            const uint8_t image[] = {0x21, 0xF9, 4, 0, 0, 0, 0, 0, 0x2C, 0,    0, 0,
                                     0,    1,    0, 1, 0, 0, 2, 2, 0x44, 0x01, 0};
            bytes.insert(bytes.end(), std::begin(image), std::end(image));
        }
        bytes.push_back(0x3B);
        make.add("ten-thousand-frames.gif", bytes, "GIF of 10000 frames without delays");
        // And one frame whose rectangle reaches far past the screen.
        std::vector<uint8_t> wide(bytes.begin(), bytes.begin() + 19 + 2 * 23);
        // The first frame's descriptor starts after its 8 control bytes, and its width is 5 bytes
        // in, past the separator and position. The pixel data still holds a single pixel.
        putLE16(wide, 19 + 8 + 5, 65535);
        putLE16(wide, 19 + 8 + 7, 65535);
        wide.push_back(0x3B);
        make.add("frame-65535x65535.gif", wide, "GIF whose first frame is 65535 × 65535 on a 1 × 1 screen");
    }
    tell(make, {"images/animated.webp"}, webpLies());
    tell(make, {"images/animated.apng", "images/animated-apng.png"}, apngLies());
    // The codec lies sort themselves out among these files, since each changes only those that
    // carry the name it looks for.
    tell(make, {"video/clip-2s.mkv", "video/av1.mkv", "video/clip-2s.webm", "video/vp8.webm"},
         matroskaLies());
    tell(make, {"video/clip-2s.avi"}, aviLies());
    tell(make, {"video/clip-2s.ts", "video/clip-2s.mts", "video/clip-2s.m2ts"}, tsLies());
    tell(make, {"video/clip-2s.ogv"}, oggLies());
    return make.files;
}
