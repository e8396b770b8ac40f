// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QWidget>

class AboutView;

// The about window: 730 × 392, titled "About " + the display name, closable only, moved by dragging its
// background, centred when made. "Done", Escape and closing only hide it.
class AboutWindow final : public QWidget {
public:
    explicit AboutWindow(const QString& version, QWidget* parent = nullptr);

    AboutView* view() const noexcept { return view_; }

protected:
    // Escape closes the window, as "Done" does.
    void keyPressEvent(QKeyEvent* event) override;

private:
    AboutView* view_;
};
