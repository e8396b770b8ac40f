// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QApplication>
#include <QPoint>
#include <QSize>
#include <QTest>
#include <QWidget>

#include "tests/editor/EditorFixture.h"

// An editor over fakes, as in the editor tests, plus helpers to show a view and act on it as a user.
class ViewTest : public EditorTest {
protected:
    // Shows `widget` at `size` as the active window, so that its shortcuts answer keys.
    static void show(QWidget& widget, QSize size) {
        widget.resize(size);
        widget.show();
        widget.activateWindow();
        QApplication::setActiveWindow(&widget);
        QCoreApplication::processEvents();
    }

    // A press, a move in two steps to `to` and a release, with the left button.
    static void drag(QWidget* widget, QPoint from, QPoint to) {
        QTest::mousePress(widget, Qt::LeftButton, {}, from);
        QTest::mouseMove(widget, (from + to) / 2);
        QTest::mouseMove(widget, to);
        QTest::mouseRelease(widget, Qt::LeftButton, {}, to);
    }
};
