// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/desktop/QtFilePanels.h"

#include <QFile>
#include <QFileDialog>
#include <QStringList>

namespace {

// The open dialog's filter label, for every list of accepted types but the GIF one of saving.
const QString openLabel = QStringLiteral("Images and videos");
const QString gifLabel = QStringLiteral("GIF images");

// QString holds UTF-16, a path here holds bytes: encodeName turns the name into the encoding Qt
// uses for file names.
std::filesystem::path toPath(const QString& file) {
    return std::filesystem::path(QFile::encodeName(file).toStdString());
}

}  // namespace

// Mixed case is not kept: "Gif" gives "*.gif *.GIF". With no extensions the brackets stay empty.
QString nameFilter(const QString& label, const std::vector<std::string>& extensions) {
    QStringList patterns;
    for (const std::string& extension : extensions) {
        const QString lower = QString::fromStdString(extension).toLower();
        patterns << QStringLiteral("*.") + lower;
        // An extension without letters, such as "001", equals its own upper case and is listed
        // once.
        if (lower.toUpper() != lower) {
            patterns << QStringLiteral("*.") + lower.toUpper();
        }
    }
    return label + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QStringLiteral(")");
}

std::optional<std::vector<std::filesystem::path>> QtFilePanels::chooseFiles(
    const std::vector<std::string>& extensions) {
    // The QPointer turns null once the window is destroyed, so a dialog opened after that has no
    // parent instead of a dangling one.
    const QStringList files = QFileDialog::getOpenFileNames(window_.data(), QString(), QString(),
                                                            nameFilter(openLabel, extensions));
    // A cancelled dialog yields an empty list, so callers get nullopt and never an empty vector.
    if (files.isEmpty()) {
        return std::nullopt;
    }
    std::vector<std::filesystem::path> chosen;
    chosen.reserve(static_cast<size_t>(files.size()));
    for (const QString& file : files) {
        chosen.push_back(toPath(file));
    }
    return chosen;
}

std::optional<std::filesystem::path> QtFilePanels::chooseSave(const std::string& suggestedName,
                                                              const std::vector<std::string>& extensions) {
    QFileDialog dialog(window_.data());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    // Exactly one extension, in lower case; {"GIF"} or {"gif", "png"} gets the general label.
    const bool onlyGIF = extensions.size() == 1 && extensions.front() == "gif";
    dialog.setNameFilter(nameFilter(onlyGIF ? gifLabel : openLabel, extensions));
    if (!extensions.empty()) {
        // The order of `extensions` matters: the first becomes the suffix, so with {"gif"} a typed
        // "clip" comes back as "clip.gif".
        dialog.setDefaultSuffix(QString::fromStdString(extensions.front()));
    }
    dialog.selectFile(QString::fromStdString(suggestedName));
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    const QStringList files = dialog.selectedFiles();
    // Keeps front() from being called on an empty list.
    if (files.isEmpty()) {
        return std::nullopt;
    }
    return toPath(files.front());
}
