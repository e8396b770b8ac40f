// SPDX-License-Identifier: GPL-3.0-or-later
#include "style/OrviStyle.h"

#include <algorithm>

#include "editor/ToolView.h"

#include <QApplication>
#include <QGraphicsDropShadowEffect>
#include <QIconEngine>
#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <QProxyStyle>
#include <QStyleOption>
#include <QStyleFactory>
#include <QWindow>

namespace OrviStyle {

namespace {

// Supplies the colours, fonts, gradients, icon, wordmark and checkbox drawing that the widgets
// share, and installs them application-wide. Colours come from palette(), chosen once by
// ToolView::name, or from fixed components; the shared ones are statics built on first use, and
// withOpacity derives fainter variants. Outlines go through strokeInside, so the icon's tile,
// cards and buttons are edged alike. applyDarkScheme wires it up at start: it wraps Fusion in a
// proxy style that hands checkboxes to paintCheckBox, sets the palette and falls back to the drawn
// icon.
QColor rgbF(double red, double green, double blue, double alpha = 1) {
    return QColor::fromRgbF(static_cast<float>(red), static_cast<float>(green), static_cast<float>(blue),
                            static_cast<float>(alpha));
}

QString fromView(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The icon, drawn on a 1024-unit square; resources/orvigif.svg is the same drawing for the desktop.
void paintIcon(QPainter& painter, const QRectF& target) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(target.topLeft());
    // From here on coordinates are in the 1024-unit space: on a target 64 wide the factor is 1/16,
    // so the tile starts 4 in and spans 56. The final restore keeps this transform out of the
    // caller's later drawing.
    painter.scale(target.width() / 1024.0, target.height() / 1024.0);
    painter.setPen(Qt::NoPen);

    const QRectF tile(64, 64, 896, 896);
    painter.setBrush(launch(tile));
    painter.drawPath(roundedRect(tile, 200));
    strokeInside(painter, tile, 200, 8, border());

    // Three frames of a strip, stepping forward; the front one carries the play mark.
    const QSizeF frame(460, 360);
    // Painted back to front, each frame 50 left of and 80 below the one before, so the nearer
    // covers the farther; the alphas rise from 0.35 through 0.6 to opaque.
    painter.setBrush(color(palette().glow, 0.35));
    painter.drawPath(roundedRect(QRectF(QPointF(332, 252), frame), 56));
    painter.setBrush(color(palette().accent, 0.6));
    painter.drawPath(roundedRect(QRectF(QPointF(282, 332), frame), 56));
    const QRectF front(QPointF(232, 412), frame);
    painter.setBrush(actionFill(front));
    painter.drawPath(roundedRect(front, 56));

    QPainterPath play;
    play.moveTo(417, 522);
    play.lineTo(417, 662);
    play.lineTo(537, 592);
    play.closeSubpath();
    painter.setBrush(ink());
    painter.drawPath(play);
    painter.restore();
}

class DrawnIconEngine final : public QIconEngine {
public:
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override {
        // The largest square that fits, centred: a 48 by 32 rectangle gives side 32, set 8 in from
        // the left.
        const int side = std::min(rect.width(), rect.height());
        const QRectF square(rect.x() + (rect.width() - side) / 2.0, rect.y() + (rect.height() - side) / 2.0,
                            side, side);
        paintIcon(*painter, square);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        QPixmap pixmap(size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return pixmap;
    }
    QIconEngine* clone() const override { return new DrawnIconEngine; }
    QString key() const override { return QStringLiteral("OrviDrawnIcon"); }
};

}  // namespace

const ThemePalette& palette() {
    static const ThemePalette value = ThemePalette::forApp(ToolView::name);
    return value;
}

const QColor& accent() {
    static const QColor value = color(palette().accent);
    return value;
}

const QColor& highlight() {
    static const QColor value = color(palette().highlight);
    return value;
}

const QColor& glow() {
    static const QColor value = color(palette().glow);
    return value;
}

const QColor& ink() {
    static const QColor value = rgbF(0.04, 0.044, 0.057);
    return value;
}

const QColor& muted() {
    static const QColor value = rgbF(0.65, 0.68, 0.75);
    return value;
}

const QColor& panel() {
    static const QColor value = rgbF(0.08, 0.087, 0.112);
    return value;
}

const QColor& raised() {
    static const QColor value = rgbF(0.107, 0.115, 0.144);
    return value;
}

const QColor& border() {
    static const QColor value = rgbF(1, 1, 1, 0.12);
    return value;
}

QColor color(const ThemeRGB& rgb, double opacity) {
    return rgbF(rgb.red, rgb.green, rgb.blue, opacity);
}

QColor withOpacity(const QColor& base, double opacity) {
    QColor result = base;
    // border(), at alpha 0.12, comes out at 0.06 for a factor of 0.5; the clamp keeps the alpha
    // valid for factors outside 0...1.
    result.setAlphaF(static_cast<float>(std::clamp(base.alphaF() * opacity, 0.0, 1.0)));
    return result;
}

QLinearGradient launch(const QRectF& rect) {
    QLinearGradient gradient(rect.topLeft(), rect.bottomRight());
    gradient.setColorAt(0, raised());
    gradient.setColorAt(0.5, ink());
    gradient.setColorAt(1, Qt::black);
    return gradient;
}

QLinearGradient actionFill(const QRectF& rect) {
    QLinearGradient gradient(rect.topLeft(), rect.bottomRight());
    gradient.setColorAt(0, highlight());
    gradient.setColorAt(1, accent());
    return gradient;
}

QPainterPath roundedRect(const QRectF& rect, double radius) {
    // A 10 by 4 rectangle asked for radius 8 gets 2. Width and height must not be negative, since
    // std::clamp needs its upper bound at or above 0.
    const double r = std::clamp(radius, 0.0, std::min(rect.width(), rect.height()) / 2);
    QPainterPath path;
    path.addRoundedRect(rect, r, r);
    return path;
}

void strokeInside(QPainter& painter, const QRectF& rect, double radius, double width, const QColor& stroke,
                  const QList<qreal>& dashes) {
    // Qt centres a pen on its path, so the path moves in by half the width: width 2 and radius 8
    // give an inset of 1 and radius 7, which puts the line's outer edge on the original contour.
    const double half = width / 2;
    const QRectF inner = rect.adjusted(half, half, -half, -half);
    if (inner.width() <= 0 || inner.height() <= 0) {
        return;
    }
    QPen pen(stroke, width);
    pen.setJoinStyle(Qt::RoundJoin);
    if (!dashes.isEmpty()) {
        // Qt measures dashes in line widths.
        QList<qreal> pattern;
        // Lengths of 6 and 5 stay as they are at width 1 and become 3 and 2.5 at width 2. The
        // width must not be zero here.
        for (qreal length : dashes) {
            pattern.append(length / width);
        }
        pen.setDashPattern(pattern);
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(roundedRect(inner, std::max(0.0, radius - half)));
    painter.restore();
}

QFont font(double size, QFont::Weight weight) {
    QFont result = QApplication::font();
    // Rounds to the nearest whole pixel, 12.5 to 13, with a floor of 1 because setPixelSize takes
    // only positive sizes.
    result.setPixelSize(std::max(1, static_cast<int>(size + 0.5)));
    result.setWeight(weight);
    return result;
}

QFont font(TextStyle style) {
    switch (style) {
        case TextStyle::body:
            return font(13);
        case TextStyle::callout:
            return font(12);
        case TextStyle::caption:
            return font(11);
        case TextStyle::smallCaption:
            return font(10);
        case TextStyle::headline:
            return font(13, QFont::Bold);
        case TextStyle::title2:
            return font(17);
    }
    return font(13);
}

QIcon appIcon() {
    const QIcon own = QApplication::windowIcon();
    return own.isNull() ? QIcon(new DrawnIconEngine) : own;
}

QPixmap drawnIcon(int size, double devicePixelRatio) {
    // Physical pixels: size 70 at ratio 1.5 gives 105.
    const int side = std::max(1, static_cast<int>(size * devicePixelRatio + 0.5));
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    {
        // The block ends the painter before the pixmap changes again. The ratio is set only
        // afterwards, so this drawing works in physical pixels, from 0 to side.
        QPainter painter(&pixmap);
        paintIcon(painter, QRectF(0, 0, side, side));
    }
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}

QLabel* logo(int size, QWidget* parent) {
    auto* label = new QLabel(parent);
    // Without a parent there is no widget to ask, so the application's ratio, the highest among
    // its screens, keeps the logo sharp.
    const double ratio = parent ? parent->devicePixelRatioF() : qApp->devicePixelRatio();
    label->setPixmap(appIcon().pixmap(QSize(size, size), ratio));
    label->setFixedSize(size, size);
    label->setAlignment(Qt::AlignCenter);
    label->setScaledContents(false);
    label->setFocusPolicy(Qt::NoFocus);
    label->setAccessibleName(QString());
    label->setAccessibleDescription(QString());
    return label;
}

std::string wordmarkTail(std::string_view name) {
    size_t index = 0;
    for (int dropped = 0; dropped < 4 && index < name.size(); ++dropped) {
        ++index;
        // Bytes of the form 10xxxxxx continue a UTF-8 character, so they go with the one just
        // dropped. OrviGIF leaves GIF; a name that runs out leaves index at its size, where substr
        // gives an empty string.
        while (index < name.size() && (static_cast<unsigned char>(name[index]) & 0xC0) == 0x80) {
            ++index;
        }
    }
    return std::string(name.substr(index));
}

QString titleHtml() {
    // Escaping keeps an ampersand in the name from being read as markup. The two-argument arg
    // fills both places in one pass, so a percent sign in the name is not taken for a placeholder.
    return QStringLiteral("<span style=\"color:#ffffff\">Orvi</span><span style=\"color:%1\">%2</span>")
        .arg(accent().name(), fromView(wordmarkTail(ToolView::name)).toHtmlEscaped());
}

QLabel* title(double size, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::RichText);
    label->setText(titleHtml());
    label->setFont(font(size, QFont::Bold));
    label->setAccessibleName(fromView(ToolView::name));
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    return label;
}

void applyShadow(QWidget* widget, const QColor& shadow, double radius, QPointF offset) {
    auto* effect = new QGraphicsDropShadowEffect(widget);
    effect->setColor(shadow);
    effect->setBlurRadius(radius);
    effect->setOffset(offset);
    // The widget owns the effect and deletes the one it had, so a pointer kept to the old effect,
    // such as shadow_ in OrviButton, must not be used afterwards.
    widget->setGraphicsEffect(effect);
}

void paintCheckBox(QPainter& painter, const QRectF& box, bool checked, bool enabled) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a unit in, the pen of width 1 stays inside the box. A box of 16 gives a shape of 15
    // with corners of 3.75.
    const QRectF shape = box.adjusted(0.5, 0.5, -0.5, -0.5);
    const double round = std::min(4.0, shape.width() / 4);
    if (checked) {
        const QColor fill = enabled ? accent() : withOpacity(accent(), 0.4);
        painter.setPen(QPen(fill, 1));
        painter.setBrush(fill);
        painter.drawRoundedRect(shape, round, round);
        QPen tick(ink(), std::max(1.5, shape.width() / 7), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter.setPen(tick);
        painter.setBrush(Qt::NoBrush);
        const double w = shape.width();
        const double h = shape.height();
        // Fractions of the shape, so the tick scales with it: at 15 by 15 the points lie at (3.6,
        // 7.8), (6.45, 10.5) and (11.55, 4.8) from its corner.
        const QPointF points[] = {{shape.left() + w * 0.24, shape.top() + h * 0.52},
                                  {shape.left() + w * 0.43, shape.top() + h * 0.70},
                                  {shape.left() + w * 0.77, shape.top() + h * 0.32}};
        painter.drawPolyline(points, 3);
    } else {
        painter.setPen(QPen(enabled ? withOpacity(Qt::white, 0.45) : withOpacity(Qt::white, 0.2), 1));
        painter.setBrush(panel());
        painter.drawRoundedRect(shape, round, round);
    }
    painter.restore();
}

namespace {

// Fusion, with checkboxes whose checked state reads at a glance: a filled accent box with a dark tick.
class OrviProxyStyle final : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        if (element == PE_IndicatorCheckBox) {
            // A partly checked box is drawn like a checked one.
            const bool checked = option->state & (State_On | State_NoChange);
            paintCheckBox(*painter, QRectF(option->rect), checked, option->state & State_Enabled);
            return;
        }
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
};

}  // namespace

void applyDarkScheme(QApplication& app) {
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) {
        // The proxy takes ownership of fusion and the application of the proxy. If Fusion cannot
        // be created, the current style stays, but the palette below still applies.
        app.setStyle(new OrviProxyStyle(fusion));
    }
    QPalette dark;
    const QColor white(Qt::white);
    const QColor dimText = withOpacity(white, 0.4);
    dark.setColor(QPalette::Window, ink());
    dark.setColor(QPalette::WindowText, white);
    dark.setColor(QPalette::Base, panel());
    dark.setColor(QPalette::AlternateBase, raised());
    dark.setColor(QPalette::Text, white);
    dark.setColor(QPalette::PlaceholderText, muted());
    dark.setColor(QPalette::Button, raised());
    dark.setColor(QPalette::ButtonText, white);
    dark.setColor(QPalette::BrightText, white);
    dark.setColor(QPalette::ToolTipBase, raised());
    dark.setColor(QPalette::ToolTipText, white);
    dark.setColor(QPalette::Highlight, accent());
    dark.setColor(QPalette::HighlightedText, ink());
    dark.setColor(QPalette::Link, accent());
    dark.setColor(QPalette::LinkVisited, glow());
    // The bevel shades are derived, so they follow raised and panel: lighter(160) multiplies the
    // HSV value by 1.6, taking raised from 0.144 to about 0.23.
    dark.setColor(QPalette::Light, raised().lighter(160));
    dark.setColor(QPalette::Midlight, raised().lighter(130));
    dark.setColor(QPalette::Mid, panel().lighter(130));
    dark.setColor(QPalette::Dark, ink());
    dark.setColor(QPalette::Shadow, Qt::black);
    // The calls above set a role for all colour groups, so these overrides for the disabled group
    // must come after them.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        dark.setColor(QPalette::Disabled, role, dimText);
    }
    dark.setColor(QPalette::Disabled, QPalette::Highlight, withOpacity(accent(), 0.4));
    app.setPalette(dark);
    if (QApplication::windowIcon().isNull()) {
        QApplication::setWindowIcon(appIcon());
    }
}

}  // namespace OrviStyle
