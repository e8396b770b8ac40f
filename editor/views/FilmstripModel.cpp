// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/views/FilmstripModel.h"

#include "editor/ToolView.h"

#include <QPainter>

#include <algorithm>
#include <cstdio>
#include <unordered_set>

namespace {

// Whether `part` is `whole` with some entries left out, order kept.
bool isSubsequence(const std::vector<Uuid>& part, const std::vector<Uuid>& whole) {
    // Counts the entries of `part` matched so far. In {A, B, C}, {A, C} reaches 2 and passes; {C,
    // A} stops at 1, since nothing follows C. An empty `part` passes.
    size_t i = 0;
    for (const Uuid& id : whole) {
        if (i < part.size() && part[i] == id) {
            ++i;
        }
    }
    return i == part.size();
}

// The runs [first, last] of `whole` that are missing from its subsequence `part`.
std::vector<std::pair<int, int>> missingRuns(const std::vector<Uuid>& part, const std::vector<Uuid>& whole) {
    // For {A, D} within {A, B, C, D, E} the result is (1, 2) and (4, 4), in ascending order and
    // counted in rows of `whole`. The callers check the subsequence first.
    std::vector<std::pair<int, int>> runs;
    size_t i = 0;
    for (size_t row = 0; row < whole.size(); ++row) {
        if (i < part.size() && part[i] == whole[row]) {
            ++i;
            continue;
        }
        const int r = static_cast<int>(row);
        if (!runs.empty() && runs.back().second == r - 1) {
            runs.back().second = r;
        } else {
            runs.emplace_back(r, r);
        }
    }
    return runs;
}

}  // namespace

// `rows_` is a snapshot of what the list was last told. Each editor notification runs sync(),
// which compares it with a fresh snapshot and announces the difference, while data() looks up the
// frame behind a row by its id. The first snapshot needs no signals, as no view is attached yet.
FilmstripModel::FilmstripModel(ToolView& tool, QObject* parent) : QAbstractListModel(parent), tool_(tool) {
    rows_ = snapshot();
    subscription_ = tool_.observers().subscribe([this] { sync(); });
}

FilmstripModel::~FilmstripModel() = default;

int FilmstripModel::rowCount(const QModelIndex& parent) const {
    // A flat list: rows have no children.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant FilmstripModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || static_cast<size_t>(index.row()) >= rows_.size()) {
        return {};
    }
    const auto row = static_cast<size_t>(index.row());
    const GIFFrame* found = frameAt(row);
    if (found == nullptr) {
        return {};
    }
    const GIFFrame& frame = *found;
    switch (role) {
        case IdRole:
            return QString::fromStdString(frame.id.text());
        case Qt::DisplayRole:
        case TitleRole:
            return title(row, frame.url.filename().string());
        case DurationRole:
            return duration(frame.duration);
        case Qt::ToolTipRole:
            return QString::fromStdString(frame.url.filename().string());
        case SelectedRole:
            // Read from the snapshot rather than the editor, so the value changes together with
            // the signal that announces it.
            return rows_[row].selected;
        case Qt::AccessibleTextRole:
            return title(row, frame.url.filename().string()) + QStringLiteral(", ") +
                   duration(frame.duration);
        case ThumbnailRole:
            return thumbnail(frame.id, frame.thumbnail);
        default:
            return {};
    }
}

const GIFFrame* FilmstripModel::frameAt(size_t row) const {
    const Uuid& id = rows_[row].id;
    const std::vector<GIFFrame>& frames = tool_.frames();
    // Normally positions agree, which spares a search for each role requested during painting.
    if (row < frames.size() && frames[row].id == id) {
        return &frames[row];
    }
    // Only while sync() is part-way through a change do the rows and the frames disagree.
    auto found =
        std::find_if(frames.begin(), frames.end(), [&](const GIFFrame& frame) { return frame.id == id; });
    return found == frames.end() ? nullptr : &*found;
}

Uuid FilmstripModel::idAt(int row) const {
    if (row < 0 || static_cast<size_t>(row) >= rows_.size()) {
        // The null id tells callers that there is no such row.
        return {};
    }
    return rows_[static_cast<size_t>(row)].id;
}

void FilmstripModel::setDevicePixelRatio(double ratio) {
    // Cached images fit one ratio only. The list calls this on every paint, so an unchanged ratio
    // must keep the cache.
    if (ratio > 0 && ratio != devicePixelRatio_) {
        devicePixelRatio_ = ratio;
        thumbnails_.clear();
    }
}

QString FilmstripModel::title(size_t index, const std::string& fileName) {
    // The index counts from zero: index 2 with "name.gif" reads "3 · name.gif".
    return QString::number(index + 1) + QStringLiteral(" · ") + QString::fromStdString(fileName);
}

QString FilmstripModel::duration(double seconds) {
    char text[64];
    // Three significant digits without trailing zeros: 0.1 gives "0.1 s" and 1.2345 gives "1.23
    // s".
    std::snprintf(text, sizeof text, "%.3g s", seconds);
    return QString::fromLatin1(text);
}

std::vector<FilmstripModel::Shown> FilmstripModel::snapshot() const {
    std::vector<Shown> shown;
    shown.reserve(tool_.frames().size());
    for (const GIFFrame& frame : tool_.frames()) {
        shown.push_back({frame.id, tool_.selection().contains(frame.id), frame.duration,
                         frame.thumbnail.get(), frame.url.filename().string()});
    }
    return shown;
}

