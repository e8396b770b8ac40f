// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/views/FilmstripList.h"

#include "editor/ToolView.h"
#include "editor/views/FilmstripDelegate.h"
#include "editor/views/FilmstripModel.h"
#include "editor/views/ScrollIndicators.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QDrag>
#include <QItemSelection>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>

#include <algorithm>
#include <optional>

namespace {

// A plain-text drag that is not a file drag: file drags belong to the window's drop target.
bool isRowDrag(const QMimeData* data) {
    // A file drag may carry text beside its URLs, so the presence of URLs rules it out.
    return data != nullptr && data->hasText() && !data->hasUrls();
}

// How close to the top or bottom edge a drag scrolls the list, and by how much per move.
constexpr int kAutoScrollMargin = 24;
constexpr int kAutoScrollStep = 12;

}  // namespace

// The list leaves the order and the selection of frames to the editor. Input becomes calls on
// `tool`, the model picks up the outcome, and its signals come back here to refresh the mirrored
// selection and reveal new rows.
FilmstripList::FilmstripList(ToolView& tool, FilmstripModel& model, QWidget* parent)
    : QListView(parent),
      tool_(tool),
      model_(model),
      runDrag_([](QDrag& drag) { drag.exec(Qt::MoveAction); }) {
    setModel(&model_);
    setItemDelegate(new FilmstripDelegate(this));
    // Lets the view measure one row for all of them; this holds because
    // FilmstripDelegate::rowHeight() does not depend on the row.
    setUniformItemSizes(true);
    // Keeps the view from changing its selection on clicks and keys. mirrorSelection() writes to
    // the selection model directly, which this mode does not prevent.
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFrameShape(QFrame::NoFrame);
    setDragEnabled(false);  // rows start their own drags
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    styleScrollIndicators(*this);
    verticalScrollBar()->setSingleStep(FilmstripDelegate::rowHeight() / 2);

    // Selection changes arrive as dataChanged and reorderings as layoutChanged. After inserting or
    // removing rows the model also emits dataChanged for the rows it has, so those cases are
    // covered too.
    connect(&model_, &QAbstractItemModel::dataChanged, this, [this] { mirrorSelection(); });
    connect(&model_, &QAbstractItemModel::layoutChanged, this, [this] { mirrorSelection(); });
    connect(&model_, &QAbstractItemModel::modelReset, this, [this] { mirrorSelection(); });
    connect(&model_, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) { revealRows(first, last); });
    // The model may already hold rows, and their selection was never signalled to this list.
    mirrorSelection();
}

void FilmstripList::setDragRunner(DragRunner runner) {
    runDrag_ = std::move(runner);
}

QMenu* FilmstripList::menuForRow(int row, QWidget* parent) {
    // The actions capture the id instead of the row, because rows can shift while the menu is
    // open.
    const Uuid id = model_.idAt(row);
    if (id == Uuid()) {
        return nullptr;
    }
    auto* menu = new QMenu(parent);
    menu->addAction(QStringLiteral("Move Up"), this, [this, id] { tool_.nudge(id, -1); });
    menu->addAction(QStringLiteral("Move Down"), this, [this, id] { tool_.nudge(id, +1); });
    return menu;
}

void FilmstripList::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    setFocus(Qt::MouseFocusReason);
    // Nothing is selected on the press. It notes the row (-1 beside the rows) and the place; the
    // distance moved or the release then decides between drag and click.
    pressedRow_ = indexAt(event->position().toPoint()).row();
    pressedAt_ = event->position().toPoint();
    event->accept();
}

void FilmstripList::mouseMoveEvent(QMouseEvent* event) {
    if (pressedRow_ < 0 || !(event->buttons() & Qt::LeftButton)) {
        event->ignore();
        return;
    }
    // The distance is the sum of both axes: 6 to the right and 5 down count as 11.
    if ((event->position().toPoint() - pressedAt_).manhattanLength() >= QApplication::startDragDistance()) {
        const int row = pressedRow_;
        pressedRow_ = -1;  // a drag, not a click
        startRowDrag(row);
    }
    event->accept();
}

