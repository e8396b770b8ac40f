// SPDX-License-Identifier: GPL-3.0-or-later
#include "style/OrviStyle.h"

#include "editor/ToolView.h"
#include "style/ThemePalette.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QProxyStyle>
#include <QStyle>

#include <gtest/gtest.h>

namespace {

// Pins the theme's colours and drawing helpers to known numbers, from palettes chosen by
// application name to widgets, strokes and check boxes. Table rows go through one loop per test,
// while the drawing checks paint into small images and read single pixels at places worked out
// from the geometry. The window icon and the dark scheme belong to the whole application, so the
// tests that end up with an icon set put an empty one back.
struct PaletteCase {
    const char* name;
    uint32_t accent, highlight, glow, shadow;
};

TEST(ThemePaletteTest, PicksTheFamilyByExactName) {
    // Matching is case sensitive: the lower-case "orvigif" gets the OrviConvert colours, which are
    // also the fallback for a name that matches no family.
    const PaletteCase cases[] = {
        {"OrviGIF", 0xCF9CFF, 0xF1D4FF, 0xBA59FF, 0x682CE3},
        {"OrviExtract", 0x52E8B8, 0xB2FFE4, 0x20D6A6, 0x057C6A},
        {"OrviConvert", 0xFFA964, 0xFFDDB1, 0xFF813A, 0xCD451E},
        {"orvigif", 0xFFA964, 0xFFDDB1, 0xFF813A, 0xCD451E},
        {"", 0xFFA964, 0xFFDDB1, 0xFF813A, 0xCD451E},
    };
    for (const auto& c : cases) {
        const ThemePalette palette = ThemePalette::forApp(c.name);
        EXPECT_EQ(palette.accent, ThemeRGB::hex(c.accent)) << c.name;
        EXPECT_EQ(palette.highlight, ThemeRGB::hex(c.highlight)) << c.name;
        EXPECT_EQ(palette.glow, ThemeRGB::hex(c.glow)) << c.name;
        EXPECT_EQ(palette.shadow, ThemeRGB::hex(c.shadow)) << c.name;
    }
}

TEST(ThemePaletteTest, HexSplitsIntoBytesOver255) {
    // The bytes are 255, 128 and 0, so the middle one separates division by 255 from division by
    // 256.
    const ThemeRGB rgb = ThemeRGB::hex(0xFF8000);
    EXPECT_DOUBLE_EQ(rgb.red, 1.0);
    EXPECT_DOUBLE_EQ(rgb.green, 128.0 / 255.0);
    EXPECT_DOUBLE_EQ(rgb.blue, 0.0);
    EXPECT_EQ(OrviStyle::color(ThemeRGB::hex(0xCF9CFF)).name(), "#cf9cff");
}

TEST(OrviStyleTest, WordmarkDropsExactlyFourCharacters) {
    // Characters are counted, not bytes. The first four letters of "ÄÖÜßFoto" take two bytes each
    // in UTF-8, so dropping four bytes would leave "ÜßFoto". "AcmeTool" shows that the dropped
    // text need not be the family word, and "Abc" that a name shorter than four gives an empty
    // tail.
    const std::pair<const char*, const char*> cases[] = {
        {"OrviGIF", "GIF"}, {"OrviExtract", "Extract"}, {"AcmeTool", "Tool"}, {"Abc", ""},
        {"Orvi", ""},       {"ÄÖÜßFoto", "Foto"},       {"Ünïcødé", "ødé"},
    };
    for (const auto& [name, tail] : cases) {
        EXPECT_EQ(OrviStyle::wordmarkTail(name), tail) << name;
    }
}

TEST(OrviStyleTest, TitleShowsFamilyWordInWhiteAndTheRestInAccent) {
    const QString html = OrviStyle::titleHtml();
    // Colour, word and closing tag are matched as one piece, so the right word in the wrong colour
    // fails.
    EXPECT_TRUE(html.contains("color:#ffffff\">Orvi</span>")) << html.toStdString();
    EXPECT_TRUE(html.contains(QString("color:%1\">GIF</span>").arg(OrviStyle::accent().name())))
        << html.toStdString();

    std::unique_ptr<QLabel> title(OrviStyle::title(24));
    EXPECT_TRUE(title->font().bold());
    EXPECT_EQ(title->font().pixelSize(), 24);
    EXPECT_EQ(title->accessibleName(), "OrviGIF");
}

TEST(OrviStyleTest, LogoIsASquareHiddenFromAccessibility) {
    std::unique_ptr<QLabel> logo(OrviStyle::logo(43));
    EXPECT_EQ(logo->size(), QSize(43, 43));
    EXPECT_EQ(logo->focusPolicy(), Qt::NoFocus);
    EXPECT_TRUE(logo->accessibleName().isEmpty());
    const QPixmap pixmap = logo->pixmap();
    ASSERT_FALSE(pixmap.isNull());
    // The pixmap may hold more pixels than its nominal size: at a device pixel ratio of 2 it would
    // be 86 pixels wide and still count as 43. The centre below is taken from the image for the
    // same reason.
    EXPECT_EQ(pixmap.deviceIndependentSize().toSize(), QSize(43, 43));
    // The drawing is a rounded tile: opaque in the middle, clear in the corner.
    const QImage image = pixmap.toImage();
    EXPECT_EQ(qAlpha(image.pixel(image.width() / 2, image.height() / 2)), 255);
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
}

TEST(OrviStyleTest, AppIconIsTheApplicationsOwnWhenItHasOne) {
    EXPECT_FALSE(OrviStyle::appIcon().isNull());
    QPixmap red(16, 16);
    red.fill(Qt::red);
    QApplication::setWindowIcon(QIcon(red));
    // The pixels are copied out while the red icon is still set, because the next line clears it.
    const QImage shown = OrviStyle::appIcon().pixmap(16, 16).toImage();
    QApplication::setWindowIcon(QIcon());
    EXPECT_EQ(shown.pixelColor(8, 8), QColor(Qt::red));
}

TEST(OrviStyleTest, StrokeLiesInsideTheEdgeAndDashesAreInPoints) {
    QImage image(40, 20, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        // The line must fill column 0 and stop before column 1, and likewise at 39 and 38. A pen
        // centred on the edge would put half its width outside and leave column 0 only partly
        // covered.
        OrviStyle::strokeInside(painter, QRectF(0, 0, 40, 20), 0, 1, Qt::white);
    }
    EXPECT_EQ(qAlpha(image.pixel(0, 10)), 255);
    EXPECT_EQ(qAlpha(image.pixel(1, 10)), 0);
    EXPECT_EQ(qAlpha(image.pixel(39, 10)), 255);
    EXPECT_EQ(qAlpha(image.pixel(38, 10)), 0);

    // Dash 6, gap 5 with a 2-point line along the top edge, which starts at x = 1.
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        OrviStyle::strokeInside(painter, QRectF(0, 0, 40, 20), 0, 2, Qt::white, {6, 5});
    }
    // The first dash runs from x = 1 to 7, the gap to 12 and the next dash to 18, so 3 and 14 are
    // painted and 9 is clear. Qt counts dashes in pen widths: an unscaled 6 would reach x = 13 and
    // cover 9.
    EXPECT_EQ(qAlpha(image.pixel(3, 0)), 255);
    EXPECT_EQ(qAlpha(image.pixel(9, 0)), 0);
    EXPECT_EQ(qAlpha(image.pixel(14, 0)), 255);
    EXPECT_EQ(qAlpha(image.pixel(14, 2)), 0);
}

