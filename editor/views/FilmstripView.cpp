// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/views/FilmstripView.h"

#include "editor/ToolView.h"
#include "editor/views/FilmstripList.h"
#include "editor/views/FilmstripModel.h"
#include "style/OrviButton.h"
#include "style/OrviStyle.h"

#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QShortcut>
#include <QVBoxLayout>

// Builds the filmstrip column and keeps its buttons and caption in step with the editor. Clicks
// and keys end in a call on the tool, and nothing here changes the widgets in reply. Instead
// refresh() reads the selection and the frame count back whenever the tool notifies its observers.
// The rows themselves are left to the model and the list, which take the same tool.
FilmstripView::FilmstripView(ToolView& tool, QWidget* parent)
    : OrviCard(cardInset, parent), tool_(tool), model_(new FilmstripModel(tool, this)) {
    QVBoxLayout* column = this->column();
    column->setSpacing(partGap);

    auto* heading = new QLabel(QStringLiteral("Frames"), this);
    heading->setFont(OrviStyle::font(OrviStyle::TextStyle::headline));
    heading->setAccessibleName(QStringLiteral("Frames"));
    column->addWidget(heading);

    buttons_ = new QWidget(this);
    auto* row = new QHBoxLayout(buttons_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    duplicate_ = new OrviButton(QStringLiteral("Duplicate"), false, buttons_);
    delete_ = new OrviButton(QStringLiteral("Delete"), false, buttons_);
    row->addWidget(duplicate_);
    row->addWidget(delete_);
    // The trailing stretch takes the spare width, so both buttons stay together at the left.
    row->addStretch(1);
    column->addWidget(buttons_);
    connect(duplicate_, &QPushButton::clicked, this, [this] { tool_.duplicate(); });
    connect(delete_, &QPushButton::clicked, this, [this] { removeSelected(); });
    // Shortcuts of the button: inactive while it (or the whole editor) is disabled.
    for (const Qt::Key key : {Qt::Key_Delete, Qt::Key_Backspace}) {
        auto* shortcut = new QShortcut(QKeySequence(key), delete_);
        connect(shortcut, &QShortcut::activated, this, [this] { removeSelected(); });
    }

    list_ = new FilmstripList(tool_, *model_, this);
    list_->setAccessibleName(QStringLiteral("Frames"));
    // The only part with a stretch factor: extra height goes to the list, while the heading,
    // buttons and caption keep theirs.
    column->addWidget(list_, 1);

    caption_ = new QLabel(this);
    caption_->setFont(OrviStyle::font(OrviStyle::TextStyle::caption));
    QPalette muted = caption_->palette();
    muted.setColor(QPalette::WindowText, OrviStyle::muted());
    caption_->setPalette(muted);
    column->addWidget(caption_);

    // Subscribed last, because refresh() uses buttons_ and caption_, which must exist by then. The
    // direct call below fills in the first state without waiting for a change.
    subscription_ = tool_.observers().subscribe([this] { refresh(); });
    refresh();
}

FilmstripView::~FilmstripView() = default;

QString FilmstripView::caption(size_t frames, size_t selected) {
    return QString::number(frames) + QStringLiteral(" frames · ") + QString::number(selected) +
           QStringLiteral(" selected");
}

void FilmstripView::refresh() {
    // Disabling the container disables both buttons inside it, and with the Delete button its two
    // key shortcuts.
    buttons_->setEnabled(tool_.hasSelection());
    caption_->setText(caption(tool_.frames().size(), tool_.selection().size()));
}

void FilmstripView::removeSelected() {
    // The key does nothing with an empty selection, as the disabled button would.
    if (tool_.hasSelection()) {
        tool_.remove();
    }
}
