#pragma once

#include "sensors/userdisconnectedusbsensors.h"
#include "sensors/webopenworker.h"

#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <QVector>

#include <functional>
#include <list>

class BaseScan;
class QDeadlineTimer;
class QThread;
class QUdpSocket;
class QuvixSensor;
class quvixSensorWeb;
class WebSensorDetailsReader;

// The serial of a network sensor seen or opened, with its host address.
using DetectedSensor = QPair<QString, QHostAddress>;

// The process-wide registry of sensors. Lives on the GUI thread; every slot
// runs there (sensor signals arrive queued) and it takes no lock. It owns the
// sensor objects and never deletes one, since scans, tabs and file tasks may
// still point to a lost sensor; so each sensor has one object for the life of
// the process: a USB sensor's object is kept for its return, a network
// sensor's object is parked on the waiting list and reopened when it returns.
// A lost sensor of either kind keeps its scan for the watchdog's delay and
// goes on with it when it returns within that delay.
// Polls the USB driver library every second and repeats network discovery
// every 15 s while network scanning is on. Every sensor loop, connection
// worker and details read it starts ends before the application object does
// (stopSensors).
class SensorHandler : public QObject
{
    Q_OBJECT

public:
    // The singleton, built on the first call (on the GUI thread).
    static SensorHandler* getInstance();

