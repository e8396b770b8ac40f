// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "encoder/GIFEncoder.h"
#include "tests/support/GifDecoder.h"

namespace {

// Codes are packed from the lowest bit up. At minimum size two, clear is 4, end is 5 and new
// strings start at 6, with codes 3 bits wide at first: clear then end is 4 + (5 << 3) = 0x2C. Six
// alternating indices become 4, 0, 1, 6, 6, 5, where 6 stands for the pair 0, 1 and the last two
// codes are 4 bits wide.
struct KnownStream {
    std::vector<uint8_t> indices;
    std::vector<uint8_t> codes;
};

class LZWKnownStreams : public testing::TestWithParam<KnownStream> {};

TEST_P(LZWKnownStreams, MatchesHandPackedCodesAtMinimumSizeTwo) {
    EXPECT_EQ(GIFEncoder::lzw(GetParam().indices, 2), GetParam().codes);
}

INSTANTIATE_TEST_SUITE_P(, LZWKnownStreams,
                         testing::Values(KnownStream{{}, {0x2C}},         // clear, end
                                         KnownStream{{0}, {0x44, 0x01}},  // clear, 0, end
                                         KnownStream{{0, 0, 0, 0},
                                                     {0x84, 0x51}},  // end code widens to 4 bits
                                         KnownStream{{0, 1, 0, 1, 0, 1}, {0x44, 0x6C, 0x05}}),
                         [](const testing::TestParamInfo<KnownStream>& row) {
                             // Googletest wants unique names of letters and digits, so the empty
                             // input gets a word of its own.
                             std::string name = row.param.indices.empty() ? "NoIndices" : "Indices";
                             for (uint8_t index : row.param.indices) {
                                 name += std::to_string(index);
                             }
                             return name;
                         });

// First code of a stream: the clear code, m + 1 bits wide.
int firstCode(const std::vector<uint8_t>& codes, int minimumBits) {
    // With 8 minimum bits the code is 9 bits wide and reaches into the second byte; a stream may
    // also be a single byte long, as for no indices.
    const int value = codes[0] | (codes.size() > 1 ? codes[1] << 8 : 0);
    return value & ((1 << (minimumBits + 1)) - 1);
}

// The order must match the names in roundTripName, which are looked up by the enumerator's value.
enum class Pattern { random, runs, ramp };

struct RoundTrip {
    int minimumBits;
    size_t length;
    Pattern pattern;
};

std::vector<uint8_t> makeIndices(const RoundTrip& c) {
    // Seeded from the case, so a failing one gets the same indices on every run.
    std::mt19937 random(static_cast<unsigned>(c.minimumBits * 7919 + c.length));
    const int limit = 1 << c.minimumBits;
    std::vector<uint8_t> indices(c.length);
    uint8_t run = 0;
    for (size_t i = 0; i < c.length; ++i) {
        switch (c.pattern) {
            case Pattern::random:
                indices[i] = static_cast<uint8_t>(random() % limit);
                break;
            case Pattern::runs:
                // A new value is drawn about once in 17 indices. It may equal the old one, so runs
                // can be longer.
                if (random() % 17 == 0) {
                    run = static_cast<uint8_t>(random() % limit);
                }
                indices[i] = run;
                break;
            case Pattern::ramp:
                // Each value comes three times before the next, wrapping at the limit: 0, 0, 0, 1,
                // 1, 1 and so on.
                indices[i] = static_cast<uint8_t>((i / 3) % limit);
                break;
        }
    }
    return indices;
}

class LZWRoundTrip : public testing::TestWithParam<RoundTrip> {};

TEST_P(LZWRoundTrip, GiflibDecodesExactlyTheInput) {
    const RoundTrip c = GetParam();
    const std::vector<uint8_t> indices = makeIndices(c);
    const std::vector<uint8_t> codes = GIFEncoder::lzw(indices, c.minimumBits);
    // The leading clear code is checked on its own, apart from the decoded indices: 4 for 2 bits,
    // 256 for 8.
    EXPECT_EQ(firstCode(codes, c.minimumBits), 1 << c.minimumBits);
    EXPECT_EQ(decodeLZW(codes, c.minimumBits, static_cast<int64_t>(indices.size())), indices);
}

std::vector<RoundTrip> roundTrips() {
    std::vector<RoundTrip> cases;
    for (int bits = 2; bits <= 8; ++bits) {
        // 30 000 random indices fill the 4096-entry table several times at every size; long runs build
        // long strings and fill it more slowly.
        for (size_t length : {size_t{1}, size_t{2}, size_t{257}, size_t{30000}, size_t{200000}}) {
            cases.push_back({bits, length, Pattern::random});
        }
        cases.push_back({bits, 100000, Pattern::runs});
        cases.push_back({bits, 50000, Pattern::ramp});
    }
    return cases;
}

std::string roundTripName(const testing::TestParamInfo<RoundTrip>& param) {
    static const char* const patterns[] = {"Random", "Runs", "Ramp"};
    // Bits, pattern and length together are unique among the cases, as in Bits2Random30000; two
    // cases alike in all three would clash.
    return "Bits" + std::to_string(param.param.minimumBits) +
           patterns[static_cast<int>(param.param.pattern)] + std::to_string(param.param.length);
}

INSTANTIATE_TEST_SUITE_P(, LZWRoundTrip, testing::ValuesIn(roundTrips()), roundTripName);

}  // namespace
