#pragma once

#include "openproblem.h"
#include "sensor.h"

#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <atomic>
#include <memory>
#include <vector>

class quvix2_base;
struct SensorListEntry;

// Makes every exchange of the configuration tool with its USB sensors, so
// that a slow or silent sensor never holds up the window: a 200 ms poll
// finds and opens a sensor (the chosen serial, else the first available),
// reads it and asks it for its info record while it is open, and says why
// when a sensor it finds cannot be opened; sends and the boot menu erase
// run between polls. It lives on a thread of its own, which
// alone runs its slots; only setPollPaused is called from other threads.
// It owns the open sensor's device and record and closes the device when it
// drops the sensor, in stop() and when destroyed. Its signals carry detached
// copies of the record; a generation number names each sensor it opened, so
// that a request meant for a sensor dropped meanwhile writes nothing.
class SensorWorker : public QObject
{
    Q_OBJECT

public:
    explicit SensorWorker(QObject* parent = nullptr);
    ~SensorWorker() override;

    static constexpr int kPollPeriodMs = 200;

    // Any thread. A paused poll neither opens, asks nor drops a sensor.
    void setPollPaused(bool paused) { m_pollPaused = paused; }

    // What a send left on the sensor. record holds what the sensor holds
    // when readBack is set, else the values sent.
    struct SendResult {
        bool sensorOpen = false; // false: the sensor had gone, nothing was sent
        Sensor::BlockWrites writes;
        bool readBack = false;
        Sensor record;
    };

public slots:
    void start();
    // Stops the poll and closes the open sensor (normal mode, lock freed).
    void stop();
    void poll();
    // Drops the open sensor at once, so that no request meant for it
    // reaches it any more; the next poll opens this serial instead (the
    // first available sensor when it is empty).
    void chooseSensor(const QString& serial);
    // Lists the serials of every attached sensor (sensorsListed).
    void listSerials();
    // Writes the edited values to the sensor of that generation. After a
    // send that did not complete it reads the sensor back; when that fails
    // too it drops the sensor, so that the poll reads it anew.
    void send(quint64 generation, const Sensor& edited);
    void eraseBootMenu(quint64 generation);

signals:
    void sensorOpened(quint64 generation, const QString& usbSerial, const Sensor& record);
    void sensorDropped(quint64 generation);
    // A plugged-in sensor that did not answer; stoppedAnswering when it
    // answered before, while it was open.
    void sensorSilent(const QString& usbSerial, bool stoppedAnswering);
    void sensorsListed(const QStringList& serials);
    // The sensor the poll would have opened cannot be used, or the chosen
    // serial is not attached; emitted at each poll while that holds.
    void sensorUnusable(const OpenProblem& problem);
    void sendFinished(quint64 generation, const SensorWorker::SendResult& result);
    void eraseFinished(quint64 generation, MemoryWrite erase);

private:
    void refreshOpenSensor();
    void openSensorFound(const std::vector<SensorListEntry>& list);
    // The device of the chosen sensor, else of the first listed one that
    // opens; without one, problem says why for the chosen or first sensor.
    std::unique_ptr<quvix2_base> openChosenOrFirst(const std::vector<SensorListEntry>& list, QString* serial,
                                                   OpenProblem* problem);
    static std::unique_ptr<quvix2_base> tryOpen(const SensorListEntry& entry, OpenProblem* problem);
    void dropSensor();
    static bool isListed(const QString& serial);
    bool holds(quint64 generation) const { return m_record && generation == m_generation; }

    QTimer m_pollTimer;
    std::atomic<bool> m_pollPaused{false};
    QString m_chosenSerial;
    // The sensor that stopped answering while open, until another opens.
    QString m_silencedSerial;
    quint64 m_generation = 0;
    QString m_openSerial;
    std::unique_ptr<quvix2_base> m_device;
    std::unique_ptr<Sensor> m_record;
};

Q_DECLARE_METATYPE(SensorWorker::SendResult)
Q_DECLARE_METATYPE(MemoryWrite)
