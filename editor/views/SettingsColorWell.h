// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "editor/SRGBColor.h"

#include <QColor>
#include <QColorDialog>
#include <QPointer>
#include <QPushButton>

#include <functional>

// The colour well: a swatch button that opens the colour dialog, without an opacity control, on its
// colour. The colour is the editor's; the well only shows it and hands a chosen one on.
class SettingsColorWell final : public QPushButton {
public:
    using Chosen = std::function<void(const SRGBColor&)>;

    // `chosen` gets every colour the user picks in the dialog.
    explicit SettingsColorWell(Chosen chosen, QWidget* parent = nullptr);

    // The colour the swatch shows.
    void setColour(const SRGBColor& colour);
    const SRGBColor& colour() const noexcept { return colour_; }

    // Opens the dialog (window-modal, not blocking) unless it is open; what it selects goes to `chosen`.
    void choose();
    // The open dialog, or nullptr.
    QColorDialog* dialog() const { return dialog_; }

    // `colour`'s sRGB components at their full 16-bit precision, so that a component of k / 255 comes
    // back as k once the editor scales it by 255.
    static SRGBColor srgb(const QColor& colour);
    // `colour` for drawing, each component limited to 0...1.
    static QColor qcolor(const SRGBColor& colour);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Chosen chosen_;
    SRGBColor colour_;
    QPointer<QColorDialog> dialog_;
};
