#pragma once

#include <QWidget>

class ToolView;

// The editor's working surface: the filmstrip on the left, the canvas with its playback bar in the
// middle and the inspector on the right. Reads `tool` and calls its commands; holds no document state.
class EditorView : public QWidget {
public:
    // `tool` must outlive the view.
    explicit EditorView(ToolView& tool, QWidget* parent = nullptr);
    ~EditorView() override;

    // Layout constants, in points.
    static constexpr int margin = 14;
    static constexpr int columnGap = 13;
    static constexpr int filmstripWidth = 202;
    static constexpr int inspectorWidth = 284;
    static constexpr int playbackGap = 12;

private:
    ToolView& tool_;
};
