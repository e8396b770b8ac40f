// SPDX-License-Identifier: GPL-3.0-or-later
#include "style/MediaDrop.h"

#include <algorithm>

#include "style/OrviStyle.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QPainter>
#include <QUrl>
#include <QWidget>

// The highlight drawn over the area; it lets the pointer through to the content below.
class MediaDrop::Outline final : public QWidget {
public:
    explicit Outline(QWidget* area) : QWidget(area) {
        // Without this the raised outline would take the presses and drags meant for the widgets
        // below.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        hide();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // For an area of 400 × 300 this gives a rectangle at (3, 3) of 394 × 294, and the stroke
        // is drawn inside it.
        const QRectF bounds =
            QRectF(rect()).adjusted(outlineInset, outlineInset, -outlineInset, -outlineInset);
        OrviStyle::strokeInside(painter, bounds, outlineRadius, outlineWidth, OrviStyle::accent());
    }
};

namespace {

// Never accept a move: the source would delete the user's file once we had read it.
bool chooseCopy(QDropEvent& event) {
    // Copy is preferred and link is the fallback. A source offering copy and move gets a copy; one
    // offering only move is refused.
    for (Qt::DropAction action : {Qt::CopyAction, Qt::LinkAction}) {
        if (event.possibleActions() & action) {
            event.setDropAction(action);
            event.accept();
            return true;
        }
    }
    event.ignore();
    return false;
}

}  // namespace

MediaDrop::MediaDrop(QWidget* area, Enabled isEnabled, Receive receive)
    : QObject(area),
      area_(area),
      outline_(new Outline(area)),
      isEnabled_(std::move(isEnabled)),
      receive_(std::move(receive)) {
    area_->setAcceptDrops(true);
    outline_->setGeometry(area_->rect());
    // Drags over descendants (text fields accept text drops) must reach us first, so watch them all.
    qApp->installEventFilter(this);
}

MediaDrop::~MediaDrop() {
    // The application object may already be gone when the area is destroyed late in shutdown.
    if (qApp) {
        qApp->removeEventFilter(this);
    }
}

std::vector<std::filesystem::path> MediaDrop::files(const QMimeData& data) {
    std::vector<std::filesystem::path> result;
    if (!data.hasUrls()) {
        return result;
    }
    for (const QUrl& url : data.urls()) {
        if (url.isLocalFile()) {
            const QString local = url.toLocalFile();
            if (!local.isEmpty()) {
                // encodeName gives the bytes Qt itself uses for file names, so names outside ASCII
                // reach the path in the right encoding.
                result.emplace_back(QFile::encodeName(local).toStdString());
            }
        }
    }
    return result;
}

// Applies the same test as files() without building the list. A drop that passes here therefore
// yields at least one path, which keeps the promise that the receiver's list is not empty.
bool MediaDrop::offersFiles(const QMimeData& data) {
    if (!data.hasUrls()) {
        return false;
    }
    const QList<QUrl> urls = data.urls();
    return std::any_of(urls.begin(), urls.end(),
                       [](const QUrl& url) { return url.isLocalFile() && !url.toLocalFile().isEmpty(); });
}

// The filter sees the events of the whole application, including objects that are not widgets.
// Dialogs parented to the area do not count, as isAncestorOf stays within one window.
bool MediaDrop::inArea(QObject* object) const {
    if (!object || !object->isWidgetType()) {
        return false;
    }
    auto* widget = static_cast<QWidget*>(object);
    return widget == area_ || area_->isAncestorOf(widget);
}

void MediaDrop::setTargeted(bool targeted) {
    // Drag moves arrive in quick succession; only a change of state touches the outline.
    if (targeted_ == targeted) {
        return;
    }
    targeted_ = targeted;
    if (targeted) {
        outline_->setGeometry(area_->rect());
        // Children added to the area after the outline would otherwise cover it.
        outline_->raise();
        outline_->show();
    } else {
        outline_->hide();
    }
}

bool MediaDrop::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::Resize:
            // The outline is in no layout, so it has to follow the area's size by hand.
            if (watched == area_) {
                outline_->setGeometry(area_->rect());
            }
            return false;
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* drag = static_cast<QDragMoveEvent*>(event);
            // Anything that is not a local file, such as dragged text, goes on to the widget under
            // the pointer.
            if (!inArea(watched) || !drag->mimeData() || !offersFiles(*drag->mimeData())) {
                return false;
            }
            setTargeted(true);
            if (event->type() == QEvent::DragEnter || isEnabled_()) {
                // The enter is taken even while disabled, so that leave and drop still come here.
                if (!chooseCopy(*drag)) {
                    setTargeted(false);
                }
            } else {
                // While disabled, each move is refused although the enter was accepted, so the
                // source can show that a drop will not work.
                drag->ignore();
            }
            return true;
        }
        case QEvent::DragLeave:
            if (inArea(watched)) {
                setTargeted(false);
            }
            // The leave is passed on, so the widget it was sent to can still react to it.
            return false;
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            if (!inArea(watched) || !drop->mimeData() || !offersFiles(*drop->mimeData())) {
                return false;
            }
            setTargeted(false);
            // The condition is asked again because a job may have started since the enter.
            // Returning true even for a refused drop keeps a text field below from inserting the
            // file's address.
            if (!isEnabled_() || !chooseCopy(*drop)) {
                drop->ignore();
                return true;
            }
            // The paths are copied out now because the mime data need not outlive the event. The
            // queued call is discarded if this object is destroyed first.
            std::vector<std::filesystem::path> dropped = files(*drop->mimeData());
            // Hand over after the drop returns, so that the receiver may open sheets or dialogs freely.
            QMetaObject::invokeMethod(
                this, [this, dropped = std::move(dropped)] { receive_(dropped); }, Qt::QueuedConnection);
            return true;
        }
        default:
            return false;
    }
}
