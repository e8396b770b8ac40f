// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <future>
#include <optional>
#include <span>
#include <vector>

#include "encoder/GIFLoop.h"
#include "encoder/GIFPalette.h"
#include "encoder/GIFRaster.h"
#include "encoder/GIFRect.h"
#include "encoder/NearestMapping.h"

// What the writer may do beyond the changed rectangle to make the file smaller. The default writes every
// pixel of the rectangle with its own colour.
struct GIFCompression {
    // Pixels whose colour the canvas already shows are written as the transparent index and the
    // rectangle is shrunk to the rest; the palette must reserve entry 0 (GIFPalette::transparent), also
    // for a document without transparent pixels. Pixels then map to their exact nearest entry
    // (NearestMapping) instead of through GIFPalette::indices's bucket cache, so that a colour takes
    // one entry in every frame; every decoder shows the frames of that mapping. With one table and
    // without dithering, a pixel that changes keeps the entry the canvas shows when that is at most
    // kSteadyLevels farther from its colour than its nearest entry, unless the nearest is its colour.
    bool reuse = false;
    // 0 (off) ... 100: how far from its true colour (see lossyLimit) the LZW coder may take another
    // entry to lengthen a string and, with reuse, a pixel may keep showing what the canvas shows.
    // Clear pixels stay clear and opaque ones opaque.
    int64_t lossy = 0;

    // Levels of RGB distance (Euclidean): about the least step the eye tells apart in a still area,
    // whose colours a video's re-coding noise moves by 1-3 levels a channel.
    static constexpr double kSteadyLevels = 3.5;

    friend bool operator==(const GIFCompression&, const GIFCompression&) = default;
};

// Where the writer puts one image and what it leaves on the canvas after it.
struct GIFLayout {
    GIFRect bounds;        // the rectangle written
    bool restore = false;  // cleared after the image (restore to background) instead of left in place

    friend bool operator==(const GIFLayout&, const GIFLayout&) = default;
};

// Builds one animated GIF89a file in memory: create, call frame() once per image in display order,
// then finish(). A value type; copying it copies the bytes written so far.
class GIFEncoder {
public:
    // Writes the header, logical screen, global colour table and, unless `loop` is none, the looping
    // extension (repetitions clamped to 1...99 when `loop` is count). width and height are 1...4096 and
    // the palette holds 1...256 colours; neither is checked. With reuse and one table, `mapping` (of
    // this palette, else std::invalid_argument) maps the frames in place of a mapping of the writer's own,
    // so that what it learnt of the palette for other writers serves this one: the bytes are the same.
    // It must outlive the writer and its copies and serve one of them at a time.
    GIFEncoder(int64_t width, int64_t height, GIFPalette palette, bool localPalettes, bool dither,
               GIFLoop loop, int64_t repetitions, GIFCompression compression = {},
               NearestMapping* mapping = nullptr);

    // What frame() works out of a frame's own pixels with a palette per frame: its table and the indices
    // of the rectangle it is likely to write, the one that changes from the frame before.
    struct Ahead {
        GIFPalette palette;
        std::optional<NearestMapping> mapping;  // with reuse: the exact mapping of `palette`
        GIFRect bounds;
        std::vector<uint8_t> indices;  // of bounds, row by row
    };

    // The Ahead of `raster` when it follows `before` (nullptr for none), or nothing without a palette per
    // frame. Reads only what the writer was made with, so that it may run on another thread while
    // frame() writes the frame before: what frame() takes from it is what it would work out itself.
    // Throws TaskCancelled from the colour mapping.
    std::optional<Ahead> ahead(const GIFRaster& raster, const GIFRaster* before) const;

    // From the next frame on maps with `mapping` (nullptr: a mapping of the writer's own) where the
    // constructor's `mapping` would be used, with the same bytes: a copy of a writer can so be written on
    // another thread than the writer. The same conditions hold.
    void useMapping(NearestMapping* mapping);

    // From the next frame on, frame() leaves the LZW coding of the frame to another thread and returns
    // once the frame is mapped, so that the coding overlaps the mapping of the frame after; the bytes are
    // the same. With lossy coding, whose choices change what the canvas shows, frames are coded in turn.
    // The next frame(), finish(), data() and a copy wait for the coding and throw what it threw; the
    // writer must then be abandoned, and destroying it waits too. Copies keep the mode. Such a writer,
    // const members included, is used from one thread at a time, ahead() aside.
    void compressBehind() noexcept { behind_ = true; }

    // Appends one image: `raster` is the full canvas, `delay` in hundredths of a second, `following` the
    // raster written next or nullptr for the last frame, `ahead` (taken from) nullptr or ahead() of
    // `raster` after the raster written before. Writes only the changed rectangle when it can. Throws
    // TaskCancelled from the colour mapping; the writer must then be abandoned.
    void frame(const GIFRaster& raster, int64_t delay, const GIFRaster* following, Ahead* ahead = nullptr);

    // Takes `raster` as the image appended last without writing it: the next frame is written as it would
    // be after frame(raster, ·, following). Only without reuse (else std::logic_error): with it, what a
    // decoder shows after an image depends on how it was written.
    void skip(const GIFRaster& raster, const GIFRaster* following);

