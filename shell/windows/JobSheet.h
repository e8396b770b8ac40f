// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

#include "core/Observers.h"
#include "core/Uuid.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class OrviButton;
class QLabel;
class QProgressBar;
class QShortcut;
class Workbench;

// The workspace's job sheet, drawn inside its window: while the Workbench's sheet is set, it covers the
// content, dims it, takes its input (the content beneath is disabled) and shows a centred card.
// Working: the title, a progress bar (busy without a fraction), the message ("Preparing…" while empty)
// and Cancel, bound to Escape, which only asks the job to stop; nothing else ends it. Finished: the
// title, the detail, "Done" (or "Cancel" beside an action) bound to Escape, and the action's primary
// button bound to Return. Escape and Return reach the sheet wherever the window's focus is.
class JobSheet final : public QWidget {
public:
    static constexpr int sheetWidth = 450;
    static constexpr int padding = 24;
    static constexpr int rowSpacing = 16;
    // How much of the content shows through the dimming, out of 255.
    static constexpr int dimAlpha = 150;

    // Follows `workbench`, which must outlive the sheet. `parent` is the workspace content, which the
    // sheet covers.
    JobSheet(Workbench& workbench, QWidget* parent);
    ~JobSheet() override;

    // Shows, updates or hides the sheet after the Workbench's sheet.
    void sync();

    // The centred card that holds the rows.
    QWidget* card() const noexcept { return card_; }
    QLabel* titleLabel() const noexcept { return title_; }
    QProgressBar* progressBar() const noexcept { return progress_; }
    QLabel* messageLabel() const noexcept { return message_; }
    OrviButton* cancelButton() const noexcept { return cancel_; }
    QLabel* detailLabel() const noexcept { return detail_; }
    // "Done", or "Cancel" when the sheet has an action.
    OrviButton* closeButton() const noexcept { return close_; }
    // The action's button; hidden without an action.
    OrviButton* actionButton() const noexcept { return action_; }
    // The rows of each layout, one of which is shown.
    QWidget* workingPart() const noexcept { return working_; }
    QWidget* finishedPart() const noexcept { return finished_; }

    // The message shown while a job has not reported yet.
    static QString waitingText();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    // Escape: Cancel while working (the job ends the sheet), otherwise closes the sheet.
    void escape();
    // Return: the action, when the finished sheet has one.
    void confirm();
    void cover();
    void uncover();
    void fitCard();

    Workbench& workbench_;
    QWidget* card_;
    QLabel* title_;
    QWidget* working_;
    QProgressBar* progress_;
    QLabel* message_;
    OrviButton* cancel_;
    QWidget* finished_;
    QLabel* detail_;
    OrviButton* close_;
    OrviButton* action_;
    std::optional<Uuid> shown_;
    QList<QPointer<QWidget>> blocked_;  // the content this sheet disabled
    QPointer<QWidget> focusBefore_;
    Subscription subscription_;
};
