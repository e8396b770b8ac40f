// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <functional>
#include <vector>

#include <QObject>

class QEvent;
class QMimeData;
class QWidget;

// Makes a whole content area, its descendants included, accept files dragged in from other programs
// and hands them, in drop order, to a receiver. While a drag offering file URLs hovers over the area an
// accent outline (radius 12, inset 3, 2 points wide) is drawn over it, whether drops are enabled or
// not; drops are refused while the enabled condition is false. Interface thread only.
class MediaDrop : public QObject {
    Q_OBJECT

public:
    using Receive = std::function<void(const std::vector<std::filesystem::path>&)>;
    using Enabled = std::function<bool()>;

    static constexpr double outlineRadius = 12;
    static constexpr double outlineInset = 3;
    static constexpr double outlineWidth = 2;

    // Installs drop handling on `area` (which must stay enabled itself; `isEnabled` decides). The
    // object is a child of `area` and lives as long as it. `receive` gets a non-empty list, after the
    // drop event has returned.
    MediaDrop(QWidget* area, Enabled isEnabled, Receive receive);
    ~MediaDrop() override;

    // Whether a drag of file URLs hovers over the area now.
    bool targeted() const noexcept { return targeted_; }

    // The local files among `data`'s URLs, in their order; other URLs are skipped.
    static std::vector<std::filesystem::path> files(const QMimeData& data);

    // Whether `data` offers at least one file URL.
    static bool offersFiles(const QMimeData& data);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Outline;

    bool inArea(QObject* object) const;
    void setTargeted(bool targeted);

    QWidget* area_;
    Outline* outline_;
    Enabled isEnabled_;
    Receive receive_;
    bool targeted_ = false;
};
