// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

// The welcome screen's decoration: rings and diagonal lines around the tilted application icon with its
// glow. Stateless and hidden from assistive tools.
class WelcomeArtwork final : public QWidget {
public:
    static constexpr int logoSize = 198;
    static constexpr double logoTilt = -6;   // degrees
    static constexpr double logoShiftX = 8;  // to the right of the centre

    explicit WelcomeArtwork(QWidget* parent = nullptr);

    // The tilted icon, centred and shifted right, that carries the glow.
    QWidget* logo() const noexcept { return logo_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* logo_;
};
