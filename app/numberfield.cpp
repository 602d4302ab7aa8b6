/*
 * Reads, checks, formats and stores the numbers typed into a line edit or into a spin box's edit.
 * A field's locale comes from its spin box or from the edit's validator. number() parses the text
 * in that locale, and isAcceptable() combines the empty-field rule, the validator's verdict and
 * the extra lower bound set by atLeast(). bottom() and top() turn the box or validator range into
 * the bounds a user can actually type, for refusal()'s message. storedText() maps accepted text to
 * the C form for the settings, and shownText() and storedNumber() read such text back.
 */
#include "app/numberfield.h"

#include "views/typednumber.h"

#include <QDoubleSpinBox>
#include <QDoubleValidator>
#include <QIntValidator>
#include <QLineEdit>
#include <QMessageBox>
#include <QSpinBox>

#include <cmath>

namespace {

// Works on a copy, so the caller's locale keeps its options, and numbers written through this one
// show as 1234.5 rather than 1,234.5.
QLocale withoutGroupSeparators(QLocale locale)
{
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    return locale;
}

// The C form of a number the locale wrote, character for character, so the
// digits the user typed are the digits kept.
QString cForm(const QString& text, const QLocale& locale)
{
    // Separators are dropped and digits of any script become ASCII digits by their value. The
    // locale's decimal point, signs and exponent become '.', '-', '+' and 'e', and any other
    // character passes unchanged for cNumber to refuse.
    QString out;
    for (const QChar c : text) {
        if (c == locale.groupSeparator())
            continue;
        if (c.isDigit())
            out += QChar('0' + c.digitValue());
        else if (c == locale.decimalPoint())
            out += QLatin1Char('.');
        else if (c == locale.negativeSign())
            out += QLatin1Char('-');
        else if (c == locale.positiveSign())
            out += QLatin1Char('+');
        else if (c.toLower() == locale.exponential().toLower())
            out += QLatin1Char('e');
        else
            out += c;
    }
    return out;
}

// The reverse: a C form as the locale writes it.
QString localeForm(const QString& text, const QLocale& locale)
{
    // Each digit is placed by its value after the locale's zero digit, so a locale with its own
    // digit script gets those digits; no group separators are added.
    QString out;
    for (const QChar c : text) {
        if (c.isDigit())
            out += QChar(locale.zeroDigit().unicode() + c.digitValue());
        else if (c == QLatin1Char('.'))
            out += locale.decimalPoint();
        else if (c == QLatin1Char('-'))
            out += locale.negativeSign();
        else if (c == QLatin1Char('+'))
            out += locale.positiveSign();
        else if (c == QLatin1Char('e') || c == QLatin1Char('E'))
            out += locale.exponential();
        else
            out += c;
    }
    return out;
}

std::optional<double> cNumber(const QString& text)
{
    bool ok = false;
    // Unlike QLocale::c(), this takes no group separators: "1,5" is no C number.
    const double value = text.toDouble(&ok);
    // Infinity and NaN are refused along with unparsable text.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// A bound as far as the field's decimals reach, toward the inside of the
// range: the outermost number that can be typed.
double typableBound(double bound, int decimals, bool upper)
{
    // Infinite bounds come back unchanged, and so do decimal counts outside 0 to 9, including the
    // -1 that bottom() passes when no decimal validator is set.
    if (!std::isfinite(bound) || decimals < 0 || decimals > 9)
        return bound;
    const double scale = std::pow(10.0, decimals);
    const double scaled = bound * scale;
    const double rounded = std::round(scaled);
    // A bound already on the decimal grid, up to a relative rounding error, keeps its exact value;
    // otherwise it moves inward. A bottom of 0.0005 with 3 decimals scales to 0.5, is not near 1,
    // and ceils to 0.001; a top of 9.9999 with 2 decimals floors to 9.99.
    if (std::abs(scaled - rounded) < 1e-9 * std::max(1.0, std::abs(scaled)))
        return rounded / scale;
    return (upper ? std::floor(scaled) : std::ceil(scaled)) / scale;
}

} // namespace

NumberField::NumberField(QLineEdit& edit, QString name, QString unit, Empty empty)
    : m_edit(&edit)
    , m_name(std::move(name))
    , m_unit(std::move(unit))
    , m_empty(empty)
{
}

// The edit is the spin box's own child line edit, so the text is read through it while the range
// and locale come from the box.
NumberField::NumberField(QAbstractSpinBox& box, QString name, QString unit)
    : m_edit(box.findChild<QLineEdit*>())
    , m_name(std::move(name))
    , m_unit(std::move(unit))
    , m_empty(Empty::Refused)
    , m_box(&box)
{
}

NumberField& NumberField::atLeast(double bottom)
{
    // Taking the maximum means repeated calls keep the tightest bound, and returning the field
    // lets the call be chained where it is made.
    m_extraBottom = std::max(m_extraBottom, bottom);
    return *this;
}

bool NumberField::isEmpty() const
{
    // Blanks around a number are no part of it, and alone they are no number.
    return m_edit->text().trimmed().isEmpty();
}

std::optional<double> NumberField::number() const
{
    // The kind follows the field: whole for an integer validator, a QSpinBox or a zero-decimal
    // QDoubleSpinBox, and decimal otherwise.
    return TypedNumber::read(m_edit->text(), locale(),
                             takesWholeNumbers() ? TypedNumber::Kind::Whole : TypedNumber::Kind::Decimal);
}

bool NumberField::validatorAccepts() const
{
    const QValidator* validator = m_edit->validator();
    if (!validator)
        return number().has_value();
    // validate() takes its text and cursor by reference and may change them, so it gets a copy;
    // the validator and the parse must both agree.
    QString text = m_edit->text();
    int position = 0;
    return validator->validate(text, position) == QValidator::Acceptable && number().has_value();
}

bool NumberField::withinExtraBound() const
{
    const std::optional<double> typed = number();
    // An unreadable text fails here too, so the bound never judges a missing number.
    return typed && *typed >= m_extraBottom;
}

bool NumberField::isAcceptable() const
{
    // Blank text is judged by the field's Empty mode alone, never by the validator.
    if (isEmpty())
        return m_empty == Empty::Allowed;
    return validatorAccepts() && withinExtraBound();
}

double NumberField::value(double otherwise) const
{
    // Checking emptiness first keeps an allowed empty field from dereferencing an absent number.
    if (isEmpty() || !isAcceptable())
        return otherwise;
    return *number();
}

double NumberField::bottom() const
{
    // Spin box ranges come first, then the validator; a plain edit with neither is unbounded
    // below.
    double bound = -std::numeric_limits<double>::infinity();
    if (const auto* wholeBox = qobject_cast<const QSpinBox*>(m_box))
        bound = wholeBox->minimum();
    else if (const auto* decimalBox = qobject_cast<const QDoubleSpinBox*>(m_box))
        bound = decimalBox->minimum();
    else if (const auto* whole = qobject_cast<const QIntValidator*>(m_edit->validator()))
        bound = whole->bottom();
    else if (const auto* real = qobject_cast<const QDoubleValidator*>(m_edit->validator()))
        bound = typableBound(real->bottom(), real->decimals(), false);
    // The extra bound replaces the range's bound only where it is tighter, rounded inward to what
    // can be typed: 2.3 on a whole-number field becomes 3.
    if (m_extraBottom > bound) {
        const auto* real = qobject_cast<const QDoubleValidator*>(m_edit->validator());
        bound = takesWholeNumbers() ? std::ceil(m_extraBottom)
                                    : typableBound(m_extraBottom, real ? real->decimals() : -1, false);
    }
    return bound;
}

double NumberField::top() const
{
    // Takes the same sources in the same order as bottom(), with no extra bound above, and is
    // unbounded when none applies.
    if (const auto* wholeBox = qobject_cast<const QSpinBox*>(m_box))
        return wholeBox->maximum();
    if (const auto* decimalBox = qobject_cast<const QDoubleSpinBox*>(m_box))
        return decimalBox->maximum();
    if (const auto* whole = qobject_cast<const QIntValidator*>(m_edit->validator()))
        return whole->top();
    if (const auto* real = qobject_cast<const QDoubleValidator*>(m_edit->validator()))
        return typableBound(real->top(), real->decimals(), true);
    return std::numeric_limits<double>::infinity();
}

bool NumberField::takesWholeNumbers() const
{
    if (m_box)
        return qobject_cast<const QSpinBox*>(m_box) ||
               qobject_cast<const QDoubleSpinBox*>(m_box)->decimals() == 0;
    return qobject_cast<const QIntValidator*>(m_edit->validator()) != nullptr;
}

QLocale NumberField::locale() const
{
    // A spin box's own locale, otherwise the one the edit's validator gives.
    return m_box ? m_box->locale() : localeOf(*m_edit);
}

QString NumberField::refusal() const
{
    if (isAcceptable())
        return QString();
    const QLocale locale = this->locale();
    // Bounds are written in fixed notation with the fewest digits that read back exactly, in the
    // field's locale; the unit is joined after a space only when it is set.
    const QString range =
        QStringLiteral("%1 from %2 to %3%4")
            .arg(takesWholeNumbers() ? QStringLiteral("whole numbers") : QStringLiteral("numbers"),
                 text(bottom(), 'f', QLocale::FloatingPointShortest, locale),
                 text(top(), 'f', QLocale::FloatingPointShortest, locale),
                 m_unit.isEmpty() ? QString() : QLatin1Char(' ') + m_unit);
    if (isEmpty())
        return QStringLiteral("%1 is empty; it takes %2.").arg(m_name, range);
    return QStringLiteral("%1 takes %2, not \"%3\".").arg(m_name, range, m_edit->text());
}

std::optional<QString> NumberField::storedText() const
{
    // A refused text is not stored at all, while an allowed empty one is stored as empty text.
    if (!isAcceptable())
        return std::nullopt;
    if (isEmpty())
        return QString();
    // The user's own digits are kept when the character mapping yields a C number, so 3,5 under a
    // decimal-comma locale is stored as 3.5. Otherwise the parsed value is written with 17
    // significant digits, enough to read back the same double.
    const QString stored = cForm(m_edit->text().trimmed(), locale());
    if (cNumber(stored))
        return stored;
    return QString::number(*number(), 'g', 17);
}

bool NumberField::allAccepted(const QList<NumberField>& fields, QWidget* parent, const QString& consequence)
{
    for (const NumberField& field : fields) {
        // Only the first refused field is reported; its focus and selected text let the user type
        // over it at once.
        if (field.isAcceptable())
            continue;
        QMessageBox::warning(parent, field.name(),
                             consequence.isEmpty() ? field.refusal()
                                                   : field.refusal() + QLatin1Char('\n') + consequence);
        field.edit().setFocus();
        field.edit().selectAll();
        return false;
    }
    return true;
}

QLocale NumberField::localeOf(const QLineEdit& edit)
{
    // Without a validator the edit reads in the default locale.
    return edit.validator() ? edit.validator()->locale() : QLocale();
}

QString NumberField::text(double value, char format, int precision, const QLocale& locale)
{
    return withoutGroupSeparators(locale).toString(value, format, precision);
}

QString NumberField::shownText(const QString& stored, const QLineEdit& edit)
{
    // A C-form text is only re-spelt character by character, so its digits stay as stored. An
    // older locale-form text is reparsed and written again with the fewest digits that read back,
    // and anything else is returned as stored.
    if (cNumber(stored))
        return localeForm(stored.trimmed(), localeOf(edit));
    if (const std::optional<double> kept = TypedNumber::readKept(stored))
        return text(*kept, 'g', QLocale::FloatingPointShortest, localeOf(edit));
    return stored;
}

std::optional<double> NumberField::storedNumber(const QString& stored)
{
    // The C form is tried first, so a text that both forms could read takes its C meaning.
    if (const std::optional<double> value = cNumber(stored))
        return value;
    return TypedNumber::readKept(stored);
}
