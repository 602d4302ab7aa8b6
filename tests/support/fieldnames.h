#pragma once

// Whether a screen reader can tell each field of a window by its label: the
// fields a user types into, chooses from or ticks (edits, spin boxes, lists,
// combo boxes and check or radio boxes without a text of their own). A field
// is named by the label that names it (its buddy) or, where no one label
// does, by a name given to it on purpose; one with neither is announced by
// the title of the group box around it ("Scan" for Wafer Lot and Wafer
// Number alike), by its current entry or by nothing at all.

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStringList>
#include <QWidget>

namespace fieldnames {

inline bool insideOf(const QWidget& widget, bool (*kind)(const QWidget*))
{
    for (const QWidget* up = widget.parentWidget(); up; up = up->parentWidget()) {
        if (kind(up))
            return true;
    }
    return false;
}

inline bool isComposite(const QWidget* widget)
{
    return qobject_cast<const QComboBox*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget) ||
           qobject_cast<const QAbstractItemView*>(widget);
}

inline bool isField(const QWidget& widget)
{
    // The edit inside a spin box or combo box and a combo box's list are
    // parts of their field, not fields of their own.
    if (insideOf(widget, isComposite))
        return false;
    if (qobject_cast<const QLineEdit*>(&widget) || qobject_cast<const QAbstractSpinBox*>(&widget) ||
        qobject_cast<const QComboBox*>(&widget) || qobject_cast<const QAbstractItemView*>(&widget))
        return true;
    // A box without a text of its own; one hidden is given its text when
    // it is shown (a meter's box).
    const auto* box = qobject_cast<const QAbstractButton*>(&widget);
    return box && (qobject_cast<const QCheckBox*>(box) || qobject_cast<const QRadioButton*>(box)) &&
           box->text().isEmpty() && !box->isHidden();
}

// What Qt announces a field as without a label or name of its own: the
// title of the group box around it, a combo box's current entry, nothing.
inline QString fallbackName(QWidget& field)
{
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&field);
    return face ? face->text(QAccessible::Name) : QString();
}

inline const QLabel* buddyOf(const QWidget& field)
{
    const QWidget* parent = field.parentWidget();
    if (!parent)
        return nullptr;
    for (const QLabel* label : parent->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (label->buddy() == &field)
            return label;
    }
    return nullptr;
}

inline QString withoutMnemonic(QString text)
{
    return text.remove(QRegularExpression(QStringLiteral("&(?!&)")));
}

// Each field under `root` that is not named by its label (its buddy, which
// screen readers take as its name or label) or by a name of its own, with
// what it is announced as instead.
inline QStringList misnamedFields(QWidget& root)
{
    QStringList misnamed;
    for (QWidget* widget : root.findChildren<QWidget*>()) {
        if (!isField(*widget))
            continue;
        const QLabel* label = buddyOf(*widget);
        const QString labelText = label ? withoutMnemonic(label->text()) : QString();
        const QString own = widget->accessibleName();
        const QString where = widget->window()->objectName() + QLatin1Char('/') + widget->objectName() +
                              QStringLiteral(" (") + QString::fromLatin1(widget->metaObject()->className()) +
                              QStringLiteral(")");
        if (!own.isEmpty() && label && own != labelText)
            misnamed.append(where + QStringLiteral(": \"%1\", not its label's \"%2\"").arg(own, labelText));
        else if (own.trimmed().isEmpty() && labelText.trimmed().isEmpty())
            misnamed.append(where +
                            QStringLiteral(": \"%1\", from no label of its own").arg(fallbackName(*widget)));
    }
    return misnamed;
}

// The field under `root` that its label or its own name calls `name`; none
// where no field is so named.
inline QWidget* fieldNamed(QWidget& root, const QString& name)
{
    for (QWidget* widget : root.findChildren<QWidget*>()) {
        const QLabel* label = buddyOf(*widget);
        if (isField(*widget) &&
            (widget->accessibleName() == name || (label && withoutMnemonic(label->text()) == name)))
            return widget;
    }
    return nullptr;
}

} // namespace fieldnames
