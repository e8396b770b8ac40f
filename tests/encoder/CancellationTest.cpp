// SPDX-License-Identifier: GPL-3.0-or-later
#include "encoder/Cancellation.h"

#include <gtest/gtest.h>

#include <stop_token>
#include <thread>
#include <vector>

#include "encoder/GIFPalette.h"
#include "encoder/GIFRaster.h"

namespace {

// Checks that a CancellationScope makes a stop token current for its own thread until the scope
// ends, and that palette indexing obeys that token. Scopes nest: the inner token replaces the
// outer one, and the outer returns afterwards.
TEST(CancellationTest, ScopesInstallTheTokenOnThisThreadAndNest) {
    EXPECT_FALSE(cancellationRequested());
    EXPECT_NO_THROW(checkCancellation());

    std::stop_source outer;
    outer.request_stop();
    {
        CancellationScope outerScope(outer.get_token());
        EXPECT_TRUE(cancellationRequested());
        EXPECT_THROW(checkCancellation(), TaskCancelled);

        std::stop_source inner;
        {
            CancellationScope innerScope(inner.get_token());
            // The outer token is already stopped, so false proves that the inner one replaces it
            // instead of being combined with it.
            EXPECT_FALSE(cancellationRequested());
            inner.request_stop();
            EXPECT_TRUE(cancellationRequested());
        }
        EXPECT_TRUE(cancellationRequested());

        // Starts as true, so the check passes only if the new thread really wrote false.
        bool seenElsewhere = true;
        std::thread([&seenElsewhere] { seenElsewhere = cancellationRequested(); }).join();
        EXPECT_FALSE(seenElsewhere);
    }
    EXPECT_FALSE(cancellationRequested());
}

TEST(CancellationTest, CancelledJobGetsNoIndices) {
    // Six pixels of four bytes each make the 24 bytes.
    const GIFRaster raster{3, 2, std::vector<uint8_t>(24, 200)};
    const GIFPalette palettes[] = {{{{0, 0, 0}, {255, 255, 255}}, false}, {{{0, 0, 0}}, true}};
    std::stop_source source;
    CancellationScope scope(source.get_token());
    // Runs uncancelled first, so the throws below can only come from the stop request.
    for (const GIFPalette& palette : palettes) {
        for (bool dither : {false, true}) {
            EXPECT_EQ(palette.indices(raster, {0, 0, 3, 2}, dither).size(), 6u);
        }
    }
    source.request_stop();
    for (const GIFPalette& palette : palettes) {
        for (bool dither : {false, true}) {
            EXPECT_THROW(palette.indices(raster, {0, 0, 3, 2}, dither), TaskCancelled);
        }
    }
}

}  // namespace
