// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "shell/app/AppPlatform.h"

#include <QString>
#include <QWidget>

class WelcomeState;
class WelcomeView;

// The welcome window: 770 × 418, titled with the display name, closable and minimisable but not
// resizable, moved by dragging its background, centred when made. Closing only hides it.
class WelcomeWindow final : public QWidget {
public:
    WelcomeWindow(WelcomeState& state, const QString& version, WelcomeActions actions,
                  QWidget* parent = nullptr);

    WelcomeView* view() const noexcept { return view_; }

private:
    WelcomeView* view_;
};
