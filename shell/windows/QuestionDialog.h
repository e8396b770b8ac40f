// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QString>

class OrviButton;
class QLabel;

// A question with two answers, modal to its window, in the look of the job sheet: the question beside
// the logo, then Cancel, the default (Return and Escape), and the action. exec() is Accepted only for
// the action.
class QuestionDialog final : public QDialog {
public:
    static constexpr int dialogWidth = 420;
    static constexpr int padding = 24;

    QuestionDialog(const QString& question, const QString& action, QWidget* parent);

    QLabel* questionLabel() const noexcept { return question_; }
    OrviButton* cancelButton() const noexcept { return cancel_; }
    OrviButton* actionButton() const noexcept { return action_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* question_;
    OrviButton* cancel_;
    OrviButton* action_;
};
