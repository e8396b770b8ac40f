// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/windows/WelcomeView.h"

#include "editor/ToolView.h"
#include "shell/app/WelcomeState.h"
#include "style/HeadingLabel.h"
#include "style/MediaDrop.h"
#include "style/OrviButton.h"
#include "style/OrviStyle.h"
#include "shell/windows/OrviWebsiteLink.h"
#include "shell/windows/StartingIndicator.h"
#include "shell/windows/WelcomeArtwork.h"
#include "shell/windows/WindowSupport.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QRadialGradient>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Lays out the welcome screen and switches it between a progress row, shown until the WelcomeState
// is ready, and the buttons that lead on. Clicks and dropped files go to the callbacks given at
// construction, and Return goes through the open button's click. followState() picks the visible
// row, once at the end of the constructor and again on each state notification. The view paints
// its own background beneath the child widgets.
QString text(std::string_view value) {
    return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
}

// Changes only the text role in a copy of the label's palette, so its other colours stay as they
// were.
void tint(QLabel* label, const QColor& colour) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

QLabel* label(const QString& content, const QFont& font, const QColor& colour, QWidget* parent) {
    auto* result = new QLabel(content, parent);
    result->setFont(font);
    tint(result, colour);
    return result;
}

// Starts from the house font for size and weight, then replaces its families. The style hint
// steers the fallback to another fixed-width font where "monospace" does not resolve.
QFont monospaced(double size) {
    QFont font = OrviStyle::font(size, QFont::Medium);
    font.setFamilies({QStringLiteral("monospace")});
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    return font;
}

}  // namespace

WelcomeView::WelcomeView(WelcomeState& state, const QString& version, WelcomeActions actions, QWidget* parent)
    : QWidget(parent), state_(state), actions_(std::move(actions)) {
    setFixedSize(contentWidth, contentHeight);
    setAutoFillBackground(false);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // Upper area: the artwork, then the texts and the ways in.
    auto* upper = new QHBoxLayout;
    upper->setContentsMargins(0, 0, 0, 0);
    upper->setSpacing(0);
    artwork_ = new WelcomeArtwork(this);
    // The artwork keeps this width; the text column, added with stretch 1, gets the rest.
    artwork_->setFixedWidth(artworkWidth);
    upper->addWidget(artwork_);

    auto* column = new QVBoxLayout;
    column->setContentsMargins(10, 0, 30, 0);
    column->setSpacing(15);
    // Pairs with the stretch at the column's end to centre the texts vertically.
    column->addStretch(1);

    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    // Aligning both labels on the baseline lets the 11-point version sit on the same line as the
    // 28-point title.
    titleRow->addWidget(OrviStyle::title(28, this), 0, Qt::AlignBaseline);
    version_ = label(QStringLiteral("v") + version, monospaced(11), OrviStyle::muted(), this);
    titleRow->addWidget(version_, 0, Qt::AlignBaseline);
    titleRow->addStretch(1);
    column->addLayout(titleRow);

    auto* headline = new HeadingLabel(text(ToolView::entryHeadline), this);
    headline->setFont(OrviStyle::font(39, QFont::ExtraBold));
    tint(headline, Qt::white);
    headline->setWordWrap(true);
    column->addWidget(headline);
    auto* detail = label(text(ToolView::entryDetail), OrviStyle::font(14), OrviStyle::muted(), this);
    detail->setWordWrap(true);
    column->addWidget(detail);

    // The buttons and their hint share one container so that followState() can swap them for
    // starting_ with a single call each.
    buttons_ = new QWidget(this);
    auto* buttonColumn = new QVBoxLayout(buttons_);
    buttonColumn->setContentsMargins(0, 0, 0, 0);
    buttonColumn->setSpacing(10);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->setSpacing(10);
    open_ = new OrviButton(text(ToolView::openTitle), true, buttons_);
    workspace_ = new OrviButton(QStringLiteral("Open Workspace"), false, buttons_);
    buttonRow->addWidget(open_);
    buttonRow->addWidget(workspace_);
    buttonRow->addStretch(1);
    buttonColumn->addLayout(buttonRow);
    buttonColumn->addWidget(label(QStringLiteral("You can also drop files here."),
                                  OrviStyle::font(OrviStyle::TextStyle::caption), OrviStyle::muted(),
                                  buttons_));
    column->addWidget(buttons_);

    starting_ = new QWidget(this);
    auto* startingRow = new QHBoxLayout(starting_);
    startingRow->setContentsMargins(0, 9, 0, 0);
    startingRow->setSpacing(8);
    startingRow->addWidget(new StartingIndicator(starting_));
    startingRow->addWidget(label(QStringLiteral("Starting ") + text(ToolView::name) + QStringLiteral("…"),
                                 OrviStyle::font(OrviStyle::TextStyle::callout), OrviStyle::muted(),
                                 starting_));
    startingRow->addStretch(1);
    column->addWidget(starting_);
    column->addStretch(1);
    upper->addLayout(column, 1);
    outer->addLayout(upper, 1);

    // The rule, then the footer with the maker's link; without a website neither is there.
    const QUrl website = OrviWebsiteLink::website();
    if (!website.isEmpty()) {
        auto* rule = new QWidget(this);
        rule->setFixedHeight(1);
        // A plain QWidget paints its palette's Window colour only with auto-fill on; without it
        // the rule would be invisible.
        rule->setAutoFillBackground(true);
        QPalette rulePalette = rule->palette();
        rulePalette.setColor(QPalette::Window, OrviStyle::border());
        rule->setPalette(rulePalette);
        outer->addWidget(rule);

        auto* footer = new QWidget(this);
        footer->setObjectName(QStringLiteral("welcomeFooter"));
        footer->setFixedHeight(footerHeight);
        footer->setAutoFillBackground(true);
        QPalette footerPalette = footer->palette();
        footerPalette.setColor(QPalette::Window, QColor(0, 0, 0, 56));  // black at opacity 0.22
        footer->setPalette(footerPalette);
        auto* footerRow = new QHBoxLayout(footer);
        footerRow->setContentsMargins(27, 0, 27, 0);
        link_ = new OrviWebsiteLink(QStringLiteral("Free and one-off purchase software at "), {}, website,
                                    footer);
        footerRow->addWidget(link_, 1, Qt::AlignCenter);
        outer->addWidget(footer);
    }

    // The callbacks may be left unset. Calling an empty std::function throws, so each is tested
    // first.
    connect(open_, &QAbstractButton::clicked, this, [this] {
        if (actions_.open) {
            actions_.open();
        }
    });
    connect(workspace_, &QAbstractButton::clicked, this, [this] {
        if (actions_.continueToWorkspace) {
            actions_.continueToWorkspace();
        }
    });
    // Readiness is passed as a function rather than a value, so a caller gets the current state
    // and not the one at construction.
    drop_ = new MediaDrop(
        this, [this] { return state_.ready(); },
        [this](const std::vector<std::filesystem::path>& files) {
            if (actions_.importFiles) {
                actions_.importFiles(files);
            }
        });
    WindowSupport::moveByBackground(this);

    stateSubscription_ = state_.observers().subscribe([this] { followState(); });
    // Applies the present state by hand; until a first notification both rows would otherwise be
    // laid out as visible.
    followState();
}

