// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/Presets.h"

// Looks up the inspector's fixed choices by exact, case-sensitive text: an unknown preset name
// falls back to the last table entry, while an unknown field label yields nullptr.
const ExportPreset& exportPreset(std::string_view name) noexcept {
    for (const ExportPreset& preset : exportPresets) {
        if (preset.name == name) {
            return preset;
        }
    }
    return exportPresets.back();
}

std::string widthPresetLabel(int64_t width) {
    return std::to_string(width) + " px";
}

const FrameField* frameField(std::string_view label) noexcept {
    for (const FrameField& field : frameFields) {
        if (field.label == label) {
            return &field;
        }
    }
    return nullptr;
}
