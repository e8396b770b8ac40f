// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/views/SettingsExportCard.h"

#include "editor/FitUnder.h"
#include "editor/Presets.h"
#include "editor/views/ElidedLabel.h"
#include "editor/views/NumberEditor.h"
#include "editor/views/SettingsDragChip.h"
#include "editor/views/SettingsStyle.h"
#include "style/OrviButton.h"
#include "style/OrviCard.h"
#include "style/OrviStyle.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <iterator>

namespace {

// Builds the export controls on the card and on pinned_, and keeps them in step with the editor.
// The constructor connects each control to a ToolView command and calls refresh() last, when all
// the widgets that it touches exist. refresh() copies the options, estimate, limit and output back
// into the controls. Sizes are decimal megabytes throughout: this one factor turns menu entries
// and the custom field into bytes, and a limit back into the number shown.
constexpr double megabyte = 1'000'000;

}  // namespace

SettingsExportCard::SettingsExportCard(ToolView& tool, QWidget* parent)
    : SettingsCard(tool, QStringLiteral("Export"), parent) {
    QStringList presets;
    for (const ExportPreset& preset : exportPresets) {
        presets << QString::fromUtf8(preset.name);
    }
    presets_ = menuButton(QStringLiteral("Presets"), presets, [this](int index) {
        // The menu was filled in the order of exportPresets, so the entry's index is also the
        // preset's. The qualities below rely on the same match.
        this->tool().applyPreset(exportPresets.at(static_cast<size_t>(index)).name);
    });
    addRow(presets_);

    QStringList qualities;
    for (GIFQuality quality : allGIFQualities) {
        qualities << QString::fromUtf8(label(quality));
    }
    quality_ = addPicker(QStringLiteral("Quality"), qualities, [this](int index) {
        this->tool().setQuality(allGIFQualities.at(static_cast<size_t>(index)));
    });
    dither_ = addToggle(QStringLiteral("Dither colours"), [this](bool on) { this->tool().setDither(on); });
    smaller_ = addToggle(QStringLiteral("Smaller file"), [this](bool on) { this->tool().setSmaller(on); });
    smallerHint_ = new QLabel(QString::fromUtf8(smallerHintText), this);
    inspector::styleCaption(smallerHint_);
    smallerHint_->setWordWrap(true);
    addRow(smallerHint_);

    lossy_ = new QSlider(Qt::Horizontal, this);
    lossy_->setRange(0, static_cast<int>(maximumLossy));
    lossy_->setSingleStep(1);
    lossy_->setPageStep(10);
    lossy_->setAccessibleName(QStringLiteral("Lossy"));
    // valueChanged fires for drags, keys and the wheel, but also for setValue() in code, which is
    // why refresh() blocks the slider's signals.
    connect(lossy_, &QSlider::valueChanged, this, [this](int value) { this->tool().setLossy(value); });
    // A drag of the handle is undone as one step.
    connect(lossy_, &QSlider::sliderPressed, this, [this] { this->tool().beginChange("Lossy"); });
    // Closes the change opened on press, so the two connections must stay a pair. Keys and the
    // wheel emit neither signal; their steps reach setLossy() outside such a pair.
    connect(lossy_, &QSlider::sliderReleased, this, [this] { this->tool().endChange(); });
    addLabelled(QStringLiteral("Lossy"), lossy_);
    lossyText_ = new QLabel(this);
    inspector::styleCaption(lossyText_);
    addRow(lossyText_);

    pinned_ = new OrviCard(padding, this);
    QVBoxLayout* area = pinned_->column();
    area->setSpacing(rowSpacing);
    // Returns the row without placing it, so the caller decides where it goes in the area. Equal
    // stretch shares the width between the widgets. The layout also makes them children of the
    // row, which moves limitLine_, created on the card itself, over to pinned_.
    auto group = [this](std::initializer_list<QWidget*> widgets) {
        auto* row = new QWidget(pinned_);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        for (QWidget* widget : widgets) {
            layout->addWidget(widget, 1, Qt::AlignVCenter);
        }
        return row;
    };

    dragGroup_ = new QWidget(pinned_);
    auto* drag = new QVBoxLayout(dragGroup_);
    drag->setContentsMargins(0, 0, 0, 0);
    drag->setSpacing(rowSpacing);
    // One line that never widens the column; a long name gives way in the middle.
    fileName_ = new ElidedLabel(dragGroup_);
    fileName_->setFont(OrviStyle::font(OrviStyle::TextStyle::caption));
    // The output is looked up when a drag starts, so a later export needs no update of the chip.
    chip_ = new SettingsDragChip([this] { return this->tool().output(); }, dragGroup_);
    drag->addWidget(fileName_);
    drag->addWidget(chip_, 0, Qt::AlignLeft);
    // The area grows upwards from the foot of the inspector: what comes and goes (the file to drag out,
    // the custom limit) sits above the buttons, which so never move.
    area->addWidget(dragGroup_);

    // One font in every state and room for the warning, so that the lines keep their height.
    estimateLines_ = new QWidget(pinned_);
    auto* lines = new QVBoxLayout(estimateLines_);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(estimateSpacing);
    estimate_ = new QLabel(estimateLines_);
    estimate_->setFont(OrviStyle::font(OrviStyle::TextStyle::body));
    warning_ = new QLabel(QString::fromUtf8(ToolView::sizeWarningText), estimateLines_);
    warning_->setFont(OrviStyle::font(OrviStyle::TextStyle::caption));
    inspector::setTextColour(warning_, inspector::warning());
    for (QLabel* line : {estimate_, warning_}) {
        QSizePolicy policy = line->sizePolicy();
        // showEstimate() hides either line on its own. Without the retained size, hiding the
        // estimate would let the warning slide up into its place.
        policy.setRetainSizeWhenHidden(true);
        line->setSizePolicy(policy);
        lines->addWidget(line);
    }
    // Fixed from the font heights, so no text can change it: fonts 18 and 14 pixels high give 18 +
    // 2 + 14 = 34.
    estimateLines_->setFixedHeight(QFontMetrics(estimate_->font()).height() + estimateSpacing +
                                   QFontMetrics(warning_->font()).height());
    area->addWidget(estimateLines_);

    QStringList limits;
    for (int limit : limitChoices) {
        limits << QStringLiteral("%1 MB").arg(limit);
    }
    limits << QStringLiteral("Custom…") << QStringLiteral("Clear Limit");
    // The two extra entries follow the fixed limits. With four limits, 0 to 3 are sizes, 4 is
    // "Custom…" and 5 is "Clear Limit"; a limit added to limitChoices shifts both by itself.
    constexpr auto customIndex = static_cast<int>(std::size(limitChoices));
    fitMenu_ = menuButton(QStringLiteral("Fit Under…"), limits, [this](int index) {
        if (index < customIndex) {
            this->tool().fitUnder(static_cast<int64_t>(limitChoices[index] * megabyte));
        } else if (index == customIndex) {
            // Drops what was left in the field from an earlier use before it is shown again.
            customLimit_->reset();
            customLimit_->show();
            customLimit_->field()->setFocus();
        } else {
            this->tool().clearLimit();
        }
    });
    // Relies on "Clear Limit" being the last entry appended to limits; refresh() disables this
    // action while no limit is set.
    clearLimit_ = fitMenu_->menu()->actions().constLast();
    limitLine_ = new QLabel(this);
    limitLine_->setFont(OrviStyle::font(OrviStyle::TextStyle::body));
    inspector::setTextColour(limitLine_, OrviStyle::muted());
    // The line keeps its place in the row while there is no limit.
    QSizePolicy keep = limitLine_->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    limitLine_->setSizePolicy(keep);
    area->addWidget(group({fitMenu_, limitLine_}));

    customLimit_ = new NumberEditor(
        QStringLiteral("Limit in MB"),
        [this](double value) {
            // Rounded first, since the product can land just below a whole byte and the cast would
            // cut it off.
            const double bytes = std::round(value * megabyte);
            // An entry of 0.0000004 MB rounds to 0 bytes and is refused. The upper bound keeps the
            // value well inside int64_t and exact as a double, and NaN fails both comparisons. A
            // refused value leaves the field open and the limit unchanged.
            if (bytes >= 1 && bytes <= 1e15) {
                customLimit_->hide();
                this->tool().fitUnder(static_cast<int64_t>(bytes));
            }
        },
        pinned_);
    customLimit_->hide();
    area->addWidget(customLimit_);

    save_ = actionButton(QStringLiteral("Save As…"), true, [this] { this->tool().exportGIF(false); });
    copy_ = actionButton(QStringLiteral("Copy GIF"), false, [this] { this->tool().exportGIF(true); });
    area->addWidget(group({save_, copy_}));

    refresh();
}