void FilmstripList::mouseReleaseEvent(QMouseEvent* event) {
    const int row = pressedRow_;
    pressedRow_ = -1;
    // A click needs its release on the row that was pressed. After a drag has started the row is
    // already -1, so its release selects nothing.
    if (event->button() != Qt::LeftButton || row < 0 || indexAt(event->position().toPoint()).row() != row) {
        event->ignore();
        return;
    }
    const Qt::KeyboardModifiers keys = event->modifiers();
    // The row becomes the starting point for the keys even if Ctrl takes it out of the selection.
    cursor_ = model_.idAt(row);
    tool_.select(cursor_, keys.testFlag(Qt::ShiftModifier), keys.testFlag(Qt::ControlModifier));
    event->accept();
}

int FilmstripList::cursorRow() const {
    const int count = model_.rowCount();
    auto rowOf = [this, count](const Uuid& id) {
        for (int row = 0; row < count; ++row) {
            if (model_.idAt(row) == id) {
                return row;
            }
        }
        return -1;
    };
    // The cursor is kept as an id, so it follows its frame through a reorder. Once that frame is
    // gone the lookup gives -1 and the next candidate is tried.
    if (int row = rowOf(cursor_); row >= 0) {
        return row;
    }
    if (const std::optional<Uuid>& anchor = tool_.anchor()) {
        if (int row = rowOf(*anchor); row >= 0) {
            return row;
        }
    }
    for (int row = 0; row < count; ++row) {
        if (tool_.selection().contains(model_.idAt(row))) {
            return row;
        }
    }
    return -1;
}

void FilmstripList::keyPressEvent(QKeyEvent* event) {
    // Arrow keys on the number pad carry the keypad modifier, and Shift extends the selection, so
    // neither counts as a foreign modifier.
    const Qt::KeyboardModifiers others = event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    const int count = model_.rowCount();
    const int from = cursorRow();
    int to = -1;
    switch (event->key()) {
        case Qt::Key_Up:
            // Without a starting row, Up enters the list at its end and Down at its beginning.
            // With five rows that is row 4 and row 0; from row 0, Up stays at 0.
            to = from < 0 ? count - 1 : std::max(0, from - 1);
            break;
        case Qt::Key_Down:
            to = from < 0 ? 0 : std::min(count - 1, from + 1);
            break;
        case Qt::Key_Home:
            to = 0;
            break;
        case Qt::Key_End:
            to = count - 1;
            break;
        default:
            QListView::keyPressEvent(event);
            return;
    }
    // The four keys are consumed even when another modifier, such as Ctrl, keeps them from moving
    // anything.
    event->accept();
    if (others != Qt::NoModifier || to < 0) {
        return;
    }
    cursor_ = model_.idAt(to);
    tool_.select(cursor_, event->modifiers().testFlag(Qt::ShiftModifier));
    scrollTo(model_.index(to), QAbstractItemView::EnsureVisible);
}

void FilmstripList::revealRows(int first, int last) {
    // As many of the new rows as fit, the first of them always.
    scrollTo(model_.index(last), QAbstractItemView::EnsureVisible);
    // Has to come second: when the new rows are taller than the view, this scrolls the last one
    // out again in favour of the first.
    scrollTo(model_.index(first), QAbstractItemView::EnsureVisible);
}

void FilmstripList::mouseDoubleClickEvent(QMouseEvent* event) {
    // A double click is two clicks on the row, each a select().
    mousePressEvent(event);
}

void FilmstripList::paintEvent(QPaintEvent* event) {
    // Thumbnails are scaled for the screen the list is on; moving to another screen makes them again.
    model_.setDevicePixelRatio(devicePixelRatioF());
    // Painting fetches the thumbnails from the model, so the pixel ratio must be set before this
    // call.
    QListView::paintEvent(event);
}

