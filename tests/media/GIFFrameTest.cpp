// SPDX-License-Identifier: GPL-3.0-or-later
#include "media/GIFFrame.h"

#include <gtest/gtest.h>

#include <memory>

// Checks what a GIFFrame holds when only some of its fields are given, and how its id behaves:
// each constructed frame gets a fresh one, while a copy keeps it and can change its other fields
// without touching the source.
TEST(GIFFrame, ImportedFrameTakesTheLayoutDefaults) {
    auto preview =
        std::make_shared<const Picture>(Picture{.width = 2, .height = 1, .rgba = std::vector<uint8_t>(8)});
    GIFFrame frame{.url = "/pictures/cat.png", .size = {1200, 800}, .thumbnail = preview};

    EXPECT_EQ(frame.url, std::filesystem::path("/pictures/cat.png"));
    EXPECT_EQ(frame.time, std::nullopt);
    EXPECT_EQ(frame.size, (SizeF{1200, 800}));
    EXPECT_EQ(frame.thumbnail, preview);
    EXPECT_EQ(frame.fit, GIFFit::fit);
    EXPECT_EQ(frame.scale, 100);
    EXPECT_EQ(frame.x, 0);
    EXPECT_EQ(frame.y, 0);
    EXPECT_EQ(frame.duration, 1.0);
}

TEST(GIFFrame, EachNewFrameHasItsOwnIdAndACopyKeepsIt) {
    GIFFrame first{.url = "/clips/a.mov", .time = MediaTime{3, 15}};
    GIFFrame second{.url = "/clips/a.mov", .time = MediaTime{3, 15}};
    EXPECT_NE(first.id, second.id);
    EXPECT_NE(first.id, Uuid());

    GIFFrame copy = first;
    copy.duration = 0.1;
    copy.fit = GIFFit::fill;
    // Copying takes the id along, so frames that must be told apart have to be constructed anew.
    EXPECT_EQ(copy.id, first.id);
    EXPECT_EQ(first.duration, 1.0);
}
