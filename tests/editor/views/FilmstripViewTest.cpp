// SPDX-License-Identifier: GPL-3.0-or-later
#include <QDrag>
#include <QFont>
#include <QFontMetrics>
#include <QDropEvent>
#include <QItemSelectionModel>
#include <QMenu>
#include <QMimeData>
#include <QPersistentModelIndex>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "editor/views/FilmstripDelegate.h"
#include "editor/views/FilmstripList.h"
#include "editor/views/FilmstripModel.h"
#include "editor/views/FilmstripView.h"
#include "style/OrviButton.h"
#include "tests/editor/views/ViewFixture.h"

#include <QLabel>

namespace {

// Checks the list of frames beside the canvas: its texts, selection by mouse and keyboard,
// reordering, thumbnails and scrolling. Input goes to the list or its viewport as Qt events, and
// the result is read from the editor, which holds the frames and the selection, or from the model
// that presents them as rows. Most tests name frames by letters, so an order or a selection can be
// compared as a string such as "A B C".
TEST(FilmstripTexts, TitleDurationAndCaption) {
    EXPECT_EQ(FilmstripModel::title(4, "a.png"), QStringLiteral("5 · a.png"));
    EXPECT_EQ(FilmstripModel::title(2, "clip.mov"), QStringLiteral("3 · clip.mov"));
    // Durations keep three significant digits and drop trailing zeros: 1 / 15 = 0.06666… reads
    // 0.0667, while 12.5 stays as it is.
    const std::vector<std::pair<double, const char*>> durations{
        {1.0, "1 s"},   {1.0 / 15, "0.0667 s"}, {12.5, "12.5 s"},
        {0.5, "0.5 s"}, {2.0 / 3, "0.667 s"},   {163, "163 s"},
    };
    for (const auto& [seconds, text] : durations) {
        EXPECT_EQ(FilmstripModel::duration(seconds), QString::fromUtf8(text)) << seconds;
    }
    EXPECT_EQ(FilmstripView::caption(12, 3), QStringLiteral("12 frames · 3 selected"));
}

class Filmstrip : public ViewTest {
protected:
    void SetUp() override { show(view, QSize(202, 700)); }

    // visualRect() answers in viewport coordinates, so the point fits events sent to viewport()
    // and not to the list itself. It is worked out anew on each call because rows move.
    QPoint rowCentre(int row) const { return view.list()->visualRect(view.model()->index(row)).center(); }
    QWidget* viewport() const { return view.list()->viewport(); }
    void click(int row, Qt::KeyboardModifiers keys = {}) {
        QTest::mouseClick(viewport(), Qt::LeftButton, keys, rowCentre(row));
    }

