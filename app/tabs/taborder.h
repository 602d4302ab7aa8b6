#pragma once

class QWidget;

// Widgets a tab adds to its form's layouts after the form was built come
// last in the Tab chain, after the plot and the buttons below them; these
// put them where the layout shows them. GUI thread; the widgets belong to
// one window.

// Moves the widgets of `block` (itself or those inside it) that Tab stops
// at, in their order, to right after `previous`; returns the last of them,
// or `previous` where none takes the focus.
QWidget* placeInTabOrderAfter(QWidget* previous, QWidget* block);

// As placeInTabOrderAfter, to right before `next`.
void placeInTabOrderBefore(QWidget* next, QWidget* block);
