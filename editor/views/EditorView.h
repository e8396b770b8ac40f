// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

#include "core/Observers.h"

class CanvasView;
class FilmstripView;
class SettingsView;
class PlaybackBar;
class ToolView;

// The editor's working surface: the filmstrip on the left, the canvas with its playback bar in the
// middle and the inspector on the right. Reads `tool` and calls its commands; holds no document state.
// While a Workbench job runs the whole surface is disabled.
class EditorView final : public QWidget {
public:
    // Layout constants, in points.
    static constexpr int margin = 14;
    static constexpr int columnGap = 13;
    static constexpr int filmstripWidth = 202;
    static constexpr int inspectorWidth = 284;
    static constexpr int playbackGap = 12;

    // `tool` must outlive the view.
    explicit EditorView(ToolView& tool, QWidget* parent = nullptr);
    ~EditorView() override;

    FilmstripView* filmstrip() const noexcept { return filmstrip_; }
    CanvasView* canvas() const noexcept { return canvas_; }
    PlaybackBar* playbackBar() const noexcept { return playbackBar_; }
    SettingsView* inspector() const noexcept { return inspector_; }

protected:
    // Coming on screen makes the editor the Workbench's open handler and starts the size estimate;
    // going away stops playback and the estimate. Minimising the window does neither.
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void followBusy();

    ToolView& tool_;
    FilmstripView* filmstrip_;
    CanvasView* canvas_;
    PlaybackBar* playbackBar_;
    SettingsView* inspector_;
    Subscription busySubscription_;
};
