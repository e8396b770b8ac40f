// SPDX-License-Identifier: GPL-3.0-or-later
// The "Export" card: presets, quality, dithering, smaller file and lossy, the size estimate, saving, copying
// and dragging out.
#include "tests/editor/views/SettingsFixture.h"

#include "editor/views/SettingsDragChip.h"
#include "style/OrviButton.h"
#include "style/OrviStyle.h"
#include "tests/core/ScratchFolder.h"

#include <QCheckBox>
#include <QSlider>
#include <QMimeData>
#include <QUrl>

#include <chrono>
#include <memory>

namespace {

using namespace std::chrono_literals;

// Tests the Export card from its settings to the finished file. Presets, quality, dithering, lossy
// and size limits are set through the card's widgets and read back from the editor, and some are
// set on the editor to see the card follow. Estimates, saves and copies finish later, so those
// tests advance the timers where a delay is involved and call settle() before they look at
// results. The last test takes the card through its display states and demands that the buttons
// stay in the same place.
class SettingsExport : public SettingsTest {
protected:
    ScratchFolder scratch;
};

TEST_F(SettingsExport, PresetsSetWidthSpeedAndQualityOnly) {
    struct Case {
        QString preset;
        int64_t width;
        int64_t height;
        double speed;
        GIFQuality quality;
    };
    // Heights follow a 16:9 canvas: 320 × 9 / 16 = 180, and 1080 × 9 / 16 = 607.5 is rounded up to
    // 608.
    const std::vector<Case> cases{
        {"Chat", 320, 180, 1.25, GIFQuality::compact},
        {"Email", 480, 270, 1.1, GIFQuality::compact},
        {"Web", 640, 360, 1.0, GIFQuality::standard},
        {"Best Quality", 1080, 608, 1.0, GIFQuality::high},
    };
    // These four settings are none of a preset's business; they are given known values here and
    // checked again after each preset.
    editor.setDither(true);
    editor.setLoop(GIFLoop::none);
    editor.setTransparent(false);
    editor.setFps(20);
    for (const Case& c : cases) {
        // Leaves manual sizing before each round, so that the manual mode found afterwards comes
        // from the preset.
        editor.setSizing(CanvasSizing::first);
        entry(exporting().presetsMenu(), c.preset)->trigger();
        EXPECT_EQ(editor.options().width, c.width) << c.preset.toStdString();
        EXPECT_EQ(editor.options().height, c.height) << c.preset.toStdString();
        EXPECT_EQ(editor.options().speed, c.speed) << c.preset.toStdString();
        EXPECT_EQ(editor.options().quality, c.quality) << c.preset.toStdString();
        EXPECT_EQ(editor.sizing(), CanvasSizing::manual);
        EXPECT_EQ(exporting().quality()->currentText(), QString::fromUtf8(label(c.quality)));
        EXPECT_EQ(canvas().width()->field()->text(), QString::number(c.width));
        EXPECT_TRUE(editor.options().dither);
        EXPECT_EQ(editor.options().loop, GIFLoop::none);
        EXPECT_FALSE(editor.options().transparent);
        EXPECT_EQ(editor.fps(), 20);
    }
}

TEST_F(SettingsExport, QualityAndDitherWriteTheOptions) {
    pick(exporting().quality(), "High");
    EXPECT_EQ(editor.options().quality, GIFQuality::high);
    QTest::mouseClick(exporting().dither(), Qt::LeftButton);
    EXPECT_TRUE(editor.options().dither);
    // The other direction: a change made on the editor has to uncheck the box.
    editor.setDither(false);
    EXPECT_FALSE(exporting().dither()->isChecked());
}

TEST_F(SettingsExport, SmallerFileAndLossyWriteTheOptions) {
    EXPECT_EQ(exporting().lossyText()->text(), "Off");
    QTest::mouseClick(exporting().smaller(), Qt::LeftButton);
    EXPECT_TRUE(editor.options().smaller);
    exporting().lossy()->setValue(35);
    EXPECT_EQ(editor.options().lossy, 35);
    EXPECT_EQ(exporting().lossyText()->text(), "Lossy 35");

    editor.setSmaller(false);
    // The editor clamps into 0 to 100, so 250 becomes 100 and -3 becomes 0, and the slider shows
    // the clamped number. Zero reads as "Off", not as "Lossy 0".
    editor.setLossy(250);
    EXPECT_FALSE(exporting().smaller()->isChecked());
    EXPECT_EQ(editor.options().lossy, 100);
    EXPECT_EQ(exporting().lossy()->value(), 100);
    editor.setLossy(-3);
    EXPECT_EQ(exporting().lossy()->value(), 0);
    EXPECT_EQ(exporting().lossyText()->text(), "Off");
}

TEST_F(SettingsExport, TheEstimateLineWaitsThenShowsTheSize) {
    editor.restartEstimate();
    frames({"A", "B"});
    EXPECT_EQ(exporting().estimate()->text(), "Estimating size…");
    // One font in every state, so that the line keeps its height.
    EXPECT_EQ(exporting().estimate()->font(), OrviStyle::font(OrviStyle::TextStyle::body));
    EXPECT_EQ(exporting().estimate()->palette().color(QPalette::WindowText), OrviStyle::muted());

    // The estimate comes only after a delay. The timers are moved on by hand, and settle() then
    // lets the work they started finish.
    timers.advance(450ms);
    settle();
    // Ends the test here if there is no estimate, because the next check dereferences it.
    ASSERT_TRUE(editor.estimate());
    EXPECT_EQ(exporting().estimate()->text().toStdString(), ToolView::estimateText(*editor.estimate()));
    EXPECT_TRUE(exporting().estimate()->text().startsWith("About "));
    EXPECT_EQ(exporting().estimate()->font(), OrviStyle::font(OrviStyle::TextStyle::body));
    EXPECT_TRUE(exporting().warning()->isHidden());

    editor.setDither(true);  // a change drops the estimate until the next one is known
    EXPECT_EQ(exporting().estimate()->text(), "Estimating size…");
    // The dither change above set off a new estimate, which is dropped before the test ends.
    editor.cancelEstimate();
}

TEST_F(SettingsExport, AnEstimateAboveFifteenMegabytesIsShownOrangeWithAWarning) {
    // The bound is exclusive and a megabyte is 1'000'000 bytes: exactly 15'000'000 stays plain,
    // and one byte more brings the colour and the warning, although both round to "About 15 MB".
    exporting().showEstimate(ToolView::estimateDisplay(15'000'000, true));
    EXPECT_EQ(exporting().estimate()->text(), "About 15 MB");
    EXPECT_EQ(exporting().estimate()->palette().color(QPalette::WindowText), OrviStyle::muted());
    EXPECT_TRUE(exporting().warning()->isHidden());

    exporting().showEstimate(ToolView::estimateDisplay(15'000'001, true));
    EXPECT_EQ(exporting().estimate()->text(), "About 15 MB");
    EXPECT_EQ(exporting().estimate()->palette().color(QPalette::WindowText), QColor(255, 159, 10));
    EXPECT_FALSE(exporting().warning()->isHidden());
    EXPECT_EQ(exporting().warning()->text(), "Estimated size exceeds 15 MB.");
    EXPECT_EQ(exporting().warning()->font(), OrviStyle::font(OrviStyle::TextStyle::caption));
    EXPECT_EQ(exporting().warning()->palette().color(QPalette::WindowText), QColor(255, 159, 10));

    // The same labels serve all states, so a small size after a large one has to take back both
    // the orange and the warning.
    exporting().showEstimate(ToolView::estimateDisplay(480'000, true));
    EXPECT_EQ(exporting().estimate()->text(), "About 480 KB");
    EXPECT_TRUE(exporting().warning()->isHidden());
    EXPECT_EQ(exporting().estimate()->palette().color(QPalette::WindowText), OrviStyle::muted());

    // Without a size and with nothing pending the line is hidden, not left with its last text.
    exporting().showEstimate(ToolView::estimateDisplay(std::nullopt, false));
    EXPECT_TRUE(exporting().estimate()->isHidden());
    EXPECT_TRUE(exporting().warning()->isHidden());
}

TEST_F(SettingsExport, SavingOffersTheFileToDragOutUntilTheNextEdit) {
    frames({"A", "B"});
    ScratchFolder folder;
    // The path the save panel will answer with when the button asks for one.
    panels.save = folder / "Animation.gif";
    EXPECT_TRUE(exporting().dragGroup()->isHidden());
    QTest::mouseClick(exporting().save(), Qt::LeftButton);
    settle();
    ASSERT_EQ(editor.output(), folder / "Animation.gif");
    EXPECT_FALSE(exporting().dragGroup()->isHidden());
    EXPECT_EQ(exporting().fileName()->text(), "Animation.gif");

    // mimeData() returns an object the caller has to delete, hence the unique_ptr here and in the
    // drag test below.
    const std::unique_ptr<QMimeData> data(SettingsDragChip::mimeData(*editor.output()));
    EXPECT_EQ(data->urls(),
              QList<QUrl>{QUrl::fromLocalFile(QString::fromStdString((folder / "Animation.gif").string()))});
    // The URL list is the only format offered, so a drop target gets the file and no plain text
    // beside it.
    EXPECT_EQ(data->formats(), QStringList{"text/uri-list"});

    // A changed speed means the saved file no longer matches the settings, so the output is
    // forgotten and the drag group goes with it.
    editor.setSpeed(2);
    EXPECT_EQ(editor.output(), std::nullopt);
    EXPECT_TRUE(exporting().dragGroup()->isHidden());
}

TEST_F(SettingsExport, CopyingPutsTheGIFOnTheClipboardAndOffersItToo) {
    frames({"A"});
    ScratchFolder folder;
    // Declared after `folder`, so it is destroyed first, while the folder it points to still
    // exists.
    TemporaryFolderOverride temporary(folder.path());
    QTest::mouseClick(exporting().copy(), Qt::LeftButton);
    settle();
    // Copying asks for no path, yet it leaves an output file that can be dragged just like a saved
    // one.
    EXPECT_EQ(panels.saveShown, 0);
    EXPECT_EQ(clipboard.sets, 1);
    ASSERT_TRUE(editor.output());
    EXPECT_FALSE(exporting().dragGroup()->isHidden());
    EXPECT_EQ(exporting().fileName()->text().toStdString(), editor.output()->filename().string());
}

TEST_F(SettingsExport, FileNamesThatAreNotUTF8SurviveTheDrag) {
    // A lone 0xE9 byte is not valid UTF-8, so passing the name through a QString would lose it.
    // The URI list has to carry the raw byte as %E9.
    const std::filesystem::path odd = "/tmp/caf\xe9.gif";  // a Latin-1 byte in a file name
    const std::unique_ptr<QMimeData> data(SettingsDragChip::mimeData(odd));
    ASSERT_EQ(data->urls().size(), 1);
    EXPECT_EQ(data->data("text/uri-list").trimmed(), "file:///tmp/caf%E9.gif");

    // For a name in valid UTF-8, blank and accent included, the result must equal what QUrl makes
    // of the same path.
    const std::unique_ptr<QMimeData> plain(SettingsDragChip::mimeData("/tmp/a b/café.gif"));
    EXPECT_EQ(plain->urls(), QList<QUrl>{QUrl::fromLocalFile("/tmp/a b/café.gif")});
}

TEST_F(SettingsExport, FitUnderSetsAndClearsTheLimitShownOnTheCard) {
    EXPECT_FALSE(exporting().fitMenu()->isEnabled());  // nothing to fit yet
    frames({"A", "B"});
    EXPECT_TRUE(exporting().fitMenu()->isEnabled());
    EXPECT_TRUE(exporting().limitLine()->isHidden());
    EXPECT_FALSE(exporting().clearLimitEntry()->isEnabled());

    for (const QString& limit :
         {QStringLiteral("5 MB"), QStringLiteral("8 MB"), QStringLiteral("25 MB"), QStringLiteral("10 MB")}) {
        entry(exporting().fitMenu(), limit)->trigger();
        settle();
        // chopped(3) cuts " MB" off the entry's text, so "25 MB" is expected as 25 × 1'000'000
        // bytes.
        EXPECT_EQ(editor.limit(), limit.chopped(3).toLongLong() * 1'000'000);
        EXPECT_FALSE(exporting().limitLine()->isHidden());
        EXPECT_EQ(exporting().limitLine()->text(), QStringLiteral("Limit ") + limit);
    }
    EXPECT_TRUE(exporting().clearLimitEntry()->isEnabled());

    entry(exporting().fitMenu(), QStringLiteral("Clear Limit"))->trigger();
    EXPECT_EQ(editor.limit(), std::nullopt);
    EXPECT_TRUE(exporting().limitLine()->isHidden());
}

TEST_F(SettingsExport, ACustomLimitIsTypedInMegabytes) {
    frames({"A"});
    EXPECT_TRUE(exporting().customLimit()->isHidden());
    // The entry sets no limit itself; it only reveals the field in which the number is typed.
    entry(exporting().fitMenu(), QStringLiteral("Custom…"))->trigger();
    EXPECT_FALSE(exporting().customLimit()->isHidden());
    type(exporting().customLimit(), QStringLiteral("2,5"));
    settle();
    // 2.5 × 1'000'000 bytes. Once the limit is taken, the field hides again and the limit line
    // shows it with a decimal point.
    EXPECT_EQ(editor.limit(), 2'500'000);
    EXPECT_TRUE(exporting().customLimit()->isHidden());
    EXPECT_EQ(exporting().limitLine()->text(), QStringLiteral("Limit 2.5 MB"));

    // Nothing below one byte is a limit.
    entry(exporting().fitMenu(), QStringLiteral("Custom…"))->trigger();
    type(exporting().customLimit(), QStringLiteral("0"));
    settle();
    // The refused 0 leaves the earlier limit standing, and the idle workbench shows that no
    // fitting was started for it.
    EXPECT_EQ(editor.limit(), 2'500'000);
    EXPECT_FALSE(workbench.busy());
}

// A click aimed at Save As… lands on it whatever the estimate line shows.
TEST_F(SettingsExport, TheExportAreaStaysInViewAndItsButtonsNeverMove) {
    // One fixed window size for the whole test, so that a moved rectangle can only come from the
    // card's own contents.
    window.resize(SettingsView::columnWidth, 900);
    frames({"A", "B"});
    editor.restartEstimate();
    editor.setDither(true);
    // Layout changes are posted as events. Without delivering them, places() would read the
    // geometry from before the change.
    const auto layOut = [] {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    };
    const auto places = [&] {
        QList<QRect> rects;
        for (QWidget* widget :
             {static_cast<QWidget*>(exporting().save()), static_cast<QWidget*>(exporting().copy()),
              static_cast<QWidget*>(exporting().fitMenu()), exporting().estimateLines()}) {
            // Positions are mapped into the window, so that a shift of any parent widget shows up
            // as well.
            rects << QRect(widget->mapTo(&window, QPoint(0, 0)), widget->size());
        }
        return rects;
    };
    layOut();
    ASSERT_EQ(exporting().estimate()->text(), "Estimating size…");
    // The reference for all later states: estimated, over 15 MB, with a limit, and with a file to
    // drag.
    const QList<QRect> estimating = places();
    // A button inside the scroll area could be scrolled out of sight; this one must lie outside
    // it.
    EXPECT_FALSE(inspector->scrollArea()->isAncestorOf(exporting().save())) << "outside the scrolling column";
    EXPECT_FALSE(exporting().pinned()->visibleRegion().isEmpty());

    timers.advance(450ms);
    settle();
    layOut();
    ASSERT_TRUE(editor.estimate());
    EXPECT_EQ(places(), estimating) << "estimated";

    // Feeds the display directly, so the warning appears without frames that really encode to 20
    // MB.
    exporting().showEstimate(ToolView::estimateDisplay(20'000'000, true));
    layOut();
    ASSERT_FALSE(exporting().warning()->isHidden());
    EXPECT_EQ(places(), estimating) << "over 15 MB, with the warning";

    entry(exporting().fitMenu(), QStringLiteral("25 MB"))->trigger();
    settle();
    layOut();
    ASSERT_FALSE(exporting().limitLine()->isHidden());
    EXPECT_EQ(places(), estimating) << "with a limit";

    panels.save = scratch / "Animation.gif";
    QTest::mouseClick(exporting().save(), Qt::LeftButton);
    settle();
    layOut();
    ASSERT_FALSE(exporting().dragGroup()->isHidden());
    EXPECT_EQ(places(), estimating) << "with the file to drag out";
    editor.cancelEstimate();
}

}  // namespace
