// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QPushButton>
#include <QSize>
#include <QString>

class QGraphicsDropShadowEffect;

// The single button style of the application: a rounded, filled push button, primary (accent gradient,
// dark label, glow) or secondary (raised fill, white label). It draws itself; the style only lays it out.
class OrviButton : public QPushButton {
    Q_OBJECT
    Q_PROPERTY(bool primary READ primary WRITE setPrimary)

public:
    static constexpr int fontSize = 12;  // semibold
    static constexpr int padding = 15;   // left and right of the label
    static constexpr int minHeight = 32;
    static constexpr double radius = 8;
    static constexpr double shadowRadius = 10;
    static constexpr double shadowOffsetY = 3;

    explicit OrviButton(const QString& text = {}, bool primary = false, QWidget* parent = nullptr);

    bool primary() const noexcept { return primary_; }
    void setPrimary(bool primary);

    // Whole-button opacity: 0.42 when disabled (even while pressed), 0.76 while pressed, else 1.
    static double opacity(bool enabled, bool pressed);

    // The glow behind the button: glow at opacity 0.24 when primary and enabled, else clear.
    static QColor shadowColor(bool primary, bool enabled);

    // The label colour: ink when primary, white otherwise.
    static QColor labelColor(bool primary);

    // The 1-point inner outline: white at opacity 0.2 when primary, border otherwise.
    static QColor outlineColor(bool primary);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void updateShadow();

    bool primary_ = false;
    QGraphicsDropShadowEffect* shadow_ = nullptr;  // owned by the widget once set
};
