// SPDX-License-Identifier: GPL-3.0-or-later
// Renders the editor at the workspace window's size into PNG files, one per state, for people to look
// at. Media are real (pictures made here and decoded by the program's own decoders); time, threads and
// dialogs are the tests' manual stand-ins, so every picture is the same on every run.

#include "editor/EditorServices.h"
#include "editor/ToolView.h"
#include "editor/views/EditorView.h"
#include "editor/views/SettingsView.h"
#include "platform/drawing/QtDrawing.h"
#include "platform/images/StillImageDecoder.h"
#include "platform/animation/AnimatedPictureDecoder.h"
#include "platform/video/FfmpegVideoDecoder.h"
#include "core/Workbench.h"
#include "style/OrviStyle.h"
#include "tests/support/Fakes.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QTemporaryDir>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

namespace {

// The window behind the editor, as the workspace paints it.
class Backdrop final : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), OrviStyle::launch(QRectF(rect())));
    }
};

// A landscape-like picture: a sky gradient, a sun and hills, in the given hues.
QImage scene(int width, int height, QColor sky, QColor ground, double sun) {
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient air(0, 0, 0, height);
    air.setColorAt(0, sky.darker(160));
    air.setColorAt(1, sky.lighter(130));
    // A new QImage has undefined contents, so this fill over the whole picture has to come before
    // the shapes.
    painter.fillRect(image.rect(), air);
    painter.setBrush(QColor(255, 220, 140));
    painter.setPen(Qt::NoPen);
    // Only the horizontal place varies between pictures. At 1280 by 720 with sun 0.2 the centre is
    // (256, 252) and the radius about 86 pixels.
    painter.drawEllipse(QPointF(width * sun, height * 0.35), height * 0.12, height * 0.12);
    for (int i = 0; i < 3; ++i) {
        QPainterPath hill;
        hill.moveTo(0, height);
        // Each hill starts a tenth of the height lower than the one before: at 720 pixels, about
        // 446, 518 and 590. Later hills are drawn over earlier ones and so appear nearer.
        const double base = height * (0.62 + 0.1 * i);
        hill.lineTo(0, base);
        hill.cubicTo(width * 0.3, base - height * 0.2, width * 0.6, base + height * 0.1, width,
                     base - height * 0.05);
        hill.lineTo(width, height);
        // The factors are 100, 140 and 180, where 100 leaves the colour as it is, so the nearest
        // hill is the darkest.
        painter.setBrush(ground.darker(100 + 40 * i));
        painter.drawPath(hill);
    }
    return image;
}

// A sticker with a transparent surround.
QImage sticker(int side) {
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    // Clears the undefined initial pixels; what the star does not cover must have zero alpha for
    // the transparent canvas to show through.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QRadialGradient fill(side * 0.4, side * 0.4, side * 0.6);
    fill.setColorAt(0, QColor(255, 210, 90));
    fill.setColorAt(1, QColor(230, 90, 60));
    painter.setBrush(fill);
    painter.setPen(QPen(Qt::white, side * 0.03));
    QPainterPath star;
    for (int i = 0; i < 10; ++i) {
        // Ten points 36 degrees apart, starting at -90 degrees, which is straight up because y
        // grows downwards.
        const double angle = M_PI / 5 * i - M_PI / 2;
        // Even points lie on the outer radius and odd ones on the inner, which makes five tips.
        // For side 600 the first tip is at (300, 24), leaving room for half of the 18 pixel
        // outline.
        const double r = (i % 2 == 0 ? 0.46 : 0.2) * side;
        const QPointF p(side / 2.0 + r * std::cos(angle), side / 2.0 + r * std::sin(angle));
        i == 0 ? star.moveTo(p) : star.lineTo(p);
    }
    star.closeSubpath();
    painter.drawPath(star);
    return image;
}

// Coloured noise that no palette can hold: a large GIF.
QImage noise(int width, int height, quint32 seed) {
    QImage image(width, height, QImage::Format_RGB32);
    // A given seed yields the same pixels on each run, and different seeds yield different frames.
    QRandomGenerator random(seed);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // Keeps 24 random bits for the colour and sets the top byte to 0xFF, as Format_RGB32
            // expects.
            row[x] = 0xFF000000u | (random.generate() & 0xFFFFFFu);
        }
    }
    return image;
}

