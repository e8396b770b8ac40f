// SPDX-License-Identifier: GPL-3.0-or-later
// orvigif-screenshots OUTDIR [LONGCLIP]: pictures of the program's windows for people, each in a known state, written
// as PNG files into OUTDIR. It runs the real windows over the real services; scripts/screenshots runs it
// under a virtual display. With LONGCLIP, a clip over 30 s, the question it asks is shown too. A dialog is drawn onto its window where a window manager would show it.

#include "editor/EditorServices.h"
#include "editor/ToolView.h"
#include "editor/views/CanvasView.h"
#include "editor/views/EditorView.h"
#include "editor/views/FilmstripList.h"
#include "editor/views/FilmstripView.h"
#include "editor/views/SettingsCanvasCard.h"
#include "editor/views/SettingsExportCard.h"
#include "editor/views/SettingsFramesCard.h"
#include "editor/views/SettingsView.h"
#include "platform/desktop/FreedesktopFileManager.h"
#include "platform/desktop/QtClipboard.h"
#include "platform/desktop/QtDispatcher.h"
#include "platform/desktop/QtFilePanels.h"
#include "platform/desktop/QtTimers.h"
#include "platform/desktop/ThreadBackground.h"
#include "platform/drawing/QtDrawing.h"
#include "platform/images/StillImageDecoder.h"
#include "platform/animation/AnimatedPictureDecoder.h"
#include "platform/video/FfmpegVideoDecoder.h"
#include "shell/app/AppDelegate.h"
#include "style/OrviCard.h"
#include "style/OrviStyle.h"
#include "shell/windows/AboutWindow.h"
#include "shell/windows/ActiveWindowPanels.h"
#include "shell/windows/DesktopPlatform.h"
#include "shell/windows/QuestionDialog.h"
#include "shell/windows/WelcomeWindow.h"
#include "shell/windows/WorkspaceView.h"
#include "shell/windows/WorkspaceWindow.h"

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QPainter>
#include <QPen>
#include <QRadialGradient>
#include <QTimer>
#include <QTemporaryDir>

#include <filesystem>
#include <functional>
#include <future>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace {

// Runs the event loop until `done` holds; false after 20 s.
bool until(const std::function<bool()>& done) {
    QDeadlineTimer deadline(20000);
    while (!done()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    QCoreApplication::processEvents();
    return true;
}

// A few colourful pictures to import, so that the filmstrip and canvas show something.
std::vector<std::filesystem::path> paintFrames(const QDir& folder) {
    const QList<QColor> hues{QColor(0x6C, 0x3B, 0xD8), QColor(0xD8, 0x3B, 0x8F), QColor(0x2F, 0x9C, 0xD6),
                             QColor(0x3C, 0xC2, 0x8A)};
    std::vector<std::filesystem::path> files;
    for (qsizetype i = 0; i < hues.size(); ++i) {
        QImage image(960, 540, QImage::Format_RGB32);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        QLinearGradient sky(0, 0, 960, 540);
        sky.setColorAt(0, hues[i].lighter(140));
        sky.setColorAt(1, hues[(i + 1) % hues.size()].darker(160));
        painter.fillRect(image.rect(), sky);
        QRadialGradient sun(QPointF(220 + 170 * i, 200), 120);
        sun.setColorAt(0, QColor(255, 240, 200));
        sun.setColorAt(1, QColor(255, 200, 120, 0));
        painter.setBrush(sun);
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QPointF(220 + 170 * i, 200), 120, 120);
        painter.setBrush(hues[i].darker(250));
        painter.drawRect(0, 400, 960, 140);
        // Two long names, to show how the filmstrip shortens them.
        const QStringList names{QStringLiteral("Frame 1.png"), QStringLiteral("Frame 2.png"),
                                QStringLiteral("memories-at-the-lake-weekend-with-friends.png"),
                                QStringLiteral("IMG_20240817_183029_sunset_over_the_north_pier.png")};
        // Fine print and thin lines, which show whether the canvas draws the picture sharp.
        painter.setPen(QPen(QColor(255, 255, 255, 200), 1));
        for (int x = 40; x < 300; x += 4) {
            painter.drawLine(x, 420, x, 460);
        }
        QFont font = painter.font();
        font.setPixelSize(18);
        painter.setFont(font);
        painter.drawText(QRect(320, 415, 620, 50), Qt::AlignLeft | Qt::AlignVCenter, names[i % names.size()]);
        painter.end();
        const QString file = folder.filePath(names[i % names.size()]);
        image.save(file);
        files.emplace_back(QFile::encodeName(file).toStdString());
    }
    return files;
}

