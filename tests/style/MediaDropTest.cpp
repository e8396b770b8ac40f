// SPDX-License-Identifier: GPL-3.0-or-later
#include "style/MediaDrop.h"

#include "style/OrviStyle.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

using Files = std::vector<std::filesystem::path>;

// A content area with a text field inside, and a drop handler recording what it receives.
class MediaDropTest : public ::testing::Test {
protected:
    // Tests the handler that lets files be dropped on a widget and anything inside it. The fixture
    // builds an area with a text field at its top and attaches a handler that asks `enabled` for
    // permission and records deliveries in `received`. Tests send enter, move, leave and drop
    // events by hand, in the order a real drag has, and watch acceptance, the outline flag and the
    // files. Delivery is queued, so it shows only after events have been processed.
    MediaDropTest() : field(new QLineEdit(&area)) {
        auto* column = new QVBoxLayout(&area);
        column->addWidget(field);
        column->addStretch();
        area.resize(300, 200);
        drop = new MediaDrop(
            &area, [this] { return enabled; }, [this](const Files& files) { received.push_back(files); });
    }

    // Builds the drag's data from raw text/uri-list lines, each ended by a carriage return and
    // line feed. The events only point at the data, so the caller must hold on to it until they
    // are sent.
    static std::unique_ptr<QMimeData> uriList(const QByteArray& lines) {
        auto data = std::make_unique<QMimeData>();
        data->setData("text/uri-list", lines);
        return data;
    }

    // Returns whether the drag would be taken. By default the source offers both copy and move, as
    // file managers commonly do.
    bool enter(QWidget* target, const QMimeData& data,
               Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction) {
        QDragEnterEvent event(QPoint(10, 10), actions, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
        return event.isAccepted();
    }

    bool move(QWidget* target, const QMimeData& data) {
        QDragMoveEvent event(QPoint(20, 20), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                             Qt::NoModifier);
        QApplication::sendEvent(target, &event);
        return event.isAccepted();
    }

    // Drops and lets the queued hand-over run; returns whether the drop was accepted and its action.
    std::pair<bool, Qt::DropAction> dropOn(QWidget* target, const QMimeData& data,
                                           Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction) {
        // The action is read after delivery because the handler may change it from the one the
        // event started with.
        QDropEvent event(QPointF(20, 20), actions, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
        QCoreApplication::processEvents();
        return {event.isAccepted(), event.dropAction()};
    }

    // Declared before the field, which is created as its child and is deleted along with it.
    QWidget area;
    QLineEdit* field;
    MediaDrop* drop = nullptr;
    bool enabled = true;
    std::vector<Files> received;
};

TEST_F(MediaDropTest, DeliversFilesInDropOrderAndSkipsWebAddresses) {
    // Four addresses go in and three files come out: the web address is passed over without
    // spoiling the rest, and %20 becomes a space.
    const auto data = uriList(
        "file:///home/ada/one.png\r\nhttps://example.com/two.png\r\nfile:///home/ada/clip%20three.mov\r\n"
        "file:///tmp/four.jpg\r\n");
    EXPECT_TRUE(enter(&area, *data));
    EXPECT_TRUE(drop->targeted());
    const auto [accepted, action] = dropOn(&area, *data);
    EXPECT_TRUE(accepted);
    // Offered copy and move, the handler settles on copy.
    EXPECT_EQ(action, Qt::CopyAction);
    EXPECT_FALSE(drop->targeted());
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0], (Files{"/home/ada/one.png", "/home/ada/clip three.mov", "/tmp/four.jpg"}));
}

TEST_F(MediaDropTest, HandOverWaitsUntilTheDropEventHasReturned) {
    const auto data = uriList("file:///a.png\r\n");
    enter(&area, *data);
    // Sent directly and not through dropOn(), which processes events and would hide the moment
    // between drop and delivery.
    QDropEvent event(QPointF(5, 5), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&area, &event);
    EXPECT_TRUE(received.empty());
    QCoreApplication::processEvents();
    EXPECT_EQ(received.size(), 1u);
}

TEST_F(MediaDropTest, DragsWithoutFileURLsAreNotTaken) {
    const auto web = uriList("https://example.com/a.gif\r\n");
    EXPECT_FALSE(enter(&area, *web));
    EXPECT_FALSE(drop->targeted());
    // A drop is sent although the drag was refused, to show that the drop checks the data for
    // itself.
    dropOn(&area, *web);

    QMimeData text;
    // Plain text that merely looks like a file address is not a file list and must not be treated
    // as one.
    text.setText("file:///looks/like/a/path.png");
    EXPECT_FALSE(enter(&area, text));
    dropOn(&area, text);
    EXPECT_TRUE(received.empty());
}

