/*
 * Compares first, so setting an unchanged style sheet causes no repolish.
 */
#include "app/tabs/stylesheetonce.h"

#include <QString>
#include <QWidget>

void setStyleSheetOnce(QWidget& widget, const QString& styleSheet)
{
    if (widget.styleSheet() != styleSheet)
        widget.setStyleSheet(styleSheet);
}
