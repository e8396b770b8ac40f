// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/views/SettingsColorWell.h"

#include "style/OrviStyle.h"

#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>

#include <algorithm>
#include <cmath>

namespace {

// A push button that paints the editor's colour as a swatch and lets the user pick another.
// setColour() feeds the swatch, and choose() opens a dialog on that colour and passes the pick
// through srgb() to the callback, leaving colour_ as it is until setColour() is called again. For
// drawing, qcolor() runs each component through limited(), where NaN becomes 0 because std::clamp
// would let it through.
float limited(double component) {
    return std::isnan(component) ? 0.0F : static_cast<float>(std::clamp(component, 0.0, 1.0));
}

}  // namespace

SettingsColorWell::SettingsColorWell(Chosen chosen, QWidget* parent)
    : QPushButton(parent), chosen_(std::move(chosen)) {
    setMinimumSize(44, 24);
    connect(this, &QPushButton::clicked, this, [this] { choose(); });
}

void SettingsColorWell::setColour(const SRGBColor& colour) {
    if (colour == colour_) {
        return;
    }
    colour_ = colour;
    update();
}

void SettingsColorWell::choose() {
    if (dialog_) {
        dialog_->raise();
        return;
    }
    auto* dialog = new QColorDialog(qcolor(colour_), window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setOption(QColorDialog::ShowAlphaChannel, false);
    // colorSelected is emitted only when the dialog is accepted, so cancelling changes nothing.
    connect(dialog, &QColorDialog::colorSelected, this,
            [this](const QColor& picked) { chosen_(srgb(picked)); });
    // The QPointer turns null when the closed dialog deletes itself, which lets the next choose()
    // open a new one.
    dialog_ = dialog;
    dialog->open();
}

SRGBColor SettingsColorWell::srgb(const QColor& colour) {
    // 65535 is 257 × 255, so an 8-bit 128 is held as 32896, and 32896 / 65535 is exactly 128 /
    // 255.
    const QRgba64 wide = colour.toRgb().rgba64();
    return {wide.red() / 65535.0, wide.green() / 65535.0, wide.blue() / 65535.0};
}

QColor SettingsColorWell::qcolor(const SRGBColor& colour) {
    return QColor::fromRgbF(limited(colour.red), limited(colour.green), limited(colour.blue));
}

void SettingsColorWell::paintEvent(QPaintEvent* /*event*/) {
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    painter.drawControl(QStyle::CE_PushButtonBevel, option);
    const QRectF swatch = QRectF(rect()).adjusted(5, 5, -5, -5);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(OrviStyle::roundedRect(swatch, 3), qcolor(colour_));
    OrviStyle::strokeInside(painter, swatch, 3, 1, OrviStyle::border());
}