    FilmstripView view{editor};
};

TEST_F(Filmstrip, EmptyShowsNoRowsAndDisablesTheButtons) {
    EXPECT_EQ(view.model()->rowCount(), 0);
    EXPECT_EQ(view.captionLabel()->text(), QStringLiteral("0 frames · 0 selected"));
    EXPECT_FALSE(view.duplicateButton()->isEnabled());
    EXPECT_FALSE(view.deleteButton()->isEnabled());
}

TEST_F(Filmstrip, ClicksSelectWithShiftAndCtrl) {
    frames({"A", "B", "C", "D", "E"});
    click(2);
    EXPECT_EQ(selected(), "C");
    // The plain click on C set the anchor, so Shift takes the range from A to C. The Ctrl clicks
    // below each toggle one row and leave the others alone.
    click(0, Qt::ShiftModifier);
    EXPECT_EQ(selected(), "A B C");
    click(4, Qt::ControlModifier);
    EXPECT_EQ(selected(), "A B C E");
    click(1, Qt::ControlModifier);
    EXPECT_EQ(selected(), "A C E");
    EXPECT_EQ(view.captionLabel()->text(), QStringLiteral("5 frames · 3 selected"));

    // The view's own selection mirrors the editor's for assistive tools.
    QItemSelectionModel* mirror = view.list()->selectionModel();
    EXPECT_TRUE(mirror->isRowSelected(0));
    EXPECT_FALSE(mirror->isRowSelected(1));
    EXPECT_TRUE(mirror->isRowSelected(4));
    EXPECT_TRUE(view.model()->index(2).data(FilmstripModel::SelectedRole).toBool());
}

TEST_F(Filmstrip, ButtonsFollowTheSelection) {
    frames({"A", "B", "C"});
    editor.select(ids["A"]);  // the import selected A already; start from nothing
    // The third argument toggles, which takes A out again and leaves nothing selected.
    editor.select(ids["A"], false, true);
    EXPECT_FALSE(view.duplicateButton()->isEnabled());
    click(1);
    ASSERT_TRUE(view.duplicateButton()->isEnabled());
    ASSERT_TRUE(view.deleteButton()->isEnabled());
    QTest::mouseClick(view.duplicateButton(), Qt::LeftButton);
    EXPECT_EQ(view.model()->rowCount(), 4);
    // After duplicating, a single frame is selected, so the Delete click below removes just one
    // and three remain.
    EXPECT_EQ(view.captionLabel()->text(), QStringLiteral("4 frames · 1 selected"));
    EXPECT_EQ(view.model()->index(2).data(FilmstripModel::TitleRole).toString(), QStringLiteral("3 · B.png"));
    QTest::mouseClick(view.deleteButton(), Qt::LeftButton);
    EXPECT_EQ(order(), "A B C");
    EXPECT_FALSE(view.deleteButton()->isEnabled());
}

TEST_F(Filmstrip, DeleteKeyRemovesTheSelectionAndNothingWithoutOne) {
    frames({"A", "B", "C", "D"});
    selectOnly({"B", "D"});
    QTest::keyClick(viewport(), Qt::Key_Delete);
    EXPECT_EQ(order(), "A C");
    EXPECT_EQ(view.model()->rowCount(), 2);

    const Uuid revision = editor.revision();
    // Deleting B and D left nothing selected, so this key has nothing to act on.
    QTest::keyClick(viewport(), Qt::Key_Backspace);
    EXPECT_EQ(order(), "A C");
    EXPECT_EQ(editor.revision(), revision);  // not even a change

    selectOnly({"A"});
    QTest::keyClick(viewport(), Qt::Key_Delete, Qt::ShiftModifier);  // only without modifiers
    EXPECT_EQ(order(), "A C");
    QTest::keyClick(viewport(), Qt::Key_Backspace);
    EXPECT_EQ(order(), "C");
}

TEST_F(Filmstrip, RowDragReordersAndADropOnItselfIsNotHandled) {
    frames({"A", "B", "C", "D"});
    struct Case {
        int from;
        int to;
        const char* order;
        bool handled;
    };
    // The cases build on each other: each starts from the order the one before left. A dropped on
    // C moves down and lands behind it, B C A D; D dropped on C moves up and lands in front, B D C
    // A. The last drops C on itself.
    const std::vector<Case> cases{{0, 2, "B C A D", true}, {3, 1, "B D C A", true}, {2, 2, "B D C A", false}};
    for (const Case& c : cases) {
        std::optional<Uuid> seen;
        QString text;
        bool accepted = false;
        // The runner takes the place of the drag's own event loop, which would otherwise wait for
        // a real mouse. It is called from within drag() below and plays the target's side of the
        // gesture.
        view.list()->setDragRunner([&](QDrag& drag) {
            seen = editor.dragged();
            text = drag.mimeData()->text();
            const QPointF at = rowCentre(c.to);
            // The enter event comes before the drop, as in a real drag. sendEvent() delivers at
            // once, so the accepted flag can be read right after it.
            QDragEnterEvent enter(at.toPoint(), Qt::MoveAction, drag.mimeData(), Qt::LeftButton, {});
            QCoreApplication::sendEvent(viewport(), &enter);
            QDropEvent drop(at, Qt::MoveAction, drag.mimeData(), Qt::LeftButton, {});
            QCoreApplication::sendEvent(viewport(), &drop);
            accepted = drop.isAccepted();
        });
        // Read before the drag, because afterwards the row may hold another frame.
        const Uuid moving = view.model()->idAt(c.from);
        // The 20 points only get the drag started; where the row lands is decided by the drop
        // position in the runner.
        drag(viewport(), rowCentre(c.from), rowCentre(c.from) + QPoint(0, 20));
        EXPECT_EQ(seen, moving) << c.order;
        EXPECT_EQ(text, QString::fromStdString(moving.text()));
        EXPECT_EQ(accepted, c.handled) << c.order;
        EXPECT_EQ(order(), c.order);
        // The dragged frame is forgotten afterwards even when the drop was not handled.
        EXPECT_EQ(editor.dragged(), std::nullopt);
    }
}

TEST_F(Filmstrip, FileDragsAreLeftToTheWindow) {
    frames({"A", "B"});
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(QStringLiteral("/in/x.png"))});
    // The list's own drags carry text as well, so a file drag that also has text checks that text
    // alone is not enough to be taken for a row.
    files.setText(QStringLiteral("/in/x.png"));
    QDragEnterEvent enter(rowCentre(0), Qt::CopyAction, &files, Qt::LeftButton, {});
    QCoreApplication::sendEvent(viewport(), &enter);
    EXPECT_FALSE(enter.isAccepted());
}

