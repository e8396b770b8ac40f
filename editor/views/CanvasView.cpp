// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/views/CanvasView.h"

#include "editor/CanvasPictures.h"
#include "editor/ToolView.h"
#include "media/GIFMedia.h"
#include "core/Workbench.h"
#include "style/OrviStyle.h"
#include "style/WorkspaceDropZone.h"

#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace {

// `level` runs from 0 for black to 1 for white.
QColor grey(double level) {
    return QColor::fromRgbF(static_cast<float>(level), static_cast<float>(level), static_cast<float>(level));
}

// Two cells by two: a brush of it tiles the checkerboard from wherever its origin is set.
QImage checkerTile(double devicePixelRatio) {
    const int cell = CanvasView::checkerCell;
    // Sized in device pixels while painting stays in view points. A cell of 8 at ratio 2 would
    // give a 32 × 32 image that still covers 16 × 16 points.
    QImage tile(QSize(2 * cell, 2 * cell) * devicePixelRatio, QImage::Format_ARGB32_Premultiplied);
    tile.setDevicePixelRatio(devicePixelRatio);
    tile.fill(grey(CanvasView::checkerDark));
    QPainter painter(&tile);
    painter.fillRect(QRectF(cell, 0, cell, cell), grey(CanvasView::checkerLight));
    painter.fillRect(QRectF(0, cell, cell, cell), grey(CanvasView::checkerLight));
    return tile;
}

// Corners 0 and 3 lie on the diagonal falling to the right, 1 and 2 on the rising one.
Qt::CursorShape cursorFor(int corner) {
    return corner == 0 || corner == 3 ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor;
}

}  // namespace

CanvasView::CanvasView(ToolView& tool, QWidget* parent) : QWidget(parent), tool_(tool) {
    setAccessibleName(QStringLiteral("Canvas preview"));
    // Without tracking, Qt sends move events only while a button is held, and the cursor would not
    // change on hover.
    setMouseTracking(true);
    setMinimumSize(80, 60);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    dropZone_ = new WorkspaceDropZone(
        QStringLiteral("Drop images or video here"),
        QStringLiteral("Mix still images with video clips up to 30 seconds."),
        [this] { tool_.workbench().pick(); }, this);
    layout->addWidget(dropZone_);

    // A change in the tool can affect the drop zone and a pending press, so it needs refresh(). A
    // change in the pictures only needs a repaint.
    subscription_ = tool_.observers().subscribe([this] { refresh(); });
    pictureSubscription_ = tool_.canvasPictures().observers().subscribe([this] { update(); });
    // Sets the drop zone's visibility before the first notification arrives.
    refresh();
}

CanvasView::~CanvasView() = default;

// Worked out afresh on each call, so painting and hit tests follow the current widget size and
// frame. Empty when no frame is displayed.
std::optional<CanvasGeometry> CanvasView::canvasGeometry() const {
    const GIFFrame* frame = tool_.displayed();
    if (frame == nullptr) {
        return std::nullopt;
    }
    const auto width = static_cast<double>(tool_.options().width);
    const auto height = static_cast<double>(tool_.options().height);
    return CanvasGeometry::make(QSizeF(size()), width, height, GIFMedia::placement(*frame, width, height));
}

// Decides both whether handles are drawn and whether a press is taken, so what cannot be seen
// cannot be dragged.
bool CanvasView::showsSelection() const {
    const GIFFrame* frame = tool_.displayed();
    return frame != nullptr && !tool_.playing() && tool_.selection().contains(frame->id);
}

void CanvasView::refresh() {
    dropZone_->setVisible(tool_.displayed() == nullptr);
    // A press that has not become a drag is dropped when its selection goes. A running drag is
    // kept, because its release must still reach endGesture() to close the open change.
    if (!showsSelection() && press_ && !press_->dragging) {
        press_.reset();
    }
    update();
}

