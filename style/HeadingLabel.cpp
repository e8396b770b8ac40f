// SPDX-License-Identifier: GPL-3.0-or-later
#include "style/HeadingLabel.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace {

// Makes heading labels known to assistive tools by registering a factory that wraps them in an
// interface with the heading role. The first label made installs the factory for all of them.
class HeadingAccessible final : public QAccessibleWidget {
public:
    explicit HeadingAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::Heading) {}
    QString text(QAccessible::Text kind) const override {
        // Only an unset name is replaced by the label's text; every other request keeps Qt's
        // answer.
        if (kind == QAccessible::Name && widget()->accessibleName().isEmpty()) {
            return static_cast<const QLabel*>(widget())->text();
        }
        return QAccessibleWidget::text(kind);
    }
};

// Asked with the most derived class name first, so this answers before the stock label interface.
QAccessibleInterface* headingFactory(const QString& key, QObject* object) {
    if (key == QLatin1String("HeadingLabel") && object && object->isWidgetType()) {
        return new HeadingAccessible(static_cast<QWidget*>(object));
    }
    // Null lets Qt go on to other factories.
    return nullptr;
}

}  // namespace

HeadingLabel::HeadingLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    // A static initialiser runs once, so further labels do not register the factory again.
    static const bool installed = [] {
        QAccessible::installFactory(headingFactory);
        return true;
    }();
    (void)installed;
}
