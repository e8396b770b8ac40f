// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/windows/JobSheet.h"

#include "core/Workbench.h"
#include "style/OrviButton.h"
#include "style/OrviStyle.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QShortcut>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Mirrors the Workbench's current sheet as a modal card over the workspace content. Observer
// notifications lead to sync(), which reads the sheet, fills either the working or the finished
// rows, resizes the card and picks the focused button. Buttons and keys never change the card
// themselves: they call the Workbench, and the card follows when sync() runs again. cover() and
// uncover() form a pair around each showing, sharing the list of disabled siblings and the
// remembered focus widget.
constexpr int progressSteps = 1000;
constexpr double cardRadius = 12;

QString fromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

OrviButton* button(const QString& text, bool primary, QWidget* parent) {
    auto* result = new OrviButton(text, primary, parent);
    // With auto-default on, Qt would let Return press whichever button has the focus. Turning it
    // off leaves Return to confirm(), so it cannot trigger Cancel by accident.
    result->setAutoDefault(false);
    return result;
}

// The card's background: the launch gradient in a rounded box with a hairline edge.
class Card final : public QWidget {
public:
    explicit Card(QWidget* parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        // The half-pixel inset centres the one-pixel edge line on whole pixels. Drawn on the bare
        // rectangle, the line would straddle the border and lose its outer half to clipping.
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cardRadius, cardRadius);
        painter.fillPath(shape, OrviStyle::launch(QRectF(rect())));
        painter.setPen(QPen(QColor(255, 255, 255, 40), 1));
        painter.drawPath(shape);
    }
};

}  // namespace

// Builds both sets of rows once; sync() later only switches their visibility. A hidden part takes
// no room in the column, so the card shrinks to the part that is shown.
JobSheet::JobSheet(Workbench& workbench, QWidget* parent) : QWidget(parent), workbench_(workbench) {
    // Keeps mouse events that the sheet leaves unhandled from travelling up to the parent, which
    // is the content being covered.
    setAttribute(Qt::WA_NoMousePropagation);
    setFocusPolicy(Qt::NoFocus);
    // An explicit hide, which isHidden() reports in sync(). That is how the first showing is
    // recognised as one that needs cover().
    hide();

    card_ = new Card(this);
    auto* column = new QVBoxLayout(card_);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(rowSpacing);

    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    header->addWidget(OrviStyle::logo(40, card_));
    title_ = new QLabel(card_);
    title_->setFont(OrviStyle::font(17, QFont::DemiBold));
    title_->setWordWrap(true);
    header->addWidget(title_, 1);
    column->addLayout(header);

    working_ = new QWidget(card_);
    auto* workingColumn = new QVBoxLayout(working_);
    workingColumn->setContentsMargins(0, 0, 0, 0);
    workingColumn->setSpacing(rowSpacing);
    progress_ = new QProgressBar(working_);
    progress_->setTextVisible(false);
    progress_->setFixedHeight(6);
    workingColumn->addWidget(progress_);
    message_ = new QLabel(working_);
    QPalette mutedPalette = message_->palette();
    mutedPalette.setColor(QPalette::WindowText, OrviStyle::muted());
    message_->setPalette(mutedPalette);
    message_->setWordWrap(true);
    workingColumn->addWidget(message_);
    auto* workingButtons = new QHBoxLayout;
    workingButtons->addStretch(1);
    cancel_ = button(QStringLiteral("Cancel"), false, working_);
    workingButtons->addWidget(cancel_);
    workingColumn->addLayout(workingButtons);
    column->addWidget(working_);

    finished_ = new QWidget(card_);
    auto* finishedColumn = new QVBoxLayout(finished_);
    finishedColumn->setContentsMargins(0, 0, 0, 0);
    finishedColumn->setSpacing(rowSpacing);
    detail_ = new QLabel(finished_);
    detail_->setWordWrap(true);
    // The detail is shown literally, so text such as "<b>" appears as typed instead of being read
    // as markup.
    detail_->setTextFormat(Qt::PlainText);
    detail_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    finishedColumn->addWidget(detail_);
    auto* finishedButtons = new QHBoxLayout;
    finishedButtons->setSpacing(10);
    finishedButtons->addStretch(1);
    close_ = button(QStringLiteral("Done"), false, finished_);
    action_ = button(QString(), true, finished_);
    finishedButtons->addWidget(close_);
    finishedButtons->addWidget(action_);
    finishedColumn->addLayout(finishedButtons);
    column->addWidget(finished_);

    // The three buttons only pass the request on. The rows change when the Workbench's state does
    // and sync() reads it.
    connect(cancel_, &QAbstractButton::clicked, this, [this] { workbench_.cancelJob(); });
    connect(close_, &QAbstractButton::clicked, this, [this] { workbench_.dismissSheet(); });
    connect(action_, &QAbstractButton::clicked, this, [this] { workbench_.runSheetAction(); });

    // Window-wide, so that the keys work whichever widget of the window has the focus, or none.
    auto bind = [this](QKeySequence key, void (JobSheet::*slot)()) {
        auto* shortcut = new QShortcut(key, this);
        // Qt matches a shortcut only while its parent widget is visible. With the sheet hidden,
        // Escape and Return therefore stay free for the content beneath.
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, slot);
    };
    bind(QKeySequence(Qt::Key_Escape), &JobSheet::escape);
    bind(QKeySequence(Qt::Key_Return), &JobSheet::confirm);
    bind(QKeySequence(Qt::Key_Enter), &JobSheet::confirm);

    // Watching the parent is what keeps the sheet covering it, because the sheet is in no layout
    // that would resize it.
    if (parent) {
        parent->installEventFilter(this);
        setGeometry(parent->rect());
    }
    // The callback captures this, so the subscription is kept as a member. It is declared last in
    // the class and is therefore destroyed before the other members.
    subscription_ = workbench_.observers().subscribe([this] { sync(); });
}

