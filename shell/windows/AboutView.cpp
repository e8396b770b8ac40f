// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/windows/AboutView.h"

#include "editor/ToolView.h"
#include "style/OrviButton.h"
#include "style/OrviStyle.h"
#include "shell/windows/OrviWebsiteLink.h"
#include "shell/windows/WindowSupport.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// Builds the about window's content in code and paints the background behind it. The constructor
// sets a stretching left column beside a right one of fixed width, with label() styling the texts.
// The widgets belong to Qt's parent tree, so the raw pointers kept by the class need no deletion.
// "Done" only runs the callback it was given; closing the window is left to that callback.
QString text(std::string_view value) {
    return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
}

// The colour goes into the palette's WindowText role, which a QLabel draws its text with. The
// palette starts as the label's own, so its other roles keep their values. `parent` owns the
// label.
QLabel* label(const QString& content, const QFont& font, const QColor& colour, QWidget* parent) {
    auto* result = new QLabel(content, parent);
    result->setFont(font);
    QPalette palette = result->palette();
    palette.setColor(QPalette::WindowText, colour);
    result->setPalette(palette);
    return result;
}

}  // namespace

AboutView::AboutView(const QString& version, std::function<void()> done, QWidget* parent)
    : QWidget(parent), doneAction_(std::move(done)) {
    setFixedSize(contentWidth, contentHeight);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(padding, padding, padding, padding);
    row->setSpacing(27);

    auto* left = new QVBoxLayout;
    left->setSpacing(14);
    auto* brand = new QHBoxLayout;
    brand->setSpacing(12);
    brand->addWidget(OrviStyle::logo(68, this));
    brand->addWidget(OrviStyle::title(32, this));
    brand->addStretch(1);
    left->addLayout(brand);
    auto* tagline = label(text(ToolView::tagline), OrviStyle::font(27, QFont::Bold), Qt::white, this);
    // The left column gets 730 - 2 * 36 - 27 - 265 = 330 + 36 = 366 pixels; wrapping lets the
    // tagline break within them.
    tagline->setWordWrap(true);
    left->addWidget(tagline);
    left->addStretch(1);
    row->addLayout(left, 1);

    auto* rightBox = new QWidget(this);
    rightBox->setFixedWidth(rightColumnWidth);
    auto* right = new QVBoxLayout(rightBox);
    right->setContentsMargins(0, 0, 0, 0);
    right->setSpacing(10);
    right->addWidget(
        label(QStringLiteral("VERSION"), OrviStyle::font(10, QFont::Bold), OrviStyle::muted(), rightBox));
    version_ = label(version, OrviStyle::font(17, QFont::DemiBold), Qt::white, rightBox);
    version_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    right->addWidget(version_);
    right->addSpacing(6);
    privacy_ = label(QStringLiteral("Works completely offline.\nYour files never leave your computer."),
                     OrviStyle::font(OrviStyle::TextStyle::body), Qt::white, rightBox);
    privacy_->setWordWrap(true);
    right->addWidget(privacy_);
    // Without a website link_ keeps its nullptr, so users of websiteLink() must test it.
    if (!OrviWebsiteLink::website().isEmpty()) {
        link_ = new OrviWebsiteLink(
            QStringLiteral("Visit "),
            QStringLiteral(" to discover more free and paid creative software for Linux."),
            OrviWebsiteLink::website(), rightBox);
        right->addWidget(link_);
    }
    right->addStretch(1);
    done_ = new OrviButton(QStringLiteral("Done"), true, rightBox);
    right->addWidget(done_, 0, Qt::AlignLeft);
    row->addWidget(rightBox, 0, Qt::AlignTop);
    // The column fills the height between the margins, 392 - 2 * 36 = 320, and the stretch above
    // "Done" takes up the spare room, keeping the button at the bottom.
    rightBox->setFixedHeight(contentHeight - 2 * padding);

    connect(done_, &QAbstractButton::clicked, this, [this] {
        // Calling an empty std::function would throw, so a view made without a callback ignores
        // the click.
        if (doneAction_) {
            doneAction_();
        }
    });
    WindowSupport::moveByBackground(this);
}

// Qt paints a parent before its children, so this fill lies behind the labels and the button.
void AboutView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), OrviStyle::launch(QRectF(rect())));
}
