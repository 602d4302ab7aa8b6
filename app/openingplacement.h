#pragma once

#include <QObject>
#include <QSize>

#include <functional>

class QMargins;
class QRect;
class QWidget;

// Keeps a top-level window's first placement inside its screen's available
// area with the window manager's frame (title bar and borders) included.
// Before the window is mapped its frame is unknown, and a window sized to
// the whole area reached below it by the height of its title bar, taking
// its status line off the screen. Once the window manager has framed it (its
// first expose), a window whose frame reaches past the area is sized again
// for that frame and moved inside, unless it was sized otherwise since it
// was shown; then the keeper deletes itself.
// GUI thread only; a child of the window, filtering its platform window's
// events.
class OpeningPlacement : public QObject
{
public:
    // The window's size (without its frame) for an area and a frame.
    using FittedSize = std::function<QSize(const QRect& availableArea, const QMargins& frame)>;

    // The window must have its platform window and its size (it is being
    // shown).
    OpeningPlacement(QWidget& window, FittedSize fittedSize);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placeInsideTheArea();

    QWidget& m_window;
    FittedSize m_fittedSize;
    // The size the window was shown at.
    QSize m_shownSize;
};