QString SettingsExportCard::lossyLine(int64_t lossy) {
    // Negative values read "Off" as well; 12 gives "Lossy 12".
    return lossy <= 0 ? QStringLiteral("Off") : QStringLiteral("Lossy %1").arg(static_cast<qlonglong>(lossy));
}

void SettingsExportCard::refresh() {
    const ToolView& t = tool();
    const GIFOptions& options = t.options();
    const auto quality = std::find(allGIFQualities.begin(), allGIFQualities.end(), options.quality);
    // The picker lists the qualities in this order, so the position found is the entry to show.
    inspector::setIndex(quality_, static_cast<int>(std::distance(allGIFQualities.begin(), quality)));
    dither_->setChecked(options.dither);
    smaller_->setChecked(options.smaller);
    // Only the slider is clamped. The caption below gets the option itself, so a value above
    // maximumLossy shows its real number while the handle rests at the end.
    const int lossy = static_cast<int>(std::clamp<int64_t>(options.lossy, 0, maximumLossy));
    if (lossy_->value() != lossy) {
        // Unblocked, setValue() would call setLossy() and write the clamped value back to the
        // editor during a mere refresh.
        const QSignalBlocker quiet(lossy_);
        lossy_->setValue(lossy);
    }
    lossyText_->setText(lossyLine(options.lossy));
    showEstimate(t.estimateDisplay());
    save_->setEnabled(t.hasFrames());
    copy_->setEnabled(t.hasFrames());
    fitMenu_->setEnabled(t.hasFrames());
    const std::optional<int64_t>& limit = t.limit();
    clearLimit_->setEnabled(limit.has_value());
    limitLine_->setVisible(limit.has_value());
    if (limit) {
        limitLine_->setText(QString::fromStdString(FitUnder::limitText(*limit)));
    }
    // The reverse of the field's commit: a limit of 2,500,000 bytes shows as 2.5.
    customLimit_->setValue(limit ? std::optional<double>(static_cast<double>(*limit) / megabyte)
                                 : std::nullopt);

    const std::optional<std::filesystem::path>& output = t.output();
    if (output) {
        // decodeName() is Qt's own conversion for file names, so the bytes are not simply taken
        // for UTF-8. Without an output the old text stays, hidden along with its group.
        fileName_->setText(QFile::decodeName(QByteArray::fromStdString(output->filename().string())));
    }
    dragGroup_->setVisible(output.has_value());
}

void SettingsExportCard::showEstimate(const ToolView::EstimateDisplay& display) {
    // The two lines are switched independently: the warning follows its flag alone, even when the
    // text is empty. In that case the early return leaves the old text in the hidden label.
    estimate_->setVisible(!display.text.empty());
    warning_->setVisible(display.warning);
    if (display.text.empty()) {
        return;
    }
    estimate_->setText(QString::fromStdString(display.text));
    inspector::setTextColour(estimate_, display.warning ? inspector::warning() : OrviStyle::muted());
}
