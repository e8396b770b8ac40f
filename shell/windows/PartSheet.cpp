// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/windows/PartSheet.h"

#include "editor/ToolView.h"
#include "style/OrviButton.h"
#include "style/OrviStyle.h"

#include <QEvent>
#include <QImage>
#include <QPixmap>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcut>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

namespace {

// Puts the tool's pending part question on a card over the parent widget and sends the answers
// back. Control runs in a loop: the slider, fields and buttons call setters on the tool, and
// sync(), subscribed to the tool's observers, rewrites the controls from the question the tool
// then holds. The tool's values are therefore the ones in force; a focused field may differ from
// them until it is committed. Showing the sheet disables its enabled siblings and remembers them,
// and hiding it enables those same widgets again.
QString fromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

PartSheet::PartSheet(ToolView& tool, QWidget* parent) : QWidget(parent), tool_(tool) {
    setAttribute(Qt::WA_NoMousePropagation);
    // Hidden explicitly, because a child that was never hidden would appear together with its
    // parent. sync() shows it when there is a question.
    hide();

    card_ = new QWidget(this);
    card_->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(card_);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    title_ = new QLabel(card_);
    title_->setFont(OrviStyle::font(17, QFont::DemiBold));
    title_->setWordWrap(true);
    // Plain text keeps a title that contains markup characters from being rendered as rich text.
    title_->setTextFormat(Qt::PlainText);
    column->addWidget(title_);
    picture_ = new QLabel(card_);
    // The fixed size keeps the card from changing height when a picture arrives or is cleared.
    picture_->setFixedSize(pictureWidth, pictureHeight);
    picture_->setAlignment(Qt::AlignCenter);
    picture_->setStyleSheet(QStringLiteral("background: black;"));
    column->addWidget(picture_, 0, Qt::AlignHCenter);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(10);
    grid->addWidget(new QLabel(QStringLiteral("Length of clip:"), card_), 0, 0);
    clipLength_ = new QLabel(card_);
    grid->addWidget(clipLength_, 0, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Start:"), card_), 1, 0);
    slider_ = new QSlider(Qt::Horizontal, card_);
    grid->addWidget(slider_, 1, 1);
    start_ = new QLineEdit(card_);
    start_->setFixedWidth(90);
    grid->addWidget(start_, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Length (s):"), card_), 2, 0);
    length_ = new QLineEdit(card_);
    length_->setFixedWidth(90);
    grid->addWidget(length_, 2, 2);
    grid->setColumnStretch(1, 1);
    column->addLayout(grid);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->addStretch(1);
    skip_ = new OrviButton(QStringLiteral("Skip"), false, card_);
    import_ = new OrviButton(QStringLiteral("Import"), true, card_);
    skip_->setAutoDefault(false);
    import_->setAutoDefault(false);
    buttons->addWidget(skip_);
    buttons->addWidget(import_);
    column->addLayout(buttons);

    // Slider values are whole steps, so 25 is sent as 2.5 s. Dividing by an uncast int would lose
    // the tenths.
    connect(slider_, &QSlider::valueChanged, this,
            [this](int value) { tool_.setPartStart(static_cast<double>(value) / sliderSteps); });
    connect(start_, &QLineEdit::editingFinished, this, &PartSheet::commitStart);
    connect(length_, &QLineEdit::editingFinished, this, &PartSheet::commitLength);
    connect(skip_, &QAbstractButton::clicked, this, [this] { answer(false); });
    connect(import_, &QAbstractButton::clicked, this, [this] { answer(true); });
    // The window context lets these keys work wherever the focus is in the window, also while a
    // field is being edited.
    auto bind = [this](QKeySequence key, bool take) {
        auto* shortcut = new QShortcut(key, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, [this, take] { answer(take); });
    };
    bind(QKeySequence(Qt::Key_Escape), false);
    bind(QKeySequence(Qt::Key_Return), true);
    // The keypad's Enter has its own key code, apart from Return.
    bind(QKeySequence(Qt::Key_Enter), true);

    if (parent) {
        // No layout manages the sheet, so it takes the parent's size here and follows later
        // resizes through the event filter.
        parent->installEventFilter(this);
        setGeometry(parent->rect());
    }
    subscription_ = tool_.observers().subscribe([this] { sync(); });
}

// Runs on each notification, including those that follow the sheet's own setter calls, so it must
// be repeatable: the picture is scaled only when it changed, and siblings are disabled only on the
// way from hidden to shown.
void PartSheet::sync() {
    const std::optional<ToolView::PartQuestion>& question = tool_.partQuestion();
    if (!question) {
        if (isVisible()) {
            hide();
            // The exchange empties blocked_ for the next question. A sibling deleted in the
            // meantime reads as null through its QPointer and is passed over.
            for (const QPointer<QWidget>& sibling : std::exchange(blocked_, {})) {
                if (sibling) {
                    sibling->setEnabled(true);
                }
            }
        }
        return;
    }
    title_->setText(fromUtf8(question->title));
    clipLength_->setText(fromUtf8(ToolView::partTimeText(question->clipLength)));
    // The remembered pointer is only compared, never dereferenced. It spares a smooth rescale on
    // notifications that leave the picture as it was, such as those from dragging the slider.
    if (question->picture.get() != shownPicture_) {
        shownPicture_ = question->picture.get();
        const SharedPicture& picture = question->picture;
        // QImage reads the buffer without knowing its length, so four bytes per pixel must be
        // there: 320 by 180 needs 230400.
        if (picture && picture->width > 0 && picture->height > 0 &&
            picture->rgba.size() >= static_cast<size_t>(picture->width * picture->height * 4)) {
            const QImage source(picture->rgba.data(), static_cast<int>(picture->width),
                                static_cast<int>(picture->height), static_cast<qsizetype>(picture->width * 4),
                                QImage::Format_RGBA8888_Premultiplied);
            // scaled() copies, so the label does not hold on to the shared pixels.
            picture_->setPixmap(QPixmap::fromImage(
                source.scaled(picture_->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
        } else {
            picture_->clear();
        }
    }
    {
        // Without the blocker, moving the slider here would call setPartStart with a start rounded
        // to tenths: 2.345 s typed in the field gives step 23 and would come back as 2.3 s.
        const QSignalBlocker quiet(slider_);
        // Rounded down so that the last step stays inside the clip: 42.37 s gives 423 steps, where
        // rounding to nearest would give 424, or 42.4 s.
        slider_->setRange(0, static_cast<int>(std::floor(question->clipLength * sliderSteps)));
        slider_->setValue(static_cast<int>(std::lround(question->start * sliderSteps)));
    }
    // A focused field may hold half-typed text, so it is left alone; commitStart() rewrites it
    // once editing ends.
    if (!start_->hasFocus()) {
        start_->setText(fromUtf8(ToolView::partTimeText(question->start)));
    }
    if (!length_->hasFocus()) {
        length_->setText(QString::number(question->length, 'g', 6));
    }
    fitCard();
    if (isHidden()) {
        if (QWidget* host = parentWidget()) {
            for (QWidget* sibling : host->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                // Only siblings that were enabled are recorded, so one disabled for another reason
                // stays disabled after the sheet closes.
                if (sibling != this && sibling->isEnabled()) {
                    sibling->setEnabled(false);
                    blocked_.append(sibling);
                }
            }
        }
        show();
        raise();
        slider_->setFocus(Qt::OtherFocusReason);
    }
}

// Runs when Return is pressed in the field or it loses focus. The text is written back here
// because sync() skips the field while it has focus; this also shows the start the tool actually
// holds.
void PartSheet::commitStart() {
    if (std::optional<double> seconds = ToolView::parsePartTime(start_->text().toStdString())) {
        tool_.setPartStart(*seconds);
    }
    // A time that does not read goes back to the one in force.
    if (const auto& question = tool_.partQuestion()) {
        start_->setText(fromUtf8(ToolView::partTimeText(question->start)));
    }
}

// Reads the text with the same parser as the start but writes it back as plain seconds, with up to
// six significant digits: 12.5 shows as "12.5" and 30 as "30".
void PartSheet::commitLength() {
    if (std::optional<double> seconds = ToolView::parsePartTime(length_->text().toStdString())) {
        tool_.setPartLength(*seconds);
    }
    if (const auto& question = tool_.partQuestion()) {
        length_->setText(QString::number(question->length, 'g', 6));
    }
}

void PartSheet::answer(bool take) {
    // Buttons and shortcuts both end here, so a repeated key press after the question is gone does
    // nothing.
    if (!tool_.partQuestion() || isHidden()) {
        return;
    }
    if (take) {
        // What is typed but not yet committed counts; both are read before either updates the sheet.
        const std::optional<double> start = ToolView::parsePartTime(start_->text().toStdString());
        const std::optional<double> length = ToolView::parsePartTime(length_->text().toStdString());
        // Text that did not parse leaves the tool's own value in place, and importPart() runs
        // after both setters so that it sees their result.
        if (start) {
            tool_.setPartStart(*start);
        }
        if (length) {
            tool_.setPartLength(*length);
        }
        tool_.importPart();
    } else {
        tool_.skipPart();
    }
}

// Activating the layout first makes the size hints reflect the texts just set. The card is then
// centred: 400 high in a 1000 by 700 sheet, it sits at 275, 150. In a smaller sheet the position
// stops at 0, which keeps the card's top left corner in view.
void PartSheet::fitCard() {
    QLayout* column = card_->layout();
    column->activate();
    card_->setFixedSize(sheetWidth, std::max(column->totalSizeHint().height(), column->totalMinimumSize().height()));
    card_->move(std::max(0, (width() - card_->width()) / 2), std::max(0, (height() - card_->height()) / 2));
}

bool PartSheet::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        fitCard();
    }
    // The event is only observed; passing it on lets the parent handle its own resize.
    return QWidget::eventFilter(watched, event);
}

void PartSheet::mousePressEvent(QMouseEvent* event) {
    // A click on the dimmed content goes nowhere: the question is modal for its window.
    event->accept();
}

// Paints the dimming and the card's surface together; card_ fills no background, so this shows
// behind its controls.
void PartSheet::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, 150));
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(255, 255, 255, 40), 1));
    painter.setBrush(OrviStyle::launch(QRectF(card_->geometry())));
    // The half-pixel inset puts the one-pixel outline on pixel centres and inside the card's
    // bounds.
    painter.drawRoundedRect(QRectF(card_->geometry()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}
