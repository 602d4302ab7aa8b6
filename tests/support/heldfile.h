#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

// A named pipe in place of a file the code under test writes, so that the
// test holds the write: it opens the pipe and can put nothing through it
// until the test lets go (release()), when a thread of the test reads all
// of it. Code that writes on the test's own thread would hold that thread
// for good, so the pipe lets go by itself after `limit` and says so
// (releasedByItself()): such code is shown to have waited, not left hanging.
// Threads: the test's thread makes, releases and reads it; the reading
// thread reads the pipe into the contents, which the test takes once the
// write has ended.
class HeldFile
{
public:
    explicit HeldFile(const QString& fileName, std::chrono::milliseconds limit = std::chrono::seconds(30))
        : m_name(QFile::encodeName(fileName))
        , m_made(::mkfifo(m_name.constData(), 0600) == 0)
        , m_limit(limit)
    {
        if (m_made)
            m_reader = std::thread([this] { read(); });
    }

    ~HeldFile()
    {
        // A writer let through must find the pipe read to its end: one that
        // found no reader would die of SIGPIPE.
        release();
        if (m_reader.joinable())
            m_reader.join();
        if (m_made)
            ::unlink(m_name.constData());
    }

    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;

    bool isMade() const { return m_made; }

    // Lets the write through.
    void release()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_released = true;
        m_changed.notify_all();
    }

    // Whether the pipe let the write through because the test did not
    // release it in time.
    bool releasedByItself() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_releasedByItself;
    }

    // Releases the write and returns all it wrote, once the writer has
    // closed the pipe (empty when no writer came within the limit).
    QByteArray contents()
    {
        release();
        if (m_reader.joinable())
            m_reader.join();
        return m_contents;
    }

private:
    // The reading thread.
    void read()
    {
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            if (!m_changed.wait_for(lock, m_limit, [this] { return m_released; }))
                m_releasedByItself = true;
        }
        // Not blocking: a writer that never comes holds this thread no
        // longer than the limit.
        const int fd = ::open(m_name.constData(), O_RDONLY | O_NONBLOCK);
        if (fd < 0)
            return;
        const auto giveUp = std::chrono::steady_clock::now() + m_limit;
        bool writerCame = false;
        char buffer[65536];
        for (;;) {
            if (!writerCame && std::chrono::steady_clock::now() > giveUp)
                break;
            pollfd ready{fd, POLLIN, 0};
            if (::poll(&ready, 1, 50) <= 0)
                continue;
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got > 0) {
                writerCame = true;
                m_contents.append(buffer, static_cast<int>(got));
            } else if (got == 0 && (ready.revents & POLLHUP)) {
                // Linux reports a hang-up only once a writer has come and gone.
                break;
            }
        }
        ::close(fd);
    }

    const QByteArray m_name;
    const bool m_made;
    const std::chrono::milliseconds m_limit;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_released = false;         // guarded by m_mutex
    bool m_releasedByItself = false; // guarded by m_mutex
    QByteArray m_contents;           // the reading thread's until it has ended
    std::thread m_reader;
};
