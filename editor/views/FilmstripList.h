// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/Uuid.h"

#include <QListView>
#include <QPoint>

#include <functional>

class FilmstripModel;
class QDrag;
class QMenu;
class ToolView;

// The filmstrip's scrolling list of rows. A click selects through the editor (Shift and Ctrl as the
// range and toggle keys), a row drag reorders, and each row has a "Move Up" / "Move Down" menu. Up and
// Down (Home and End) move the selection a row (to an end), Shift extending it from the anchor; the row
// moved to and rows that arrive are scrolled into view. The highlight follows the editor's selection
// only; the view's own selection mirrors it for assistive tools.
class FilmstripList final : public QListView {
public:
    // Runs a prepared row drag to its end; the default calls QDrag::exec with the move action.
    using DragRunner = std::function<void(QDrag&)>;

    // `tool` and `model` must outlive the list.
    FilmstripList(ToolView& tool, FilmstripModel& model, QWidget* parent = nullptr);

    // Replaces how row drags are run (the platform's drag loop by default).
    void setDragRunner(DragRunner runner);

    // The context menu of `row`, owned by the caller; nullptr outside the list.
    QMenu* menuForRow(int row, QWidget* parent);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void startRowDrag(int row);
    void mirrorSelection();
    // The row keys move from: the one last clicked or moved to, else the anchor's, else the first
    // selected; -1 when none of them is in the list.
    int cursorRow() const;
    void revealRows(int first, int last);

    ToolView& tool_;
    FilmstripModel& model_;
    DragRunner runDrag_;
    int pressedRow_ = -1;
    QPoint pressedAt_;
    Uuid cursor_;
};
