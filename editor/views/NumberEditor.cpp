// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/views/NumberEditor.h"

#include "editor/views/SettingsStyle.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

// Whether two shown values are the same, a NaN included, so that it does not count as a move each time.
bool sameValue(std::optional<double> a, std::optional<double> b) {
    if (!a || !b) {
        return !a && !b;
    }
    return *a == *b || (std::isnan(*a) && std::isnan(*b));
}

}  // namespace

NumberEditor::NumberEditor(const QString& label, Commit commit, QWidget* parent)
    : QWidget(parent),
      caption_(new QLabel(label, this)),
      field_(new QLineEdit(this)),
      commit_(std::move(commit)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);
    column->addWidget(caption_);
    column->addWidget(field_);

    inspector::styleCaption(caption_);
    caption_->setBuddy(field_);
    field_->setAccessibleName(label);
    field_->setPlaceholderText(QStringLiteral("—"));
    field_->installEventFilter(this);

    connect(field_, &QLineEdit::textEdited, this, [this] { edited_ = true; });
    connect(field_, &QLineEdit::returnPressed, this, [this] { apply(); });
}

QString NumberEditor::label() const {
    return caption_->text();
}

void NumberEditor::setValue(std::optional<double> value, bool mixed) {
    if (mixed != mixed_) {
        mixed_ = mixed;
        field_->setPlaceholderText(mixed ? QStringLiteral("Mixed") : QStringLiteral("—"));
    }
    if (sameValue(value, value_)) {
        return;
    }
    value_ = value;
    if (!field_->hasFocus() || !edited_) {
        showValue();
    }
}

void NumberEditor::reset() {
    showValue();
}

void NumberEditor::showValue() {
    edited_ = false;
    const QString text = format(value_);
    if (field_->text() != text) {
        field_->setText(text);
    }
}

void NumberEditor::apply() {
    const std::optional<double> number = edited_ ? parse(field_->text()) : std::nullopt;
    if (!number || !std::isfinite(*number) || (value_ && *number == *value_)) {
        showValue();
        return;
    }
    // The text stays until the receiver's value comes back through setValue, which shows what it stored
    // (a clamped number, say) rather than what was typed.
    edited_ = false;
    commit_(*number);
    QMetaObject::invokeMethod(
        this, [this] { field_->clearFocus(); }, Qt::QueuedConnection);
}

bool NumberEditor::eventFilter(QObject* watched, QEvent* event) {
    // Escape takes back what was typed; with nothing typed it is left to whatever else wants it.
    if (watched == field_ &&
        (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress)) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier && edited_) {
            event->accept();
            if (event->type() == QEvent::KeyPress) {
                reset();
            }
            return true;
        }
    }
    // A context menu taking the focus for a moment is not leaving the field.
    if (watched == field_ && event->type() == QEvent::FocusOut &&
        static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) {
        apply();
    }
    return QWidget::eventFilter(watched, event);
}

QString NumberEditor::format(std::optional<double> value) {
    if (!value) {
        return {};
    }
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.6g", *value);
    return QString::fromLatin1(buffer);
}

std::optional<double> NumberEditor::parse(const QString& text) {
    std::string number = text.trimmed().toStdString();
    for (char& c : number) {
        if (c == ',') {
            c = '.';
        }
    }
    // from_chars reads the C locale's form whatever the process locale; it only lacks the optional "+".
    const char* begin = number.data();
    const char* end = begin + number.size();
    if (begin != end && *begin == '+' && end - begin > 1 && begin[1] != '-' && begin[1] != '+') {
        ++begin;
    }
    double parsed = 0;
    const auto [stop, error] = std::from_chars(begin, end, parsed);
    if (begin == end || error != std::errc() || stop != end) {
        return std::nullopt;
    }
    return parsed;
}
