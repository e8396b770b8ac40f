// SPDX-License-Identifier: GPL-3.0-or-later
// The LZW coder against giflib's decoder: any indices below 2^minimumBits, compressed and decoded again,
// come back unchanged; given a second choice for each (another of the indices), the choosing coder's
// stream decodes to the indices it chose, each one of the two.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <vector>

#include "encoder/GIFEncoder.h"
#include "encoder/LZW.h"
#include "tests/support/GifDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) {
        return 0;
    }
    const int minimumBits = 2 + data[0] % 7;
    std::vector<uint8_t> indices(data + 1, data + size);
    for (uint8_t& index : indices) {
        index = static_cast<uint8_t>(index & ((1u << minimumBits) - 1));
    }
    const auto decode = [&](const std::vector<uint8_t>& codes) {
        try {
            return decodeLZW(codes, minimumBits, static_cast<int64_t>(indices.size()));
        } catch (const std::exception& error) {
            std::fprintf(stderr, "giflib refused the code stream: %s\n", error.what());
            __builtin_trap();
        }
    };
    if (decode(GIFEncoder::lzw(indices, minimumBits)) != indices) {
        std::fprintf(stderr, "round trip changed %zu indices of minimum code size %d\n", indices.size(),
                     minimumBits);
        __builtin_trap();
    }

    std::vector<uint8_t> alternatives(indices.size());
    for (size_t i = 0; i < indices.size(); ++i) {
        alternatives[i] = indices[(i * 7 + 3) % indices.size()];
    }
    std::vector<uint8_t> written = indices;
    std::vector<uint8_t> codes;
    lzwCompressChoosing(written, alternatives, minimumBits, codes);
    for (size_t i = 0; i < indices.size(); ++i) {
        if (written[i] != indices[i] && written[i] != alternatives[i]) {
            std::fprintf(stderr, "the choosing coder wrote neither choice at %zu\n", i);
            __builtin_trap();
        }
    }
    if (decode(codes) != written) {
        std::fprintf(stderr, "the choosing coder's stream does not decode to its choices\n");
        __builtin_trap();
    }
    return 0;
}
