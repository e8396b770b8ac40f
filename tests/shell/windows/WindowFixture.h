// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "editor/EditorServices.h"
#include "editor/ToolView.h"
#include "shell/app/AppDelegate.h"
#include "shell/windows/DesktopPlatform.h"
#include "tests/media/MediaFakes.h"
#include "tests/support/Fakes.h"

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>
#include <QWidget>

// The real windows over fake media, manual threads and fake desktop services, with the alert sound and
// the end of the event loop counted instead of made. Nothing runs in the background until settle().
class WindowTest : public testing::Test, protected FakeDesktop {
protected:
    mediafakes::FakeServices media;
    EditorServices services = editorServices(media.services);
    QTemporaryDir scratch;
    QString settingsFile = scratch.filePath(QStringLiteral("settings.ini"));

    // A still image the fake decoder knows, under /in.
    std::filesystem::path still(const std::string& name) {
        mediafakes::FakeImage image;
        image.properties = ImageProperties{40, 30, std::nullopt};
        image.uprightWidth = 40;
        image.uprightHeight = 30;
        const std::filesystem::path file = "/in/" + name;
        media.images.files[file.string()] = image;
        return file;
    }

    // Drags `files` onto `area` and drops them there; whether the drop was taken.
    static bool drop(QWidget* area, const std::vector<std::filesystem::path>& files) {
        QList<QUrl> urls;
        for (const std::filesystem::path& file : files) {
            urls.push_back(QUrl::fromLocalFile(QString::fromStdString(file.string())));
        }
        QMimeData data;
        data.setUrls(urls);
        QDragEnterEvent enter(QPoint(300, 300), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(area, &enter);
        QDropEvent event(QPointF(300, 300), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(area, &event);
        QCoreApplication::processEvents();
        return event.isAccepted();
    }

    // Runs background work, what it posts back and Qt's queued events until nothing is left.
    void settle() {
        QCoreApplication::processEvents();
        while (background.runNext() || dispatcher.runAll() > 0) {
            QCoreApplication::processEvents();
        }
        QCoreApplication::processEvents();
    }
};

// The whole application: the delegate over the desktop platform, launched or not.
class AppWindowTest : public WindowTest {
protected:
    AppWindowTest() {
        platform.setBeep([this] { ++beeps; });
        platform.setTerminate([this] { ++terminations; });
        platform.setAsk([this](const std::string& question, const std::string& action) {
            asked.push_back(question + " / " + action);
            return discard;
        });
        platform.setDelegate(app);
    }
    ~AppWindowTest() override {
        app.reset();
        QCoreApplication::processEvents();
    }

    void launch() {
        app->willFinishLaunching();
        app->didFinishLaunching();
        QCoreApplication::processEvents();
    }

    // Starts an import that runs until settle().
    void startJob() {
        app->showMain();
        QCoreApplication::processEvents();
        app->workbench().open({still("busy.png")});
        ASSERT_TRUE(app->workbench().busy());
        QCoreApplication::processEvents();
    }

    // Makes `window` the active window, as a click on it would.
    static void activate(QWidget* window) {
        window->show();
        window->raise();
        window->activateWindow();
        QApplication::setActiveWindow(window);
        QCoreApplication::processEvents();
    }

    DesktopPlatform platform{services, settingsFile};
    std::shared_ptr<AppDelegate> app = AppDelegate::make(platform, dispatcher, background, panels, "1.1.0");
    int beeps = 0;
    int terminations = 0;
    std::vector<std::string> asked;  // the questions, with the action's title
    bool discard = false;            // the answer to each
};
