#pragma once

#include "shell/core/Observers.h"

#include <QScrollArea>

class SettingsCanvasCard;
class SettingsExportCard;
class SettingsFramesCard;
class SettingsLoopCard;
class SettingsTimingCard;
class ToolView;

// The editor's right-hand column: five cards (canvas, selected frames, timing, loop, export) in a
// vertically scrolling column. Every control reads the editor and calls its commands; the panel
// follows the editor's and the workbench's notifications and holds no document state.
class SettingsView final : public QScrollArea {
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

protected:
    // A wheel over a picker, slider or stepper that has no focus scrolls the column instead of changing
    // the value under the pointer.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ToolView& tool_;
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
