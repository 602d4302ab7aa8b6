#include "wholenumbervalidator.h"

#include <algorithm>

WholeNumberValidator::WholeNumberValidator(int bottom, int top, QObject* parent)
    : QIntValidator(bottom, top, parent)
{
}

QValidator::State WholeNumberValidator::validate(QString& input, int& position) const
{
    const State state = QIntValidator::validate(input, position);
    if (state == Acceptable && !number(input))
        return Intermediate;
    if (state != Invalid)
        return state;
    return readsAsNumber(input) ? Intermediate : Invalid;
}

void WholeNumberValidator::fixup(QString&) const
{
    // What the user typed stays in sight, to be refused by name when sent.
}

bool WholeNumberValidator::readsAsNumber(const QString& input) const
{
    const QLocale locale = this->locale();
    QString magnitude = input.trimmed();
    if (magnitude.startsWith(locale.negativeSign()) || magnitude.startsWith(locale.positiveSign()))
        magnitude.remove(0, 1);
    return std::all_of(magnitude.cbegin(), magnitude.cend(), [&locale](QChar c) {
        return c.isDigit() || c == locale.groupSeparator() || c == locale.decimalPoint() ||
               c == QLatin1Char(',') || c == QLatin1Char('.');
    });
}

std::optional<int> WholeNumberValidator::number(const QString& text) const
{
    QLocale locale = this->locale();
    // A group separator in a number of at most three digits is a slip of
    // the hand, or a decimal sign of another locale: never read past it.
    locale.setNumberOptions(locale.numberOptions() | QLocale::RejectGroupSeparator);
    bool isNumber = false;
    const int value = locale.toInt(text.trimmed(), &isNumber);
    if (!isNumber || value < bottom() || value > top())
        return std::nullopt;
    return value;
}

QString WholeNumberValidator::refusal(const QString& fieldName, const QString& text) const
{
    if (number(text))
        return {};
    const QString range = QString("whole numbers from %1 to %2").arg(bottom()).arg(top());
    if (text.trimmed().isEmpty())
        return QString("%1 is empty; it takes %2.").arg(fieldName, range);
    return QString("%1 takes %2, not \"%3\".").arg(fieldName, range, text);
}
