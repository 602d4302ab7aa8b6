#pragma once

#include <QUrl>

#include <functional>
#include <future>
#include <thread>

class QDeadlineTimer;

// A thread whose work opens the network sensor at one address through the
// network library (a connection worker's open, a details read), which a
// slow sensor may hold for the library's time-outs on every exchange. The
// program's end cuts that open short and waits for the thread within a
// bound. Made, asked and ended on one thread (the GUI thread); the work
// runs on its own. Not copied or moved: it lives where it is made.
class WebOpenWorker
{
public:
    WebOpenWorker(const QUrl& url, std::function<void()> work);
    // Waits for the work, cutting its open short.
    ~WebOpenWorker();
    WebOpenWorker(const WebOpenWorker&) = delete;
    WebOpenWorker& operator=(const WebOpenWorker&) = delete;

    const QUrl& url() const { return m_url; }
    std::thread::id id() const { return m_thread.get_id(); }
    // Waits for the work, which has ended or is about to.
    void join();
    // Cuts the open of its address short, again and again until the work
    // has returned (it may not have begun its open at the first cut), but
    // not past the deadline. True once the work has returned and the thread
    // is joined; false when the deadline came first.
    bool endBy(const QDeadlineTimer& deadline);

private:
    QUrl m_url;
    std::future<void> m_returned;
    std::thread m_thread;
};
