#pragma once

#include <QObject>
#include <QTest>

// Counts a signal on the thread that makes the counter, whichever thread
// emits it: a signal from another thread arrives queued, so the count is
// read and written on this thread only. (QSignalSpy appends on the emitting
// thread while the test reads it on its own.)
class QueuedSignalCount
{
public:
    template <typename Sender, typename Signal> QueuedSignalCount(const Sender* sender, Signal signal)
    {
        QObject::connect(sender, signal, &m_receiver, [this] { ++m_count; });
    }

    int count() const { return m_count; }

    // Serves this thread's events until `count` emissions have arrived.
    bool waitFor(int count, int timeoutMs = 30000)
    {
        return QTest::qWaitFor([&] { return m_count >= count; }, timeoutMs);
    }

private:
    QObject m_receiver;
    int m_count = 0;
};
