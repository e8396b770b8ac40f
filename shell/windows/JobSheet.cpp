#include "shell/windows/JobSheet.h"

#include "shell/core/Workbench.h"
#include "shell/views/OrviButton.h"
#include "shell/views/OrviStyle.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr int progressSteps = 1000;

QString fromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

OrviButton* button(const QString& text, bool primary, QWidget* parent) {
    auto* result = new OrviButton(text, primary, parent);
    result->setAutoDefault(false);
    return result;
}

}  // namespace

JobSheet::JobSheet(Workbench& workbench, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint), workbench_(workbench) {
    setWindowModality(Qt::WindowModal);
    setSizeGripEnabled(false);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(rowSpacing);

    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    header->addWidget(OrviStyle::logo(40, this));
    title_ = new QLabel(this);
    title_->setFont(OrviStyle::font(17, QFont::DemiBold));
    title_->setWordWrap(true);
    header->addWidget(title_, 1);
    column->addLayout(header);

    working_ = new QWidget(this);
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

    finished_ = new QWidget(this);
    auto* finishedColumn = new QVBoxLayout(finished_);
    finishedColumn->setContentsMargins(0, 0, 0, 0);
    finishedColumn->setSpacing(rowSpacing);
    detail_ = new QLabel(finished_);
    detail_->setWordWrap(true);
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

    connect(cancel_, &QAbstractButton::clicked, this, [this] { workbench_.cancelJob(); });
    connect(close_, &QAbstractButton::clicked, this, [this] { workbench_.dismissSheet(); });
    connect(action_, &QAbstractButton::clicked, this, [this] { workbench_.runSheetAction(); });

    subscription_ = workbench_.observers().subscribe([this] { sync(); });
}

JobSheet::~JobSheet() = default;

QString JobSheet::waitingText() {
    return QStringLiteral("Preparing…");
}

void JobSheet::sync() {
    const std::optional<WorkSheet>& sheet = workbench_.sheet();
    const QWidget* host = parentWidget() ? parentWidget()->window() : nullptr;
    if (!sheet || (host && !host->isVisible())) {
        if (isVisible()) {
            hide();
        }
        if (!sheet) {
            shown_.reset();
        }
        return;
    }

    const bool fresh = shown_ != sheet->id;
    shown_ = sheet->id;
    const QString title = fromUtf8(sheet->title);
    title_->setText(title);
    setWindowTitle(title);
    working_->setVisible(sheet->working);
    finished_->setVisible(!sheet->working);
    if (sheet->working) {
        if (const std::optional<double> fraction = workbench_.progress()) {
            progress_->setRange(0, progressSteps);
            progress_->setValue(
                static_cast<int>(std::lround(std::clamp(*fraction, 0.0, 1.0) * progressSteps)));
        } else {
            progress_->setRange(0, 0);
        }
        message_->setText(workbench_.message().empty() ? waitingText() : fromUtf8(workbench_.message()));
        action_->setDefault(false);
    } else {
        const bool hasAction = static_cast<bool>(sheet->action);
        detail_->setText(fromUtf8(sheet->detail));
        close_->setText(hasAction ? QStringLiteral("Cancel") : QStringLiteral("Done"));
        action_->setText(fromUtf8(sheet->actionTitle));
        action_->setVisible(hasAction);
        action_->setDefault(hasAction);
    }
    fitHeight();

    if (!isVisible()) {
        show();
    }
    if (fresh || !focusWidget() || !focusWidget()->isVisible()) {
        OrviButton* focus = sheet->working ? cancel_ : (action_->isVisible() ? action_ : close_);
        focus->setFocus(Qt::OtherFocusReason);
    }
}

void JobSheet::fitHeight() {
    QLayout* column = layout();
    column->activate();
    const int height = column->hasHeightForWidth() ? column->totalHeightForWidth(sheetWidth)
                                                   : column->totalSizeHint().height();
    setFixedSize(sheetWidth, std::max(height, column->totalMinimumSize().height()));
}

void JobSheet::reject() {
    const std::optional<WorkSheet>& sheet = workbench_.sheet();
    if (sheet && sheet->working) {
        workbench_.cancelJob();
    } else {
        workbench_.dismissSheet();
    }
}

void JobSheet::closeEvent(QCloseEvent* event) {
    event->ignore();
    const std::optional<WorkSheet>& sheet = workbench_.sheet();
    if (!sheet || !sheet->working) {
        workbench_.dismissSheet();
    }
}

void JobSheet::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), OrviStyle::launch(QRectF(rect())));
}