    // What frame() decides for `raster` before reusing pixels: `shown` is the canvas left by the image
    // before (nullptr at the start and after a restore), `following` as for frame(), `transparent`
    // whether the image may be wiped, that is whether the document shows clear pixels (the entry that
    // reuse alone reserves does not count). Changed pixels only, unless dithering or a restore needs the
    // whole canvas.
    static GIFLayout layout(const GIFRaster& raster, const GIFRaster* following, const GIFRaster* shown,
                            bool transparent, bool dither);

    // Appends the trailer and returns the complete file.
    std::vector<uint8_t> finish();

    // GIF delays in hundredths of a second (each 2...65535) for durations in seconds played at `speed`,
    // rounded so that the error never accumulates.
    static std::vector<int64_t> delays(std::span<const double> durations, double speed);

    // LZW code stream of `indices` with minimum code size `minimumBits` (2...8), without the code-size
    // byte and without sub-block lengths.
    static std::vector<uint8_t> lzw(std::span<const uint8_t> indices, int minimumBits);

    const std::vector<uint8_t>& data() const { return data_.bytes(); }
    const GIFPalette& palette() const noexcept { return palette_; }
    const std::optional<GIFRaster>& previous() const noexcept { return previous_; }

private:
    // A frame's indices on their way to the LZW coder and back with its codes; the buffers go to and fro
    // between frame() and the coder's thread, so that neither copies nor allocates in the steady state.
    struct Coding {
        std::vector<uint8_t> indices;
        std::vector<uint8_t> alternatives;  // with `choosing`: as lzwCompressChoosing takes them
        std::vector<uint8_t> codes;
        int minimumBits = 2;
        bool choosing = false;
    };
    // The bytes of the file and, with compressBehind(), the coding of the last frame still under way,
    // whose sub-blocks come next: reading the bytes, or copying them, first waits for it.
    class Written {
    public:
        Written() = default;
        Written(const Written& other) : bytes_(other.bytes()) {}
        Written& operator=(const Written& other);
        Written(Written&&) noexcept = default;
        Written& operator=(Written&&) noexcept = default;
        ~Written() = default;

        std::vector<uint8_t>& bytes() {
            settle();
            return bytes_;
        }
        const std::vector<uint8_t>& bytes() const {
            settle();
            return bytes_;
        }
        // Buffers for the next coding, those of one that ended if there is one.
        Coding spare() { return std::move(spare_); }
        // `coding` runs on another thread; its codes follow the bytes.
        void follow(std::future<Coding> coding) { pending_ = std::move(coding); }

    private:
        mutable std::vector<uint8_t> bytes_;
        mutable std::future<Coding> pending_;
        mutable Coding spare_;

        void settle() const;
    };

    Written data_;
    bool behind_ = false;
    GIFPalette palette_;
    bool localPalettes_;
    bool dither_;
    GIFCompression compression_;
    std::optional<GIFRaster> previous_;
    int64_t width_;
    int64_t height_;
    // With reuse: the canvas a decoder shows after the last frame and its disposal, one word per pixel
    // (red in the low byte, then green, blue and 255), 0 where it shows no colour of ours.
    std::vector<uint32_t> shown_;
    // With reuse and one table: the mapping of every frame and, without dithering, the index it gave each
    // pixel of the canvas as the last frame left it, which a pixel that has not changed keeps.
    std::optional<NearestMapping> nearest_;
    NearestMapping* given_ = nullptr;  // used instead of nearest_
    std::vector<uint8_t> mapped_;
    // With reuse: whether a frame so far had a transparent pixel. Until one has, the transparent entry
    // serves reuse alone and frames are never wiped.
    bool clearSeen_ = false;
    // Scratch storage reused across frames.
    std::vector<uint8_t> indices_;
    std::vector<uint8_t> compressed_;
    std::vector<uint64_t> same_;  // one row of reuseShown's marks, a bit per pixel
    // Without lossy coding, after reuseShown: for each pixel of indices_, the other index that shows the
    // same (the transparent one or the pixel's own), or its index where there is no other.
    std::vector<uint8_t> alternatives_;

    // A frame's own table, with a palette per frame.
    GIFPalette localPalette(const GIFRaster& raster) const;
    // The mapping of every frame with reuse and one table, else nullptr.
    NearestMapping* exact() noexcept { return given_ ? given_ : nearest_ ? &*nearest_ : nullptr; }
    // Maps `bounds` of `raster` into indices_ as exact() does, taking the index of each pixel equal to
    // the last frame's from mapped_.
    void mapChanged(const GIFRaster& raster, const GIFRect& bounds);
    // Turns runs of the indices of `bounds` that show what shown_ shows (with lossy coding: a colour
    // near the pixel's in `raster`) into the transparent index and, when `shrink`, cuts bounds and
    // indices_ down to the pixels that change. Without lossy coding it also records those in shown_
    // and fills alternatives_.
    void reuseShown(const GIFPalette& palette, const GIFRaster& raster, GIFRect& bounds, bool shrink);
    // Records in shown_ what the written indices of `bounds` show.
    void updateShown(const GIFPalette& palette, const GIFRect& bounds);
};
