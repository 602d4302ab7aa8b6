#pragma once

#include "views/typednumber.h"

#include <QDoubleSpinBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QSpinBox>
#include <QString>

#include <type_traits>

// A spin box of the windows (Box is QSpinBox or QDoubleSpinBox) that reads
// a typed number as the number edits do (TypedNumber). Qt's own reading
// drops group separators once a range reaches 1000, and its fixup drops
// them from any text left unfinished, so "1,5" in a decimal-point locale or
// "0.001" in a decimal-comma one became 15 or 1 while the box had shown
// what was typed. Here a separator the box does not take - a group
// separator in a decimal box, one outside well-formed groups in a
// whole-number box, a decimal sign where the box shows no decimals - or a
// number past the box's range leaves the text in sight and unfinished,
// however Qt would have judged it, so that no key vanishes to leave another
// number standing. Such a text stays as typed when the box is left, shown,
// hidden or its window loses the focus, where Qt would put the last number
// the box took in its place ("1,000" became 1.000): the window refuses it
// where the number is used (NumberField), naming the box's range. A number
// is read without the blanks around it; a blank inside or an exponent
// leaves the text unfinished in the same way (TypedNumber), where Qt would
// drop the "e" of "1e3" and read 13. Qt's own reading hands the text back
// without its blanks, and the edit sets a text changed there anew as if no
// one had typed it, so that the box, left, put the last number it took in
// its place ("6000 " became 600): it judges a copy, and the text stays as
// typed. The number the box holds meanwhile is the last one it took,
// inside its range.
// GUI thread, as every widget; owned by its Qt parent.
template <class Box> class EntrySpinBox : public Box
{
public:
    using Box::Box;

    static constexpr TypedNumber::Kind kind =
        std::is_same<Box, QSpinBox>::value ? TypedNumber::Kind::Whole : TypedNumber::Kind::Decimal;

protected:
    QValidator::State validate(QString& input, int& position) const override
    {
        const QString number = numberPart(input);
        const bool numberLike = TypedNumber::isNumberLike(number, this->locale());
        if (!refusesSeparator(number) && TypedNumber::isPlainForm(number, this->locale())) {
            QString judged = input;
            int judgedPosition = position;
            const QValidator::State state = Box::validate(judged, judgedPosition);
            // Qt refuses the key that takes a text past the range or its
            // decimals: "700" in a box up to 600 would stay "70".
            if (state != QValidator::Invalid || !numberLike)
                return state;
        }
        return numberLike ? QValidator::Intermediate : QValidator::Invalid;
    }

    // Qt's fixup takes group separators out, which is what turned a refused
    // "1,5" into 15 when the box was left.
    void fixup(QString&) const override {}

    bool event(QEvent* event) override
    {
        if (!mayReplaceTheText(*event))
            return Box::event(event);
        // Only what the user typed: the box's own first text is no number.
        QLineEdit& edit = *this->lineEdit();
        const QString typed = edit.text();
        const bool unfinished = edit.isModified() && !this->hasAcceptableInput();
        const bool handled = Box::event(event);
        if (unfinished && edit.text() != typed) {
            edit.setText(typed);
            edit.setModified(true);
        }
        return handled;
    }

private:
    // The events on which Qt puts the last number taken in place of an
    // unfinished text.
    static bool mayReplaceTheText(const QEvent& event)
    {
        switch (event.type()) {
        case QEvent::FocusOut:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::Close:
        case QEvent::ActivationChange:
            return true;
        case QEvent::KeyPress: {
            const int key = static_cast<const QKeyEvent&>(event).key();
            return key == Qt::Key_Return || key == Qt::Key_Enter;
        }
        default:
            return false;
        }
    }

    QString numberPart(const QString& input) const
    {
        QString number = input;
        if (!this->prefix().isEmpty() && number.startsWith(this->prefix()))
            number.remove(0, this->prefix().size());
        if (!this->suffix().isEmpty() && number.endsWith(this->suffix()))
            number.chop(this->suffix().size());
        return number.trimmed();
    }

    bool refusesSeparator(const QString& number) const
    {
        const QLocale locale = this->locale();
        if (!showsDecimals(*this) && number.contains(locale.decimalPoint()))
            return true;
        return !TypedNumber::groupsAreTaken(number, locale, kind);
    }

    static bool showsDecimals(const QSpinBox&) { return false; }
    static bool showsDecimals(const QDoubleSpinBox& box) { return box.decimals() > 0; }
};

using EntryIntSpinBox = EntrySpinBox<QSpinBox>;
using EntryDoubleSpinBox = EntrySpinBox<QDoubleSpinBox>;
