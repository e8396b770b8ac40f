// SPDX-License-Identifier: GPL-3.0-or-later
// The GIF writer against giflib: random small rasters, palettes and settings give a file that giflib
// decodes, with one image per frame, and whose composited frames show what the rasters hold: clear
// exactly where a raster is transparent (when the palette has a transparent entry), and, with one global
// table, each opaque pixel in a colour of the palette near its own. Written again with reuse, the file
// shows each whole frame as the exact nearest mapping makes it (dithered or not; with one table and no
// dithering, a changed pixel may keep a slightly farther entry; without a transparent entry, reuse is
// off and the file shows the same frames); with lossy coding (and reuse or not), the
// same clear pixels and every opaque one within the tolerance of the exact file's colour.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <optional>
#include <vector>

#include "encoder/GIFEncoder.h"
#include "encoder/LossyLZW.h"
#include "encoder/NearestMapping.h"
#include "tests/support/GifDecoder.h"

namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    __builtin_trap();
}

DecodedGif decodeOrFail(const std::vector<uint8_t>& file) {
    try {
        return decodeGif(file);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "giflib refused the file: %s\n", error.what());
        __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    const int64_t width = input.ConsumeIntegralInRange<int64_t>(1, 40);
    const int64_t height = input.ConsumeIntegralInRange<int64_t>(1, 40);
    const int frames = input.ConsumeIntegralInRange<int>(1, 4);
    const bool localPalettes = input.ConsumeBool();
    const bool dither = input.ConsumeBool();
    const auto loop = static_cast<GIFLoop>(input.ConsumeIntegralInRange<int>(0, 2));
    const int64_t repetitions = input.ConsumeIntegralInRange<int64_t>(-5, 200);
    const bool lossyReuse = input.ConsumeBool();
    const int64_t lossy = input.ConsumeIntegralInRange<int64_t>(1, 100);

    GIFPalette palette;
    palette.transparent = input.ConsumeBool();
    const int colours = input.ConsumeIntegralInRange<int>(1, 256);
    for (int i = 0; i < colours; ++i) {
        if (palette.transparent && i == 0) {
            palette.colors.push_back(RGB::black);
            continue;
        }
        palette.colors.push_back({input.ConsumeIntegral<uint8_t>(), input.ConsumeIntegral<uint8_t>(),
                                  input.ConsumeIntegral<uint8_t>()});
    }
    if (palette.transparent && palette.colors.size() < 2) {
        palette.colors.push_back({255, 255, 255});
    }

    std::vector<GIFRaster> rasters;
    for (int f = 0; f < frames; ++f) {
        GIFRaster raster{width, height, std::vector<uint8_t>(static_cast<size_t>(width * height * 4))};
        // A few colours in runs, so that frames share pixels and the changed rectangles vary.
        for (size_t p = 0; p < raster.pixels.size(); p += 4) {
            if (p == 0 || input.ConsumeIntegralInRange<int>(0, 3) == 0) {
                for (int c = 0; c < 4; ++c) {
                    raster.pixels[p + static_cast<size_t>(c)] = input.ConsumeIntegral<uint8_t>();
                }
            } else {
                for (int c = 0; c < 4; ++c) {
                    raster.pixels[p + static_cast<size_t>(c)] = raster.pixels[p - 4 + static_cast<size_t>(c)];
                }
            }
        }
        rasters.push_back(std::move(raster));
    }

    std::vector<int64_t> delays;
    for (size_t f = 0; f < rasters.size(); ++f) {
        delays.push_back(input.ConsumeIntegralInRange<int64_t>(2, 65535));
    }
    const auto encode = [&](GIFCompression compression) {
        GIFEncoder encoder(width, height, palette, localPalettes, dither, loop, repetitions, compression);
        for (size_t f = 0; f < rasters.size(); ++f) {
            const GIFRaster* following = f + 1 < rasters.size() ? &rasters[f + 1] : nullptr;
            encoder.frame(rasters[f], delays[f], following);
        }
        return encoder.finish();
    };
    const DecodedGif gif = decodeOrFail(encode({}));
    if (gif.width != width || gif.height != height) {
        fail("wrong logical screen");
    }
    if (gif.images.size() != rasters.size() || gif.composited.size() != rasters.size()) {
        fail("not one image per frame");
    }
    // With one global table, every opaque pixel shows an entry of it; without dithering, one about as
    // near as the nearest: the mapping caches one entry per 15-bit bucket, chosen for the first colour
    // of the bucket it meets, so a pixel may get an entry up to twice the bucket's diagonal farther.
    const size_t first = palette.transparent ? 1 : 0;
    auto squared = [](const uint8_t* p, const RGB& c) {
        const int64_t dr = p[0] - c.r, dg = p[1] - c.g, db = p[2] - c.b;
        return dr * dr + dg * dg + db * db;
    };
    for (size_t f = 0; f < rasters.size(); ++f) {
        const GIFRaster& raster = rasters[f];
        const std::vector<uint8_t>& shown = gif.composited[f];
        for (int64_t i = 0; i < width * height; ++i) {
            const uint8_t* in = raster.pixels.data() + 4 * i;
            const uint8_t* out = shown.data() + 4 * i;
            const bool clear = palette.transparent && in[3] < 128;
            if (clear ? out[3] != 0 : out[3] != 255) {
                fail("a pixel is clear where the raster is opaque, or the other way round");
            }
            if (clear || localPalettes) {
                continue;
            }
            int64_t nearest = INT64_MAX;
            bool listed = false;
            for (size_t c = first; c < palette.colors.size(); ++c) {
                nearest = std::min(nearest, squared(in, palette.colors[c]));
                listed = listed || (palette.colors[c] == RGB{out[0], out[1], out[2]});
            }
            if (!listed) {
                fail("a pixel shows a colour that is not in the palette");
            }
            if (!dither && std::sqrt(static_cast<double>(squared(in, RGB{out[0], out[1], out[2]}))) >
                               std::sqrt(static_cast<double>(nearest)) + 2 * 7 * std::sqrt(3.0) + 1e-9) {
                fail("a pixel shows a colour far from its nearest palette entry");
            }
        }
    }

    const DecodedGif reused = decodeOrFail(encode({true, 0}));
    if (!palette.transparent && reused.composited != gif.composited) {
        fail("reuse without a transparent entry changed the frames");
    }
    for (size_t f = 0; palette.transparent && f < rasters.size(); ++f) {
        const GIFRaster& raster = rasters[f];
        // The writer's own table for a frame: 100 000 pixels sampled, 256 colours.
        const GIFPalette used =
            localPalettes ? GIFPalette::make(raster.histogram(100000), 256, true) : palette;
        std::vector<uint8_t> indices;
        NearestMapping(used).indices(raster, {0, 0, width, height}, dither, indices);
        const std::vector<uint8_t>& shown = reused.composited[f];
        for (size_t i = 0; i < indices.size(); ++i) {
            const uint8_t* out = shown.data() + 4 * i;
            if (raster.pixels[4 * i + 3] < 128) {
                if (out[3] != 0) {
                    fail("a frame written with reuse shows a colour where the raster is clear");
                }
                continue;
            }
            const RGB& want = used.colors[indices[i]];
            const RGB got{out[0], out[1], out[2]};
            if (out[3] != 255) {
                fail("a frame written with reuse shows a clear pixel where the raster is opaque");
            }
            if (got == want) {
                continue;
            }
            // With one table and no dithering, a changed pixel may keep the entry it had: one hardly
            // farther from its colour, never where the nearest is exactly its colour.
            const uint8_t* in = raster.pixels.data() + 4 * i;
            const double nearest = std::sqrt(static_cast<double>(squared(in, want)));
            if (localPalettes || dither || nearest == 0 ||
                std::sqrt(static_cast<double>(squared(in, got))) >
                    nearest + GIFCompression::kSteadyLevels + 1e-9) {
                fail("a frame written with reuse shows something else than its exact mapping");
            }
        }
    }
    const DecodedGif exact = lossyReuse ? reused : gif;
    const DecodedGif lossyGif = decodeOrFail(encode({lossyReuse, lossy}));
    if (lossyGif.composited.size() != rasters.size()) {
        fail("not one image per frame with lossy coding");
    }
    const int32_t limit = lossyLimit(lossy);
    for (size_t f = 0; f < rasters.size(); ++f) {
        for (size_t p = 0; p < rasters[f].pixels.size(); p += 4) {
            const uint8_t* in = &rasters[f].pixels[p];
            const uint8_t* want = &exact.composited[f][p];
            const uint8_t* got = &lossyGif.composited[f][p];
            if (got[3] != want[3]) {
                fail("lossy coding made a pixel clear or opaque");
            }
            const auto error = [&](const uint8_t* shown) {
                return lossyDistance(shown[0] - in[0], shown[1] - in[1], shown[2] - in[2]);
            };
            if (error(got) > error(want) + limit) {
                fail("lossy coding took a pixel beyond the tolerance");
            }
        }
    }

    // Palettes and indices worked out ahead, as the export does, change no byte.
    for (const GIFCompression compression :
         {GIFCompression{}, GIFCompression{true, 0}, GIFCompression{true, lossy}}) {
        GIFEncoder encoder(width, height, palette, localPalettes, dither, loop, repetitions, compression);
        for (size_t f = 0; f < rasters.size(); ++f) {
            std::optional<GIFEncoder::Ahead> ahead =
                encoder.ahead(rasters[f], f > 0 ? &rasters[f - 1] : nullptr);
            encoder.frame(rasters[f], delays[f], f + 1 < rasters.size() ? &rasters[f + 1] : nullptr,
                          ahead ? &*ahead : nullptr);
        }
        if (encoder.finish() != encode(compression)) {
            fail("a frame worked out ahead changed the file");
        }
    }
    return 0;
}
