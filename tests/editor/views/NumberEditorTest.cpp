// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/views/NumberEditor.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

// Tests a number field in two stages: first the static conversions between text and optional
// numbers, then the widget in a shown window. The widget tests use a fixture whose callback
// records a committed number, clamps it and writes it back with setValue, so `commits` tells
// whether an edit was reported and text() what the user ends up seeing. An edit ends by Return,
// Escape, reset or loss of focus, and the tests check what each of these commits and restores.
TEST(NumberEditorFormat, WritesSixSignificantDigits) {
    const std::vector<std::pair<std::optional<double>, QString>> cases{
        {320, "320"},       {1.25, "1.25"},        {0.02, "0.02"},     {1'200'000, "1.2e+06"},
        {-16384, "-16384"}, {1.0 / 3, "0.333333"}, {std::nullopt, ""},
    };
    for (const auto& [value, text] : cases) {
        EXPECT_EQ(NumberEditor::format(value), text) << text.toStdString();
    }
}

TEST(NumberEditorParse, ReadsTrimmedNumbersWithCommaOrPoint) {
    const double inf = std::numeric_limits<double>::infinity();
    // Blanks at the ends are dropped and a comma counts as the decimal point, but an inner blank
    // or a second comma rejects the whole text. "inf" does parse; it is turned away only when a
    // commit is tried.
    const std::vector<std::pair<QString, std::optional<double>>> cases{
        {" 1,5 ", 1.5},
        {"\n2.25\t", 2.25},
        {"-3", -3},
        {"+4", 4},
        {"1e3", 1000},
        {".5", 0.5},
        {"inf", inf},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"abc", std::nullopt},
        {"12px", std::nullopt},
        {"1 5", std::nullopt},
        {"1,5,0", std::nullopt},
        {"+-4", std::nullopt},
        {"0x10", std::nullopt},
    };
    for (const auto& [text, number] : cases) {
        EXPECT_EQ(NumberEditor::parse(text), number) << '"' << text.toStdString() << '"';
    }
    // NaN is unequal to itself, so in the table above EXPECT_EQ would fail even for the right
    // result.
    const std::optional<double> nan = NumberEditor::parse("nan");
    ASSERT_TRUE(nan);
    EXPECT_TRUE(std::isnan(*nan));
}

// A receiver that stores committed numbers clamped into its range and shows the stored value back, as
// the inspector does when the editor notifies.
class NumberEditorApply : public testing::Test {
protected:
    void SetUp() override {
        auto* column = new QVBoxLayout(&window);
        column->addWidget(editor);
        column->addWidget(other);
        window.show();
        // A field gets the keyboard focus only in an active window, so showing and activating come
        // before setFocus.
        QApplication::setActiveWindow(&window);
        editor->setValue(stored);
        editor->field()->setFocus();
        ASSERT_TRUE(editor->field()->hasFocus());
    }

    void receive(double number) {
        // Keeps the number as the editor sent it, while `stored` takes the clamped one: 5000 is
        // recorded as 5000 and stored as 1000.
        commits.push_back(number);
        stored = std::clamp(number, lower, upper);
        editor->setValue(stored, false);
    }

    // Focuses the field, replaces its text by `text` as typed keys, optionally presses Return, and lets
    // queued work run.
    void type(const QString& text, bool pressReturn = true) {
        editor->field()->setFocus();
        editor->field()->selectAll();
        // One Backspace over the selection empties the field, so typing an empty text leaves it
        // empty.
        QTest::keyClick(editor->field(), Qt::Key_Backspace);
        QTest::keyClicks(editor->field(), text);
        if (pressReturn) {
            QTest::keyClick(editor->field(), Qt::Key_Return);
        }
        QCoreApplication::processEvents();
    }

    void leave() {
        other->setFocus();
        QCoreApplication::processEvents();
    }

    QString text() const { return editor->field()->text(); }

    // Declared before `editor` and `other`, which are built with it as their parent; as parent it
    // also deletes them.
    QWidget window;
    std::optional<double> stored = 2;
    double lower = 1;
    double upper = 1000;
    std::vector<double> commits;
    NumberEditor* editor = new NumberEditor(
        "Scale %", [this](double v) { receive(v); }, &window);
    QLineEdit* other = new QLineEdit(&window);
};

TEST_F(NumberEditorApply, ShowsItsLabelAsCaptionAndAccessibleName) {
    EXPECT_EQ(editor->findChild<QLabel*>()->text(), "Scale %");
    EXPECT_EQ(editor->field()->accessibleName(), "Scale %");
    EXPECT_EQ(text(), "2");
    EXPECT_EQ(editor->field()->placeholderText(), "—");
    editor->setValue(std::nullopt, true);
    EXPECT_EQ(editor->field()->placeholderText(), "Mixed");
    EXPECT_EQ(text(), "");
}

