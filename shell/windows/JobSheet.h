#pragma once

#include <optional>

#include "shell/core/Observers.h"
#include "shell/core/Uuid.h"

#include <QDialog>

class OrviButton;
class QLabel;
class QProgressBar;
class Workbench;

// The workspace's job sheet: a window-modal dialog that shows the Workbench's sheet while it is set and
// its window is on screen. Working: the title, a progress bar (indeterminate without a fraction), the
// message ("Preparing…" while empty) and Cancel, bound to Escape, which only asks the job to stop; the
// user cannot otherwise dismiss it. Finished: the title, the detail, "Done" (or "Cancel" beside an
// action) bound to Escape, and the action's primary button bound to Return.
class JobSheet final : public QDialog {
public:
    static constexpr int sheetWidth = 450;
    static constexpr int padding = 24;
    static constexpr int rowSpacing = 16;

    // Follows `workbench`, which must outlive the sheet. `parent` is the workspace content.
    JobSheet(Workbench& workbench, QWidget* parent);
    ~JobSheet() override;

    // Shows, updates or hides the dialog after the Workbench's sheet and whether the workspace window is
    // on screen.
    void sync();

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
    // Escape: Cancel while working (the job ends the sheet), otherwise closes the sheet.
    void reject() override;
    // The window manager's close button: ignored while working, otherwise closes the sheet.
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void fitHeight();

    Workbench& workbench_;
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
    Subscription subscription_;
};