TEST_F(Filmstrip, ContextMenuMovesTheRowUpAndDown) {
    frames({"A", "B", "C"});
    // Without a parent the menu belongs to the caller, hence the unique_ptr.
    std::unique_ptr<QMenu> menu(view.list()->menuForRow(0, nullptr));
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions()[0]->text(), QStringLiteral("Move Up"));
    EXPECT_EQ(menu->actions()[1]->text(), QStringLiteral("Move Down"));
    menu->actions()[0]->trigger();  // the first row cannot move up
    EXPECT_EQ(order(), "A B C");
    menu->actions()[1]->trigger();
    EXPECT_EQ(order(), "B A C");
    // Row 3 lies past the last of three rows, and there is no menu for it.
    EXPECT_EQ(view.list()->menuForRow(3, nullptr), nullptr);
}

TEST_F(Filmstrip, RowsKeepTheirIdentityWhenFramesMove) {
    frames({"A", "B", "C", "D"});
    FilmstripModel& model = *view.model();
    // Persistent indexes follow a row only if the model reports moves, insertions and removals one
    // by one. A model reset would invalidate them and lose the view's place in the list.
    const QPersistentModelIndex c(model.index(2));
    const QPersistentModelIndex a(model.index(0));
    // reorder() moves the frame named by beginDrag(), so the two calls belong together in this
    // order.
    editor.beginDrag(ids["C"]);
    ASSERT_TRUE(editor.reorder(ids["A"]));  // C A B D
    EXPECT_EQ(c.row(), 0);
    EXPECT_EQ(a.row(), 1);
    // The number in a title comes from the row's present position, so it changes although the
    // frame is the same.
    EXPECT_EQ(model.index(0).data(FilmstripModel::TitleRole).toString(), QStringLiteral("1 · C.png"));

    selectOnly({"B"});
    editor.remove();  // C A D
    EXPECT_EQ(c.row(), 0);
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.index(2).data(FilmstripModel::TitleRole).toString(), QStringLiteral("3 · D.png"));

    selectOnly({"A"});
    editor.duplicate();  // C A A′ D
    EXPECT_EQ(model.rowCount(), 4);
    // The copy went in behind A, below C, so C's row stays at 0.
    EXPECT_EQ(c.row(), 0);
    EXPECT_EQ(model.idAt(2), editor.frames()[2].id);
}

TEST_F(Filmstrip, ThumbnailFitsTheBoxOnBlackAndIsMadeOnce) {
    mediafakes::FakeImage wide;
    wide.properties = ImageProperties{200, 50, std::nullopt};
    wide.uprightWidth = 200;
    wide.uprightHeight = 50;
    wide.colour = {200, 100, 50, 255};
    media.images.files["/in/wide.png"] = wide;
    import({"/in/wide.png"});

    const QModelIndex row = view.model()->index(0);
    const QImage first = row.data(FilmstripModel::ThumbnailRole).value<QImage>();
    const QImage again = row.data(FilmstripModel::ThumbnailRole).value<QImage>();
    // Equal cache keys mean that both images share the same pixels, so the second request did not
    // build a new thumbnail.
    EXPECT_EQ(first.cacheKey(), again.cacheKey());
    ASSERT_EQ(first.size(), QSize(53, 39));
    // 200 × 50 fitted into 53 × 39 is 53 wide and about 13 high, centred: black above and below.
    EXPECT_EQ(first.pixelColor(26, 19), QColor(200, 100, 50));
    // The picture covers roughly rows 13 to 26 of the 39, so rows 2 and 36 fall in the bars.
    EXPECT_EQ(first.pixelColor(26, 2), QColor(Qt::black));
    EXPECT_EQ(first.pixelColor(26, 36), QColor(Qt::black));
}

TEST_F(Filmstrip, ScrollsALongClipWithoutMakingEveryRow) {
    std::vector<std::filesystem::path> files;
    for (int i = 0; i < 750; ++i) {
        const std::string number = std::to_string(i);
        files.push_back(still("f" + number + ".png"));
    }
    import(files);
    ASSERT_EQ(view.model()->rowCount(), 750);
    // Lets the first rows be laid out and painted before the jump to the end, so both ends of the
    // list count towards the thumbnails below.
    QCoreApplication::processEvents();
    view.list()->scrollToBottom();
    view.repaint();
    const QModelIndex last = view.model()->index(749);
    EXPECT_TRUE(view.list()->viewport()->rect().intersects(view.list()->visualRect(last)));
    EXPECT_EQ(last.data(FilmstripModel::TitleRole).toString(), QStringLiteral("750 · f749.png"));
    // Only rows that came into view had their thumbnails made.
    EXPECT_GT(view.model()->thumbnailsMade(), 0u);
    // The bound is loose on purpose: it tells painting on demand from a pass over all 750 rows
    // without depending on the exact row height.
    EXPECT_LT(view.model()->thumbnailsMade(), 100u);
}

