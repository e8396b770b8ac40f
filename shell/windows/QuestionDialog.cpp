// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/windows/QuestionDialog.h"

#include "style/OrviButton.h"
#include "style/OrviStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

// Builds a fixed-size, window-modal question whose answer is the dialog's result: the action
// button accepts, while Cancel and Escape reject. The constructor sets up everything, and painting
// only fills the background behind the widgets.
QuestionDialog::QuestionDialog(const QString& question, const QString& action, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint) {
    setWindowModality(Qt::WindowModal);
    setWindowTitle(question);
    setSizeGripEnabled(false);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(20);

    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    header->addWidget(OrviStyle::logo(40, this));
    question_ = new QLabel(question, this);
    question_->setFont(OrviStyle::font(17, QFont::DemiBold));
    question_->setWordWrap(true);
    question_->setTextFormat(Qt::PlainText);
    header->addWidget(question_, 1);
    column->addLayout(header);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->addStretch(1);
    action_ = new OrviButton(action, false, this);
    // With auto-default off, a focused action button does not become the default, so Return still
    // goes to Cancel; Space presses the focused button.
    action_->setAutoDefault(false);
    cancel_ = new OrviButton(QStringLiteral("Cancel"), true, this);
    cancel_->setAutoDefault(false);
    cancel_->setDefault(true);
    buttons->addWidget(action_);
    buttons->addWidget(cancel_);
    column->addLayout(buttons);

    connect(cancel_, &QAbstractButton::clicked, this, &QDialog::reject);
    connect(action_, &QAbstractButton::clicked, this, &QDialog::accept);

    setFixedWidth(dialogWidth);
    // The question wraps, so the height follows from the fixed width. totalHeightForWidth() is -1
    // when nothing in the layout depends on width, and the size hint is used then.
    setFixedHeight(column->totalHeightForWidth(dialogWidth) > 0 ? column->totalHeightForWidth(dialogWidth)
                                                                : column->totalSizeHint().height());
    cancel_->setFocus(Qt::OtherFocusReason);
}

void QuestionDialog::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), OrviStyle::launch(QRectF(rect())));
}
