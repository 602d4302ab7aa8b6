#pragma once

#include "sensors/webopenworker.h"
#include "sensors/websensordetails.h"

#include <QDeadlineTimer>
#include <QObject>
#include <QUrl>

#include <list>

// Reads what a network sensor that is not connected tells about itself
// (WebSensorDetails::read) on worker threads, so that an address that does
// not answer holds no window for the library's time-outs. A few reads run at
// once, one per address, so that a silent address does not hold up the next
// sensor's details; a read asked for while they all run waits, and only the
// latest such wish is kept (the user has moved on from the others). GUI
// thread only, apart from the workers, which call only the network library's
// read-only calls. Owns its workers; stop() and the destructor end them.
class WebSensorDetailsReader : public QObject
{
    Q_OBJECT

public:
    static constexpr int maxReadsAtOnce = 4;

    explicit WebSensorDetailsReader(QObject* parent = nullptr);
    ~WebSensorDetailsReader() override;

    // Reads the sensor at `url`; its details come through detailsRead.
    void read(const QUrl& url);
    // Reads nothing more and ends the reads under way: their opens are cut
    // short and waited for until the deadline; a read that has not ended by
    // then is left to end on its own (the destructor waits for it).
    void stop(const QDeadlineTimer& deadline = QDeadlineTimer(QDeadlineTimer::Forever));
    // Makes way for an open of that sensor: drops a wish to read it, and
    // tells whether a read of it is under way, which the open is to wait for
    // (its detailsRead): the network library opens an address for one user
    // at a time, so a read would make the open fail as busy.
    bool makeWayForOpen(const QUrl& url);

signals:
    // On the GUI thread, once for each read done.
    void detailsRead(const QUrl& url, const WebSensorDetails& details);

private:
    std::list<WebOpenWorker>::iterator readOf(const QUrl& url);
    void startReading(const QUrl& url);
    void readDone(const QUrl& url, const WebSensorDetails& details);

    std::list<WebOpenWorker> m_reads;
    QUrl m_next;
    bool m_stopped = false;
};