class Renderer {
public:
    explicit Renderer(std::filesystem::path out) : out_(std::move(out)) {
        window_.resize(static_cast<int>(ToolView::windowSize.width),
                       static_cast<int>(ToolView::windowSize.height));
        // The window is the parent and deletes the view; view_ only points to it.
        view_ = new EditorView(editor_, &window_);
        view_->setGeometry(window_.rect());
        window_.show();
        // Handles the show and layout events now, so even the first picture has a finished layout.
        QCoreApplication::processEvents();
    }

    ToolView& editor() { return editor_; }
    EditorView& view() { return *view_; }
    ManualTimers& timers() { return timers_; }

    // Imports `files` and lets the import and then the size estimate finish.
    void import(const std::vector<std::filesystem::path>& files) {
        editor_.importFiles(files);
        settle();
    }

    // Runs queued work until none is left, and moves the clock in between because some work starts
    // only when a timer fires. The four rounds add two seconds in total, which also moves on
    // anything else that is timed, such as playback.
    void settle() {
        for (int round = 0; round < 4; ++round) {
            // Background jobs go first, and the dispatcher runs only when none is waiting. Either
            // may queue work for the other, so the loop ends only when both are empty.
            while (background_.runNext() || dispatcher_.runAll() > 0) {
            }
            timers_.advance(std::chrono::milliseconds(500));
        }
        // The last advance may have fired timers, and their work still has to be run.
        while (background_.runNext() || dispatcher_.runAll() > 0) {
        }
    }

    void shoot(const std::string& name) {
        QCoreApplication::processEvents();
        const std::filesystem::path file = out_ / (name + ".png");
        if (!window_.grab().save(QString::fromStdString(file.string()))) {
            std::cerr << "could not write " << file << '\n';
            // Remembered instead of ending the run, so the remaining pictures are still attempted
            // and the exit code reports the failure.
            ok_ = false;
            return;
        }
        std::cout << file.string() << '\n';
    }

    bool ok() const noexcept { return ok_; }

private:
    std::filesystem::path out_;
    StillImageDecoder images_;
    FfmpegVideoDecoder clips_;
    // Built from clips_, so it must be declared after it; members are initialised in the order of
    // declaration. The same holds for workbench_ and editor_ and the services they are given.
    AnimatedPictureDecoder video_{clips_};
    QtDrawing drawing_;
    ManualDispatcher dispatcher_;
    ManualTimers timers_;
    ManualBackground background_;
    FakePanels panels_;
    FakeClipboard clipboard_;
    FakeFileManager fileManager_;
    Workbench workbench_{dispatcher_, background_, panels_};
    ToolView editor_{workbench_, EditorServices{MediaServices{images_, video_, drawing_}, dispatcher_,
                                                timers_, background_, panels_, clipboard_, fileManager_}};
    // Declared after editor_, so the window and the view inside it are destroyed while the editor
    // they show still exists.
    Backdrop window_;
    EditorView* view_ = nullptr;
    bool ok_ = true;
};

std::filesystem::path save(const QImage& image, const std::filesystem::path& folder,
                           const std::string& name) {
    const std::filesystem::path file = folder / name;
    // QImage picks the file format from the extension in the name, so the scenes reach the
    // decoders as both JPEG and PNG.
    image.save(QString::fromStdString(file.string()));
    return file;
}

}  // namespace