WelcomeView::~WelcomeView() = default;

void WelcomeView::followState() {
    const bool ready = state_.ready();
    buttons_->setVisible(ready);
    starting_->setVisible(!ready);
    // Focus moves to the open button only when no child of the view holds it yet, so a later
    // notification does not pull it away from another control. During construction the view is not
    // visible and the focus is left alone.
    if (ready && isVisible() && !focusWidget()) {
        open_->setFocus();
    }
}

// Gets the keys that the focused child did not handle, which makes Return open files even when no
// button has the focus.
void WelcomeView::keyPressEvent(QKeyEvent* event) {
    const bool returnKey = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Enter on the keypad carries KeypadModifier, so that flag is masked out. Return with Shift,
    // Ctrl or Alt goes to the base class instead.
    if (returnKey && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        if (state_.ready()) {
            // click() emits the same signal as the mouse, so the callback test above applies here
            // too.
            open_->click();
        }
        // Accepted even before the state is ready, so the key does not travel on to a parent
        // widget.
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void WelcomeView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRectF bounds = rect();
    painter.fillRect(bounds, OrviStyle::launch(bounds));

    const QPointF leadingMiddle(0, bounds.height() / 2);
    // Both circles share a centre on the left edge, so only the right half of the glow is seen.
    // Opacity is 0.27 within 15 units, falls to 0.06 at 272.5, halfway between the radii, and
    // reaches zero at 530.
    QRadialGradient glow(leadingMiddle, 530, leadingMiddle, 15);
    glow.setColorAt(0, OrviStyle::withOpacity(OrviStyle::glow(), 0.27));
    glow.setColorAt(0.5, OrviStyle::withOpacity(OrviStyle::glow(), 0.06));
    glow.setColorAt(1, Qt::transparent);
    painter.fillRect(bounds, glow);
}
