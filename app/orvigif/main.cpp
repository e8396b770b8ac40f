// SPDX-License-Identifier: GPL-3.0-or-later
// orvigif: the desktop program. Opens the welcome window, or the workspace with the files given; a second
// launch hands its files to the running one and ends.

#include "editor/EditorServices.h"
#include "editor/ToolView.h"
#include "platform/desktop/FreedesktopFileManager.h"
#include "platform/desktop/QtClipboard.h"
#include "platform/desktop/QtDispatcher.h"
#include "platform/desktop/QtFilePanels.h"
#include "platform/desktop/QtTimers.h"
#include "platform/desktop/TerminationSignals.h"
#include "platform/desktop/ThreadBackground.h"
#include "platform/drawing/QtDrawing.h"
#include "platform/images/StillImageDecoder.h"
#include "platform/animation/AnimatedPictureDecoder.h"
#include "platform/video/FfmpegVideoDecoder.h"
#include "shell/app/AppDelegate.h"
#include "shell/app/LaunchArguments.h"
#include "core/PrivateFiles.h"
#include "style/OrviStyle.h"
#include "shell/windows/ActiveWindowPanels.h"
#include "shell/windows/DesktopPlatform.h"
#include "shell/windows/SingleInstance.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QFile>
#include <QIcon>
#include <QStringList>
#include <QTimer>

#include <clocale>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace {

// The program's arguments after Qt has taken its own, as the bytes the system passed.
std::vector<std::string> programArguments() {
    std::vector<std::string> arguments;
    const QStringList given = QCoreApplication::arguments();
    for (qsizetype i = 1; i < given.size(); ++i) {
        arguments.push_back(QFile::encodeName(given[i]).toStdString());
    }
    return arguments;
}

std::filesystem::path workingDirectory() {
    std::error_code error;
    std::filesystem::path folder = std::filesystem::current_path(error);
    return error ? std::filesystem::path("/") : folder;
}

}  // namespace

int main(int argc, char** argv) {
    TerminationSignals::install();
    // Help and the version need no display: answer them before Qt looks for one.
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument(argv[i]);
        if (argument == "--") {
            break;
        }
        if (argument == "--help" || argument == "-h") {
            std::cout << launchUsage();
            return 0;
        }
        if (argument == "--version") {
            std::cout << "orvigif " << ORVI_VERSION << '\n';
            return 0;
        }
    }

    QApplication application(argc, argv);
    // A damaged picture is reported as unreadable; the decoders' own complaints are not for the user.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.gui.imageio*=false"));
    QApplication::setApplicationName(QStringLiteral("OrviGIF"));
    QApplication::setApplicationVersion(QStringLiteral(ORVI_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral("orvigif"));
    // Qt adopts the user's locale; numbers the program parses and writes stay in the C form.
    std::setlocale(LC_NUMERIC, "C");

    const LaunchArguments launch = parseLaunchArguments(programArguments(), workingDirectory());
    if (launch.error) {
        std::cerr << *launch.error << '\n';
        return 2;
    }
    for (const std::string& message : launch.skipped) {
        std::cerr << message << '\n';
    }

    // A running instance takes the files (or just comes forward) and this launch ends.
    std::weak_ptr<AppDelegate> running;
    SingleInstance instance(SingleInstance::defaultSocket(),
                            [&running](const std::vector<std::filesystem::path>& files) {
                                const std::shared_ptr<AppDelegate> app = running.lock();
                                if (!app) {
                                    return;
                                }
                                if (files.empty()) {
                                    app->reopen(DesktopPlatform::hasVisibleWindows());
                                } else {
                                    app->openURLs(files);
                                }
                            });
    if (instance.handOver(launch.files)) {
        return 0;
    }
    if (!instance.listen() && instance.handOver(launch.files)) {
        return 0;
    }

    const QIcon themed = QIcon::fromTheme(QStringLiteral("orvigif"));
    if (!themed.isNull()) {
        QApplication::setWindowIcon(themed);
    }
    OrviStyle::applyDarkScheme(application);

    // Declared so that the work threads end before the dispatcher they post to goes away, and the
    // delegate (with the editor and the Workbench, which cancel their work) before the threads are joined.
    QtDispatcher dispatcher;
    QtTimers timers;
    ThreadBackground background;
    StillImageDecoder images;
    FfmpegVideoDecoder clips;
    AnimatedPictureDecoder video{clips};
    QtDrawing drawing;
    QtFilePanels dialogs;
    ActiveWindowPanels panels(dialogs);
    QtClipboard clipboard;
    FreedesktopFileManager fileManager;
    // What an earlier run copied is on nobody's clipboard any more.
    removeLeftovers(clipboard.copyFolder(), ToolView::copyPrefix);

    DesktopPlatform platform(EditorServices{MediaServices{images, video, drawing}, dispatcher, timers,
                                            background, panels, clipboard, fileManager});
    const std::shared_ptr<AppDelegate> app =
        AppDelegate::make(platform, dispatcher, background, panels, std::string(ORVI_VERSION));
    platform.setDelegate(app);
    running = app;
    // SIGTERM, SIGINT or SIGHUP: an orderly quit, the job cancelled and the window frame saved.
    int signalled = 0;
    TerminationSignals termination(dispatcher, [&app, &signalled](int signal) {
        signalled = signal;
        app->terminateOnRequest();
    });

    // The launch runs inside the event loop: the welcome window first, then the files of the command
    // line as open requests, then the end of launching on the next turn.
    QTimer::singleShot(0, &application, [&app, &launch, &application] {
        app->willFinishLaunching();
        if (!launch.files.empty()) {
            app->openURLs(launch.files);
        }
        QTimer::singleShot(0, &application, [&app] { app->didFinishLaunching(); });
    });
    const int status = QApplication::exec();
    return signalled != 0 ? TerminationSignals::exitStatus(signalled) : status;
}
