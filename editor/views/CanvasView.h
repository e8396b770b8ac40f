// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QPoint>
#include <QWidget>

#include <optional>

#include "editor/views/CanvasGeometry.h"
#include "platform/Picture.h"
#include "core/Observers.h"
#include "core/Uuid.h"

class ToolView;
class WorkspaceDropZone;

// The canvas area: the displayed frame on the canvas, drawn as large as the area allows, over a
// checkerboard or the background colour, from the picture the editor's CanvasPictures gives for its size
// on screen (its preview until the sharper picture arrives). The selected frame gets a box to move it and
// four corner handles to scale it (not during playback). Without a frame to show, the drop zone.
class CanvasView final : public QWidget {
public:
    static constexpr double minimumDrag = 10;  // points the pointer moves before a gesture starts
    static constexpr int checkerCell = 12;
    static constexpr double checkerDark = 0.22;  // white levels of the two checkerboard greys
    static constexpr double checkerLight = 0.29;

    // `tool` must outlive the view.
    explicit CanvasView(ToolView& tool, QWidget* parent = nullptr);
    ~CanvasView() override;

    // Where the canvas and the displayed frame lie now; nothing without a displayed frame.
    std::optional<CanvasGeometry> canvasGeometry() const;
    // Whether the selection box and its handles are shown.
    bool showsSelection() const;
    // Whether the last paint drew the displayed frame as sharp as it will get at its size.
    bool paintedSharp() const noexcept { return paintedSharp_; }

    WorkspaceDropZone* dropZone() const noexcept { return dropZone_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void refresh();
    void updateCursor(QPointF point);
    // `picture` at `size` device pixels, scaled (or only converted) once per picture and size.
    const QImage& scaledPicture(const SharedPicture& picture, QSize size);

    ToolView& tool_;
    WorkspaceDropZone* dropZone_;
    Subscription subscription_;
    Subscription pictureSubscription_;

    // A press on the box or a handle: what it grabbed and where.
    struct Press {
        std::optional<int> corner;  // nothing: the box
        Uuid frame;
        QPointF at;
        double scale = 1;
        bool dragging = false;  // moved at least the minimum distance
    };
    std::optional<Press> press_;

    struct Preview {
        SharedPicture source;
        QSize size;
        QImage image;
    };
    Preview preview_;
    QImage checkerboard_;
    bool paintedSharp_ = false;
};
