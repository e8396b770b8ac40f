// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFrame>

class QVBoxLayout;

// The panel decoration for grouped controls: the content padded by `padding` on every edge over a
// rounded rectangle (radius 16) filled from panel to ink, outlined inside its edge in border.
class OrviCard : public QFrame {
    Q_OBJECT

public:
    static constexpr int defaultPadding = 14;

    explicit OrviCard(int padding = defaultPadding, QWidget* parent = nullptr);

    // The card's content column; its margins are the padding. Add widgets or nested layouts here.
    QVBoxLayout* column() const noexcept { return column_; }

    int padding() const noexcept { return padding_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVBoxLayout* column_;
    int padding_;
};

// Wraps `content` in a new card with `padding`; the card takes ownership of `content`. The caller places
// (and so owns) the card.
OrviCard* orviCard(QWidget* content, int padding = OrviCard::defaultPadding);
