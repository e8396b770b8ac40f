// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLabel>
#include <QPoint>

#include <filesystem>
#include <functional>
#include <optional>

class QMimeData;

// The "Drag GIF out" chip: dragging it hands the last exported file to another program as a file URL
// (text/uri-list), which file managers, browsers and chat programs accept.
class SettingsDragChip final : public QLabel {
public:
    using Source = std::function<std::optional<std::filesystem::path>()>;

    // `source` names the file to offer when a drag starts; nothing starts while it names none.
    explicit SettingsDragChip(Source source, QWidget* parent = nullptr);

    // What a drag of `file` carries: its URL and nothing else. The caller owns the result.
    static QMimeData* mimeData(const std::filesystem::path& file);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    Source source_;
    std::optional<QPoint> pressed_;
};