// Returns 2 for wrong usage, 1 when a picture or the estimate check failed, and 0 otherwise.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: orvi-render-editor OUTPUT-FOLDER\n";
        return 2;
    }
    QApplication application(argc, argv);
    // Applied before any widget exists, so both windows are built with the dark scheme.
    OrviStyle::applyDarkScheme(application);
    const std::filesystem::path out = argv[1];
    std::filesystem::create_directories(out);
    // Deletes the folder with the source pictures at the end of main, after both Renderers are
    // gone.
    QTemporaryDir scratch;
    if (!scratch.isValid()) {
        std::cerr << "no temporary folder\n";
        return 1;
    }
    const std::filesystem::path media = scratch.path().toStdString();

    const std::vector<std::pair<QColor, QColor>> hues{
        {QColor(70, 120, 200), QColor(60, 140, 80)},  {QColor(220, 120, 80), QColor(120, 80, 60)},
        {QColor(130, 90, 200), QColor(50, 60, 110)},  {QColor(90, 170, 200), QColor(200, 180, 120)},
        {QColor(200, 80, 120), QColor(80, 40, 80)},   {QColor(60, 60, 90), QColor(30, 90, 90)},
        {QColor(240, 180, 90), QColor(150, 110, 40)}, {QColor(100, 200, 170), QColor(40, 120, 100)},
    };
    // Paired with hues by index, so a new name needs a new pair of colours as well.
    const std::vector<std::string> names{"harbour.jpg", "dunes.png", "dusk.png",    "beach.jpg",
                                         "orchid.png",  "night.jpg", "harvest.png", "lagoon.png"};
    std::vector<std::filesystem::path> scenes;
    for (size_t i = 0; i < names.size(); ++i) {
        // The sun moves from 0.2 of the width in the first picture to 0.76 in the eighth, which
        // makes the frames easy to tell apart.
        scenes.push_back(
            save(scene(1280, 720, hues[i].first, hues[i].second, 0.2 + 0.08 * static_cast<double>(i)), media,
                 names[i]));
    }
    const std::filesystem::path star = save(sticker(600), media, "sticker.png");

    bool ok = true;
    {
        Renderer r(out);
        r.shoot("01-empty");

        r.import(scenes);
        ToolView& e = r.editor();
        e.select(e.frames()[1].id);
        // The last argument adds the frame to the selection; without it, select() leaves only the
        // given frame selected.
        e.select(e.frames()[3].id, false, true);
        r.settle();
        r.shoot("02-frames-two-selected");

        // Two selected frames that differ in scale and duration: the inspector shows them as mixed.
        e.select(e.frames()[2].id);
        e.field("Scale %", &GIFFrame::scale, 1, 1000, 80);
        e.field("Frame seconds", &GIFFrame::duration, 0.02, 163, 0.5);
        // Added after the edits, so this frame keeps its own scale and duration and the two
        // differ.
        e.select(e.frames()[5].id, false, true);
        r.settle();
        r.shoot("03-mixed-selection");

        e.playback();
        // Moves the clock directly, because settle() would let playback run two seconds further.
        r.timers().advance(std::chrono::milliseconds(3500));
        r.shoot("04-playback");
        e.stop();

        r.import({star});
        e.select(e.frames().back().id);
        e.field("Scale %", &GIFFrame::scale, 1, 1000, 70);
        e.setTransparent(true);
        r.settle();
        r.shoot("05-transparent-canvas");

        e.setTransparent(false);
        e.setBackground({0.16, 0.33, 0.42});
        r.settle();
        r.shoot("06-opaque-canvas");
        ok = ok && r.ok();
    }
    {
        Renderer r(out);
        std::vector<std::filesystem::path> noisy;
        for (quint32 i = 0; i < 40; ++i) {
            noisy.push_back(save(noise(400, 400, i + 1), media, "noise-" + std::to_string(i) + ".png"));
        }
        // Set before the import, so the canvas is 1600 by 1600 whatever size the 400 pixel
        // pictures have. The ratio is unlocked so that width and height can be set independently.
        r.editor().setSizing(CanvasSizing::manual);
        r.editor().setLocked(false);
        r.editor().setWidth(1600);
        r.editor().setHeight(1600);
        r.import(noisy);
        // The estimate is in the export area, always in view at the foot of the inspector.
        QCoreApplication::processEvents();
        r.shoot("07-estimate-over-15-mb");
        // A missing estimate is a failure too, and is tested first because the value can be read
        // only when there is one. An estimate equal to the limit also fails.
        if (!r.editor().estimate() || *r.editor().estimate() <= ToolView::sizeWarningLimit) {
            std::cerr << "the estimate stayed at or below 15 MB\n";
            ok = false;
        }
        ok = ok && r.ok();
    }
    return ok ? 0 : 1;
}
