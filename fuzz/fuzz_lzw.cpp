// SPDX-License-Identifier: GPL-3.0-or-later
// The LZW coder against giflib's decoder: any indices below 2^minimumBits, compressed and decoded again,
// come back unchanged.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <vector>

#include "encoder/GIFEncoder.h"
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
    const std::vector<uint8_t> codes = GIFEncoder::lzw(indices, minimumBits);
    std::vector<uint8_t> decoded;
    try {
        decoded = decodeLZW(codes, minimumBits, static_cast<int64_t>(indices.size()));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "giflib refused the code stream: %s\n", error.what());
        __builtin_trap();
    }
    if (decoded != indices) {
        std::fprintf(stderr, "round trip changed %zu indices of minimum code size %d\n", indices.size(),
                     minimumBits);
        __builtin_trap();
    }
    return 0;
}
