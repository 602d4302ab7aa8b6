/*
 * Reads a number typed into an edit. read trims the text, turns away exponents and inner blanks
 * through isPlainForm, checks group separators for the field's kind through groupsAreTaken, and
 * only then strips the separators and parses. readKept runs read as a decimal field in two locales
 * in turn. isNumberLike stands apart from read: it looks only at which characters occur, never at
 * their order.
 */
#include "views/typednumber.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace {

QLocale rejectingGroupSeparators(QLocale locale)
{
    // The locale is taken by value, so only this copy changes. The parse then meets no separator,
    // because read has already removed each one.
    locale.setNumberOptions(locale.numberOptions() | QLocale::RejectGroupSeparator);
    return locale;
}

QString withoutSign(const QString& text, const QLocale& locale)
{
    // Only one leading sign is dropped: "-1,000" in a decimal-point locale leaves "1,000" for the
    // group check.
    if (text.startsWith(locale.negativeSign()) || text.startsWith(locale.positiveSign()))
        return text.mid(1);
    return text;
}

} // namespace

bool TypedNumber::groupsAreTaken(const QString& text, const QLocale& locale, Kind kind)
{
    const QChar separator = locale.groupSeparator();
    if (!text.contains(separator))
        return true;
    // A decimal field takes no separator at all: "0,001" in a decimal-point locale is turned away,
    // not read as 1.
    if (kind == Kind::Decimal)
        return false;
    return wholeGroupsAreWellFormed(withoutSign(text, locale), separator);
}

bool TypedNumber::wholeGroupsAreWellFormed(const QString& magnitude, QChar separator)
{
    const QStringList groups = magnitude.split(separator);
    const auto allDigits = [](const QString& group) {
        return std::all_of(group.cbegin(), group.cend(), [](QChar c) { return c.isDigit(); });
    };
    // split keeps empty parts, so the list is never empty. A trailing or doubled separator
    // ("1,000," or "1,,000") leaves an empty group that the size test rejects.
    const QString& first = groups.first();
    // "0.100" is no way of writing 100: only a decimal sign can follow a 0.
    if (first.isEmpty() || first.size() > 3 || !allDigits(first) || first.at(0).digitValue() == 0)
        return false;
    return std::all_of(groups.cbegin() + 1, groups.cend(),
                       [&](const QString& group) { return group.size() == 3 && allDigits(group); });
}

bool TypedNumber::isPlainForm(const QString& text, const QLocale& locale)
{
    const QString number = text.trimmed();
    // A locale may separate groups with a blank of its own.
    return !number.contains(locale.exponential(), Qt::CaseInsensitive) &&
           std::none_of(number.cbegin(), number.cend(),
                        [&](QChar c) { return c.isSpace() && c != locale.groupSeparator(); });
}

bool TypedNumber::isNumberLike(const QString& text, const QLocale& locale)
{
    const auto isMark = [&](QChar c) {
        // Nothing checks order or count here: an empty text, or "--e", is number-like too.
        return c.isDigit() || c.isSpace() || c == locale.groupSeparator() || c == locale.decimalPoint() ||
               c == locale.negativeSign() || c == locale.positiveSign() ||
               c.toLower() == locale.exponential().toLower();
    };
    return std::all_of(text.cbegin(), text.cend(), isMark);
}

std::optional<double> TypedNumber::read(const QString& text, const QLocale& locale, Kind kind)
{
    const QString number = text.trimmed();
    if (!isPlainForm(number, locale) || !groupsAreTaken(number, locale, kind))
        return std::nullopt;
    QString digits = number;
    // For a whole field in a decimal-point locale, "12,345" passes the group check and becomes
    // "12345", read as 12345.
    digits.remove(locale.groupSeparator());
    bool ok = false;
    const double value = rejectingGroupSeparators(locale).toDouble(digits, &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<double> TypedNumber::readKept(const QString& text)
{
    // The default locale is tried first, then the user's. If the default has no decimal comma,
    // "0,500" fails there as a group separator in a decimal field, then reads as 0.5 in a system
    // locale whose decimal sign is ",".
    for (const QLocale& locale : {QLocale(), QLocale::system()})
        if (const std::optional<double> value = read(text.trimmed(), locale, Kind::Decimal))
            return value;
    return std::nullopt;
}
