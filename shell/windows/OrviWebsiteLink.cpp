// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/windows/OrviWebsiteLink.h"

#include "style/OrviStyle.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QDesktopServices>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QTextDocument>
#include <QTextOption>

#include <cmath>

namespace {

// Draws one centred sentence with an underlined address as a single button, so a press anywhere on
// it opens the address. The text is built as HTML for drawing and as plain text for assistive
// tools. Measuring and painting both go through layout(), which refills one shared QTextDocument
// for the width asked for. Mouse, keyboard and assistive presses all end in the clicked signal,
// whose handler calls the opener.
constexpr const char* websiteSetting = ORVI_WEBSITE;

// Assistive tools hear a link they can press, named by its text.
class LinkAccessible final : public QAccessibleWidget {
public:
    explicit LinkAccessible(OrviWebsiteLink* link) : QAccessibleWidget(link, QAccessible::Link) {
        addControllingSignal(QStringLiteral("clicked(bool)"));
    }
    // The name is the whole sentence and the description is the tooltip; other kinds of text come
    // from Qt's default.
    QString text(QAccessible::Text kind) const override {
        const auto* link = static_cast<const OrviWebsiteLink*>(widget());
        if (kind == QAccessible::Name) {
            return link->plainText();
        }
        if (kind == QAccessible::Description) {
            return link->toolTip();
        }
        return QAccessibleWidget::text(kind);
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& action) override {
        if (action == pressAction()) {
            // click() emits the same signal as a real press, so assistive tools need no separate
            // way to open the address.
            static_cast<OrviWebsiteLink*>(widget())->click();
        }
    }
};

QAccessibleInterface* linkFactory(const QString& key, QObject* object) {
    // Qt passes a class name as the key. The match on that name is what justifies the static_cast,
    // and nullptr leaves other objects to Qt's other factories.
    if (key == QLatin1String("OrviWebsiteLink") && object && object->isWidgetType()) {
        return new LinkAccessible(static_cast<OrviWebsiteLink*>(object));
    }
    return nullptr;
}

QString span(const QString& text, const QColor& colour, bool underline = false) {
    // The three-argument arg() substitutes in one pass, so a "%1" inside the text is not replaced
    // in turn. Escaping turns "<" into "&lt;", which keeps the text from being parsed as markup.
    return QStringLiteral("<span style=\"color:%1;%2\">%3</span>")
        .arg(colour.name(), underline ? QStringLiteral("text-decoration:underline;") : QString(),
             text.toHtmlEscaped());
}

}  // namespace

OrviWebsiteLink::OrviWebsiteLink(const QString& leading, const QString& trailing, const QUrl& address,
                                 QWidget* parent)
    : QAbstractButton(parent),
      leading_(leading),
      trailing_(trailing),
      address_(address),
      opener_([](const QUrl& url) { QDesktopServices::openUrl(url); }),
      document_(new QTextDocument(this)) {
    // A function-local static runs its initialiser once, so the factory is installed with the
    // first link and not again for later ones.
    static const bool installed = [] {
        QAccessible::installFactory(linkFactory);
        return true;
    }();
    (void)installed;

    setFont(OrviStyle::font(fontSize, QFont::Medium));
    // The painting does not use this text; it gives the button its plain wording.
    setText(plainText());
    setToolTip(QStringLiteral("Opens the OrviTools website"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Layouts consult heightForWidth() only when the size policy says so. Without this, a narrow
    // link would not get the height for its wrapped lines.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    connect(this, &QAbstractButton::clicked, this, [this] {
        // An empty QUrl is invalid, so a link built from a rejected website() result still shows
        // its text but does nothing when pressed.
        if (address_.isValid() && opener_) {
            opener_(address_);
        }
    });
}

OrviWebsiteLink::~OrviWebsiteLink() = default;

QUrl OrviWebsiteLink::website() {
    const QUrl url(QString::fromUtf8(websiteSetting), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // Accepts only http and https addresses with a host; anything else yields an empty URL.
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        return {};
    }
    return url;
}

QString OrviWebsiteLink::displayAddress(const QUrl& address) {
    QString shown = address.toString(QUrl::RemoveScheme | QUrl::RemoveUserInfo | QUrl::StripTrailingSlash);
    // Without its scheme the URL still starts with "//", so "//host/docs/" becomes "host/docs".
    // The second loop also removes the lone slash of a root path, which StripTrailingSlash keeps.
    while (shown.startsWith(QLatin1Char('/'))) {
        shown.remove(0, 1);
    }
    while (shown.endsWith(QLatin1Char('/'))) {
        shown.chop(1);
    }
    return shown;
}

QString OrviWebsiteLink::html() const {
    return span(leading_, OrviStyle::muted()) + span(displayAddress(address_), OrviStyle::accent(), true) +
           span(trailing_, OrviStyle::muted());
}

// Must join the same pieces in the same order as html(), or the spoken text would differ from the
// drawn one.
QString OrviWebsiteLink::plainText() const {
    return leading_ + displayAddress(address_) + trailing_;
}

// A negative width means natural size on one line; otherwise the text wraps, breaking inside a
// word if it must. The returned document is shared, so its measurements hold only until the next
// call.
QTextDocument& OrviWebsiteLink::layout(int width) const {
    document_->setDefaultFont(font());
    QTextOption option(Qt::AlignHCenter);
    option.setWrapMode(width < 0 ? QTextOption::NoWrap : QTextOption::WrapAtWordBoundaryOrAnywhere);
    document_->setDefaultTextOption(option);
    document_->setDocumentMargin(0);
    document_->setHtml(html());
    document_->setTextWidth(width < 0 ? -1 : width);
    return *document_;
}

QSize OrviWebsiteLink::sizeHint() const {
    QTextDocument& document = layout(-1);
    // Rounding up matters: a width of 120.2 cut to 120 would force a wrap.
    return {static_cast<int>(std::ceil(document.idealWidth())),
            static_cast<int>(std::ceil(document.size().height()))};
}

QSize OrviWebsiteLink::minimumSizeHint() const {
    // About twelve characters wide, far less than the hint usually is, so a layout may narrow the
    // link and let it wrap.
    return {fontMetrics().averageCharWidth() * 12, fontMetrics().height()};
}

int OrviWebsiteLink::heightForWidth(int width) const {
    return static_cast<int>(std::ceil(layout(width).size().height()));
}

void OrviWebsiteLink::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QTextDocument& document = layout(width());
    // Centres the text vertically: 24 high in a 40 high widget starts at 8. Text taller than the
    // widget starts at 0, so its first line stays visible.
    const double top = std::max(0.0, (height() - document.size().height()) / 2);
    painter.translate(0, top);
    document.drawContents(&painter);
    // Undone so that the focus frame and the pressed tint line up with the whole widget and not
    // with the shifted text.
    painter.translate(0, -top);
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
    if (isDown()) {
        painter.fillRect(rect(), OrviStyle::withOpacity(OrviStyle::accent(), 0.08));
    }
}