void FilmstripList::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = menuForRow(indexAt(event->pos()).row(), this);
    if (menu == nullptr) {
        event->ignore();
        return;
    }
    // popup() returns at once, so the menu outlives this function and has to delete itself when it
    // closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
    event->accept();
}

void FilmstripList::startRowDrag(int row) {
    const Uuid id = model_.idAt(row);
    if (id == Uuid()) {
        return;
    }
    // Must precede the drag: dropEvent() passes only the target row's id to reorder(), which
    // relies on the editor knowing what is being moved.
    tool_.beginDrag(id);
    auto* payload = new QMimeData;
    // The text is what makes isRowDrag() recognise the payload; its content is not evaluated on
    // the drop.
    payload->setText(QString::fromStdString(id.text()));
    QDrag drag(this);
    drag.setMimeData(payload);
    const QModelIndex index = model_.index(row);
    const QRect rect = visualRect(index);
    // Sized in device pixels: a row of 200 by 50 points at a ratio of 2 needs 400 by 100.
    QPixmap picture(rect.size() * devicePixelRatioF());
    picture.setDevicePixelRatio(devicePixelRatioF());
    picture.fill(Qt::transparent);
    viewport()->render(&picture, {}, QRegion(rect));
    drag.setPixmap(picture);
    // Both points are in viewport coordinates. A press at (30, 70) on a row starting at (0, 50)
    // gives (30, 20), so the picture hangs from where it was grabbed.
    drag.setHotSpot(pressedAt_ - rect.topLeft());
    // `drag` ends with this function, so a runner must finish with it before returning.
    runDrag_(drag);
}

void FilmstripList::dragEnterEvent(QDragEnterEvent* event) {
    if (!isRowDrag(event->mimeData())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
}

void FilmstripList::dragMoveEvent(QDragMoveEvent* event) {
    if (!isRowDrag(event->mimeData())) {
        event->ignore();
        return;
    }
    const int y = event->position().toPoint().y();
    QScrollBar* bar = verticalScrollBar();
    // In a viewport 300 high, a pointer at 10 scrolls up and one at 280 scrolls down, since 280
    // lies beyond 300 - 24 = 276. The scroll bar limits the value to its range.
    if (y < kAutoScrollMargin) {
        bar->setValue(bar->value() - kAutoScrollStep);
    } else if (y > viewport()->height() - kAutoScrollMargin) {
        bar->setValue(bar->value() + kAutoScrollStep);
    }
    // Tested after scrolling, so that the answer fits the row now under the pointer.
    if (indexAt(event->position().toPoint()).isValid()) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void FilmstripList::dragLeaveEvent(QDragLeaveEvent* event) {
    event->accept();
}

void FilmstripList::dropEvent(QDropEvent* event) {
    const QModelIndex index = indexAt(event->position().toPoint());
    if (!isRowDrag(event->mimeData()) || !index.isValid()) {
        event->ignore();
        return;
    }
    // The dropped text is not read: the moving frame is the one the editor remembers.
    if (tool_.reorder(model_.idAt(index.row()))) {
        event->acceptProposedAction();
    } else {
        // Tells the drag source that nothing was moved.
        event->setDropAction(Qt::IgnoreAction);
        event->ignore();
    }
}

void FilmstripList::mirrorSelection() {
    QItemSelectionModel* selection = selectionModel();
    if (selection == nullptr) {
        return;
    }
    QItemSelection rows;
    int first = -1;
    const int count = model_.rowCount();
    // Runs one step past the last row to close a run that reaches the end. With rows 1, 2 and 4 of
    // five selected, the runs are 1 to 2 and 4 to 4, the latter closed at row 5.
    for (int row = 0; row <= count; ++row) {
        const bool on = row < count && model_.index(row).data(FilmstripModel::SelectedRole).toBool();
        if (on && first < 0) {
            first = row;
        } else if (!on && first >= 0) {
            rows.select(model_.index(first), model_.index(row - 1));
            first = -1;
        }
    }
    selection->select(rows, QItemSelectionModel::ClearAndSelect);
}