    QList<QuvixSensor*>& sensors() { return m_connected; }
    QList<QuvixSensor*>& networkSensors() { return m_network; }
    QList<QuvixSensor*>& waitingWebSensors() { return m_waiting; }
    // First connected sensor with that serial, or null.
    QuvixSensor* findSensor(const QString& serial) const;
    QVector<DetectedSensor> detectedAddresses() const { return m_detected; }
    QStringList unavailableSensors() const { return m_unavailable; }
    // Remembered network sensors the network library could not open for want
    // of a free connection (all of its connections in use), until an open of
    // theirs ends otherwise or they are forgotten.
    QStringList sensorsWithoutConnection() const { return m_withoutConnection; }
    // Starts (on) or pauses (off) the 15 s discovery passes.
    void setNetworkScanning(bool on);
    // At a registration: emits autoScanStart when the sensor's settings ask
    // for it, unless a measurement scan still runs or waits on the sensor.
    void checkAutoStart(QuvixSensor* sensor);
    // Opens every remembered network sensor not connected now, each on a
    // connection worker of its own.
    void connectRememberedSensors();
    // Opens the network sensor at `url` for the user on a connection worker,
    // once a details read of that address under way has ended; the sensor
    // is remembered under its serial once it is taken on. The result comes
    // through webSensorConnectEnded.
    void connectWebSensorOnWorker(const QUrl& url);
    // Disconnects a USB sensor at the user's request: its scan ends, and it
    // stays disconnected, though plugged in, until connectUsbSensor or until
    // it is unplugged (plugged in again, it connects as any arrival).
    void disconnectUsbSensor(QuvixSensor* sensor);
    // Connects a USB sensor the user disconnected again, at once when the
    // driver has handed it out, else at the next poll; as every USB sensor
    // the driver hands out, only once the loop it had has ended.
    void connectUsbSensor(const QString& serial);
    // The USB sensors the user disconnected that are still plugged in.
    QStringList userDisconnectedUsbSensors() const { return m_userDisconnectedUsb.serials(); }
    // The USB sensors the driver handed out again (plugged in, or connected
    // by the user) while the loop their object had still ran, a read under
    // way; each is registered as soon as that loop has ended.
    QStringList usbSensorsWaitingForTheirLoop() const { return m_usbReturnsAfterLoopEnd.keys(); }
    // Reads the details of network sensors that are not connected; a child
    // of the handler, stopped with the sensors.
    WebSensorDetailsReader& detailsReader() { return *m_detailsReader; }
    // Discovery handles at most this many replies per round, and lists at
    // most as many network sensors as the network library can open; past
    // either bound it still handles the replies of remembered sensors.
    static constexpr int maxRepliesPerRound = 1000;
    static constexpr int maxDetectedPerRound = 100;
    // Replies read per turn of the event loop: the rest wait for the next
    // turn, so that a burst does not hold this thread.
    static constexpr int repliesPerBatch = 32;
    // A remembered sensor whose answer did not come for this many discovery
    // rounds in a row is opened at its remembered address.
    static constexpr int silentRoundsBeforeDirectOpen = 3;
    // How long a sensor may stay away before its scan is finished.
    void setWatchdogDelay(int milliseconds) { m_watchdogDelayMs = milliseconds; }
    // Ends every measurement scan that records or waits on a sensor and
    // delivers the news, so that the scan handler has registered and
    // autosaved each when this returns; gives the scans it ended (a
    // registry that did not keep one has it deleted later). The loops go on
    // reading. GUI thread.
    QList<QPointer<BaseScan>> finishRunningScans();
    // Tells every sensor loop to end, then finishes every sensor's scans
    // and delivers what the sensors announced, so that the scan handler
    // registers and autosaves each measurement scan while the loops may
    // still be in a driver's read; then cuts short the opens under way on
    // connection workers and details reads, and waits for those and for the
    // loops together, within one bound (endWaitLimit): what has not ended
    // by then, the program ends without. Runs when the application's event
    // loop ends and, where it never ran, as the application object is
    // destroyed; no loop starts afterwards. GUI thread.
    void stopSensors();
    // The bound of stopSensors' wait, for everything it waits for together.
    static constexpr unsigned long loopEndLimitMs = 20000;
    void setEndWaitLimit(int milliseconds) { m_endWaitLimitMs = milliseconds; }

signals:
    void updateSensorList(QList<QuvixSensor*>& sensors);
    void NewMonitoringData(BaseScan* scan);
    void SpecialMonitoringData(BaseScan* scan);
    // A discovery reply was handled, or a sensor of either kind came or went.
    void sensorsDetected();
    void autoScanStart(QuvixSensor* sensor);
    void updateUnavailableSensors(QList<QString> serials);
    void updateAvailableList(int result, QString serial, QString url);
    void addNewNetworkSensor(int result, QString serial, QString url);
    void closeThread(QString threadId);
    // The list of sensorsWithoutConnection changed.
    void sensorsWithoutConnectionChanged(QStringList serials);
    // The end of an open connectWebSensorOnWorker started, once the handler
    // has handled its news: the handle the sensor is connected with, or the
    // negative code of the network library; WebSensorApi::alreadyOpen also
    // when the sensor was connected already (at another spelling of its
    // address, or on USB).
    void webSensorConnectEnded(QUrl url, int result);

private slots:
    void TimeoutCallback();
    void MonitoringDataUpdate(BaseScan* scan);
    void webSensorReconnected(QuvixSensor* sensor);
    void deleteScan(BaseScan* scan);
    void autoSensorReady(QuvixSensor* sensor);
    void newSensorConnected(QuvixSensor* sensor);
    void addNewSensorToList(int result, QString serial, QString url);
    void removeThread(QString threadId);
    // The end of an open that discovery started for that address text.
    void discoveryOpenFinished(QString addressText);

public slots:
    void scanNetwork();
    void dataToRead();
    void SensorDisconnected(QuvixSensor* sensor);
    void removeRememberedSensor(QString serial);
    void newWebSensorConnected(int result, QString serial, QString url);

private:
    SensorHandler();
    static void stopSensorsAtExit();
    QList<QuvixSensor*> allSensors() const;
    // Cuts every open under way on a connection worker short and waits for
    // the workers until the deadline.
    void endConnectionWorkers(const QDeadlineTimer& deadline);
    // Waits for every loop thread until the deadline.
    void waitForLoops(const QDeadlineTimer& deadline);

