// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Desktop.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

class QtFilePanels;

// The file dialogs, each modal to whichever of the application's windows is active when it opens (the
// welcome window for its open button, the workspace for the editor's).
class ActiveWindowPanels final : public FilePanels {
public:
    // `panels` must outlive this object.
    explicit ActiveWindowPanels(QtFilePanels& panels) : panels_(panels) {}

    std::optional<std::vector<std::filesystem::path>> chooseFiles(
        const std::vector<std::string>& extensions) override;
    std::optional<std::filesystem::path> chooseSave(const std::string& suggestedName,
                                                    const std::vector<std::string>& extensions) override;

private:
    void followActiveWindow();

    QtFilePanels& panels_;
};
