// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractListModel>
#include <QImage>

#include <string>
#include <unordered_map>
#include <vector>

#include "platform/Picture.h"
#include "core/Observers.h"
#include "core/Uuid.h"

struct GIFFrame;
class ToolView;

// The filmstrip's rows: one per frame of the editor, in list order, identified by frame id so that rows
// keep their identity when frames move. Mirrors the editor on every change; holds no document state
// beyond the row order it last showed and the scaled thumbnails.
class FilmstripModel final : public QAbstractListModel {
public:
    enum Role {
        IdRole = Qt::UserRole + 1,  // QString: the frame id's text form
        TitleRole,                  // QString: "3 · clip.mov"
        DurationRole,               // QString: "0.0667 s"
        SelectedRole,               // bool: the frame is in the selection
        ThumbnailRole,              // QImage: the preview fitted into the thumbnail box, on black
    };

    // The row thumbnail box, in points.
    static constexpr int thumbnailWidth = 53;
    static constexpr int thumbnailHeight = 39;

    // `tool` must outlive the model.
    explicit FilmstripModel(ToolView& tool, QObject* parent = nullptr);
    ~FilmstripModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // The frame id of `row`; the nil id outside the list.
    Uuid idAt(int row) const;

    // How many rows have a scaled thumbnail now: only rows that were shown get one.
    size_t thumbnailsMade() const noexcept { return thumbnails_.size(); }

    // Device pixels per point for the thumbnails made from now on.
    void setDevicePixelRatio(double ratio);

    // A row's title: its 1-based position, " · " and the file's last path component.
    static QString title(size_t index, const std::string& fileName);
    // A duration in seconds formatted with "%.3g s": 1 gives "1 s", 1/15 gives "0.0667 s".
    static QString duration(double seconds);

private:
    // Brings the rows in line with the editor's frames: moves, inserts and removals as such, the rest
    // as changed data, so that the view keeps its scroll position and current row.
    void sync();
    // What a row shows, to tell which rows need a repaint.
    struct Shown {
        Uuid id;
        bool selected = false;
        double duration = 0;
        const Picture* picture = nullptr;
        std::string name;
    };
    std::vector<Shown> snapshot() const;
    // The frame shown in `row` (which must be in range), or nullptr.
    const GIFFrame* frameAt(size_t row) const;
    QImage thumbnail(const Uuid& id, const SharedPicture& picture) const;

    ToolView& tool_;
    std::vector<Shown> rows_;
    double devicePixelRatio_ = 1;
    struct Cached {
        SharedPicture source;  // held so that a new picture can never reuse its address
        QImage image;
    };
    mutable std::unordered_map<Uuid, Cached> thumbnails_;
    Subscription subscription_;
};
