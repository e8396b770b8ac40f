// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

#include <QString>
#include <QWidget>

class OrviButton;
class OrviWebsiteLink;
class QLabel;

// The about window's content (730 × 392): the icon, wordmark and tagline on the left; the version, the
// privacy note, the maker's link and "Done" on the right.
class AboutView final : public QWidget {
public:
    static constexpr int contentWidth = 730;
    static constexpr int contentHeight = 392;
    static constexpr int padding = 36;
    static constexpr int rightColumnWidth = 265;

    // `done` runs when "Done" is clicked.
    AboutView(const QString& version, std::function<void()> done, QWidget* parent = nullptr);

    QLabel* versionLabel() const noexcept { return version_; }
    QLabel* privacyLabel() const noexcept { return privacy_; }
    OrviButton* doneButton() const noexcept { return done_; }
    // Nullptr when the build has no website.
    OrviWebsiteLink* websiteLink() const noexcept { return link_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* version_;
    QLabel* privacy_;
    OrviButton* done_;
    OrviWebsiteLink* link_ = nullptr;
    std::function<void()> doneAction_;
};
