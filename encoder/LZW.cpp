// SPDX-License-Identifier: GPL-3.0-or-later
#include "encoder/GIFEncoder.h"
#include "encoder/LZW.h"
#include "encoder/LZWCodes.h"

using lzw::BitWriter;
using lzw::kMaxCode;
using lzw::kMaxCodeBits;
using lzw::StringTable;

namespace {

// Without Choosing, the plain coder: `written` and `alternatives` are unused.
template <bool Choosing>
void compress(std::span<const uint8_t> indices, uint8_t* written, const uint8_t* alternatives, int minimumBits,
              std::vector<uint8_t>& out) {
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
            // The string that starts here begins with `first`; the decoder adds the one just ended plus
            // that index to its table.
            uint32_t first = index;
            if constexpr (Choosing) {
                const uint32_t other = alternatives[i];
                if (other != index) {
                    uint32_t otherSlot = 0;
                    const int otherCode = table.find((prefix << 8) | other, otherSlot);
                    if (otherCode >= 0) {
                        written[i] = static_cast<uint8_t>(other);
                        prefix = static_cast<uint32_t>(otherCode);
                        continue;
                    }
                    // Otherwise whichever choice the next pixel can extend.
                    if (i + 1 < indices.size()) {
                        const auto extends = [&](uint32_t begin) {
                            uint32_t unused = 0;
                            return table.find((begin << 8) | indices[i + 1], unused) >= 0 ||
                                   table.find((begin << 8) | alternatives[i + 1], unused) >= 0;
                        };
                        if (!extends(index) && extends(other)) {
                            first = other;
                            slot = otherSlot;
                            written[i] = static_cast<uint8_t>(other);
                        }
                    }
                }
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
                table.insert(slot, (prefix << 8) | first, next);
                ++next;
            }
            prefix = first;
        }
        writer.put(prefix, width);
        if (next == (1u << width) && width < kMaxCodeBits) {
            ++width;
        }
    }
    writer.put(endCode, width);
    out.resize(start + writer.finish());
}

}  // namespace

void lzwCompress(std::span<const uint8_t> indices, int minimumBits, std::vector<uint8_t>& out) {
    compress<false>(indices, nullptr, nullptr, minimumBits, out);
}

void lzwCompressChoosing(std::span<uint8_t> indices, std::span<const uint8_t> alternatives, int minimumBits,
                         std::vector<uint8_t>& out) {
    compress<true>(indices, indices.data(), alternatives.data(), minimumBits, out);
}

std::vector<uint8_t> GIFEncoder::lzw(std::span<const uint8_t> indices, int minimumBits) {
    std::vector<uint8_t> out;
    lzwCompress(indices, minimumBits, out);
    return out;
}
