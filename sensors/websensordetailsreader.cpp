#include "sensors/websensordetailsreader.h"

#include "platform/threadhandover.h"
#include "sensors/ipv4text.h"

#include <algorithm>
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
    // A read of it under way gives its details soon enough.
    if (m_stopped || readOf(url) != m_reads.end())
        return;
    if (static_cast<int>(m_reads.size()) < maxReadsAtOnce)
        startReading(url);
    else
        m_next = url;
}

void WebSensorDetailsReader::stop(const QDeadlineTimer& deadline)
{
    m_stopped = true;
    m_next.clear();
    // What the workers post is dropped with this object, or handled later as
    // reads nobody waits for.
    for (WebOpenWorker& read : m_reads)
        read.endBy(deadline);
}

bool WebSensorDetailsReader::makeWayForOpen(const QUrl& url)
{
    if (isSameSensorAddress(m_next, url))
        m_next.clear();
    return readOf(url) != m_reads.end();
}

std::list<WebOpenWorker>::iterator WebSensorDetailsReader::readOf(const QUrl& url)
{
    return std::find_if(m_reads.begin(), m_reads.end(),
                        [&url](const WebOpenWorker& read) { return isSameSensorAddress(read.url(), url); });
}

void WebSensorDetailsReader::startReading(const QUrl& url)
{
    m_reads.emplace_back(url, [this, url] {
        const WebSensorDetails details = WebSensorDetails::read(url);
        ThreadHandOver::post(this, [this, url, details] { readDone(url, details); });
    });
}

void WebSensorDetailsReader::readDone(const QUrl& url, const WebSensorDetails& details)
{
    // The worker has posted this, its last act, so it has ended or is about to.
    const auto done = readOf(url);
    if (done != m_reads.end()) {
        done->join();
        m_reads.erase(done);
    }
    // Started before the news goes out, so that a read asked for on hearing
    // it waits its turn.
    const QUrl next = std::exchange(m_next, QUrl());
    if (!next.isEmpty() && !m_stopped)
        read(next);
    emit detailsRead(url, details);
}
