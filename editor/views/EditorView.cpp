// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/views/EditorView.h"

#include "editor/ToolView.h"
#include "editor/views/CanvasView.h"
#include "editor/views/FilmstripView.h"
#include "editor/views/SettingsView.h"
#include "editor/views/PlaybackBar.h"
#include "editor/views/ScrollIndicators.h"
#include "core/Workbench.h"

#include <QHBoxLayout>
#include <QHideEvent>
#include <QScrollArea>
#include <QShowEvent>
#include <QVBoxLayout>

// Builds the three columns of the editor surface, switches them on and off with the Workbench's
// busy state, and ties the estimate and playback to being on screen. The constructor creates the
// children in layout order, all on the same `tool`, then subscribes to the Workbench. From then on
// each notification runs followBusy(), which sets the children's enabled state anew from busy().
EditorView::EditorView(ToolView& tool, QWidget* parent) : QWidget(parent), tool_(tool) {
    auto* columns = new QHBoxLayout(this);
    columns->setContentsMargins(margin, margin, margin, margin);
    columns->setSpacing(columnGap);

    filmstrip_ = new FilmstripView(tool_, this);
    filmstrip_->setFixedWidth(filmstripWidth);
    columns->addWidget(filmstrip_);

    auto* centre = new QVBoxLayout;
    centre->setSpacing(playbackGap);
    canvas_ = new CanvasView(tool_, this);
    playbackBar_ = new PlaybackBar(tool_, this);
    // The stretch factor hands spare height to the canvas.
    centre->addWidget(canvas_, 1);
    centre->addWidget(playbackBar_);
    columns->addLayout(centre, 1);

    // The inspector scrolls by itself, with visible indicators in the filmstrip's look.
    inspector_ = new SettingsView(tool_, this);
    inspector_->setFixedWidth(inspectorWidth);
    styleScrollIndicators(*inspector_->scrollArea());
    columns->addWidget(inspector_);

    busySubscription_ = tool_.workbench().observers().subscribe([this] { followBusy(); });
    // Applied once here as well, so that a view built while a job runs starts out disabled.
    followBusy();
}

EditorView::~EditorView() = default;

void EditorView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A spontaneous event comes from the window system, such as a minimised window being restored,
    // and must not restart the estimate.
    if (!event->spontaneous()) {
        tool_.registerWithWorkbench();
        tool_.restartEstimate();
    }
}

void EditorView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (!event->spontaneous()) {
        tool_.stop();
        tool_.cancelEstimate();
    }
}

void EditorView::followBusy() {
    // Children only, so that the window's drop target above stays enabled and can refuse drops itself.
    const bool enabled = !tool_.workbench().busy();
    filmstrip_->setEnabled(enabled);
    canvas_->setEnabled(enabled);
    playbackBar_->setEnabled(enabled);
    inspector_->setEnabled(enabled);
}
