// SPDX-License-Identifier: GPL-3.0-or-later
// The exact bytes of a few representative exports, so that work on the speed of the pipeline (drawing
// ahead, the palette, the mapping, LZW, the difference rectangles) cannot change a written file unnoticed.
// The pictures come from the fakes and are drawn by the fake canvas, both pure integer arithmetic, so the
// bytes do not depend on a library's version or on the processor. When a change of output is intended,
// check the new files in other decoders, then put the new size and digest here.

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "media/GIFMedia.h"
#include "tests/media/MediaFakes.h"
#include "tests/support/GifDecoder.h"

namespace {

using mediafakes::FakeClip;
using mediafakes::FakeImage;
using mediafakes::FakeServices;

// The XOR comes before the multiplication, and the product wraps modulo 2⁶⁴, which is well defined
// for unsigned numbers. Any change here would invalidate all the digests below.
uint64_t fnv1a(const std::vector<uint8_t>& bytes) {
    uint64_t hash = 0xcbf29ce484222325ull;
    for (uint8_t b : bytes) {
        hash = (hash ^ b) * 0x100000001b3ull;
    }
    return hash;
}

// Turns a pixel's number into scattered bits using wrapping 32-bit arithmetic. It keeps no state,
// so the same pixel and time give the same noise in every run.
uint32_t mix(uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352du;
    x ^= x >> 15;
    x *= 0x846ca68bu;
    return x ^ (x >> 16);
}

// Takes a signed 64-bit value, so that a sum pushed below 0 or above 255 by the noise arrives here
// intact and is not wrapped into a byte.
uint8_t clamped(int64_t v) {
    return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

// A clip frame like a camera's: two gradients under per-pixel noise that changes with time, and a
// light box moving across, so that successive frames differ in part.
SharedPicture cameraFrame(MediaTime t, int64_t width, int64_t height) {
    auto picture = std::make_shared<Picture>();
    picture->width = width;
    picture->height = height;
    picture->rgba.resize(static_cast<size_t>(width * height * 4));
    // The box moves by a thirtieth of the width for each tick of the time. At a width of 192, tick
    // 5 puts its left edge at 32; at tick 23 it starts at 147 and is cut off by the right edge.
    const int64_t boxLeft = t.value * width / 30;
    for (int64_t y = 0; y < height; ++y) {
        for (int64_t x = 0; x < width; ++x) {
            uint8_t* p = picture->rgba.data() + 4 * (y * width + x);
            // The remainder lies between 0 and 24, so the noise lies between -12 and 12. Blue
            // subtracts it where red and green add it, so it shifts the hue as well as the
            // brightness.
            const int64_t noise =
                static_cast<int64_t>(mix(static_cast<uint32_t>((y * width + x) * 31 + t.value * 7919)) % 25) -
                12;
            const bool inBox =
                x >= boxLeft && x < boxLeft + width / 4 && y >= height / 3 && y < 2 * height / 3;
            p[0] = inBox ? 236 : clamped(x * 255 / width + noise);
            p[1] = inBox ? 228 : clamped(y * 200 / height + 30 + noise);
            p[2] = inBox ? 210 : clamped((x + y) * 128 / (width + height) + 90 - noise);
            p[3] = 255;
        }
    }
    return picture;
}

// A round sprite with a soft edge, premultiplied, as a cut-out PNG gives.
SharedPicture sprite(int64_t width, int64_t height) {
    auto picture = std::make_shared<Picture>();
    picture->width = width;
    picture->height = height;
    picture->hasAlpha = true;
    picture->rgba.resize(static_cast<size_t>(width * height * 4));
    const int64_t r = std::min(width, height) / 2;
    for (int64_t y = 0; y < height; ++y) {
        for (int64_t x = 0; x < width; ++x) {
            // Distances are measured in half pixels from the centre, which keeps them whole
            // numbers for even sizes. At a width of 40, dx runs from -39 to 39.
            const int64_t dx = 2 * x + 1 - width, dy = 2 * y + 1 - height;
            const int64_t d2 = dx * dx + dy * dy, r2 = 4 * r * r;
            // For a 40 × 40 sprite r2 is 1600. Alpha is 255 up to a d2 of 1200, 127 at 1400 and 0
            // from 1600 on. A side of one pixel makes r2 zero, and the first test then catches it
            // before the division.
            const int64_t alpha = d2 >= r2 ? 0 : d2 <= r2 * 3 / 4 ? 255 : (r2 - d2) * 255 * 4 / r2;
            uint8_t* p = picture->rgba.data() + 4 * (y * width + x);
            // Colours are multiplied by alpha, so no channel may exceed it: at an alpha of 127 the
            // red is 220 × 127 / 255 = 109.
            p[0] = static_cast<uint8_t>(220 * alpha / 255);
            p[1] = static_cast<uint8_t>((60 + x * 120 / width) * alpha / 255);
            p[2] = static_cast<uint8_t>(40 * alpha / 255);
            p[3] = static_cast<uint8_t>(alpha);
        }
    }
    return picture;
}

// Supplies one clip and one sprite, both generated by code, and builds frames that refer to them
// by path.
class ExportBytes : public testing::Test {
protected:
    ExportBytes() {
        FakeClip clip;
        // Two seconds hold all 24 frames: the last one is at 23 / 12, about 1.92 s.
        clip.duration = 2.0;
        clip.natural = {192, 108};
        clip.pattern = cameraFrame;
        fakes.video.clips["/in/clip.mov"] = clip;
        FakeImage image;
        image.properties = ImageProperties{40, 40, std::nullopt};
        image.uprightWidth = image.uprightHeight = 40;
        image.pattern = sprite;
        fakes.images.files["/in/sprite.png"] = image;
    }

    // The clip's 24 frames at 12 fps.
    static std::vector<GIFFrame> clipFrames(double scale = 100) {
        std::vector<GIFFrame> frames;
        for (int64_t i = 0; i < 24; ++i) {
            GIFFrame frame;
            frame.url = "/in/clip.mov";
            frame.time = MediaTime{i, 12};
            frame.size = {192, 108};
            frame.thumbnail = cameraFrame(*frame.time, 32, 18);
            frame.scale = scale;
            frame.duration = 1.0 / 12;
            frames.push_back(frame);
        }
        return frames;
    }

    static GIFFrame spriteFrame(double x) {
        GIFFrame frame;
        frame.url = "/in/sprite.png";
        frame.size = {40, 40};
        // This preview can affect the bytes of a full export, because stills between the
        // spread-out palette frames are drawn from it. With 26 frames the step is 4, and the
        // sprites at positions 6 and 25 fall between.
        frame.thumbnail = sprite(16, 16);
        frame.fit = GIFFit::original;
        frame.x = x;
        frame.duration = 0.5;
        return frame;
    }

    FakeServices fakes;
};

// Each case names how to build the document, what to change in the options, and the size, digest
// and number of images expected. The number of images equals the number of frames, 24, 26 or 3, so
// no frame may be dropped or joined to another.
TEST_F(ExportBytes, RepresentativeExportsKeepTheirBytes) {
    struct Case {
        const char* name;
        std::function<std::vector<GIFFrame>()> document;
        std::function<void(GIFOptions&)> settings;
        size_t size;
        uint64_t digest;
        size_t images;
    };
    const std::vector<Case> cases{
        {"clip, 256 colours", [] { return clipFrames(); }, [](GIFOptions&) {}, 95628, 0x92ac32e0d6352cbaull,
         24},
        {"clip, dithered", [] { return clipFrames(); }, [](GIFOptions& o) { o.dither = true; }, 110239,
         0x857117703d6f13b1ull, 24},
        {"clip, a table per frame", [] { return clipFrames(); },
         [](GIFOptions& o) { o.quality = GIFQuality::high; }, 115521, 0x434738e4c6ef90e6ull, 24},
        {"sprites over a smaller clip, compact, transparent",
         [] {
             std::vector<GIFFrame> frames = clipFrames(70);
             // The first sprite interrupts the clip at position 6 and the second ends the document
             // at 25. At a scale of 70 the clip leaves a border free, so the canvas shows through.
             frames.insert(frames.begin() + 6, spriteFrame(-20));
             frames.push_back(spriteFrame(25));
             return frames;
         },
         [](GIFOptions& o) {
             o.quality = GIFQuality::compact;
             o.loop = GIFLoop::count;
             o.count = 3;
             o.speed = 1.5;
         },
         29442, 0x440a5fbcb8711613ull, 26},
        {"clip, a table per frame, smaller file", [] { return clipFrames(); },
         [](GIFOptions& o) {
             o.quality = GIFQuality::high;
             o.smaller = true;
         },
         114527, 0x03e142e92dda5c1full, 24},
        {"sprites over a clip, a table per frame, smaller file, transparent",
         [] {
             std::vector<GIFFrame> frames = clipFrames(70);
             frames.insert(frames.begin() + 6, spriteFrame(-20));
             frames.push_back(spriteFrame(25));
             return frames;
         },
         [](GIFOptions& o) {
             o.quality = GIFQuality::high;
             o.smaller = true;
         },
         73545, 0xe359791789d60475ull, 26},
        {"sprites on a background colour",
         [] {
             return std::vector<GIFFrame>{spriteFrame(-30), spriteFrame(0), spriteFrame(30)};
         },
         [](GIFOptions& o) {
             o.transparent = false;
             o.background = RGB{30, 60, 90};
         },
         2343, 0xff734af7c8872e4full, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh options for each case, so that settings from one do not leak into the next. The
        // canvas of 96 × 54 is half the clip's size and has the same shape.
        GIFOptions options;
        options.width = 96;
        options.height = 54;
        c.settings(options);
        GIFMedia::Encoded encoded = GIFMedia::encode(fakes.services, c.document(), options, false);
        // These checks do not stop the test, so a changed file reports its image count, size and
        // digest in one run. The digest is printed in hexadecimal, ready to be put in the table.
        EXPECT_EQ(decodeGif(encoded.data).images.size(), c.images);
        EXPECT_EQ(encoded.data.size(), c.size);
        EXPECT_EQ(fnv1a(encoded.data), c.digest) << std::hex << "0x" << fnv1a(encoded.data);
    }
}

}  // namespace
