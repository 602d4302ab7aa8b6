#pragma once

#include <QLocale>
#include <QString>

#include <optional>

// What a number typed into an edit stands for, read exactly as the edit's
// locale shows numbers. A group separator is where texts go wrong: "0.001"
// in a decimal-comma locale, or "0,001" in a decimal-point one, is 1 to the
// toolkit's reader, a thousand times what a user meant who took the
// separator for a decimal sign. So a field with decimals never takes a
// group separator, and a whole-number field takes one only between
// well-formed groups of three digits after a first group that is no "0".
// Blanks before and after a number are no part of it; a blank inside one
// ("6 000") makes the text no number, as does an exponent ("1e3"): no
// field takes one, so that a text is read one way in every field, whole or
// not at all, and never as the part before a character a reader stops at.
// The edits' validators and NumberField both read through here, so that
// a text a validator accepts is the number the field takes. Stateless.
class TypedNumber
{
public:
    enum class Kind { Decimal, Whole };

    // The number the text stands for, in range or not; none for a text
    // with a group separator that kind of field does not take, or one that
    // is no finite number.
    static std::optional<double> read(const QString& text, const QLocale& locale, Kind kind);

    // Whether every group separator in the text stands where the kind of
    // field takes one; true for a text without any.
    static bool groupsAreTaken(const QString& text, const QLocale& locale, Kind kind);

    // Whether the text, blanks around it aside, is written as the fields
    // take numbers: without an exponent or a blank inside.
    static bool isPlainForm(const QString& text, const QLocale& locale);

    // Whether the text holds only what numbers are written with in the
    // locale (digits, signs, separators, the exponent mark) and blanks: a
    // text a user is typing a number into, which a field keeps in sight,
    // whether it takes it or not, rather than drop the key that made it.
    static bool isNumberLike(const QString& text, const QLocale& locale);

    // A number kept in the settings by an older version as its edit showed
    // it: in the program's locale or in the user's, which the edits once
    // followed ("0,500"); none for a text that is neither, or that has a
    // group separator.
    static std::optional<double> readKept(const QString& text);

private:
    static bool wholeGroupsAreWellFormed(const QString& magnitude, QChar separator);
};
