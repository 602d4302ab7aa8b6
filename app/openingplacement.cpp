/*
 * Waits for a window's first expose event, then resizes and moves the window so that its frame
 * lies inside the screen's available area, and then deletes itself.
 */
#include "app/openingplacement.h"

#include <QEvent>
#include <QMargins>
#include <QRect>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>

OpeningPlacement::OpeningPlacement(QWidget& window, FittedSize fittedSize)
    : QObject(&window)
    , m_window(window)
    , m_fittedSize(std::move(fittedSize))
    , m_shownSize(window.size())
{
    if (QWindow* platformWindow = window.windowHandle())
        platformWindow->installEventFilter(this);
}

bool OpeningPlacement::eventFilter(QObject* watched, QEvent* event)
{
    auto* platformWindow = qobject_cast<QWindow*>(watched);
    // The filter is removed before placing so the work runs once, and deleteLater defers the
    // deletion until this event has been handled.
    if (platformWindow && event->type() == QEvent::Expose && platformWindow->isExposed()) {
        platformWindow->removeEventFilter(this);
        placeInsideTheArea();
        deleteLater();
    }
    return QObject::eventFilter(watched, event);
}

void OpeningPlacement::placeInsideTheArea()
{
    const QScreen* screen = m_window.screen();
    // A window resized since construction keeps the size it was given.
    if (!screen || m_window.size() != m_shownSize)
        return;
    const QRect area = screen->availableGeometry();
    // Read from the window manager now that it has framed the window.
    const QMargins frame = m_window.windowHandle()->frameMargins();
    const QSize fitted = m_fittedSize(area, frame);
    const QRect framed(m_window.pos(), fitted.grownBy(frame));
    if (area.contains(framed) && fitted == m_window.size())
        return;
    if (fitted != m_window.size())
        m_window.resize(fitted);
    // A window's position is that of its frame.
    const int x = std::max(area.left(), std::min(framed.left(), area.right() + 1 - framed.width()));
    const int y = std::max(area.top(), std::min(framed.top(), area.bottom() + 1 - framed.height()));
    if (QPoint(x, y) != m_window.pos())
        m_window.move(x, y);
}