// Keeps one scaled copy, so repaints with the same picture and size do not scale again. The
// reference is valid until the next call with another picture or size.
const QImage& CanvasView::scaledPicture(const SharedPicture& picture, QSize size) {
    if (preview_.source == picture && preview_.size == size) {
        return preview_.image;
    }
    // Stored before the checks, so a missing or unusable picture is remembered as a null image.
    preview_ = {picture, size, {}};
    // QImage reads the raw buffer without knowing its length, so the buffer must hold four bytes
    // for each pixel.
    if (picture && picture->width > 0 && picture->height > 0 && !size.isEmpty() &&
        picture->rgba.size() >= static_cast<size_t>(picture->width * picture->height * 4)) {
        // Wraps the shared pixels without copying; only the result is kept.
        const QImage source(picture->rgba.data(), static_cast<int>(picture->width),
                            static_cast<int>(picture->height), static_cast<qsizetype>(picture->width * 4),
                            QImage::Format_RGBA8888_Premultiplied);
        // A picture decoded at the size drawn is only converted.
        preview_.image = source.size() == size
                             ? source.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                             : source.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                   .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    return preview_.image;
}

// Paints from back to front: background, frame picture, selection, then the canvas border.
void CanvasView::paintEvent(QPaintEvent*) {
    const GIFFrame* frame = tool_.displayed();
    const std::optional<CanvasGeometry> layout = canvasGeometry();
    if (frame == nullptr || !layout) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.save();
    // Cuts off whatever part of the frame and its handles lies beyond the canvas.
    painter.setClipRect(layout->box);

    if (tool_.options().transparent) {
        const double ratio = devicePixelRatioF();
        // The tile is rebuilt when the window moves to a screen with another pixel ratio.
        if (checkerboard_.isNull() || checkerboard_.devicePixelRatio() != ratio) {
            checkerboard_ = checkerTile(ratio);
        }
        // Ties the pattern to the canvas corner; otherwise the squares would start from the
        // widget's corner.
        painter.setBrushOrigin(layout->box.topLeft());
        painter.fillRect(layout->box, QBrush(checkerboard_));
    } else {
        const SRGBColor& colour = tool_.background();
        painter.fillRect(layout->box,
                         QColor::fromRgbF(static_cast<float>(colour.red), static_cast<float>(colour.green),
                                          static_cast<float>(colour.blue)));
    }

    // Limit the scaled copy to what can be on screen: a frame scaled far beyond the canvas is clipped anyway.
    const double ratio = devicePixelRatioF();
    // Device pixels, rounded up so the copy is not smaller than the area drawn: 100.3 points at
    // ratio 2 need 201.
    const QSize pixels(static_cast<int>(std::ceil(layout->frame.width() * ratio)),
                       static_cast<int>(std::ceil(layout->frame.height() * ratio)));
    const QRectF visible = layout->frame.intersected(layout->box);
    // Reset first, since a frame wholly outside the canvas asks for no picture.
    paintedSharp_ = false;
    if (!visible.isEmpty()) {
        const CanvasPictures::Shown shown =
            tool_.canvasPictures().picture(*frame, pixels.width(), pixels.height());
        paintedSharp_ = shown.sharp;
        // Up to twice the widget's size in each direction, a cached copy is used: 2000 pixels
        // across for a widget 500 points wide at ratio 2. Beyond that the painter scales the
        // source itself, which avoids allocating a huge image.
        if (pixels.width() <= 2 * width() * ratio && pixels.height() <= 2 * height() * ratio) {
            const QImage& scaled = scaledPicture(shown.picture, pixels);
            painter.drawImage(layout->frame, scaled);
        } else if (shown.picture && shown.picture->width > 0 && shown.picture->height > 0) {
            const Picture& picture = *shown.picture;
            // Only wraps the pixels; `shown` keeps the picture alive until the drawing is done.
            const QImage source(picture.rgba.data(), static_cast<int>(picture.width),
                                static_cast<int>(picture.height), static_cast<qsizetype>(picture.width * 4),
                                QImage::Format_RGBA8888_Premultiplied);
            painter.drawImage(layout->frame, source);
        }
    }

    if (showsSelection()) {
        OrviStyle::strokeInside(painter, layout->frame, 0, 1, OrviStyle::accent());
        for (int k = 0; k < 4; ++k) {
            painter.fillPath(OrviStyle::roundedRect(layout->handle(k), CanvasGeometry::handleRadius),
                             OrviStyle::accent());
        }
    }
    // Lifts the clip, so the border is drawn without it.
    painter.restore();
    OrviStyle::strokeInside(painter, layout->box, 0, 1, OrviStyle::border());
}

// Records where a possible drag begins; nothing in the tool changes until the pointer has moved
// far enough. An ignored event goes on to the parent widget.
void CanvasView::mousePressEvent(QMouseEvent* event) {
    const std::optional<CanvasGeometry> layout = canvasGeometry();
    if (event->button() != Qt::LeftButton || !layout || !showsSelection()) {
        event->ignore();
        return;
    }
    const QPointF at = event->position();
    // Handles are tested before the frame because they overlap it: a point in both means scaling,
    // not moving.
    const std::optional<int> corner = layout->handleAt(at);
    if (!corner && !layout->onFrame(at)) {
        event->ignore();
        return;
    }
    // The view scale is frozen here, so the whole drag is converted with one factor. An empty
    // corner means a move.
    press_ = Press{corner, tool_.displayed()->id, at, layout->scale, false};
    event->accept();
}

void CanvasView::mouseMoveEvent(QMouseEvent* event) {
    if (!press_) {
        updateCursor(event->position());
        event->ignore();
        return;
    }
    // Measured from the press, not from the last event, as applyGesture() restarts from the
    // original frames each time.
    const QPointF translation = event->position() - press_->at;
    // The threshold counts only until the drag starts. After that, small distances pass too, so
    // the frame can be brought back to where it was.
    if (!press_->dragging && std::hypot(translation.x(), translation.y()) < minimumDrag) {
        event->accept();
        return;
    }
    press_->dragging = true;
    if (press_->corner) {
        tool_.scaleGesture(press_->frame, *press_->corner, translation.x(), translation.y(), press_->scale);
    } else {
        tool_.moveGesture(translation.x(), translation.y(), press_->scale);
    }
    event->accept();
}

void CanvasView::mouseReleaseEvent(QMouseEvent* event) {
    if (!press_ || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    const bool dragging = press_->dragging;
    // Cleared before endGesture(), whose notification leads back into refresh(). A plain click
    // started no gesture and so ends none.
    press_.reset();
    if (dragging) {
        tool_.endGesture();
    }
    // The cursor is left alone during a press, so it has to catch up with the frame's new place
    // here.
    updateCursor(event->position());
    event->accept();
}

// Tests in the same order as mousePressEvent(), so the cursor shows what a press at this point
// would do.
void CanvasView::updateCursor(QPointF point) {
    const std::optional<CanvasGeometry> layout = canvasGeometry();
    if (!layout || !showsSelection()) {
        unsetCursor();
    } else if (const std::optional<int> corner = layout->handleAt(point)) {
        setCursor(cursorFor(*corner));
    } else if (layout->onFrame(point)) {
        setCursor(Qt::SizeAllCursor);
    } else {
        unsetCursor();
    }
}
