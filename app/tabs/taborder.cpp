/*
 * Moves a block's Tab stops as one run, kept in focus-chain order, behind a chosen widget or
 * behind the stop that comes before a given one.
 */
#include "app/tabs/taborder.h"

#include <QList>
#include <QWidget>

namespace {

bool stopsTab(const QWidget& widget)
{
    // A widget with a focus proxy passes its focus on, so it is not a stop itself.
    return (widget.focusPolicy() & Qt::TabFocus) && !widget.focusProxy();
}

QList<QWidget*> tabStopsOf(QWidget& block)
{
    QList<QWidget*> stops;
    QWidget* widget = &block;
    do {
        if ((widget == &block || block.isAncestorOf(widget)) && stopsTab(*widget))
            stops.append(widget);
        widget = widget->nextInFocusChain();
    } while (widget && widget != &block);
    return stops;
}

} // namespace

QWidget* placeInTabOrderAfter(QWidget* previous, QWidget* block)
{
    for (QWidget* stop : tabStopsOf(*block)) {
        QWidget::setTabOrder(previous, stop);
        previous = stop;
    }
    return previous;
}

void placeInTabOrderBefore(QWidget* next, QWidget* block)
{
    QWidget* previous = next->previousInFocusChain();
    // Walks back to the nearest stop outside the block; if there is none, it comes round to `next`
    // itself.
    while (previous != next && (!stopsTab(*previous) || block->isAncestorOf(previous) || previous == block))
        previous = previous->previousInFocusChain();
    placeInTabOrderAfter(previous, block);
}