JobSheet::~JobSheet() = default;

QString JobSheet::waitingText() {
    return QStringLiteral("Preparing…");
}

// Can run any number of times for the same sheet: covering happens only on the step from hidden to
// shown, and focus moves only when it has to.
void JobSheet::sync() {
    const std::optional<WorkSheet>& sheet = workbench_.sheet();
    if (!sheet) {
        shown_.reset();
        // isVisible() is also false when the window itself is hidden, so a non-empty blocked_
        // serves as the second sign that the content is still disabled and must be released.
        if (isVisible() || !blocked_.isEmpty()) {
            hide();
            uncover();
        }
        return;
    }

    // An empty shown_ differs from any id, so the first sheet after a hidden spell counts as
    // fresh, as does a new sheet that directly replaces another.
    const bool fresh = shown_ != sheet->id;
    shown_ = sheet->id;
    title_->setText(fromUtf8(sheet->title));
    working_->setVisible(sheet->working);
    finished_->setVisible(!sheet->working);
    if (sheet->working) {
        if (const std::optional<double> fraction = workbench_.progress()) {
            // The range is set each time because an earlier update may have left the bar busy at 0
            // to 0. A fraction of 0.4567 becomes step 457 of 1000; 1.2 is clamped to 1000.
            progress_->setRange(0, progressSteps);
            progress_->setValue(
                static_cast<int>(std::lround(std::clamp(*fraction, 0.0, 1.0) * progressSteps)));
        } else {
            // Equal minimum and maximum make QProgressBar show its busy animation.
            progress_->setRange(0, 0);
        }
        message_->setText(workbench_.message().empty() ? waitingText() : fromUtf8(workbench_.message()));
    } else {
        const bool hasAction = static_cast<bool>(sheet->action);
        detail_->setText(fromUtf8(sheet->detail));
        close_->setText(hasAction ? QStringLiteral("Cancel") : QStringLiteral("Done"));
        action_->setText(fromUtf8(sheet->actionTitle));
        action_->setVisible(hasAction);
    }
    // Comes after all texts and visibilities are set, since the card's height depends on them.
    fitCard();

    // Tests isHidden() and not isVisible(), so that a sheet already shown inside a hidden window
    // is not covered a second time, which would overwrite the remembered focus.
    if (isHidden()) {
        cover();
        show();
        raise();
    }
    QWidget* focus = card_->focusWidget();
    // The focus is left alone during plain progress updates. It moves for a new sheet, or when the
    // focused button vanished, as Cancel does when the job finishes under the same id. A finished
    // sheet prefers its action button over the close button.
    if (fresh || !focus || !focus->isVisible()) {
        OrviButton* next = sheet->working ? cancel_ : (action_->isVisible() ? action_ : close_);
        next->setFocus(Qt::OtherFocusReason);
    }
}

void JobSheet::cover() {
    QWidget* host = parentWidget();
    if (!host) {
        return;
    }
    if (QWidget* window = host->window()) {
        // Must be read before the loop below, because disabling a widget takes the focus away from
        // it.
        focusBefore_ = window->focusWidget();
    }
    for (QWidget* sibling : host->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // Siblings that are already disabled are not recorded, so uncover() will not enable
        // something that was off for another reason. Direct children are enough, as disabling
        // reaches their descendants.
        if (sibling != this && sibling->isEnabled()) {
            sibling->setEnabled(false);
            blocked_.append(sibling);
        }
    }
}

