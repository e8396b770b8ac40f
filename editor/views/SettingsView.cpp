// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/views/SettingsView.h"

#include "editor/ToolView.h"
#include "editor/views/SettingsCanvasCard.h"
#include "editor/views/SettingsExportCard.h"
#include "editor/views/SettingsFramesCard.h"
#include "editor/views/SettingsLoopCard.h"
#include "editor/views/SettingsTimingCard.h"
#include "core/Workbench.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

// Stacks the five cards in a scroll area, pins the export area below it and refreshes them all on
// each notification from the tool or the workbench. An event filter on the viewport keeps the
// export area as wide as the cards, and the same filter on the input controls hands stray wheel
// turns to the scroll bar. The subscriptions come last, once every card exists.
SettingsView::SettingsView(ToolView& tool, QWidget* parent)
    : QWidget(parent), tool_(tool), scroll_(new QScrollArea(this)) {
    setFixedWidth(columnWidth);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    auto* content = new QWidget(scroll_);
    content->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, trailingSpace, 0);
    column->setSpacing(cardSpacing);
    canvas_ = new SettingsCanvasCard(tool, content);
    frames_ = new SettingsFramesCard(tool, content);
    timing_ = new SettingsTimingCard(tool, content);
    loop_ = new SettingsLoopCard(tool, content);
    export_ = new SettingsExportCard(tool, content);
    for (QWidget* card :
         {static_cast<QWidget*>(canvas_), static_cast<QWidget*>(frames_), static_cast<QWidget*>(timing_),
          static_cast<QWidget*>(loop_), static_cast<QWidget*>(export_)}) {
        column->addWidget(card);
    }
    // Takes up spare height, so that the cards stay together at the top.
    column->addStretch(1);
    scroll_->setWidget(content);
    scroll_->viewport()->setAutoFillBackground(false);

    // The export area sits under the column, as wide as the cards, so that saving never needs scrolling.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(cardSpacing);
    layout->addWidget(scroll_, 1);
    pinnedRow_ = new QHBoxLayout;
    // Adding the widget to this layout makes it a child of the view, outside the scrolled content.
    pinnedRow_->addWidget(export_->pinned());
    layout->addLayout(pinnedRow_);
    // The cards' width depends on the scroll bar's, which its style sheet may change.
    scroll_->viewport()->installEventFilter(this);
    alignPinned();

    // The search covers only controls that exist by now, so it has to follow the making of the
    // cards.
    for (QWidget* control : findChildren<QWidget*>()) {
        if (qobject_cast<QComboBox*>(control) || qobject_cast<QAbstractSlider*>(control) ||
            qobject_cast<QAbstractSpinBox*>(control)) {
            // StrongFocus leaves out focus by wheel; otherwise a wheel turn could focus the
            // control and so pass the hasFocus() test in eventFilter().
            control->setFocusPolicy(Qt::StrongFocus);
            control->installEventFilter(this);
        }
    }

    toolSubscription_ = tool_.observers().subscribe([this] { refresh(); });
    workbenchSubscription_ = tool_.workbench().observers().subscribe([this] { refresh(); });
}

SettingsView::~SettingsView() {
    // No notification may reach the cards while they are being destroyed.
    toolSubscription_.reset();
    workbenchSubscription_.reset();
}

void SettingsView::alignPinned() {
    // The difference in width is the scroll bar's. With a bar of 12, the margin is 284 - 272 + 4 =
    // 16, which leaves 268, as wide as the cards.
    pinnedRow_->setContentsMargins(0, 0, scroll_->width() - scroll_->viewport()->width() + trailingSpace, 0);
}

bool SettingsView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == scroll_->viewport() && event->type() == QEvent::Resize) {
        alignPinned();
    }
    if (event->type() == QEvent::Wheel) {
        auto* control = qobject_cast<QWidget*>(watched);
        // Controls in the pinned export area are not inside the scrolled widget, so they keep
        // their own wheel handling.
        if (control && scroll_->widget()->isAncestorOf(control) && !control->hasFocus()) {
            QCoreApplication::sendEvent(scroll_->verticalScrollBar(), event);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void SettingsView::refresh() {
    if (refreshing_) {
        again_ = true;
        return;
    }
    refreshing_ = true;
    do {
        // Cleared before the cards run, so that a nested call from any of them, which only sets
        // the flag, leads to another full round.
        again_ = false;
        canvas_->refresh();
        frames_->refresh();
        timing_->refresh();
        loop_->refresh();
        export_->refresh();
    } while (again_);
    refreshing_ = false;
}
