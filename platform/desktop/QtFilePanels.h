// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Desktop.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// The open and save dialogs of Qt Widgets, modal to the given window.
class QtFilePanels final : public FilePanels {
public:
    explicit QtFilePanels(QWidget* window = nullptr) : window_(window) {}

    // The window the dialogs are modal to (none: application-modal).
    void setWindow(QWidget* window) { window_ = window; }

    std::optional<std::vector<std::filesystem::path>> chooseFiles(
        const std::vector<std::string>& extensions) override;

    // Also adds the extension when the user types a name without one; never asks about replacing a
    // file, as output is always written under a free name.
    std::optional<std::filesystem::path> chooseSave(const std::string& suggestedName,
                                                    const std::vector<std::string>& extensions) override;

private:
    QPointer<QWidget> window_;
};

// The dialog filter for `extensions`: "label (*.png *.PNG ...)", each in lower and upper case, as file
// systems here tell the cases apart.
QString nameFilter(const QString& label, const std::vector<std::string>& extensions);
