#include "editor/views/EditorView.h"

#include "editor/ToolView.h"

EditorView::EditorView(ToolView& tool, QWidget* parent) : QWidget(parent), tool_(tool) {}

EditorView::~EditorView() = default;
