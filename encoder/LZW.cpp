// SPDX-License-Identifier: GPL-3.0-or-later
#include "encoder/GIFEncoder.h"
#include "encoder/LZW.h"
#include "encoder/LZWCodes.h"

using lzw::BitWriter;
using lzw::kMaxCode;
using lzw::kMaxCodeBits;
using lzw::StringTable;

void lzwCompress(std::span<const uint8_t> indices, int minimumBits, std::vector<uint8_t>& out) {
    const uint32_t clearCode = 1u << minimumBits;
    const uint32_t endCode = clearCode + 1;
    const int firstWidth = minimumBits + 1;

    // At most one code per index, plus a clear per 4096 − (clear + 2) codes, plus clear and end codes,
    // each at most 12 bits; four spare bytes for the final flush.
    const size_t codes = indices.size() + indices.size() / (kMaxCode + 1 - (clearCode + 2)) + 4;
    const size_t start = out.size();
    out.resize(start + codes * kMaxCodeBits / 8 + 8);

    thread_local StringTable table;
    table.clear();
    BitWriter writer(out.data() + start);
    uint32_t next = clearCode + 2;
    int width = firstWidth;

    writer.put(clearCode, width);
    if (!indices.empty()) {
        uint32_t prefix = indices[0];
        for (size_t i = 1; i < indices.size(); ++i) {
            const uint32_t index = indices[i];
            const uint32_t key = (prefix << 8) | index;
            uint32_t slot = 0;
            const int code = table.find(key, slot);
            if (code >= 0) {
                prefix = static_cast<uint32_t>(code);
                continue;
            }
            writer.put(prefix, width);
            // Widen before the new string is added: a decoder widens once its own next code reaches 2^w.
            if (next == (1u << width) && width < kMaxCodeBits) {
                ++width;
            }
            if (next > kMaxCode) {
                writer.put(clearCode, width);
                table.clear();
                next = clearCode + 2;
                width = firstWidth;
            } else {
                table.insert(slot, key, next);
                ++next;
            }
            prefix = index;
        }
        writer.put(prefix, width);
        if (next == (1u << width) && width < kMaxCodeBits) {
            ++width;
        }
    }
    writer.put(endCode, width);
    out.resize(start + writer.finish());
}

std::vector<uint8_t> GIFEncoder::lzw(std::span<const uint8_t> indices, int minimumBits) {
    std::vector<uint8_t> out;
    lzwCompress(indices, minimumBits, out);
    return out;
}
