// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/windows/WindowSupport.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QObject>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#if ORVI_HAVE_XCB
#include <QGuiApplication>
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#endif

namespace {

// Gives windows three services: centring on a screen, moving by their background and a dark title
// bar hint on X11. The background move is an event filter that hands a left press over to the
// window system, which then runs the drag itself. Each helper quietly does nothing when the
// screen, native window or X11 connection it needs is absent.
class BackgroundMover final : public QObject {
public:
    explicit BackgroundMover(QWidget* area) : QObject(area), area_(area) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == area_ && event->type() == QEvent::MouseButtonPress) {
            const auto* press = static_cast<QMouseEvent*>(event);
            // The handle is null until the native window exists. Then, or if the system refuses
            // the move, the press goes on to the area as usual.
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
    // The available area leaves out panels and docks. With 1920 × 1040 available at the origin, a
    // 770 × 418 frame gets its centre at (959, 519) and its corner at (575, 311).
    QRect frame = window->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window->move(frame.topLeft());
}

void moveByBackground(QWidget* area) {
    // The filter is a child of the area, so it is deleted with it.
    area->installEventFilter(new BackgroundMover(area));
}

void preferDarkTitleBar([[maybe_unused]] QWidget* window) {
#if ORVI_HAVE_XCB
    if (QGuiApplication::platformName() != QStringLiteral("xcb")) {
        return;
    }
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection) {
        return;
    }
    auto atom = [connection](const char* name) -> xcb_atom_t {
        const xcb_intern_atom_cookie_t cookie =
            xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name);
        // The reply is allocated by xcb and must be freed here; a failed request gives a null
        // reply, turned into XCB_ATOM_NONE.
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
        const xcb_atom_t result = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
        std::free(reply);
        return result;
    };
    const xcb_atom_t variant = atom("_GTK_THEME_VARIANT");
    const xcb_atom_t utf8 = atom("UTF8_STRING");
    if (variant == XCB_ATOM_NONE || utf8 == XCB_ATOM_NONE) {
        return;
    }
    static constexpr char dark[] = "dark";
    // The length leaves out the terminating zero: 4 items of 8 bits.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window->winId()),
                        variant, utf8, 8, sizeof dark - 1, dark);
    // xcb buffers requests, so without the flush the property could reach the server late.
    xcb_flush(connection);
#endif
}

}  // namespace WindowSupport
