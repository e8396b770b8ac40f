// SPDX-License-Identifier: GPL-3.0-or-later
// orvigif-cli: makes a GIF from the files on the command line with the editor of the desktop program.

#include "app/cli/CliArguments.h"
#include "app/cli/CliSession.h"
#include "app/cli/HeadlessDesktop.h"
#include "app/cli/WatchedBackground.h"
#include "editor/EditorServices.h"
#include "editor/ToolView.h"
#include "platform/desktop/QtDispatcher.h"
#include "platform/desktop/QtTimers.h"
#include "platform/desktop/TerminationSignals.h"
#include "platform/desktop/ThreadBackground.h"
#include "platform/drawing/QtDrawing.h"
#include "platform/images/StillImageDecoder.h"
#include "platform/animation/AnimatedPictureDecoder.h"
#include "platform/video/FfmpegVideoDecoder.h"
#include "core/Workbench.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QTimer>

#include <clocale>
#include <iostream>
#include <string>
#include <variant>
#include <vector>

#include <unistd.h>

int main(int argc, char** argv) {
    TerminationSignals::install();
    const std::vector<std::string> given(argv + 1, argv + argc);
    auto parsed = parseArguments(given);
    if (const auto* error = std::get_if<UsageError>(&parsed)) {
        std::cerr << error->message << '\n';
        return CliSession::usageError;
    }
    const CliArguments& arguments = std::get<CliArguments>(parsed);
    if (arguments.help) {
        std::cout << usageText();
        return CliSession::written;
    }
    if (arguments.version) {
        std::cout << versionText() << '\n';
        return CliSession::written;
    }

    QCoreApplication application(argc, argv);
    // A damaged picture is reported as unreadable; the decoders' own complaints are not for the user.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.gui.imageio*=false"));
    // Qt adopts the user's locale; numbers we print and parse stay in the C form.
    std::setlocale(LC_NUMERIC, "C");

    // Declared so that the work threads end before the dispatcher they post to goes away, and the
    // editor and the workbench (which cancel their work) before the threads are joined.
    QtDispatcher dispatcher;
    QtTimers timers;
    ThreadBackground threads;
    CliSession* session = nullptr;
    WatchedBackground background(threads, dispatcher, [&session] {
        if (session) {
            session->utilityWorkEnded();
        }
    });
    StillImageDecoder images;
    FfmpegVideoDecoder clips;
    AnimatedPictureDecoder video{clips};
    QtDrawing drawing;
    HeadlessPanels panels(arguments.output);
    HeadlessClipboard clipboard;
    HeadlessFileManager fileManager;
    // A signal between two runs finds no session and ends the program as it stands: nothing is staged.
    TerminationSignals termination(dispatcher, [&session](int signal) {
        if (session) {
            session->interrupt(TerminationSignals::exitStatus(signal));
        } else {
            QCoreApplication::exit(TerminationSignals::exitStatus(signal));
        }
    });

    // Nothing here shows a frame and only an estimate (and the fit under a size, made of estimates)
    // samples the previews, so without them a clip is imported without previews and read once, by the
    // export.
    GIFMedia::ClipPreviews previews = arguments.estimate || arguments.maxSize ? GIFMedia::ClipPreviews::every
                                                                              : GIFMedia::ClipPreviews::ends;
    const bool showProgress = !arguments.quiet && isatty(STDERR_FILENO) == 1;
    int status = CliSession::againWithPreviews;
    while (status == CliSession::againWithPreviews) {
        Workbench workbench(dispatcher, background, panels);
        ToolView editor(workbench, EditorServices{MediaServices{images, video, drawing}, dispatcher, timers,
                                                  background, panels, clipboard, fileManager});
        CliSession run(arguments, previews, editor, workbench, dispatcher, std::cout, std::cerr, showProgress,
                       [](int ended) { QCoreApplication::exit(ended); });
        session = &run;
        QTimer::singleShot(0, &application, [&run] { run.start(); });
        status = QCoreApplication::exec();
        session = nullptr;
        previews = GIFMedia::ClipPreviews::every;
    }
    return status;
}
