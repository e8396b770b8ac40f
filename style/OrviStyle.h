// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

#include "style/ThemePalette.h"

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QLinearGradient>
#include <QList>
#include <QPainterPath>
#include <QPixmap>
#include <QPointF>
#include <QRectF>

class QApplication;
class QLabel;
class QPainter;
class QWidget;

// The shared look of every window: colours, gradients, fonts, the logo and the wordmark. Sizes are in
// layout points, which are device-independent pixels here. Interface thread only.
namespace OrviStyle {

// The application's palette, ThemePalette::forApp(ToolView::name), computed once.
const ThemePalette& palette();

// The shared colours, opaque sRGB unless noted; each computed once.
const QColor& accent();
const QColor& highlight();
const QColor& glow();
const QColor& ink();     // the darkest background
const QColor& muted();   // secondary text
const QColor& panel();   // card and list backgrounds
const QColor& raised();  // secondary button fill
const QColor& border();  // white at opacity 0.12

// The corner radius of windows' large panels and cards.
inline constexpr double corner = 16;

// `rgb` as a QColor with alpha `opacity` (0...1).
QColor color(const ThemeRGB& rgb, double opacity = 1);

// `base` with its alpha multiplied by `opacity`.
QColor withOpacity(const QColor& base, double opacity);

// Linear gradients from the top-left to the bottom-right corner of `rect`: `launch` runs raised, ink,
// black (window backgrounds); `actionFill` runs highlight, accent (primary buttons).
QLinearGradient launch(const QRectF& rect);
QLinearGradient actionFill(const QRectF& rect);

// A rounded rectangle of `rect` with corners of `radius`, clamped to half the shorter side.
QPainterPath roundedRect(const QRectF& rect, double radius);

// Strokes the rounded rectangle of `rect` with a line of `width` lying wholly inside `rect`, as the
// outlines of buttons, cards and the drop highlight are drawn. `dashes`, if given, is a Qt dash pattern.
void strokeInside(QPainter& painter, const QRectF& rect, double radius, double width, const QColor& color,
                  const QList<qreal>& dashes = {});

// The system font at `size` points (pixel size here) with `weight`.
QFont font(double size, QFont::Weight weight = QFont::Normal);

// The text styles the views name, at this program's sizes.
enum class TextStyle { body, callout, caption, smallCaption, headline, title2 };
QFont font(TextStyle style);

// The application icon: the running application's window icon, or the built-in drawing when it has none.
QIcon appIcon();

// The built-in drawing of the application icon at `size` × `size` device-independent pixels.
QPixmap drawnIcon(int size, double devicePixelRatio = 1);

// A label showing the application icon scaled into a `size` × `size` square, aspect kept. It takes no
// focus and has an empty accessible name, so assistive tools skip it. Owned by `parent`.
QLabel* logo(int size, QWidget* parent = nullptr);

// The wordmark's second run: `name` with its first four characters (code points) dropped, the length of
// the family word "Orvi"; empty when `name` is shorter.
std::string wordmarkTail(std::string_view name);

// The wordmark as rich text: "Orvi" in white, then wordmarkTail(ToolView::name) in accent, bold.
QString titleHtml();

// A label with the wordmark in the bold system font at `size` points; its accessible name is the
// display name. Owned by `parent`.
QLabel* title(double size, QWidget* parent = nullptr);

// Gives `widget` a drop shadow of `color` (alpha included), blur `radius` and `offset`, replacing any
// other graphics effect it has (a widget holds one effect at a time).
void applyShadow(QWidget* widget, const QColor& color, double radius, QPointF offset = {});

// A checkbox's box in `box`: checked, filled with accent and ticked in ink; unchecked, an outlined
// panel box. Disabled boxes are fainter.
void paintCheckBox(QPainter& painter, const QRectF& box, bool checked, bool enabled);

// Switches the application to the Fusion style with a dark palette of these colours (highlight and
// links in accent), checkboxes drawn by paintCheckBox, and gives it the built-in icon when it has none.
// Call once at start, before any window is shown.
void applyDarkScheme(QApplication& app);

}  // namespace OrviStyle
