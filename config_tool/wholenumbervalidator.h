#pragma once

#include <QIntValidator>
#include <QString>

#include <optional>

// The validator of a whole-number field of the window (the boot defaults).
// Qt's own drops a key it does not take and, as the user leaves the field,
// drops group separators, so "-1" became 1 and "1,000" 100, and that was
// stored. Here a text that still reads as a number - digits with a sign or
// separators of either kind - stays as typed, and the field's number is
// taken only from a text the whole of which is a number in range: anything
// else is refused with the field's name and range, never read as another
// number. The main program's number fields follow the same rule. GUI
// thread, as its edit; owned by its Qt parent.
class WholeNumberValidator : public QIntValidator
{
    Q_OBJECT

public:
    WholeNumberValidator(int bottom, int top, QObject* parent);

    State validate(QString& input, int& position) const override;
    void fixup(QString& input) const override;

    // The number the whole text stands for when it is in range.
    std::optional<int> number(const QString& text) const;
    // Why the text is not taken, naming the field and its range; empty
    // when it is.
    QString refusal(const QString& fieldName, const QString& text) const;

private:
    bool readsAsNumber(const QString& input) const;
};
