// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

#include <QAbstractButton>
#include <QString>
#include <QUrl>

class QTextDocument;

// A borderless link to the maker's website: `leading` in muted, the address (without its scheme) in
// accent and underlined, then `trailing`, in a medium 12-point font, centred when it wraps. Clicking it,
// or Space while it has focus, opens the address in the default browser.
class OrviWebsiteLink final : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int fontSize = 12;

    // A link to `address`; callers leave the link out when website() is empty.
    OrviWebsiteLink(const QString& leading, const QString& trailing = {}, const QUrl& address = website(),
                    QWidget* parent = nullptr);
    ~OrviWebsiteLink() override;

    // The maker's address set for the build; empty when none is set or it is not an http(s) address.
    static QUrl website();

    // `address` as shown: without scheme, user or trailing slash ("example.org/tools").
    static QString displayAddress(const QUrl& address);

    // The label as one run of rich text.
    QString html() const;

    // The label as plain text, as assistive tools read it.
    QString plainText() const;

    QUrl address() const { return address_; }

    // Replaces how the address is opened (tests); by default the desktop's browser.
    void setOpener(std::function<void(const QUrl&)> opener) { opener_ = std::move(opener); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The laid-out label at `width` (no wrapping when negative).
    QTextDocument& layout(int width) const;

    QString leading_;
    QString trailing_;
    QUrl address_;
    std::function<void(const QUrl&)> opener_;
    mutable QTextDocument* document_;
};
