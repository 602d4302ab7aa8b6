#pragma once

#include "sensors/websensordetails.h"

#include <QObject>
#include <QUrl>

#include <thread>

// Reads what a network sensor that is not connected tells about itself
// (WebSensorDetails::read) on a worker thread, so that an address that does
// not answer holds no window for the library's time-outs. One read at a time,
// which keeps the network library's connections for the sensors: a read asked
// for while another runs waits, and only the latest such wish is kept (the
// user has moved on from the others). GUI thread only, apart from the worker,
// which calls only the network library's read-only calls. Owns its worker;
// stop() and the destructor wait for it.
class WebSensorDetailsReader : public QObject
{
    Q_OBJECT

public:
    explicit WebSensorDetailsReader(QObject* parent = nullptr);
    ~WebSensorDetailsReader() override;

    // Reads the sensor at `url`; its details come through detailsRead.
    void read(const QUrl& url);
    // Waits for the read under way and reads nothing more.
    void stop();
    // Waits for a read of that sensor under way, and drops a wish to read it
    // again: the network library opens an address for one user at a time,
    // so a read would make a connection to it fail as busy.
    void finishReading(const QUrl& url);

signals:
    // On the GUI thread, once for each read done.
    void detailsRead(const QUrl& url, const WebSensorDetails& details);

private:
    void startReading(const QUrl& url);
    void readDone(const QUrl& url, const WebSensorDetails& details);

    std::thread m_worker;
    // The address the worker reads; empty when it reads none.
    QUrl m_reading;
    QUrl m_next;
    bool m_stopped = false;
};