TEST_F(NumberEditorApply, ReturnCommitsALenientlyTypedNumberAndReleasesTheFocus) {
    type(" 1,5 ");
    // Return commits and also releases the focus; the single entry shows that the focus loss does
    // not commit a second time.
    EXPECT_EQ(commits, std::vector<double>{1.5});
    EXPECT_EQ(stored, 1.5);
    EXPECT_EQ(text(), "1.5");
    EXPECT_FALSE(editor->field()->hasFocus());
}

TEST_F(NumberEditorApply, TextThatIsNoFiniteNumberRestoresTheValue) {
    // Each text is tried by leaving and by Return. "1e999" is beyond the range of a double, so it
    // is no finite number either.
    for (const QString typed : {"abc", "inf", "-inf", "nan", "", "1e999"}) {
        type(typed, false);
        leave();
        EXPECT_EQ(text(), "2") << typed.toStdString();
        type(typed);
        EXPECT_EQ(text(), "2") << typed.toStdString();
    }
    EXPECT_TRUE(commits.empty());
}

TEST_F(NumberEditorApply, WithoutAValueBadTextEmptiesTheFieldAndAnyNumberCommits) {
    // The editor now holds no value although `stored` is still 2, so restoring after bad text
    // means an empty field.
    editor->setValue(std::nullopt, true);
    type("letters", false);
    leave();
    EXPECT_EQ(text(), "");
    EXPECT_EQ(editor->field()->placeholderText(), "Mixed");
    EXPECT_TRUE(commits.empty());

    type("2");  // equal to nothing, so it counts
    EXPECT_EQ(commits, std::vector<double>{2});
    EXPECT_EQ(text(), "2");
}

TEST_F(NumberEditorApply, TheShownValueTypedAgainCommitsNothingAndIsReformatted) {
    editor->setValue(320);
    stored = 320;
    // "320.0" differs from the shown text but is the same number. The comparison is by value, so
    // nothing is committed and the field goes back to "320".
    type("320.0");
    EXPECT_TRUE(commits.empty());
    EXPECT_EQ(text(), "320");
    type("320,00", false);
    leave();
    EXPECT_TRUE(commits.empty());
    EXPECT_EQ(text(), "320");
}

TEST_F(NumberEditorApply, LeavingTheFieldCommitsTooOnce) {
    type("7", false);
    leave();
    EXPECT_EQ(commits, std::vector<double>{7});
    EXPECT_EQ(text(), "7");
}

TEST_F(NumberEditorApply, AClampedCommitShowsTheStoredNumberOnceTheFocusIsReleased) {
    type("5000");
    EXPECT_EQ(commits, std::vector<double>{5000});
    EXPECT_EQ(stored, 1000);
    EXPECT_FALSE(editor->field()->hasFocus());
    EXPECT_EQ(text(), "1000");
}

TEST_F(NumberEditorApply, AValueArrivingWhileTypingKeepsTheTypedText) {
    type("4", false);
    editor->setValue(9);
    // Typed text holds back the incoming 9, and Return then commits the typed 4.
    EXPECT_EQ(text(), "4");
    QTest::keyClick(editor->field(), Qt::Key_Return);
    EXPECT_EQ(commits, std::vector<double>{4});

    leave();
    editor->setValue(12);
    EXPECT_EQ(text(), "12");
}

TEST_F(NumberEditorApply, AFocusedFieldNobodyTypedInNeverUndoesAChangeMadeElsewhere) {
    editor->field()->setFocus();
    editor->setValue(40);  // a canvas drag, say, while the field holds the focus
    EXPECT_EQ(text(), "40");
    // Focus alone is no edit. Committing the earlier 2 on leaving would overwrite the 40 set from
    // outside.
    leave();
    EXPECT_TRUE(commits.empty());
    EXPECT_EQ(text(), "40");
}

TEST_F(NumberEditorApply, ResetDropsTypedText) {
    type("55", false);
    editor->reset();
    EXPECT_EQ(text(), "2");
    leave();
    EXPECT_TRUE(commits.empty());
}

TEST_F(NumberEditorApply, EscapeRevertsTheTypingAndCommitsNothing) {
    type("40", false);
    // Makes sure the typing arrived; otherwise the "2" expected after Escape would prove nothing.
    ASSERT_EQ(text(), "40");
    QTest::keyClick(editor->field(), Qt::Key_Escape);
    EXPECT_EQ(text(), "2");
    leave();
    EXPECT_TRUE(commits.empty()) << "leaving after Escape has nothing to apply";
    EXPECT_EQ(text(), "2");
}

}  // namespace
