#pragma once

// Whether a screen reader can tell each field of a window by its label: the
// fields a user types into, chooses from or ticks (edits, spin boxes, lists,
// combo boxes and check or radio boxes without a text of their own). A field
// is named by the label that names it (its buddy) or, where no one label
// does, by a name given to it on purpose that is the name announced; one
// with neither is announced by the title of the group box around it ("Scan"
// for Wafer Lot and Wafer Number alike), by its current entry or by nothing
// at all. A list (combo box) is announced by its current entry on this
// platform whatever name it is given, so it needs its label. Buttons are
// announced by their own names: none may be nameless or a mere sign, and two beside each
// other may not share one ("Set" and "Set"). A field or choice (check or
// radio box) is announced by its name within the titled group box or tab
// page around it, which a screen reader names as focus enters it: no two
// there may share a name ("Goes over" of the start and of the stop
// condition).

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QStringList>
#include <QTabWidget>
#include <QToolButton>
#include <QWidget>

#include <algorithm>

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

// What a label is announced as: its own name where it has one, else its text.
inline QString labelName(const QLabel& label)
{
    return label.accessibleName().isEmpty() ? withoutMnemonic(label.text()) : label.accessibleName();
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
        const QString labelText = label ? labelName(*label) : QString();
        const QString own = widget->accessibleName();
        const QString where = widget->window()->objectName() + QLatin1Char('/') + widget->objectName() +
                              QStringLiteral(" (") + QString::fromLatin1(widget->metaObject()->className()) +
                              QStringLiteral(")");
        const QString announced = fallbackName(*widget);
        if (!own.isEmpty() && label && own != labelText)
            misnamed.append(where + QStringLiteral(": \"%1\", not its label's \"%2\"").arg(own, labelText));
        else if (labelText.trimmed().isEmpty() && (own.trimmed().isEmpty() || announced != own))
            misnamed.append(where + QStringLiteral(": \"%1\", from no label of its own").arg(announced));
    }
    return misnamed;
}

// A push or tool button of the program's own; Qt's parts (named "qt_...")
// name themselves where they are shown.
inline bool isCommandButton(const QWidget& widget)
{
    return (qobject_cast<const QPushButton*>(&widget) || qobject_cast<const QToolButton*>(&widget)) &&
           !widget.objectName().startsWith(QLatin1String("qt_")) && !insideOf(widget, isComposite);
}

// Each push or tool button under `root` that is announced by no name, or by
// the name of another button beside it.
inline QStringList misnamedButtons(QWidget& root)
{
    QStringList misnamed;
    for (QAbstractButton* button : root.findChildren<QAbstractButton*>()) {
        if (!isCommandButton(*button))
            continue;
        const QString name = fallbackName(*button);
        const QString where = button->window()->objectName() + QLatin1Char('/') + button->objectName() +
                              QStringLiteral(" (") + QString::fromLatin1(button->metaObject()->className()) +
                              QStringLiteral(")");
        if (name.trimmed().isEmpty()) {
            misnamed.append(where + QStringLiteral(": announced by no name"));
            continue;
        }
        // Signs alone ("=>") say nothing of what the button does.
        if (!std::any_of(name.cbegin(), name.cend(), [](QChar c) { return c.isLetterOrNumber(); })) {
            misnamed.append(where + QStringLiteral(": \"%1\", signs without a word").arg(name));
            continue;
        }
        for (QAbstractButton* other :
             button->parentWidget()->findChildren<QAbstractButton*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (other != button && isCommandButton(*other) && fallbackName(*other) == name) {
                misnamed.append(where +
                                QStringLiteral(": \"%1\", as %2 beside it").arg(name, other->objectName()));
                break;
            }
        }
    }
    return misnamed;
}

inline bool isChoice(const QWidget& widget)
{
    return qobject_cast<const QCheckBox*>(&widget) || qobject_cast<const QRadioButton*>(&widget);
}

// Whether a screen reader names `widget` as focus enters it: a group box
// by its title, a tab page by its tab's text.
inline bool isAnnouncedPlace(const QWidget& widget)
{
    if (const auto* group = qobject_cast<const QGroupBox*>(&widget))
        return !group->title().trimmed().isEmpty();
    const auto* stack = qobject_cast<const QStackedWidget*>(widget.parentWidget());
    return stack && qobject_cast<const QTabWidget*>(stack->parentWidget());
}

// The innermost place around `widget` that a screen reader names, or its
// window.
inline const QWidget* announcedPlaceOf(const QWidget& widget)
{
    const QWidget* up = widget.parentWidget();
    while (up && !up->isWindow() && !isAnnouncedPlace(*up))
        up = up->parentWidget();
    return up;
}

// The name a field or choice is meant to be known by: its own, its
// label's, else what Qt announces (a choice's text).
inline QString givenName(QWidget& widget)
{
    if (!widget.accessibleName().isEmpty())
        return widget.accessibleName();
    if (const QLabel* label = buddyOf(widget))
        return labelName(*label);
    return fallbackName(widget);
}

// Each field or choice under `root` known by the name of another in the
// same named place (two radio boxes of different groups with one text, say).
inline QStringList fieldsAnnouncedAlike(QWidget& root)
{
    QStringList alike;
    QHash<QPair<const QWidget*, QString>, const QWidget*> first;
    for (QWidget* widget : root.findChildren<QWidget*>()) {
        if (!isChoice(*widget) && !isField(*widget))
            continue;
        const QWidget* place = announcedPlaceOf(*widget);
        // One hidden in its place is not announced (a meter's box beyond
        // those shown keeps the form's text).
        if (!place || !widget->isVisibleTo(place))
            continue;
        const QString name = givenName(*widget);
        if (name.trimmed().isEmpty())
            continue; // misnamedFields reports it
        const auto key = qMakePair(place, name);
        if (const QWidget* other = first.value(key)) {
            alike.append(widget->window()->objectName() + QLatin1Char('/') + widget->objectName() +
                         QStringLiteral(": \"%1\", as %2 in the same place").arg(name, other->objectName()));
            continue;
        }
        first.insert(key, widget);
    }
    return alike;
}

// The field under `root` that its label or its own name calls `name`; none
// where no field is so named.
inline QWidget* fieldNamed(QWidget& root, const QString& name)
{
    for (QWidget* widget : root.findChildren<QWidget*>()) {
        const QLabel* label = buddyOf(*widget);
        if (isField(*widget) && (widget->accessibleName() == name || (label && labelName(*label) == name)))
            return widget;
    }
    return nullptr;
}

} // namespace fieldnames
