// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "style/OrviCard.h"
#include "core/Observers.h"

class FilmstripList;
class FilmstripModel;
class OrviButton;
class QLabel;
class QWidget;
class ToolView;

// The filmstrip column: a card with the heading "Frames", the "Duplicate" and "Delete" buttons, the
// list of rows and the caption "12 frames · 3 selected". The Delete and Backspace keys without
// modifiers act as "Delete" while it is enabled.
class FilmstripView final : public OrviCard {
public:
    static constexpr int cardInset = 10;
    static constexpr int partGap = 10;

    // `tool` must outlive the view.
    explicit FilmstripView(ToolView& tool, QWidget* parent = nullptr);
    ~FilmstripView() override;

    // The caption for `frames` frames of which `selected` are selected.
    static QString caption(size_t frames, size_t selected);

    FilmstripList* list() const noexcept { return list_; }
    FilmstripModel* model() const noexcept { return model_; }
    OrviButton* duplicateButton() const noexcept { return duplicate_; }
    OrviButton* deleteButton() const noexcept { return delete_; }
    QLabel* captionLabel() const noexcept { return caption_; }

private:
    void refresh();
    void removeSelected();

    ToolView& tool_;
    FilmstripModel* model_;
    FilmstripList* list_;
    QWidget* buttons_;
    OrviButton* duplicate_;
    OrviButton* delete_;
    QLabel* caption_;
    Subscription subscription_;
};
