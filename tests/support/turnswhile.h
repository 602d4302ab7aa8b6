#pragma once

#include <QTimer>

#include <functional>
#include <utility>

// Counts the turns of the event loop of the thread that makes it during
// which `holds` is true, while it lives: a timer asks to run every few
// milliseconds and each run asks `holds`. A test shows that a thread went on
// while something slow was under way (a sensor's reply, say, with `holds`
// telling that the window still waits for it) by the turns it made
// meanwhile, not by a clock that a busy machine stretches: a thread that
// waited for the slow thing made none. That thread only.
class TurnsWhile
{
public:
    explicit TurnsWhile(std::function<bool()> holds)
        : m_holds(std::move(holds))
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] {
            if (m_holds())
                ++m_turns;
        });
        m_timer.start();
    }

    int turns() const { return m_turns; }

private:
    std::function<bool()> m_holds;
    QTimer m_timer;
    int m_turns = 0;
};
