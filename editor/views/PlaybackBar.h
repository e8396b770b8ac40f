// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

#include "core/Observers.h"

class OrviButton;
class QLabel;
class ToolView;

// The row under the canvas: the canvas size ("640 × 360") on the left, "Play" or "Stop" on the right.
// Space without modifiers presses the button while it is enabled (only with frames).
class PlaybackBar final : public QWidget {
public:
    // `tool` must outlive the bar.
    explicit PlaybackBar(ToolView& tool, QWidget* parent = nullptr);
    ~PlaybackBar() override;

    // The size text for a canvas of `width` × `height` pixels.
    static QString sizeText(int64_t width, int64_t height);

    QLabel* sizeLabel() const noexcept { return size_; }
    OrviButton* playButton() const noexcept { return play_; }

private:
    void refresh();
    void toggle();

    ToolView& tool_;
    QLabel* size_;
    OrviButton* play_;
    Subscription subscription_;
};
