// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

#include <QString>
#include <QWidget>

class OrviButton;
class QLabel;

// The large drop-here panel the editor's canvas shows while there is nothing to display: the logo with
// its glow, a heading, a detail line and a primary open button, over a soft radial glow inside a dashed
// accent outline. It accepts no drops itself; the window's MediaDrop does.
class WorkspaceDropZone : public QWidget {
    Q_OBJECT

public:
    // `action` runs when the open button (titled ToolView::openTitle) is clicked.
    WorkspaceDropZone(const QString& title, const QString& detail, std::function<void()> action,
                      QWidget* parent = nullptr);

    QLabel* titleLabel() const noexcept { return title_; }
    QLabel* detailLabel() const noexcept { return detail_; }
    OrviButton* openButton() const noexcept { return open_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* title_;
    QLabel* detail_;
    OrviButton* open_;
    std::function<void()> action_;
};
