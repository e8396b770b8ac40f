// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "shell/app/AppPlatform.h"
#include "core/Observers.h"

#include <QString>
#include <QWidget>

class MediaDrop;
class OrviButton;
class OrviWebsiteLink;
class QLabel;
class WelcomeArtwork;
class WelcomeState;

// The welcome window's content (770 × 418): the artwork, the wordmark with the version, the headline,
// and either the starting indicator or the two ways in; a footer with the maker's link. Files dropped on
// it go to `importFiles` once `state` is ready; before that drops are refused. Return triggers the open
// button while it is shown.
class WelcomeView final : public QWidget {
public:
    static constexpr int contentWidth = 770;
    static constexpr int contentHeight = 418;
    static constexpr int artworkWidth = 308;
    static constexpr int footerHeight = 55;

    // `state` must outlive the view.
    WelcomeView(WelcomeState& state, const QString& version, WelcomeActions actions,
                QWidget* parent = nullptr);
    ~WelcomeView() override;

    OrviButton* openButton() const noexcept { return open_; }
    OrviButton* workspaceButton() const noexcept { return workspace_; }
    QWidget* buttons() const noexcept { return buttons_; }
    QWidget* starting() const noexcept { return starting_; }
    QLabel* versionLabel() const noexcept { return version_; }
    // Nullptr when the build has no website.
    OrviWebsiteLink* websiteLink() const noexcept { return link_; }
    MediaDrop* drop() const noexcept { return drop_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void followState();

    WelcomeState& state_;
    WelcomeActions actions_;
    WelcomeArtwork* artwork_;
    QLabel* version_;
    QWidget* buttons_;
    OrviButton* open_;
    OrviButton* workspace_;
    QWidget* starting_;
    OrviWebsiteLink* link_ = nullptr;
    MediaDrop* drop_;
    Subscription stateSubscription_;
};
