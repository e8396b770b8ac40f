#include "editor/views/SettingsView.h"

#include "editor/ToolView.h"
#include "editor/views/SettingsCanvasCard.h"
#include "editor/views/SettingsExportCard.h"
#include "editor/views/SettingsFramesCard.h"
#include "editor/views/SettingsLoopCard.h"
#include "editor/views/SettingsTimingCard.h"
#include "shell/core/Workbench.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QScrollBar>
#include <QVBoxLayout>

SettingsView::SettingsView(ToolView& tool, QWidget* parent) : QScrollArea(parent), tool_(tool) {
    setFixedWidth(columnWidth);
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    auto* content = new QWidget(this);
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
    column->addStretch(1);
    setWidget(content);
    viewport()->setAutoFillBackground(false);

    for (QWidget* control : content->findChildren<QWidget*>()) {
        if (qobject_cast<QComboBox*>(control) || qobject_cast<QAbstractSlider*>(control) ||
            qobject_cast<QAbstractSpinBox*>(control)) {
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

bool SettingsView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Wheel) {
        auto* control = qobject_cast<QWidget*>(watched);
        if (control && widget()->isAncestorOf(control) && !control->hasFocus()) {
            QCoreApplication::sendEvent(verticalScrollBar(), event);
            return true;
        }
    }
    return QScrollArea::eventFilter(watched, event);
}

void SettingsView::refresh() {
    if (refreshing_) {
        again_ = true;
        return;
    }
    refreshing_ = true;
    do {
        again_ = false;
        canvas_->refresh();
        frames_->refresh();
        timing_->refresh();
        loop_->refresh();
        export_->refresh();
    } while (again_);
    refreshing_ = false;
}
