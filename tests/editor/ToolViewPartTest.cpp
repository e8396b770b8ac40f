// SPDX-License-Identifier: GPL-3.0-or-later
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "editor/ToolView.h"
#include "tests/editor/EditorFixture.h"

namespace {

// Exercises the question the editor asks about a clip too long to import whole. A test imports
// files, changes the open question with setPartStart() and setPartLength(), then answers with
// importPart() or skipPart(). Questions come one at a time in file order, and the frame list stays
// empty until the last is answered; settle() must follow before the new frames can be checked. The
// last test stands apart from the fixture and covers how part times are written and parsed.
class ToolViewPart : public EditorTest {
protected:
    ToolViewPart() {
        // Set before each test imports anything. At 10 fps a second of clip gives ten frames, so a
        // part of the default 10 s gives 100.
        editor.setAsksForParts(true);
        editor.setFps(10);
    }

    std::filesystem::path video(const std::string& name, double seconds) {
        mediafakes::FakeClip made;
        made.duration = seconds;
        return clip(name, made);
    }

    // The questions asked, in order, answering each with `answer`.
    template <typename Answer>
    std::vector<std::string> answerAll(Answer answer) {
        std::vector<std::string> titles;
        // Ends only when no question is left, so `answer` has to import or skip each time; one
        // that leaves the question open would loop forever.
        while (editor.partQuestion()) {
            // The title is taken before answering, because the answer replaces the question. It
            // also means `answer` receives a count starting at 1.
            titles.push_back(editor.partQuestion()->title);
            answer(titles.size());
            settle();
        }
        return titles;
    }
};

TEST_F(ToolViewPart, EachLongClipIsAskedAboutInOrderBeforeAnythingIsRead) {
    import({still("a.png"), video("one.mp4", 45), video("short.mp4", 0.2), video("two.webm", 90.5)});

    EXPECT_TRUE(editor.frames().empty());  // nothing is added until every question is answered
    EXPECT_FALSE(workbench.busy());
    ASSERT_TRUE(editor.partQuestion());
    EXPECT_EQ(editor.partQuestion()->clipLength, 45);
    EXPECT_EQ(editor.partQuestion()->start, 0);
    EXPECT_EQ(editor.partQuestion()->length, 10);

    std::vector<double> lengths;
    const std::vector<std::string> titles = answerAll([&](size_t) {
        lengths.push_back(editor.partQuestion()->clipLength);
        editor.importPart();
    });
    EXPECT_EQ(titles, (std::vector<std::string>{"Choose a Part of one.mp4", "Choose a Part of two.webm"}));
    EXPECT_EQ(lengths, (std::vector<double>{45, 90.5}));
    // One still, 10 s of each long clip at 10 fps, and the short clip's two frames, in file order.
    ASSERT_EQ(editor.frames().size(), 1u + 100 + 2 + 100);
    // Index 0 is the still, 1 to 100 are one.mp4, 101 and 102 the short clip, and two.webm starts
    // at 103.
    EXPECT_EQ(editor.frames()[1].url, "/in/one.mp4");
    EXPECT_EQ(editor.frames()[101].url, "/in/short.mp4");
    EXPECT_EQ(editor.frames()[103].url, "/in/two.webm");
    EXPECT_FALSE(workbench.sheet());
}

TEST_F(ToolViewPart, ALongAnimationIsAskedAboutLikeAClip) {
    mediafakes::FakeClip animation;
    for (int64_t k = 0; k < 8; ++k) {
        // Frame k starts at k * 500 / 100 = 5k seconds and lasts 5 s, so eight of them cover 40 s.
        animation.own.push_back({{k * 500, 100}, 5.0});  // 40 s
    }
    mediafakes::FakeClip shorter;
    // Two frames of 1 s each make 2 s in total, short enough to be imported without a question.
    shorter.own = {{{0, 100}, 1.0}, {{100, 100}, 1.0}};
    import({clip("long.gif", animation), clip("short.gif", shorter)});
    ASSERT_TRUE(editor.partQuestion());
    EXPECT_EQ(editor.partQuestion()->title, "Choose a Part of long.gif");
    EXPECT_EQ(editor.partQuestion()->clipLength, 40);
    editor.setPartStart(12.5);
    editor.importPart();  // the first 10 s from 12.5 s
    settle();
    EXPECT_FALSE(editor.partQuestion());
    std::vector<double> durations;
    for (const GIFFrame& frame : editor.frames()) {
        durations.push_back(frame.duration);
    }
    // The part runs from 12.5 s to 22.5 s. It keeps 2.5 s of the frame at 10 s, all of the one at
    // 15 s and 2.5 s of the one at 20 s; the last two are short.gif's. An animation keeps its own
    // frame timing instead of being sampled at 10 fps.
    EXPECT_EQ(durations, (std::vector<double>{2.5, 5, 2.5, 1, 1}));
    EXPECT_EQ(editor.frames().front().time->seconds(), 12.5);
}

TEST_F(ToolViewPart, ThePartsFramesCarryTheClipsOwnTimes) {
    import({video("long.mp4", 45)});
    editor.setPartStart(12.3456);  // kept to the millisecond
    editor.setPartLength(0.25);
    EXPECT_EQ(editor.partQuestion()->start, 12.346);
    editor.importPart();
    settle();

    ASSERT_EQ(editor.frames().size(), 3u);
    for (size_t k = 0; k < 3; ++k) {
        ASSERT_TRUE(editor.frames()[k].time);
        // Times count from the beginning of the clip, not of the part: 12.346, 12.446 and 12.546.
        EXPECT_DOUBLE_EQ(editor.frames()[k].time->seconds(), 12.346 + static_cast<double>(k) / 10);
    }
    EXPECT_NEAR(editor.frames()[2].duration, 0.05, 1e-9);  // the part ends a quarter second in
    EXPECT_FALSE(editor.partQuestion());
}

TEST_F(ToolViewPart, SkipLeavesTheClipOutWithTheTooLongLine) {
    import({video("one.mp4", 45), still("a.png"), video("two.mp4", 60)});
    answerAll([&](size_t asked) {
        // The still raises no question, so 1 is one.mp4 and 2 is two.mp4.
        if (asked == 1) {
            editor.skipPart();
        } else {
            editor.importPart();
        }
    });
    ASSERT_EQ(editor.frames().size(), 1u + 100);
    EXPECT_EQ(editor.frames()[0].url, "/in/a.png");
    EXPECT_EQ(editor.frames()[1].url, "/in/two.mp4");
    ASSERT_TRUE(workbench.sheet());
    EXPECT_EQ(workbench.sheet()->title, "Some files couldn’t be opened");
    EXPECT_EQ(workbench.sheet()->detail, "one.mp4: Video clips must be 30 seconds or shorter.");
}

TEST_F(ToolViewPart, SkippingEveryClipAddsNothing) {
    import({video("one.mp4", 45)});
    editor.skipPart();
    settle();
    EXPECT_TRUE(editor.frames().empty());
    ASSERT_TRUE(workbench.sheet());
    EXPECT_EQ(workbench.sheet()->detail, "one.mp4: Video clips must be 30 seconds or shorter.");
}

TEST_F(ToolViewPart, StartAndLengthStayWithinTheClipAndThirtySeconds) {
    import({video("one.mp4", 45)});
    struct Case {
        double start, length, wantStart, wantLength;
    };
    // The rows share one question and depend on their order. A start of 50 is held 0.1 s before
    // the end of the 45 s clip, and the length stops at 30 even where less of the clip remains.
    // NaN changes nothing, so the last row still sees the 20 and 30 set by the row before it.
    for (const Case& c : {Case{-5, 0, 0, ToolView::shortestPart}, Case{50, 31, 44.9, 30},
                          Case{20, 30, 20, 30}, Case{std::nan(""), std::nan(""), 20, 30}}) {
        editor.setPartStart(c.start);
        editor.setPartLength(c.length);
        EXPECT_DOUBLE_EQ(editor.partQuestion()->start, c.wantStart) << c.start;
        EXPECT_DOUBLE_EQ(editor.partQuestion()->length, c.wantLength) << c.length;
    }
    // The clip's end cuts a part that would run past it.
    editor.setPartStart(40);
    // The length is still 30 here, but only 5 s follow the start at 40, hence 50 frames.
    editor.importPart();
    settle();
    EXPECT_EQ(editor.frames().size(), 50u);
}

TEST_F(ToolViewPart, ThePictureAtTheStartIsDecodedOnceTheStartRests) {
    std::vector<double> asked;
    mediafakes::FakeClip made;
    made.duration = 45;
    // Records the time of each picture decoded, so the test can tell which starts were skipped.
    made.onPicture = [&](MediaTime t) { asked.push_back(t.seconds()); };
    import({clip("one.mp4", made)});
    ASSERT_TRUE(editor.partQuestion()->picture);
    EXPECT_EQ(asked, (std::vector<double>{0}));

    // Starts set while a picture is being decoded: only the last one is decoded next.
    editor.setPartStart(5);
    editor.setPartStart(6);
    editor.setPartStart(7.25);
    settle();
    // 0 comes from opening the question. 5 was already being decoded when 6 arrived, and 7.25
    // replaced 6 before its turn came.
    EXPECT_EQ(asked, (std::vector<double>{0, 5, 7.25}));
    ASSERT_TRUE(editor.partQuestion()->picture);
    EXPECT_EQ(editor.partQuestion()->start, 7.25);
}

TEST_F(ToolViewPart, FilesOpenedDuringAQuestionJoinTheImportAfterIt) {
    import({video("one.mp4", 45), still("a.png")});
    // Dropped while the question is open: nothing is read yet, and the question stays.
    editor.importFiles({still("b.png"), video("two.mp4", 60), video("short.mp4", 0.2)});
    settle();
    EXPECT_TRUE(editor.frames().empty());
    EXPECT_EQ(editor.partQuestion()->title, "Choose a Part of one.mp4");
    editor.importFiles({still("c.png")});
    settle();

    editor.setPartLength(1);
    editor.importPart();
    settle();
    // The long clip among them is asked about next, the one already answered is not asked again.
    ASSERT_TRUE(editor.partQuestion());
    EXPECT_EQ(editor.partQuestion()->title, "Choose a Part of two.mp4");
    editor.setPartLength(0.5);
    editor.importPart();
    settle();
    EXPECT_FALSE(editor.partQuestion());

    // One import, in the order the files came.
    std::vector<std::string> names;
    for (const GIFFrame& frame : editor.frames()) {
        // Adds a name only where the file changes, so a file whose frames were split up by another
        // would show up twice.
        if (names.empty() || names.back() != frame.url.filename().string()) {
            names.push_back(frame.url.filename().string());
        }
    }
    EXPECT_EQ(names,
              (std::vector<std::string>{"one.mp4", "a.png", "b.png", "two.mp4", "short.mp4", "c.png"}));
    // In list order: 1 s of one.mp4, a.png, b.png, half a second of two.mp4, 0.2 s of short.mp4
    // and c.png.
    EXPECT_EQ(editor.frames().size(), 10u + 1 + 1 + 5 + 2 + 1);
    // A single undo step covers the files of all three importFiles() calls.
    EXPECT_EQ(editor.history().undoCount(), 1u);
}

TEST_F(ToolViewPart, FilesOpenedDuringTheImportAfterTheQuestionsAreIgnoredAsDuringAnyJob) {
    import({video("one.mp4", 45)});
    editor.importPart();
    // Once the last question is answered the import runs as a job. Files arriving now are dropped,
    // while those arriving during a question are kept for later.
    ASSERT_TRUE(workbench.busy());
    editor.importFiles({still("a.png")});
    settle();
    EXPECT_EQ(editor.frames().size(), 100u);
}

TEST_F(ToolViewPart, WithoutAskingALongClipIsRefusedAsBefore) {
    editor.setAsksForParts(false);
    import({video("one.mp4", 45)});
    EXPECT_FALSE(editor.partQuestion());
    ASSERT_TRUE(workbench.sheet());
    EXPECT_EQ(workbench.sheet()->detail, "one.mp4: Video clips must be 30 seconds or shorter.");
}

TEST(PartTime, TextAndParsing) {
    EXPECT_EQ(ToolView::partTimeText(0), "0:00.000");
    EXPECT_EQ(ToolView::partTimeText(75.5), "1:15.500");
    // Minutes do not roll over into hours, and the half millisecond rounds up.
    EXPECT_EQ(ToolView::partTimeText(3600.0015), "60:00.002");
    struct Case {
        const char* text;
        std::optional<double> seconds;
    };
    // Spaces around the text are ignored. Without a colon the seconds may pass 59, as in 75.5;
    // after a colon they need two digits below 60, so "1:5" and "1:60" are both refused.
    for (const Case& c : {Case{"75.5", 75.5}, Case{"1:15.5", 75.5}, Case{" 2:05 ", 125}, Case{"0", 0},
                          Case{"1:60", std::nullopt}, Case{"1:5", std::nullopt}, Case{"", std::nullopt},
                          Case{"-3", std::nullopt}, Case{"1.2.3", std::nullopt}, Case{"a:00", std::nullopt},
                          Case{".", std::nullopt}, Case{"1:", std::nullopt}}) {
        EXPECT_EQ(ToolView::parsePartTime(c.text), c.seconds) << c.text;
    }
}

}  // namespace
