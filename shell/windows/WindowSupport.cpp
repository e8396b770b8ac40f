#include "shell/windows/WindowSupport.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QObject>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace {

class BackgroundMover final : public QObject {
public:
    explicit BackgroundMover(QWidget* area) : QObject(area), area_(area) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == area_ && event->type() == QEvent::MouseButtonPress) {
            const auto* press = static_cast<QMouseEvent*>(event);
            QWindow* handle = area_->window()->windowHandle();
            if (press->button() == Qt::LeftButton && handle && handle->startSystemMove()) {
                return true;
            }
        }
        return false;
    }

private:
    QWidget* area_;
};

}  // namespace

namespace WindowSupport {

void centreOnScreen(QWidget* window) {
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen) {
        return;
    }
    QRect frame = window->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window->move(frame.topLeft());
}

void moveByBackground(QWidget* area) {
    area->installEventFilter(new BackgroundMover(area));
}

}  // namespace WindowSupport
