// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

#include <QWidget>

class EditorView;
class JobSheet;
class PartSheet;
class MediaDrop;
class ToolView;
class Workbench;
class WorkspaceHeader;

// The workspace window's content: the header over the editor, all of it accepting dropped files for the
// Workbench while no job runs, and the job sheet.
class WorkspaceView final : public QWidget {
public:
    // `tool` (over `workbench`) must outlive the view; `about` runs from the header's icon.
    WorkspaceView(Workbench& workbench, ToolView& tool, std::function<void()> about,
                  QWidget* parent = nullptr);
    ~WorkspaceView() override;

    WorkspaceHeader* header() const noexcept { return header_; }
    EditorView* editor() const noexcept { return editor_; }
    JobSheet* sheet() const noexcept { return sheet_; }
    PartSheet* partSheet() const noexcept { return partSheet_; }
    MediaDrop* drop() const noexcept { return drop_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    WorkspaceHeader* header_;
    EditorView* editor_;
    JobSheet* sheet_;
    PartSheet* partSheet_;
    MediaDrop* drop_;
};