// `window` with `dialog` drawn over it, centred, as a window manager places a dialog over its window.
QPixmap withDialog(QWidget* window, QWidget* dialog) {
    QPixmap picture = window->grab();
    const QPixmap over = dialog->grab();
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect place(
        QPoint((window->width() - dialog->width()) / 2, (window->height() - dialog->height()) / 2),
        dialog->size());
    for (int spread = 18; spread > 0; spread -= 3) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 14));
        painter.drawRoundedRect(place.adjusted(-spread, -spread / 2, spread, spread * 3 / 2), spread, spread);
    }
    painter.drawPixmap(place.topLeft(), over);
    painter.setPen(QPen(QColor(255, 255, 255, 40), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(place).adjusted(0.5, 0.5, -0.5, -0.5));
    return picture;
}

bool save(const QPixmap& picture, const QDir& folder, const QString& name) {
    const QString file = folder.filePath(name);
    if (!picture.save(file)) {
        std::cerr << "orvigif-screenshots: could not write " << file.toStdString() << '\n';
        return false;
    }
    std::cout << file.toStdString() << '\n';
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("OrviGIF"));
    if (argc != 2 && argc != 3) {
        std::cerr << "Usage: orvigif-screenshots OUTDIR [LONGCLIP]\n";
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    if (!QDir().mkpath(out.path())) {
        std::cerr << "orvigif-screenshots: could not make " << argv[1] << '\n';
        return 1;
    }
    OrviStyle::applyDarkScheme(application);
    QTemporaryDir scratch;
    if (!scratch.isValid()) {
        std::cerr << "orvigif-screenshots: no temporary folder\n";
        return 1;
    }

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
    DesktopPlatform platform(EditorServices{MediaServices{images, video, drawing}, dispatcher, timers,
                                            background, panels, clipboard, fileManager},
                             scratch.filePath(QStringLiteral("settings.ini")));
    const std::shared_ptr<AppDelegate> app =
        AppDelegate::make(platform, dispatcher, background, panels, std::string(ORVI_VERSION));
    platform.setDelegate(app);
    platform.setTerminate([] {});
    Workbench& workbench = app->workbench();

    bool ok = true;
    app->willFinishLaunching();
    until([] { return true; });
    ok &= save(platform.welcome()->grab(), out, QStringLiteral("welcome-starting.png"));

    app->didFinishLaunching();
    until([] { return true; });
    ok &= save(platform.welcome()->grab(), out, QStringLiteral("welcome-ready.png"));

    app->showAbout();
    until([] { return true; });
    ok &= save(platform.about()->grab(), out, QStringLiteral("about.png"));
    platform.about()->close();

    app->showMain();
    WorkspaceWindow* workspace = platform.workspace();
    until([] { return true; });
    ok &= save(workspace->grab(), out, QStringLiteral("workspace-empty.png"));

    app->openURLs(paintFrames(QDir(scratch.path())));
    ok &= until([&] { return !workbench.busy() && !workspace->tool().frames().empty(); });
    // Let the thumbnails and the size estimate arrive.
    ok &= until([&] { return workspace->tool().estimate().has_value(); });
    // Shift+Down twice in the filmstrip: the first three frames selected from the keyboard.
    FilmstripList* list = workspace->view()->editor()->filmstrip()->list();
    list->setFocus();
    for (int i = 0; i < 2; ++i) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Down, Qt::ShiftModifier);
        QCoreApplication::sendEvent(list, &press);
    }
    // The canvas draws the frame's picture decoded at its size once it has arrived, in place of the preview.
    CanvasView* canvas = workspace->view()->editor()->canvas();
    ok &= until([&] { return canvas->paintedSharp(); });
    ok &= save(workspace->grab(), out, QStringLiteral("workspace-frames.png"));
    ok &= save(canvas->grab(), out, QStringLiteral("workspace-canvas.png"));

    // The Align menu open under its button.
    QPushButton* align = workspace->view()->editor()->inspector()->framesCard()->alignMenu();
    QMenu* alignMenu = align->menu();
    alignMenu->popup(align->mapToGlobal(QPoint(0, align->height())));
    until([] { return true; });
    {
        QPixmap picture = workspace->grab();
        QPainter painter(&picture);
        painter.drawPixmap(workspace->mapFromGlobal(alignMenu->mapToGlobal(QPoint(0, 0))), alignMenu->grab());
        painter.end();
        ok &= save(picture, out, QStringLiteral("workspace-align-menu.png"));
    }
    alignMenu->hide();
    until([] { return true; });

    // Closing the workspace now asks first: the frames were never saved.
    bool asked = false;
    QTimer::singleShot(200, &application, [&] {
        if (auto* question = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            asked = true;
            ok &= save(withDialog(workspace, question), out, QStringLiteral("workspace-discard.png"));
            question->reject();
        }
    });
    ok &= !workspace->close();
    ok &= asked && workspace->isVisible();

    // A size limit set: the export area, always in view, shows it under the estimate.
    workspace->tool().fitUnder(10'000'000);
    ok &= until([&] { return !workbench.busy() && workspace->tool().limit().has_value(); });
    ok &= until([&] { return workspace->tool().estimate().has_value(); });
    SettingsView* inspector = workspace->view()->editor()->inspector();
    until([] { return true; });
    ok &= save(workspace->grab(), out, QStringLiteral("workspace-limit.png"));
    ok &= save(inspector->exportCard()->pinned()->grab(), out, QStringLiteral("limit-card.png"));

    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    workbench.perform(
        "Encoding GIF",
        [released](const ProgressReporter& progress) {
            progress(0.42, "Frame 5 of 12");
            released.wait();
            return 0;
        },
        [](int) {});
    ok &= until([&] { return workbench.progress().has_value(); });
    ok &= save(workspace->grab(), out, QStringLiteral("workspace-working.png"));
    release.set_value();
    ok &= until([&] { return !workbench.busy(); });

    workbench.confirm("GIF saved", "Animation.gif", "Show in Folder", [] {});
    until([] { return true; });
    ok &= save(workspace->grab(), out, QStringLiteral("workspace-finished.png"));
    workbench.dismissSheet();

    // Copy GIF: its sheet, then the export card with the copy's name, shortened, over the drag chip.
    workspace->tool().exportGIF(true);
    ok &= until([&] { return !workbench.busy() && workbench.sheet().has_value(); });
    ok &= save(workspace->grab(), out, QStringLiteral("workspace-copied.png"));
    workbench.dismissSheet();
    // The rest of the export card, at the foot of the scrolling column.
    QScrollBar* column = inspector->scrollArea()->verticalScrollBar();
    column->setValue(column->maximum());
    until([] { return true; });
    ok &= save(workspace->grab(), out, QStringLiteral("workspace-export.png"));

    // The Edit menu names the change it would take back: the three selected frames deleted.
    workspace->tool().remove();
    QMenuBar* bar = workspace->menuBar();
    QAction* editEntry = bar->actions().value(2);
    if (QMenu* edit = editEntry ? editEntry->menu() : nullptr) {
        edit->popup(bar->mapToGlobal(bar->actionGeometry(editEntry).bottomLeft()));
        // Nested layouts settle one round after another.
        for (int round = 0; round < 3; ++round) {
            until([] { return true; });
        }
        QPixmap picture = workspace->grab();
        QPainter painter(&picture);
        painter.drawPixmap(workspace->mapFromGlobal(edit->mapToGlobal(QPoint(0, 0))), edit->grab());
        painter.end();
        ok &= save(picture, out, QStringLiteral("workspace-undo-menu.png"));
        edit->hide();
    } else {
        ok = false;
    }
    workspace->tool().undo();

    // At the smallest window the export area is still whole.
    workspace->resize(WorkspaceWindow::minimumWidth, WorkspaceWindow::minimumHeight);
    for (int round = 0; round < 3; ++round) {
        until([] { return true; });
    }
    ok &= save(workspace->grab(), out, QStringLiteral("workspace-minimum.png"));

    // A clip over 30 s: the window asks which part of it to take; skipped, it is reported as too long.
    if (argc == 3) {
        workspace->resize(WorkspaceWindow::minimumWidth + 200, WorkspaceWindow::minimumHeight + 100);
        app->openURLs({std::filesystem::path(argv[2])});
        ok &= until([&] { return workspace->tool().partQuestion().has_value(); });
        workspace->tool().setPartStart(12.5);
        ok &= until([&] {
            const auto& question = workspace->tool().partQuestion();
            return question && question->picture && question->start == 12.5;
        });
        for (int round = 0; round < 3; ++round) {
            until([] { return true; });
        }
        ok &= save(workspace->grab(), out, QStringLiteral("workspace-part.png"));
        workspace->tool().skipPart();
        ok &= until([&] { return !workbench.busy() && workbench.sheet().has_value(); });
        workbench.dismissSheet();
    }

    if (!ok) {
        std::cerr << "orvigif-screenshots: a window did not reach its state in time\n";
    }
    return ok ? 0 : 1;
}
