#pragma once

#include "views/typednumber.h"

#include <QDoubleValidator>
#include <QIntValidator>
#include <QLocale>
#include <QString>

#include <type_traits>

// A number validator of the tabs' and dialogs' edits (Range is
// QIntValidator or QDoubleValidator). Where Qt's own would refuse a key
// although the text still reads as a number - a minus sign on a field
// without negative numbers, more digits than its top has - the text stays
// as typed, unfinished, and the field refuses it when it is used
// (NumberField), naming its range: a key must not vanish without a word.
// A group separator the field does not take (TypedNumber) leaves the text
// unfinished in the same way, so that "0.001" is never taken as 1, and so
// do an exponent and a blank inside a number ("1e3", "6 000"), which no
// field takes; blanks around a number are no part of it. Other texts Qt
// accepts, and texts that are no number at all, fare as with Qt's.
// GUI thread, as its edit; owned by its Qt parent.
template <class Range> class EntryValidator : public Range
{
public:
    using Range::Range;

    QValidator::State validate(QString& input, int& position) const override
    {
        QString number = input.trimmed();
        int numberPosition = position;
        const QValidator::State state = Range::validate(number, numberPosition);
        if (state == QValidator::Acceptable && !TypedNumber::read(number, this->locale(), kind))
            return QValidator::Intermediate;
        if (state != QValidator::Invalid)
            return state;
        return readsAsNumber(input) ? QValidator::Intermediate : QValidator::Invalid;
    }

    // Qt's own, called as the user leaves the field, drops group separators
    // it does not take: "0,5" would become 5. Such a text stays as typed.
    void fixup(QString& input) const override
    {
        if (TypedNumber::groupsAreTaken(input, this->locale(), kind))
            Range::fixup(input);
    }

    static constexpr TypedNumber::Kind kind =
        std::is_same<Range, QIntValidator>::value ? TypedNumber::Kind::Whole : TypedNumber::Kind::Decimal;

private:
    bool readsAsNumber(const QString& input) const
    {
        QString magnitude = input;
        if (magnitude.startsWith(this->locale().negativeSign()))
            magnitude.remove(0, 1);
        if (magnitude.isEmpty())
            return true;
        // Digits with separators of either kind, blanks or an exponent
        // stay, so that "1.000,5" or "0.001" in a field with fewer decimals,
        // or "1e3", is shown and refused rather than silently turned into
        // another number by a dropped key.
        if (TypedNumber::isNumberLike(magnitude, this->locale()))
            return true;
        int position = 0;
        return Range::validate(magnitude, position) != QValidator::Invalid;
    }
};

using EntryIntValidator = EntryValidator<QIntValidator>;
using EntryDoubleValidator = EntryValidator<QDoubleValidator>;