// Picks the narrowest signal that describes the change: repaint, remove, insert, reorder or,
// failing those, reset. Equal order must be tested first, because equal lists are also
// subsequences of each other.
void FilmstripModel::sync() {
    std::vector<Shown> next = snapshot();
    std::vector<Uuid> before;
    std::vector<Uuid> after;
    before.reserve(rows_.size());
    after.reserve(next.size());
    for (const Shown& row : rows_) {
        before.push_back(row.id);
    }
    for (const Shown& row : next) {
        after.push_back(row.id);
    }

    if (before == after) {
        // Playback and gestures notify at pointer or frame rate: repaint only the rows that differ.
        int first = -1;
        int last = -1;
        for (size_t i = 0; i < next.size(); ++i) {
            const Shown& a = rows_[i];
            const Shown& b = next[i];
            if (a.selected != b.selected || a.duration != b.duration || a.picture != b.picture ||
                a.name != b.name) {
                // One range spans all differences: if rows 2 and 5 differ, the signal covers 2 to
                // 5.
                first = first < 0 ? static_cast<int>(i) : first;
                last = static_cast<int>(i);
            }
        }
        // Replaced before the signal, since its receivers read the new values from here.
        rows_ = std::move(next);
        if (first >= 0) {
            emit dataChanged(index(first), index(last));
        }
        return;
    }

    if (isSubsequence(after, before)) {
        const auto runs = missingRuns(after, before);
        // Back to front, so that removing a run does not shift those still to come. With runs 1 to
        // 2 and 4 to 4, row 4 goes first and both positions stay valid.
        for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
            beginRemoveRows({}, run->first, run->second);
            rows_.erase(rows_.begin() + run->first, rows_.begin() + run->second + 1);
            endRemoveRows();
        }
    } else if (isSubsequence(before, after)) {
        // Front to back, because these positions refer to the finished list. Going from {A, D} to
        // {A, B, C, D, E}, rows 1 to 2 go in first, and only then is 4 the place for E.
        for (const auto& [first, last] : missingRuns(before, after)) {
            beginInsertRows({}, first, last);
            rows_.insert(rows_.begin() + first, next.begin() + first, next.begin() + last + 1);
            endInsertRows();
        }
    } else if (std::unordered_set<Uuid>(before.begin(), before.end()) ==
               std::unordered_set<Uuid>(after.begin(), after.end())) {
        emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
        std::unordered_map<Uuid, int> rowOf;
        for (size_t i = 0; i < after.size(); ++i) {
            rowOf[after[i]] = static_cast<int>(i);
        }
        const QModelIndexList persistent = persistentIndexList();
        QModelIndexList moved;
        moved.reserve(persistent.size());
        for (const QModelIndex& old : persistent) {
            // Persistent indexes follow their frame. When {A, B, C} becomes {B, C, A}, an index on
            // row 0 moves to row 2.
            moved.append(index(rowOf.at(before[static_cast<size_t>(old.row())])));
        }
        changePersistentIndexList(persistent, moved);
        // Copied, not moved, as `next` is still needed below.
        rows_ = next;
        emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    } else {
        // Reached, for example, when one notification covers both an added and a removed frame.
        beginResetModel();
        rows_ = next;
        endResetModel();
    }

    // Titles carry the position, so every row may read differently now.
    rows_ = std::move(next);
    if (!rows_.empty()) {
        emit dataChanged(index(0), index(static_cast<int>(rows_.size()) - 1));
    }
    // Cache entries also hold their source picture, so those of frames no longer listed are
    // dropped.
    const std::unordered_set<Uuid> present(after.begin(), after.end());
    std::erase_if(thumbnails_, [&](const auto& entry) { return !present.contains(entry.first); });
}

QImage FilmstripModel::thumbnail(const Uuid& id, const SharedPicture& picture) const {
    auto found = thumbnails_.find(id);
    // A frame can receive another picture under the same id, so a cached image counts only while
    // its source matches.
    if (found != thumbnails_.end() && found->second.source == picture) {
        return found->second.image;
    }
    const double ratio = devicePixelRatio_;
    QImage box(static_cast<int>(thumbnailWidth * ratio), static_cast<int>(thumbnailHeight * ratio),
               QImage::Format_ARGB32_Premultiplied);
    // The box is allocated in device pixels; with the ratio set, the painter below works in
    // points.
    box.setDevicePixelRatio(ratio);
    box.fill(Qt::black);
    // Four bytes per pixel must be present, 20000 for 100 by 50, or the wrapped image would read
    // past the buffer. Without a usable picture the box stays black and is cached like that.
    if (picture && picture->width > 0 && picture->height > 0 &&
        picture->rgba.size() >= static_cast<size_t>(picture->width * picture->height * 4)) {
        // Wraps the shared pixels without copying; they outlive this call.
        const QImage source(picture->rgba.data(), static_cast<int>(picture->width),
                            static_cast<int>(picture->height), static_cast<qsizetype>(picture->width * 4),
                            QImage::Format_RGBA8888_Premultiplied);
        const QSizeF fitted =
            QSizeF(source.size()).scaled(QSizeF(thumbnailWidth, thumbnailHeight), Qt::KeepAspectRatio);
        // Centres the fitted picture; the uncovered part of the box remains as black bars.
        const QRectF target((thumbnailWidth - fitted.width()) / 2, (thumbnailHeight - fitted.height()) / 2,
                            fitted.width(), fitted.height());
        // Scaled to device pixels, with at least one in each direction: a very flat picture whose
        // height rounds to 0 would otherwise vanish.
        const QImage scaled = source.scaled((fitted * ratio).toSize().expandedTo(QSize(1, 1)),
                                            Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        QPainter painter(&box);
        painter.drawImage(target, scaled);
    }
    thumbnails_[id] = {picture, box};
    return box;
}