void JobSheet::uncover() {
    // The list is emptied before widgets are enabled, so blocked_ no longer reports a covered
    // state. A sibling deleted in the meantime reads as null and is skipped.
    for (const QPointer<QWidget>& sibling : std::exchange(blocked_, {})) {
        if (QWidget* widget = sibling.data()) {
            widget->setEnabled(true);
        }
    }
    // Done after the enabling loop, since a disabled widget cannot take the focus. The old widget
    // may also have been deleted or hidden while the sheet was up.
    QWidget* before = std::exchange(focusBefore_, nullptr).data();
    if (before != nullptr && before->isEnabled() && before->isVisible()) {
        before->setFocus(Qt::OtherFocusReason);
    }
}

void JobSheet::fitCard() {
    QLayout* column = card_->layout();
    column->activate();
    // Wrapped labels get taller as they get narrower, so the height is asked for at the fixed
    // sheetWidth and never falls below the layout's minimum.
    const int height = column->hasHeightForWidth() ? column->totalHeightForWidth(sheetWidth)
                                                   : column->totalSizeHint().height();
    card_->setFixedSize(sheetWidth, std::max(height, column->totalMinimumSize().height()));
    // Centres the card but keeps its top left corner inside. A 1000 wide sheet puts it at x = 275;
    // a 400 wide one would give -25, which becomes 0.
    card_->move(std::max(0, (width() - card_->width()) / 2),
                std::max(0, (this->height() - card_->height()) / 2));
}

void JobSheet::escape() {
    const std::optional<WorkSheet>& sheet = workbench_.sheet();
    if (!sheet) {
        return;
    }
    if (sheet->working) {
        workbench_.cancelJob();
    } else {
        workbench_.dismissSheet();
    }
}

void JobSheet::confirm() {
    const std::optional<WorkSheet>& sheet = workbench_.sheet();
    // Return does nothing while a job is working or when the finished sheet has no action; it does
    // not stand in for Done.
    if (sheet && !sheet->working && sheet->action) {
        workbench_.runSheetAction();
    }
}

bool JobSheet::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        // The geometry comes first because fitCard() centres within the sheet's new size. The
        // event is then passed on, so the parent still handles its own resize.
        setGeometry(parentWidget()->rect());
        fitCard();
    }
    return QWidget::eventFilter(watched, event);
}

// Handles the same keys when they arrive as ordinary key events instead of through the shortcuts.
// Other keys go to the base class.
void JobSheet::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Escape:
            escape();
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            confirm();
            break;
        default:
            QWidget::keyPressEvent(event);
            return;
    }
    event->accept();
}

void JobSheet::mousePressEvent(QMouseEvent* event) {
    // A click on the dimmed content goes nowhere: the sheet is modal for its window.
    event->accept();
}

bool JobSheet::focusNextPrevChild(bool next) {
    // Tab cycles through the card's buttons and never leaves for the content beneath.
    QList<QWidget*> stops;
    for (OrviButton* candidate : {cancel_, close_, action_}) {
        if (candidate->isVisible() && candidate->isEnabled()) {
            stops.append(candidate);
        }
    }
    if (stops.isEmpty()) {
        // Returning true claims the Tab key even with nowhere to go, which stops Qt from searching
        // further.
        return true;
    }
    const qsizetype at = stops.indexOf(focusWidget());
    const qsizetype count = stops.size();
    // Adding count - 1 steps back without going negative: with two stops, Backtab from 0 gives (0
    // + 1) % 2 = 1. If no stop has the focus, either direction starts at the first.
    const qsizetype to = at < 0 ? 0 : (at + (next ? 1 : count - 1)) % count;
    stops[to]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void JobSheet::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Black at alpha 150 of 255 leaves about 41% of the content's brightness.
    painter.fillRect(rect(), QColor(0, 0, 0, dimAlpha));
    // A soft shadow under the card lifts it off the dimmed content.
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QRectF place = QRectF(card_->geometry());
    // Six translucent layers overlap, so the shadow is darkest next to the card. The offsets push
    // it downwards: at spread 18 it reaches 9 above, 18 to each side and 27 below. The card is a
    // child widget and paints over the middle.
    for (int spread = 18; spread > 0; spread -= 3) {
        painter.setBrush(QColor(0, 0, 0, 18));
        painter.drawRoundedRect(place.adjusted(-spread, -spread / 2.0, spread, spread * 1.5),
                                cardRadius + spread, cardRadius + spread);
    }
}
