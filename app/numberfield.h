#pragma once

#include <QList>
#include <QLocale>
#include <QString>

#include <limits>
#include <optional>

class QAbstractSpinBox;
class QLineEdit;
class QWidget;

// A numeric edit of a tab or dialog: its validator (QIntValidator or
// QDoubleValidator, usually an EntryValidator) says which texts stand for a
// number in range, in its locale - the user's, so "3,5" under a
// decimal-comma locale. A spin box (an EntrySpinBox, which keeps a text it
// does not take in sight) is such a field too, with its own range and
// locale: one rule reads every number typed into the program. Every number
// such an edit holds is read here, in that same locale, and taken only when
// the validator accepts the whole text; a text it does not accept is
// refused with the field's name and range rather than read as 0 or some
// other number. Numbers the program writes into edits are written in the
// edit's locale too, while settings keep the C form ("3.5"), so that they
// read back under any locale.
// GUI thread only; points at the edit, which the caller's window owns.
class NumberField
{
public:
    // Whether an empty edit is refused, or stands for a choice of its own
    // (a scan without end, an automatic level).
    enum class Empty { Refused, Allowed };

    NumberField(QLineEdit& edit, QString name, QString unit = QString(), Empty empty = Empty::Refused);
    // A spin box's text; an empty one is refused, as the box holds a number.
    NumberField(QAbstractSpinBox& box, QString name, QString unit = QString());

    // A lower bound tighter than the validator's, for what the validator
    // cannot know (a window no earlier than one pulse period before its
    // trigger).
    NumberField& atLeast(double bottom);

    QLineEdit& edit() const { return *m_edit; }
    const QString& name() const { return m_name; }
    bool isEmpty() const;
    // The number the text stands for in the edit's locale, in range or
    // not; none for an empty text, one that is no finite number, or one
    // with a group separator the field does not take (TypedNumber).
    std::optional<double> number() const;
    // Whether the text is a number the field takes, or empty where that is
    // a choice.
    bool isAcceptable() const;
    // The number the field takes; `otherwise` where it holds none.
    double value(double otherwise = 0.0) const;
    // Why the text is not taken, with the field's name and range; empty
    // when it is.
    QString refusal() const;
    // What the settings keep for the text: the number in the C form, an
    // empty text where that is a choice; none when the field would not take
    // the text, which is then not kept.
    std::optional<QString> storedText() const;
    // The first of `fields` that does not take its text says why in a
    // warning over `parent`, titled with its name and followed by
    // `consequence`, and gets the cursor with its text selected; whether
    // every field takes its text.
    static bool allAccepted(const QList<NumberField>& fields, QWidget* parent,
                            const QString& consequence = QString());

    // The locale an edit reads and writes numbers in: its validator's.
    static QLocale localeOf(const QLineEdit& edit);
    // A number as an edit of that locale shows it, without group separators.
    static QString text(double value, char format = 'g', int precision = 6,
                        const QLocale& locale = QLocale());
    // A number kept in the settings as the edit shows it. The C form is
    // written in the edit's locale digit for digit, a number older versions
    // kept in the user's form as the edit writes that number; anything else
    // is shown as it was kept, for the field to judge when it is used.
    static QString shownText(const QString& stored, const QLineEdit& edit);
    // A number kept in the settings: the C form, or the user's form older
    // versions kept; none when the text is neither.
    static std::optional<double> storedNumber(const QString& stored);

private:
    bool validatorAccepts() const;
    bool withinExtraBound() const;
    double bottom() const;
    double top() const;
    bool takesWholeNumbers() const;
    QLocale locale() const;

    QLineEdit* m_edit;
    QString m_name;
    QString m_unit;
    Empty m_empty;
    double m_extraBottom = -std::numeric_limits<double>::infinity();
    // The spin box the edit belongs to; null for a plain edit.
    const QAbstractSpinBox* m_box = nullptr;
};
