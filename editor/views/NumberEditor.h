// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;

// A labelled numeric text field: shows a formatted value, takes typed numbers leniently ("1,5" reads as
// 1.5) and shows "Mixed" as its placeholder when the selected frames disagree. Escape reverts the typing.
// Holds only the text being typed; the value comes from the editor and typed numbers go back to it through
// `commit`.
class NumberEditor final : public QWidget {
public:
    using Commit = std::function<void(double)>;

    // `label` is the caption above the field and the field's accessible name.
    NumberEditor(const QString& label, Commit commit, QWidget* parent = nullptr);

    // The value to show (none: nothing to show) and whether it is none because the frames disagree.
    // Rewrites the text when the value moved, unless the user is typing in the field.
    void setValue(std::optional<double> value, bool mixed = false);
    std::optional<double> value() const noexcept { return value_; }
    bool mixed() const noexcept { return mixed_; }
    QString label() const;

    // The text field, for focus handling by the panel and for tests.
    QLineEdit* field() const noexcept { return field_; }

    // Drops any typed text and shows the formatted value again, as for a row that is shown anew.
    void reset();

    // Applies the typed text: a finite number other than the value is committed and the focus released
    // after the current event; anything else restores the formatted value. Runs on Return and on focus loss.
    void apply();

    // "%.6g" of a present value ("320", "1.25", "1.2e+06"); the empty text for none.
    static QString format(std::optional<double> value);
    // The number `text` holds once trimmed of white space with every "," read as "."; the whole text must
    // be a number in the C locale. Nothing for any other text; infinities and NaN are returned as parsed.
    static std::optional<double> parse(const QString& text);

private:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showValue();

    QLabel* caption_;
    QLineEdit* field_;
    Commit commit_;
    std::optional<double> value_;
    bool mixed_ = false;
    // Whether the user changed the text since it last showed the value: untouched text is never committed,
    // so a field that merely had the focus cannot undo a change made elsewhere meanwhile.
    bool edited_ = false;
};
