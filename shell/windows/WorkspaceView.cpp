// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/windows/WorkspaceView.h"

#include "editor/ToolView.h"
#include "editor/views/EditorView.h"
#include "core/Workbench.h"
#include "style/MediaDrop.h"
#include "style/OrviStyle.h"
#include "shell/windows/JobSheet.h"
#include "shell/windows/PartSheet.h"
#include "shell/windows/WorkspaceHeader.h"

#include <QPainter>
#include <QVBoxLayout>

// Stacks the header over the editor and lays file dropping and the two sheets over the whole view.
// The parts are children of the view and share one workbench or tool, so they work together
// through that object and not through the view.
WorkspaceView::WorkspaceView(Workbench& workbench, ToolView& tool, std::function<void()> about,
                             QWidget* parent)
    : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    header_ = new WorkspaceHeader(workbench, std::move(about), this);
    column->addWidget(header_);
    editor_ = new EditorView(tool, this);
    // The stretch gives the editor all the height the fixed header leaves.
    column->addWidget(editor_, 1);

    // The condition is asked again during the drag and at the drop, so a job that starts in
    // between still blocks the files.
    drop_ = new MediaDrop(
        this, [&workbench] { return !workbench.busy(); },
        [&workbench](const std::vector<std::filesystem::path>& files) { workbench.open(files); });
    sheet_ = new JobSheet(workbench, this);
    partSheet_ = new PartSheet(tool, this);
}

WorkspaceView::~WorkspaceView() = default;

void WorkspaceView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), OrviStyle::ink());
}