TEST_F(MediaDropTest, DisabledAreaShowsTheOutlineButRefusesTheDrop) {
    enabled = false;
    const auto data = uriList("file:///a.png\r\nfile:///b.png\r\n");
    enter(&area, *data);
    // Outline and permission are separate: the outline shows that files are over the area, even
    // when they would be refused.
    EXPECT_TRUE(drop->targeted());
    EXPECT_FALSE(move(&area, *data));
    EXPECT_TRUE(drop->targeted());
    const auto [accepted, action] = dropOn(&area, *data);
    EXPECT_FALSE(accepted);
    // A refused drop ends the drag just as an accepted one does, so the outline must go.
    EXPECT_FALSE(drop->targeted());
    EXPECT_TRUE(received.empty());

    // The condition is asked at drop time, not fixed when the drag began.
    enter(&area, *data);
    enabled = true;
    EXPECT_TRUE(move(&area, *data));
    EXPECT_TRUE(dropOn(&area, *data).first);
    // One delivery in total, from the second drop; the refused one was not held back and sent once
    // enabled.
    EXPECT_EQ(received.size(), 1u);
}

TEST_F(MediaDropTest, LeavingClearsTheOutline) {
    const auto data = uriList("file:///a.png\r\n");
    enter(&area, *data);
    // A drag that leaves sends no drop, so this event alone has to clear the outline.
    QDragLeaveEvent leave;
    QApplication::sendEvent(&area, &leave);
    EXPECT_FALSE(drop->targeted());
    EXPECT_TRUE(received.empty());
}

TEST_F(MediaDropTest, OutlineIsDrawnInAccentInsideTheInset) {
    area.show();
    const auto data = uriList("file:///a.png\r\n");
    enter(&area, *data);
    const QImage image = area.grab().toImage();
    // Two thirds down, row 133 of 200, is below the text field and away from the corners, so the
    // row crosses only the outline's left side.
    const int y = image.height() * 2 / 3;
    // Column 4 is on the line, while 1 and 6 are not: the line is set in from the edge and is
    // thinner than that gap.
    EXPECT_EQ(image.pixelColor(4, y).rgb(), OrviStyle::accent().rgb());
    EXPECT_NE(image.pixelColor(1, y).rgb(), OrviStyle::accent().rgb());
    EXPECT_NE(image.pixelColor(6, y).rgb(), OrviStyle::accent().rgb());
}

TEST_F(MediaDropTest, FilesDroppedOnATextFieldGoToTheReceiverNotTheField) {
    const auto data = uriList("file:///a.png\r\n");
    // The text gives the field something it could insert by itself. Its staying empty proves that
    // the drop was taken from it.
    data->setText("/a.png");
    EXPECT_TRUE(enter(field, *data));
    EXPECT_TRUE(dropOn(field, *data).first);
    EXPECT_TRUE(field->text().isEmpty());
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0], Files{"/a.png"});
}

TEST_F(MediaDropTest, NeverAcceptsAMoveThatWouldDeleteTheSource) {
    const auto data = uriList("file:///a.png\r\n");
    // After an accepted move the source may delete its files, so a drag that offers nothing else
    // is refused and shows no outline.
    EXPECT_FALSE(enter(&area, *data, Qt::MoveAction));
    EXPECT_FALSE(drop->targeted());
    EXPECT_FALSE(dropOn(&area, *data, Qt::MoveAction).first);
    EXPECT_TRUE(received.empty());

    EXPECT_TRUE(enter(&area, *data, Qt::MoveAction | Qt::LinkAction));
    // With copy not on offer, link is chosen over move, and the file is still delivered.
    EXPECT_EQ(dropOn(&area, *data, Qt::MoveAction | Qt::LinkAction).second, Qt::LinkAction);
    EXPECT_EQ(received.size(), 1u);
}

TEST_F(MediaDropTest, WidgetsOutsideTheAreaAreLeftAlone) {
    QLineEdit outside;
    const auto data = uriList("file:///a.png\r\n");
    // The result is ignored, as a text field may treat a drag in its own way. Only the handler's
    // silence matters here.
    enter(&outside, *data);
    EXPECT_FALSE(drop->targeted());
    dropOn(&outside, *data);
    EXPECT_TRUE(received.empty());
}

}  // namespace
