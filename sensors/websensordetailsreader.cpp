#include "sensors/websensordetailsreader.h"

#include "sensors/ipv4text.h"

#include <utility>

WebSensorDetailsReader::WebSensorDetailsReader(QObject* parent)
    : QObject(parent)
{
}

WebSensorDetailsReader::~WebSensorDetailsReader()
{
    stop();
}

void WebSensorDetailsReader::read(const QUrl& url)
{
    if (m_stopped)
        return;
    if (!m_reading.isEmpty())
        m_next = url;
    else
        startReading(url);
}

void WebSensorDetailsReader::stop()
{
    m_stopped = true;
    m_next.clear();
    // What the worker posts is dropped with this object, or handled later
    // as a read nobody waits for.
    if (m_worker.joinable())
        m_worker.join();
}

void WebSensorDetailsReader::finishReading(const QUrl& url)
{
    if (isSameSensorAddress(m_next, url))
        m_next.clear();
    // Its result comes all the same, after the wait.
    if (isSameSensorAddress(m_reading, url) && m_worker.joinable())
        m_worker.join();
}

void WebSensorDetailsReader::startReading(const QUrl& url)
{
    // The last worker has posted its result, so it has ended or is about to.
    if (m_worker.joinable())
        m_worker.join();
    m_reading = url;
    m_worker = std::thread([this, url] {
        const WebSensorDetails details = WebSensorDetails::read(url);
        QMetaObject::invokeMethod(
            this, [this, url, details] { readDone(url, details); }, Qt::QueuedConnection);
    });
}

void WebSensorDetailsReader::readDone(const QUrl& url, const WebSensorDetails& details)
{
    m_reading.clear();
    // Started before the news goes out, so that a read asked for on hearing
    // it waits its turn.
    const QUrl next = std::exchange(m_next, QUrl());
    if (!next.isEmpty() && !m_stopped)
        startReading(next);
    emit detailsRead(url, details);
}
