#pragma once

class QString;
class QWidget;

// Sets the widget's style sheet unless it holds that one already: a style
// sheet set again, even the same, polishes the widget and all its children
// anew, which a tab's sections would pay at every change of the sensors.
// GUI thread.
void setStyleSheetOnce(QWidget& widget, const QString& styleSheet);