    // One newly attached USB sensor per poll, if any.
    void openNewUsbSensor();
    // Lists a USB sensor the driver handed out under that handle, and starts
    // its loop: a known sensor resumes, a new one is built. While a loop of
    // a USB object of that serial still runs, the handle waits until that
    // loop has ended instead (usbSensorsWaitingForTheirLoop).
    void registerUsbSensor(int handle, const QString& serial);
    QString readUsbSerial(int handle) const;
    // Whether a lost sensor has been away longer than the watchdog's delay.
    bool isLongGone(const QuvixSensor* sensor) const;
    void finishScansOfLongGoneSensors();
    // Tries each lost network sensor that keeps a scan for its return.
    void lookForWebSensorsKeepingScans();
    // Whether the loop of a USB sensor object of that serial still runs: a
    // listed one's, or a disconnected one's whose object is not back on this
    // thread.
    bool usbLoopRuns(const QString& serial) const;
    // The sensor's loop thread has finished: a USB sensor of its serial that
    // waited for it is registered.
    void loopEnded(QuvixSensor* sensor);
    void closeUsbHandle(int handle);
    // Moves the sensor to a new thread whose start runs its loop.
    void startWorkerThread(QuvixSensor* sensor);
    void wireToScanRegistry(QuvixSensor* sensor);
    // The waiting object of that network sensor, taken off the waiting list,
    // once its last loop has ended; null when there is none.
    quvixSensorWeb* takeWaitingWebSensor(const QString& serial);
    void unwireFromScanRegistry(QuvixSensor* sensor);
    void addDetected(const DetectedSensor& detected);
    void takeOffUnavailable(const QString& serial);
    void emitUnavailable();
    QStringList connectedSerials() const;
    void sendDiscoveryRequests(quint16 replyPort);
    // At the start of a discovery round.
    void openRememberedSensorsLongSilent();
    // Reads one datagram: true when it was a sensor's reply and handled.
    // anySensor false: only the reply of a remembered sensor is handled.
    bool handleDiscoveryReply(bool anySensor);
    // Opens a remembered sensor found by discovery on a connection worker,
    // unless an open of that address is under way.
    void openDiscoveredSensor(const QString& serial, const QString& addressText, const QUrl& url);
    // Opens a remembered sensor on a connection worker and notes the result.
    void openRememberedOnWorker(const QString& serial, const QUrl& url, bool remember,
                                std::function<void()> thenOnThisThread = {});
    // Runs connectWebSensor on a connection worker, then, on this thread
    // once the handler has handled the open's news, hands its result on.
    // Starts nothing once the sensors have stopped.
    void openOnWorker(const QUrl& url, bool remember, std::function<void(int result)> thenOnThisThread);
    // The user's open of `url` has ended with that result.
    void userOpenEnded(const QUrl& url, int result);
    // A details read of that address has ended: an open it held up starts.
    void openAfterRead(const QUrl& readUrl);
    // Keeps sensorsWithoutConnection up to date with an open's result.
    void noteOpenResult(const QString& serial, int result);

    // Children named "pollTimer" and "discoveryTimer".
    QTimer* m_pollTimer;
    QTimer* m_discoveryTimer;
    WebSensorDetailsReader* m_detailsReader;
    QList<QuvixSensor*> m_connected;
    QList<QuvixSensor*> m_disconnected;
    UserDisconnectedUsbSensors m_userDisconnectedUsb;
    // Serial to the handle the driver handed out for a USB sensor whose
    // object's loop still ran (registerUsbSensor); the handler owns these
    // handles until loopEnded registers or closes them.
    QMap<QString, int> m_usbReturnsAfterLoopEnd;
    QVector<DetectedSensor> m_detected;
    QList<QuvixSensor*> m_waiting;
    QList<QuvixSensor*> m_network;
    QUdpSocket* m_receiveSocket = nullptr;
    QUdpSocket* m_sendSocket = nullptr;
    QStringList m_connectedAddresses;
    // Address texts whose open by discovery runs on a connection worker.
    QStringList m_openingAddresses;
    int m_repliesThisRound = 0;
    // The remembered sensors with their hosts, as the round began.
    QVector<DetectedSensor> m_rememberedSensors;
    // Rounds in a row each remembered sensor that is not connected has not
    // answered, since it last answered or was opened at its address.
    QHash<QString, int> m_silentRounds;
    bool m_roundBegun = false;
    QStringList m_unavailable;
    QStringList m_withoutConnection;
    // Addresses the user asked to open once the details read of each ends.
    QList<QUrl> m_opensAfterRead;
    std::list<WebOpenWorker> m_connectionWorkers;
    QMetaObject::Connection m_discoveryConnection;
    int m_watchdogDelayMs = 10000;
    int m_endWaitLimitMs = loopEndLimitMs;
    // The loop threads started; each deletes itself once finished.
    QList<QPointer<QThread>> m_loopThreads;
    bool m_sensorsStopped = false;
};

// Opens a network sensor by URL through the network sensor library and tells
// the handler (directly on the GUI thread, queued from a connection worker).
// remember: store the URL under the sensor's serial. Returns the library's
// handle (>= 0) or its negative error code; WebSensorApi::alreadyOpen also
// when the sensor read back is connected already (checked here on the GUI
// thread; from a worker the handler closes the second handle instead).
int connectWebSensor(const QUrl& url, bool remember);