TEST(OrviStyleTest, WithOpacityMultipliesAlpha) {
    EXPECT_NEAR(OrviStyle::border().alphaF(), 0.12, 0.005);
    EXPECT_NEAR(OrviStyle::withOpacity(OrviStyle::border(), 0.5).alphaF(), 0.06, 0.005);
    // A factor above 1 is clamped: 1.0 × 2 must stay at 1.0.
    EXPECT_EQ(OrviStyle::withOpacity(Qt::white, 2).alphaF(), 1.0);
}

TEST(OrviStyleTest, DarkSchemeUsesTheseColoursAndFusion) {
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    ASSERT_NE(app, nullptr);
    OrviStyle::applyDarkScheme(*app);
    const auto* proxy = qobject_cast<const QProxyStyle*>(QApplication::style());
    ASSERT_NE(proxy, nullptr) << "Fusion under the checkbox drawing";
    // The active style is the proxy, so Fusion can only be recognised by the name of the style
    // beneath it.
    EXPECT_EQ(proxy->baseStyle()->name().toLower(), "fusion");
    const QPalette palette = QApplication::palette();
    EXPECT_EQ(palette.color(QPalette::Window), OrviStyle::ink());
    EXPECT_EQ(palette.color(QPalette::WindowText), QColor(Qt::white));
    EXPECT_EQ(palette.color(QPalette::Highlight), OrviStyle::accent());
    EXPECT_LT(palette.color(QPalette::Base).lightnessF(), 0.2);
    EXPECT_FALSE(QApplication::windowIcon().isNull());
    QApplication::setWindowIcon(QIcon());
}

TEST(OrviStyleTest, ACheckedBoxIsFilledWithTheAccentAndAnUncheckedOneIsNot) {
    auto render = [](bool checked, bool enabled) {
        QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
        // With black behind it, a translucent fill comes out darker, which the disabled check
        // below relies on.
        image.fill(Qt::black);
        QPainter painter(&image);
        OrviStyle::paintCheckBox(painter, QRectF(0, 0, 16, 16), checked, enabled);
        // The painter is ended by hand because the image is read before the painter goes out of
        // scope.
        painter.end();
        return image.pixelColor(3, 12);  // inside the box, clear of the tick
    };
    EXPECT_EQ(render(true, true).rgb(), OrviStyle::accent().rgb());
    EXPECT_EQ(render(false, true).rgb(), OrviStyle::panel().rgb());
    const QColor faint = render(true, false);
    EXPECT_LT(faint.lightness(), OrviStyle::accent().lightness()) << "a disabled box is fainter";
}

}  // namespace
