// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/views/PlaybackBar.h"

#include "editor/ToolView.h"
#include "style/OrviButton.h"
#include "style/OrviStyle.h"

#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QShortcut>

PlaybackBar::PlaybackBar(ToolView& tool, QWidget* parent) : QWidget(parent), tool_(tool) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);

    size_ = new QLabel(this);
    // The body font's digits are of equal width, so the text does not shift as the size changes.
    size_->setFont(OrviStyle::font(OrviStyle::TextStyle::body));
    QPalette muted = size_->palette();
    muted.setColor(QPalette::WindowText, OrviStyle::muted());
    size_->setPalette(muted);
    row->addWidget(size_);
    row->addStretch(1);

    play_ = new OrviButton(QStringLiteral("Play"), false, this);
    row->addWidget(play_);
    connect(play_, &QPushButton::clicked, this, [this] { toggle(); });
    // A shortcut of the button: inactive while it (or the whole editor) is disabled.
    auto* space = new QShortcut(QKeySequence(Qt::Key_Space), play_);
    connect(space, &QShortcut::activated, this, [this] { toggle(); });

    subscription_ = tool_.observers().subscribe([this] { refresh(); });
    refresh();
}

PlaybackBar::~PlaybackBar() = default;

QString PlaybackBar::sizeText(int64_t width, int64_t height) {
    return QString::number(width) + QStringLiteral(" × ") + QString::number(height);
}

void PlaybackBar::refresh() {
    size_->setText(sizeText(tool_.options().width, tool_.options().height));
    play_->setText(tool_.playing() ? QStringLiteral("Stop") : QStringLiteral("Play"));
    play_->setEnabled(tool_.hasFrames());
}

void PlaybackBar::toggle() {
    if (tool_.hasFrames()) {
        tool_.playback();
    }
}