TEST(FilmstripTexts, LongNamesKeepTheirExtensionAndGiveWayInTheMiddle) {
    const QFontMetrics metrics(QFont(QStringLiteral("DejaVu Sans"), 10));
    const QString title = QStringLiteral("12 · memories-at-the-lake-weekend.mp4");
    // The widths below are fractions of this measured one, so the rows stay too narrow even if
    // another font is substituted.
    const int whole = metrics.horizontalAdvance(title);
    struct Row {
        QString title;
        int width;
    };
    const std::vector<Row> rows{
        {title, whole * 3 / 4},
        {title, whole * 11 / 20},
        {QStringLiteral("3 · holiday.final.version.heic"), metrics.horizontalAdvance("3 · holiday.fi.heic")},
    };
    for (const Row& row : rows) {
        const QString shown = FilmstripDelegate::elidedTitle(row.title, metrics, row.width);
        // Only the part from the last dot counts as the extension: for holiday.final.version.heic
        // that is .heic.
        const QString extension = row.title.mid(row.title.lastIndexOf('.'));
        EXPECT_TRUE(shown.endsWith(extension)) << shown.toStdString();
        EXPECT_TRUE(shown.contains(QStringLiteral("…"))) << shown.toStdString();
        EXPECT_LE(metrics.horizontalAdvance(shown), row.width) << shown.toStdString();
        EXPECT_TRUE(shown.startsWith(row.title.left(row.title.indexOf(' ')))) << "the number stays";
    }
    EXPECT_EQ(FilmstripDelegate::elidedTitle(title, metrics, 10000), title) << "a name that fits is whole";
    const QString bare = QStringLiteral("1 · a-very-long-name-without-any-extension-at-all");
    // With no extension to keep, the only promise checked is that the text fits.
    EXPECT_LE(metrics.horizontalAdvance(FilmstripDelegate::elidedTitle(bare, metrics, 80)), 80);
}

TEST_F(Filmstrip, TheFullNameIsTheRowsTooltip) {
    import({still("memories-at-the-lake-weekend.png")});
    // The tooltip is the bare file name, without the row number and never shortened.
    EXPECT_EQ(view.model()->index(0).data(Qt::ToolTipRole).toString(),
              QStringLiteral("memories-at-the-lake-weekend.png"));
}

TEST_F(Filmstrip, ArrowKeysMoveTheSelectionAndShiftExtendsIt) {
    frames({"A", "B", "C", "D", "E"});
    view.list()->setFocus();
    struct Row {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* selected;
    };
    // Each key continues from the selection the one before left. Shift moves one end and keeps the
    // anchor at C, so Shift+Up shrinks C D E to C D. A plain Up then starts from the moving end,
    // D, and gives C; from the anchor it would give B.
    const std::vector<Row> rows{
        {Qt::Key_Down, {}, "B"},  // from the first frame, selected by the import
        {Qt::Key_Down, {}, "C"},
        {Qt::Key_Down, Qt::ShiftModifier, "C D"},
        {Qt::Key_Down, Qt::ShiftModifier, "C D E"},
        {Qt::Key_Down, Qt::ShiftModifier, "C D E"},  // the end holds
        {Qt::Key_Up, Qt::ShiftModifier, "C D"},
        {Qt::Key_Up, {}, "C"},
        {Qt::Key_Home, {}, "A"},
        {Qt::Key_Up, {}, "A"},
        {Qt::Key_End, Qt::ShiftModifier, "A B C D E"},
    };
    for (const Row& row : rows) {
        QTest::keyClick(view.list(), row.key, row.modifiers);
        EXPECT_EQ(selected(), row.selected) << "after key " << row.key;
    }
    // A click also sets the place the keys start from: after B, Down gives C.
    click(1);
    QTest::keyClick(view.list(), Qt::Key_Down);
    EXPECT_EQ(selected(), "C") << "keys go on from the row clicked";
}

TEST_F(Filmstrip, KeysAndNewFramesScrollIntoView) {
    std::vector<std::filesystem::path> files;
    for (int i = 0; i < 40; ++i) {
        files.push_back(still(std::string("f").append(std::to_string(i)).append(".png")));
    }
    import(files);
    QCoreApplication::processEvents();
    // contains() asks for the entire row to be in view, where a row cut off at the edge would pass
    // intersects().
    auto visible = [this](int row) {
        return view.list()->viewport()->rect().contains(view.list()->visualRect(view.model()->index(row)));
    };
    EXPECT_TRUE(visible(0));
    view.list()->setFocus();
    QTest::keyClick(view.list(), Qt::Key_End);
    EXPECT_TRUE(visible(39));
    // Going back to the top also puts the end of the list out of view, so the last check can pass
    // only if the import scrolls.
    QTest::keyClick(view.list(), Qt::Key_Home);
    EXPECT_TRUE(visible(0));

    import({still("late.png")});
    QCoreApplication::processEvents();
    EXPECT_TRUE(visible(40)) << "the imported frame was scrolled to";
}

}  // namespace
