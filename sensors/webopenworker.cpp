#include "sensors/webopenworker.h"

#include "sensors/sensorlibraries.h"

#include <QDeadlineTimer>

#include <algorithm>
#include <chrono>

namespace {

// How often an open is cut short while its worker has not returned: one
// that began after the last cut is cut at the next.
constexpr qint64 cutIntervalMs = 20;

} // namespace

WebOpenWorker::WebOpenWorker(const QUrl& url, std::function<void()> work)
    : m_url(url)
{
    std::promise<void> returned;
    m_returned = returned.get_future();
    m_thread = std::thread([work = std::move(work), returned = std::move(returned)]() mutable {
        work();
        returned.set_value();
    });
}

WebOpenWorker::~WebOpenWorker()
{
    endBy(QDeadlineTimer(QDeadlineTimer::Forever));
}

void WebOpenWorker::join()
{
    if (m_thread.joinable())
        m_thread.join();
}

bool WebOpenWorker::endBy(const QDeadlineTimer& deadline)
{
    if (!m_thread.joinable())
        return true;
    const QByteArray urlText = m_url.toString().toLatin1();
    for (;;) {
        callOr(webSensorApi().quvixWebCancelOpen, 0, urlText.constData());
        const qint64 wait =
            std::min(cutIntervalMs, deadline.remainingTime() < 0 ? cutIntervalMs : deadline.remainingTime());
        if (m_returned.wait_for(std::chrono::milliseconds(wait)) == std::future_status::ready) {
            m_thread.join();
            return true;
        }
        if (deadline.hasExpired())
            return false;
    }
}
