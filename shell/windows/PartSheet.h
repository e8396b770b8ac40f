// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPointer>
#include <QWidget>

#include "core/Observers.h"

class OrviButton;
class QLabel;
class QLineEdit;
class QSlider;
class ToolView;

// The question an import asks about a clip over 30 s, drawn inside the workspace like the job sheet:
// while the editor has a part question it covers and dims the content and shows a card with the clip's
// length, the start (a slider and a time field), the length (a field, at most 30 s), Skip (Escape) and
// Import (Return).
class PartSheet final : public QWidget {
public:
    static constexpr int sheetWidth = 450;
    // The slider's steps are tenths of a second; the field takes milliseconds.
    static constexpr int sliderSteps = 10;
    static constexpr int pictureWidth = 320;
    static constexpr int pictureHeight = 180;

    // Follows `tool`, which must outlive the sheet; `parent` is the workspace content it covers.
    PartSheet(ToolView& tool, QWidget* parent);

    // Shows, updates or hides the sheet after the editor's part question.
    void sync();

    QLabel* titleLabel() const noexcept { return title_; }
    QLabel* lengthOfClipLabel() const noexcept { return clipLength_; }
    // The clip's picture at the start; empty until it is decoded.
    QLabel* pictureLabel() const noexcept { return picture_; }
    QSlider* startSlider() const noexcept { return slider_; }
    QLineEdit* startField() const noexcept { return start_; }
    QLineEdit* lengthField() const noexcept { return length_; }
    OrviButton* importButton() const noexcept { return import_; }
    OrviButton* skipButton() const noexcept { return skip_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void commitStart();
    void commitLength();
    void answer(bool take);
    void fitCard();

    ToolView& tool_;
    QWidget* card_;
    QLabel* title_;
    QLabel* clipLength_;
    QLabel* picture_;
    const void* shownPicture_ = nullptr;
    QSlider* slider_;
    QLineEdit* start_;
    QLineEdit* length_;
    OrviButton* skip_;
    OrviButton* import_;
    QList<QPointer<QWidget>> blocked_;
    Subscription subscription_;
};
