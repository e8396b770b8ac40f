// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/Observers.h"

#include <QWidget>

class SettingsCanvasCard;
class SettingsExportCard;
class SettingsFramesCard;
class SettingsLoopCard;
class SettingsTimingCard;
class QHBoxLayout;
class QScrollArea;
class ToolView;

// The editor's right-hand column: five cards (canvas, selected frames, timing, loop, export) in a
// vertically scrolling column, and below it, always in view, the export area (the estimate, the limit,
// saving, copying and dragging out). Every control reads the editor and calls its commands; the panel
// follows the editor's and the workbench's notifications and holds no document state.
class SettingsView final : public QWidget {
public:
    static constexpr int columnWidth = 284;
    static constexpr int cardSpacing = 13;
    static constexpr int trailingSpace = 4;

    // `tool` must outlive the view.
    explicit SettingsView(ToolView& tool, QWidget* parent = nullptr);
    ~SettingsView() override;

    // Brings every card in line with the editor; runs on every notification.
    void refresh();

    SettingsCanvasCard* canvasCard() const noexcept { return canvas_; }
    SettingsFramesCard* framesCard() const noexcept { return frames_; }
    SettingsTimingCard* timingCard() const noexcept { return timing_; }
    SettingsLoopCard* loopCard() const noexcept { return loop_; }
    SettingsExportCard* exportCard() const noexcept { return export_; }
    // The scrolling column of the cards; the export area is outside it.
    QScrollArea* scrollArea() const noexcept { return scroll_; }

protected:
    // A wheel over a picker, slider or stepper that has no focus scrolls the column instead of changing
    // the value under the pointer.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Gives the export area the cards' width.
    void alignPinned();

    ToolView& tool_;
    QScrollArea* scroll_;
    QHBoxLayout* pinnedRow_;
    SettingsCanvasCard* canvas_;
    SettingsFramesCard* frames_;
    SettingsTimingCard* timing_;
    SettingsLoopCard* loop_;
    SettingsExportCard* export_;
    // A refresh can set off a command (a focused field that is disabled or hidden applies its text),
    // which notifies again: that round is run after the current one instead of inside it.
    bool refreshing_ = false;
    bool again_ = false;
    Subscription toolSubscription_;
    Subscription workbenchSubscription_;
};
