// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/views/SettingsTimingCard.h"

#include "editor/Presets.h"
#include "editor/ToolView.h"
#include "editor/views/SettingsFramesCard.h"
#include "editor/views/SettingsStyle.h"
#include "editor/views/NumberEditor.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>

namespace {

// Builds the timing rows and keeps them in step with the ToolView. Edits go from the picker and
// the slider through lambdas into the tool's setters; refresh() carries the tool's state back into
// the controls. The slider holds whole steps, so the speed is its value divided by stepsPerUnit,
// both here and in the accessibility interface that reports it.
QString printed(const char* format, double value) {
    char buffer[48];
    // snprintf cuts the text to the buffer and always terminates it. The formats contain "×",
    // which takes more than one byte, so the result is decoded as UTF-8.
    std::snprintf(buffer, sizeof buffer, format, value);
    return QString::fromUtf8(buffer);
}

// Tells assistive tools the speed ("1.25×") rather than the slider's step number.
class SpeedAccessible final : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit SpeedAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::Slider) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        // The value interface is a second base class at its own address, so the pointer has to be
        // converted before it becomes void*.
        return type == QAccessible::ValueInterface ? static_cast<QAccessibleValueInterface*>(this)
                                                   : QAccessibleWidget::interface_cast(type);
    }
    QString text(QAccessible::Text t) const override {
        return t == QAccessible::Value ? SettingsTimingCard::speedValue(speed()) : QAccessibleWidget::text(t);
    }
    QVariant currentValue() const override { return speed(); }
    void setCurrentValue(const QVariant& value) override {
        // A value of 1.25 becomes step 25. setValue() keeps the step within the slider's range and
        // emits valueChanged, so the change reaches the tool as one made by hand does.
        slider()->setValue(
            static_cast<int>(std::lround(value.toDouble() * SettingsTimingCard::stepsPerUnit)));
    }
    QVariant maximumValue() const override { return maximumSpeed; }
    QVariant minimumValue() const override { return minimumSpeed; }
    QVariant minimumStepSize() const override { return 1.0 / SettingsTimingCard::stepsPerUnit; }

private:
    QSlider* slider() const { return static_cast<QSlider*>(widget()); }
    double speed() const { return slider()->value() / static_cast<double>(SettingsTimingCard::stepsPerUnit); }
};

}  // namespace

QString SettingsTimingCard::speedValue(double speed) {
    return printed("%.2f×", speed);
}

QString SettingsTimingCard::speedLine(double speed) {
    return printed("%.2f× speed", speed);
}

SettingsTimingCard::SettingsTimingCard(ToolView& tool, QWidget* parent)
    : SettingsCard(tool, QStringLiteral("Timing"), parent) {
    seconds_ = frameFieldEditor(tool, "Frame seconds", this);
    addRow(seconds_);

    QStringList rates;
    for (int64_t fps : fpsChoices) {
        rates << QString::number(static_cast<qlonglong>(fps));
    }
    // The picker's index is used as a position in fpsChoices, so the entries must stay in that
    // order.
    fps_ = addPicker(QStringLiteral("Video import fps"), rates,
                     [this](int index) { this->tool().setFps(fpsChoices.at(static_cast<size_t>(index))); });

    speed_ = new QSlider(Qt::Horizontal, this);
    speed_->setRange(static_cast<int>(minimumSpeed * stepsPerUnit),
                     static_cast<int>(maximumSpeed * stepsPerUnit));
    speed_->setSingleStep(1);
    speed_->setPageStep(5);
    // Runs on every change of value, whether by key, drag or assistive tool: step 25 gives 25 / 20
    // = 1.25.
    connect(speed_, &QSlider::valueChanged, this,
            [this](int step) { this->tool().setSpeed(step / static_cast<double>(stepsPerUnit)); });
    // A drag of the handle is undone as one step.
    connect(speed_, &QSlider::sliderPressed, this, [this] { this->tool().beginChange("Speed"); });
    connect(speed_, &QSlider::sliderReleased, this, [this] { this->tool().endChange(); });
    addLabelled(QStringLiteral("Speed"), speed_);
    // Registered for the slider ahead of the stock interface; the cache drops it with the slider.
    QAccessible::registerAccessibleInterface(new SpeedAccessible(speed_));
    speedText_ = new QLabel(this);
    inspector::styleCaption(speedText_);
    addRow(speedText_);

    // Comes last because refresh() writes to all of the controls made above.
    refresh();
}

void SettingsTimingCard::refresh() {
    const ToolView& t = tool();
    refreshFrameField(t, "Frame seconds", seconds_);
    seconds_->setEnabled(t.hasSelection());

    // A rate that is not among the choices gives -1, the index of no entry.
    const auto fps = std::find(fpsChoices.begin(), fpsChoices.end(), t.fps());
    inspector::setIndex(
        fps_, fps == fpsChoices.end() ? -1 : static_cast<int>(std::distance(fpsChoices.begin(), fps)));

    const double speed = t.options().speed;
    // The slider shows the nearest step, the label the exact speed: 1.23 × 20 = 24.6 puts the
    // handle at 25 while the text reads 1.23×.
    const int step = static_cast<int>(std::lround(speed * stepsPerUnit));
    if (speed_->value() != step) {
        // Without the blocker, valueChanged would send the rounded step back to the tool and turn
        // a speed of 1.23 into 1.25.
        const QSignalBlocker quiet(speed_);
        speed_->setValue(step);
    }
    speedText_->setText(speedLine(speed));
}
