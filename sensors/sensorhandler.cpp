#include "sensors/sensorhandler.h"

#include "platform/threadhandover.h"
#include "scans/basescan.h"
#include "scans/scanhandler.h"
#include "sensors/discoveryprotocol.h"
#include "sensors/ipv4text.h"
#include "sensors/quvixsensor.h"
#include "sensors/quvixsensorweb.h"
#include "sensors/rememberednetworksensors.h"
#include "sensors/sensorlibraries.h"
#include "sensors/websensordetailsreader.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QNetworkInterface>
#include <QSettings>
#include <QThread>
#include <QUdpSocket>
#include <QtDebug>

#include <algorithm>
#include <cstring>
#include <sstream>

namespace {

constexpr int pollIntervalMs = 1000;
constexpr int discoveryIntervalMs = 15000;
// Every host of a sensor answers once per address the requester has, so a
// lab's burst runs to thousands of small datagrams (about 1 KB each to the
// kernel): a receive buffer for that many, where the system allows it.
constexpr int replyBufferBytes = 4 * 1024 * 1024;
// The USB library writes the serial into this buffer; one spare zero byte
// keeps a serial that fills it terminated.
constexpr int usbSerialBufferSize = 112;
// The network library copies up to 63 characters without a NUL.
constexpr int webSerialBufferSize = 64;

QString threadIdText(std::thread::id id)
{
    std::ostringstream text;
    text << id;
    return QString::fromStdString(text.str());
}

QString webSerialOf(int handle)
{
    char buffer[webSerialBufferSize + 1] = {};
    callOr(webSensorApi().quvixGetSerial, WebSensorApi::badHandle, handle, buffer);
    return QString::fromLatin1(buffer, static_cast<int>(strnlen(buffer, webSerialBufferSize)));
}

} // namespace

SensorHandler* SensorHandler::getInstance()
{
    static SensorHandler* const instance = new SensorHandler();
    return instance;
}

SensorHandler::SensorHandler()
    : m_pollTimer(new QTimer(this))
    , m_discoveryTimer(new QTimer(this))
    , m_detailsReader(new WebSensorDetailsReader(this))
{
    m_pollTimer->setObjectName(QStringLiteral("pollTimer"));
    m_discoveryTimer->setObjectName(QStringLiteral("discoveryTimer"));
    // Sensor signals reach the GUI thread queued.
    qRegisterMetaType<QuvixSensor*>();
    qRegisterMetaType<BaseScan*>();
    loadUsbSensorLibrary();
    loadWebSensorLibrary();
    m_receiveSocket = new QUdpSocket(this);
    m_sendSocket = new QUdpSocket(this);
    scanNetwork();

    connect(m_pollTimer, &QTimer::timeout, this, &SensorHandler::TimeoutCallback);
    m_pollTimer->start(pollIntervalMs);
    m_discoveryConnection = connect(m_discoveryTimer, &QTimer::timeout, this, &SensorHandler::scanNetwork);
    m_discoveryTimer->start(discoveryIntervalMs);

    for (const QString& serial : RememberedNetworkSensors::serials()) {
        if (!m_unavailable.contains(serial))
            m_unavailable.append(serial);
    }

    connect(this, &SensorHandler::updateAvailableList, this, &SensorHandler::addNewSensorToList);
    connect(this, &SensorHandler::addNewNetworkSensor, this, &SensorHandler::newWebSensorConnected);
    connect(this, &SensorHandler::closeThread, this, &SensorHandler::removeThread);
    connect(m_detailsReader, &WebSensorDetailsReader::detailsRead, this, &SensorHandler::openAfterRead);

    // While the main window and the scan handler's options still exist.
    if (const QCoreApplication* application = QCoreApplication::instance())
        connect(application, &QCoreApplication::aboutToQuit, this, &SensorHandler::stopSensors);
    qAddPostRoutine(&SensorHandler::stopSensorsAtExit);
}

void SensorHandler::stopSensorsAtExit()
{
    getInstance()->stopSensors();
}

QList<QuvixSensor*> SensorHandler::allSensors() const
{
    QList<QuvixSensor*> all;
    for (const QList<QuvixSensor*>* list : {&m_connected, &m_network, &m_waiting, &m_disconnected}) {
        for (QuvixSensor* sensor : *list) {
            if (!all.contains(sensor))
                all.append(sensor);
        }
    }
    return all;
}

QList<QPointer<BaseScan>> SensorHandler::finishRunningScans()
{
    QList<QPointer<BaseScan>> ended;
    for (QuvixSensor* sensor : allSensors()) {
        // The queued one first: the loop would begin it as the current one ends.
        sensor->finishPendingScan();
        if (!sensor->isMeasuring())
            continue;
        if (BaseScan* scan = sensor->finishCurrentScan())
            ended.append(scan);
    }
    // The registry hears of a scan's end queued.
    QCoreApplication::sendPostedEvents(ScanHandler::getInstance(), QEvent::MetaCall);
    return ended;
}

void SensorHandler::stopSensors()
{
    m_sensorsStopped = true;
    m_pollTimer->stop();
    m_discoveryTimer->stop();
    const QList<QuvixSensor*> sensors = allSensors();
    for (QuvixSensor* sensor : sensors)
        sensor->endLoop();
    // Registered and autosaved before any wait: a scan is finished without
    // its loop, and a loop held in a driver's read or an open held by a slow
    // sensor must not hold the saves back; the program may not be given that
    // long. A USB sensor's scan kept for its return ends too: nothing
    // returns now.
    for (QuvixSensor* sensor : sensors) {
        sensor->finishPendingScan();
        sensor->finishCurrentScan();
    }
    QCoreApplication::sendPostedEvents();

    const QDeadlineTimer deadline(m_endWaitLimitMs);
    m_detailsReader->stop(deadline);
    endConnectionWorkers(deadline);
    waitForLoops(deadline);
    m_userDisconnectedUsb.closeAll();
    for (const int handle : qAsConst(m_usbReturnsAfterLoopEnd))
        closeUsbHandle(handle);
    m_usbReturnsAfterLoopEnd.clear();
    // A loop's last pass may have begun a scan; what the opens reported: a
    // sensor one brought in is closed again.
    for (QuvixSensor* sensor : sensors)
        sensor->finishCurrentScan();
    QCoreApplication::sendPostedEvents();
}

void SensorHandler::waitForLoops(const QDeadlineTimer& deadline)
{
    int loopsLeft = 0;
    for (const QPointer<QThread>& thread : qAsConst(m_loopThreads)) {
        const qint64 remaining = std::max<qint64>(0, deadline.remainingTime());
        if (thread && !ThreadHandOver::wait(thread, static_cast<unsigned long>(remaining)))
            ++loopsLeft;
    }
    m_loopThreads.clear();
    if (loopsLeft > 0)
        qDebug("%d sensor loop(s) did not end within %d ms; the program ends without them", loopsLeft,
               m_endWaitLimitMs);
}

void SensorHandler::endConnectionWorkers(const QDeadlineTimer& deadline)
{
    // A worker calls the network sensor library and this handler, neither of
    // which may be torn down under it. One that has not ended by the
    // deadline is left running: the handler lives until the process ends.
    // What the others reported is delivered once the stop is done.
    for (auto worker = m_connectionWorkers.begin(); worker != m_connectionWorkers.end();) {
        if (worker->endBy(deadline))
            worker = m_connectionWorkers.erase(worker);
        else
            ++worker;
    }
    if (!m_connectionWorkers.empty())
        qDebug("%d network sensor open(s) did not end within %d ms; the program ends without them",
               static_cast<int>(m_connectionWorkers.size()), m_endWaitLimitMs);
}

QuvixSensor* SensorHandler::findSensor(const QString& serial) const
{
    for (QuvixSensor* sensor : m_connected) {
        if (sensor->serialNumber() == serial)
            return sensor;
    }
    return nullptr;
}

void SensorHandler::setNetworkScanning(bool on)
{
    if (on && !m_discoveryConnection)
        m_discoveryConnection =
            connect(m_discoveryTimer, &QTimer::timeout, this, &SensorHandler::scanNetwork);
    else if (!on && m_discoveryConnection)
        disconnect(m_discoveryConnection);
}

void SensorHandler::checkAutoStart(QuvixSensor* sensor)
{
    // Back with a scan still its own (kept over a short absence, or started
    // from any tab meanwhile): that scan goes on, and a recording started
    // now would take the sensor from whoever runs it.
    if (sensor->holdsRunningScan())
        return;
    QSettings settings;
    settings.beginGroup(sensor->serialNumber());
    if (settings.value(QStringLiteral("AutoStart"), false).toBool())
        emit autoScanStart(sensor);
}

// --- USB sensors ---

void SensorHandler::TimeoutCallback()
{
    emitUnavailable();
    openNewUsbSensor();
    finishScansOfLongGoneSensors();
    lookForWebSensorsKeepingScans();
}

QString SensorHandler::readUsbSerial(int handle) const
{
    char buffer[usbSerialBufferSize + 1] = {};
    if (callOr(usbSensorApi().quvixGetSerial, 0, handle, buffer) == 0)
        return QString();
    return QString::fromLatin1(buffer, static_cast<int>(strnlen(buffer, usbSerialBufferSize)));
}

void SensorHandler::openNewUsbSensor()
{
    const UsbSensorApi& api = usbSensorApi();
    const int handle = callOr(api.quvixOpen, 0, 0);
    if (m_userDisconnectedUsb.dropUnplugged(handle < 1))
        emit sensorsDetected();
    if (handle < 1)
        return;
    const QString serial = readUsbSerial(handle);
    if (serial.isNull()) {
        callOr(api.quvixClose, 0, handle);
        return;
    }
    if (m_userDisconnectedUsb.contains(serial)) {
        m_userDisconnectedUsb.hold(serial, handle);
        return;
    }
    registerUsbSensor(handle, serial);
}

void SensorHandler::registerUsbSensor(int handle, const QString& serial)
{
    if (usbLoopRuns(serial)) {
        // Its object joins a new loop only once the last one has let go of
        // it (loopEnded). The handle waits meanwhile, and so the driver keeps
        // what the sensor sends; a newer one replaces a handle whose sensor
        // was unplugged again while it waited.
        closeUsbHandle(m_usbReturnsAfterLoopEnd.value(serial));
        m_usbReturnsAfterLoopEnd.insert(serial, handle);
        emit sensorsDetected();
        return;
    }
    QuvixSensor* sensor = nullptr;
    for (QuvixSensor* candidate : qAsConst(m_disconnected)) {
        if (candidate->serialNumber() == serial) {
            sensor = candidate;
            break;
        }
    }
    if (sensor) {
        m_disconnected.removeAll(sensor);
        sensor->reconnect(handle);
    } else {
        sensor = new QuvixSensor(handle, QString(), serial);
    }
    sensor->refreshPulseMonitorMode();
    if (!m_connected.contains(sensor))
        m_connected.prepend(sensor);
    // Back again: no longer unavailable, as on every other registration path.
    takeOffUnavailable(serial);
    startWorkerThread(sensor);
    emit updateSensorList(m_connected);
    checkAutoStart(sensor);
    // The Sensors Hub lists USB sensors too: an arrival changes its table as
    // a departure does.
    emit sensorsDetected();
}

void SensorHandler::disconnectUsbSensor(QuvixSensor* sensor)
{
    // Listed first: the driver may hand the sensor out again at any poll
    // from the close on.
    const QString& serial = sensor->serialNumber();
    m_userDisconnectedUsb.add(serial);
    // Back already while its loop still reads: it stays out as well.
    const int waiting = m_usbReturnsAfterLoopEnd.take(serial);
    if (waiting > 0)
        m_userDisconnectedUsb.hold(serial, waiting);
    // A USB sensor's close keeps its scan for a quick return: this ends it.
    sensor->finishCurrentScan();
    sensor->close();
}

void SensorHandler::connectUsbSensor(const QString& serial)
{
    if (!m_userDisconnectedUsb.contains(serial))
        return;
    const int handle = m_userDisconnectedUsb.take(serial);
    if (handle > 0)
        registerUsbSensor(handle, serial);
    else
        emit sensorsDetected();
}

bool SensorHandler::isLongGone(const QuvixSensor* sensor) const
{
    // On the steady clock: a step of the wall clock is no absence.
    const QElapsedTimer gone = sensor->disconnectTime();
    return gone.isValid() && gone.hasExpired(m_watchdogDelayMs);
}

bool SensorHandler::usbLoopRuns(const QString& serial) const
{
    // Disconnected, but the loop has not let go of the object yet: a read
    // was under way when the user closed it, or as the loop noticed the loss.
    for (const QuvixSensor* sensor : m_disconnected) {
        if (sensor->serialNumber() == serial && sensor->thread() != thread())
            return true;
    }
    // Still listed while the driver hands the sensor out again: unplugged
    // and plugged in during a read, which has not ended yet.
    for (const QuvixSensor* sensor : m_connected) {
        if (sensor->serialNumber() == serial && !qobject_cast<const quvixSensorWeb*>(sensor))
            return true;
    }
    return false;
}

void SensorHandler::loopEnded(QuvixSensor* sensor)
{
    const QString& serial = sensor->serialNumber();
    const int handle = m_usbReturnsAfterLoopEnd.take(serial);
    if (handle <= 0)
        return;
    // Decided anew: the sensor may have been unplugged while it waited, or
    // another loop of that serial may still run.
    if (readUsbSerial(handle) == serial) {
        registerUsbSensor(handle, serial);
        return;
    }
    closeUsbHandle(handle);
    emit sensorsDetected();
}

void SensorHandler::closeUsbHandle(int handle)
{
    if (handle > 0)
        callOr(usbSensorApi().quvixClose, 0, handle);
}

void SensorHandler::finishScansOfLongGoneSensors()
{
    for (QuvixSensor* sensor : qAsConst(m_disconnected)) {
        if (isLongGone(sensor))
            sensor->finishCurrentScan();
    }
    // A network sensor's part of a scan ends with what it recorded, and a
    // scan queued behind it, which it would never begin, ends with it.
    for (QuvixSensor* sensor : qAsConst(m_waiting)) {
        if (isLongGone(sensor)) {
            sensor->finishCurrentScan();
            sensor->finishPendingScan();
        }
    }
}

void SensorHandler::lookForWebSensorsKeepingScans()
{
    // Discovery may not pass again before the watchdog's delay is over:
    // while a lost network sensor keeps a scan, it is tried where it is
    // remembered, as discovery would open it.
    for (QuvixSensor* sensor : qAsConst(m_waiting)) {
        // Its loop has ended (a reopen waits for that) and it was lost, not
        // closed with its scans.
        if (sensor->thread() != thread() || !sensor->isMeasuring() || isLongGone(sensor))
            continue;
        const QString url = RememberedNetworkSensors::urlTextOf(sensor->serialNumber());
        if (!url.isEmpty())
            openDiscoveredSensor(sensor->serialNumber(), RememberedNetworkSensors::addressTextOfUrl(url),
                                 QUrl(url));
    }
}

void SensorHandler::startWorkerThread(QuvixSensor* sensor)
{
    // An open that finished during the shut-down starts nothing.
    if (m_sensorsStopped)
        return;
    auto* thread = new QThread();
    m_loopThreads.removeAll(QPointer<QThread>());
    m_loopThreads.append(thread);
    sensor->moveToThread(thread);
    connect(sensor, &QuvixSensor::SensorDisconnected, this, &SensorHandler::SensorDisconnected);
    wireToScanRegistry(sensor);
    connect(sensor, &QuvixSensor::MonitoringUpdate, this, &SensorHandler::MonitoringDataUpdate);
    connect(thread, &QThread::started, sensor, &QuvixSensor::process);
    connect(thread, &QThread::finished, this, [this, sensor] { loopEnded(sensor); });
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start(QThread::InheritPriority);
}

void SensorHandler::wireToScanRegistry(QuvixSensor* sensor)
{
    ScanHandler* registry = ScanHandler::getInstance();
    connect(sensor, &QuvixSensor::ScanStarted, registry, &ScanHandler::scanStarted);
    // Sensor objects tie their ScanComplete to the registry themselves; this
    // only covers one that did not, and never doubles the connection.
    connect(sensor, &QuvixSensor::ScanComplete, registry, &ScanHandler::scanComplete,
            Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection));
}

void SensorHandler::unwireFromScanRegistry(QuvixSensor* sensor)
{
    // ScanComplete stays: a scan that ends while its sensor is away (the
    // watchdog, a stop) must still be registered and saved.
    disconnect(sensor, &QuvixSensor::ScanStarted, ScanHandler::getInstance(), &ScanHandler::scanStarted);
}

void SensorHandler::MonitoringDataUpdate(BaseScan* scan)
{
    emit SpecialMonitoringData(scan);
    if (!scan->isPassive())
        emit NewMonitoringData(scan);
}

void SensorHandler::SensorDisconnected(QuvixSensor* sensor)
{
    const QString& serial = sensor->serialNumber();
    if (!m_unavailable.contains(serial) && !m_network.contains(sensor))
        m_unavailable.append(serial);
    emitUnavailable();
    m_connected.removeOne(sensor);
    emit updateSensorList(m_connected);
    m_network.removeOne(sensor);
    emit sensorsDetected();

    // Its next loop wires it again.
    disconnect(sensor, nullptr, this, nullptr);
    unwireFromScanRegistry(sensor);
    if (!qobject_cast<quvixSensorWeb*>(sensor)) {
        if (!m_disconnected.contains(sensor))
            m_disconnected.append(sensor);
        return;
    }
    m_connectedAddresses.removeAll(RememberedNetworkSensors::addressTextOfUrl(sensor->address()));
    if (!m_waiting.contains(sensor))
        m_waiting.append(sensor);
    connect(sensor, &QuvixSensor::sensorReconnected, this, &SensorHandler::webSensorReconnected,
            Qt::UniqueConnection);
}

void SensorHandler::removeRememberedSensor(QString serial)
{
    m_unavailable.removeAll(serial);
    emitUnavailable();
    // Forgotten: no longer waiting for a connection.
    noteOpenResult(serial, WebSensorApi::cannotConnect);
}

void SensorHandler::newSensorConnected(QuvixSensor* sensor)
{
    if (!m_connected.contains(sensor))
        m_connected.prepend(sensor);
    emit updateSensorList(m_connected);
    m_unavailable.removeAll(sensor->serialNumber());
    emitUnavailable();
    checkAutoStart(sensor);
}

void SensorHandler::autoSensorReady(QuvixSensor* sensor)
{
    if (findSensor(sensor->serialNumber()))
        return;
    m_connected.prepend(sensor);
    emit updateSensorList(m_connected);
    if (!m_network.contains(sensor))
        m_network.append(sensor);
    m_unavailable.removeAll(sensor->serialNumber());
    emitUnavailable();
    checkAutoStart(sensor);
}

void SensorHandler::webSensorReconnected(QuvixSensor* sensor)
{
    m_waiting.removeOne(sensor);
    if (!m_connected.contains(sensor))
        m_connected.append(sensor);
    if (!m_network.contains(sensor))
        m_network.append(sensor);
    m_unavailable.removeAll(sensor->serialNumber());
    addDetected({sensor->serialNumber(), RememberedNetworkSensors::hostOfUrl(sensor->address())});
    emit updateSensorList(m_connected);
    emit sensorsDetected();
}

void SensorHandler::deleteScan(BaseScan* scan)
{
    delete scan;
}

void SensorHandler::takeOffUnavailable(const QString& serial)
{
    if (m_unavailable.removeAll(serial) > 0)
        emitUnavailable();
}

void SensorHandler::emitUnavailable()
{
    emit updateUnavailableSensors(m_unavailable);
}

void SensorHandler::addDetected(const DetectedSensor& detected)
{
    if (!m_detected.contains(detected))
        m_detected.append(detected);
}

QStringList SensorHandler::connectedSerials() const
{
    QStringList serials;
    for (const QuvixSensor* sensor : m_connected)
        serials.append(sensor->serialNumber());
    return serials;
}

// --- Network discovery and connection ---

void SensorHandler::scanNetwork()
{
    openRememberedSensorsLongSilent();
    m_detected.clear();
    m_repliesThisRound = 0;
    m_rememberedSensors = RememberedNetworkSensors::serialsWithHosts();
    delete m_receiveSocket;
    delete m_sendSocket;
    m_receiveSocket = new QUdpSocket(this);
    connect(m_receiveSocket, &QUdpSocket::readyRead, this, &SensorHandler::dataToRead);
    m_sendSocket = new QUdpSocket(this);
    m_roundBegun = true;
    const quint16 replyPort = DiscoveryProtocol::bindReplySocket(*m_receiveSocket);
    if (replyPort == 0)
        return;
    // Replies the buffer cannot hold are lost to the round.
    m_receiveSocket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, replyBufferBytes);
    sendDiscoveryRequests(replyPort);
}

void SensorHandler::openRememberedSensorsLongSilent()
{
    // Ends the round begun last: a remembered sensor that answered it, or
    // is connected, is counted afresh. One whose answer did not come for a
    // few rounds (lost in a burst, or never sent across a router) is opened
    // at its remembered address, once every so many rounds while it stays
    // silent.
    if (!m_roundBegun)
        return;
    QHash<QString, int> silentRounds;
    for (const DetectedSensor& remembered : RememberedNetworkSensors::serialsWithHosts()) {
        const QString& serial = remembered.first;
        if (findSensor(serial) || m_detected.contains(remembered))
            continue;
        int rounds = m_silentRounds.value(serial) + 1;
        if (rounds >= silentRoundsBeforeDirectOpen) {
            const QString urlText = RememberedNetworkSensors::urlTextOf(serial);
            const QString addressText = RememberedNetworkSensors::addressTextOfUrl(urlText);
            if (!m_connectedAddresses.contains(addressText))
                openDiscoveredSensor(serial, addressText, QUrl(urlText));
            rounds = 0;
        }
        silentRounds.insert(serial, rounds);
    }
    m_silentRounds = silentRounds;
}

void SensorHandler::sendDiscoveryRequests(quint16 replyPort)
{
    for (const QNetworkInterface& networkInterface : QNetworkInterface::allInterfaces()) {
        for (const QNetworkAddressEntry& entry : networkInterface.addressEntries()) {
            // An entry without a broadcast address (IPv6) cannot be asked.
            if (entry.broadcast().isNull())
                continue;
            const QByteArray request = DiscoveryProtocol::request(entry.ip().toIPv4Address(), replyPort);
            m_sendSocket->writeDatagram(request, entry.broadcast(), DiscoveryProtocol::requestPort);
        }
    }
}

void SensorHandler::dataToRead()
{
    // A batch at a time, so that a stream of datagrams does not hold this
    // thread: the socket tells again at the event loop's next turn while any
    // wait, so every one is read and no reply is left unread. Past what one
    // round may cost (a flood of replies) only the replies of remembered
    // sensors are still handled, so that a flood cannot keep them out.
    bool handled = false;
    for (int read = 0; read < repliesPerBatch && m_receiveSocket->hasPendingDatagrams(); ++read) {
        const bool withinBound =
            m_repliesThisRound < maxRepliesPerRound && m_detected.size() < maxDetectedPerRound;
        if (withinBound)
            ++m_repliesThisRound;
        handled = handleDiscoveryReply(withinBound) || handled;
    }
    if (handled)
        emit sensorsDetected();
}

bool SensorHandler::handleDiscoveryReply(bool anySensor)
{
    QByteArray datagram(DiscoveryProtocol::maxReplySize, '\0');
    QHostAddress sender;
    const qint64 size = m_receiveSocket->readDatagram(datagram.data(), datagram.size(), &sender);
    if (size < 0)
        return false;
    datagram.truncate(static_cast<int>(size));
    const std::optional<QString> serial = DiscoveryProtocol::replySerial(datagram);
    if (!serial)
        return false;
    const QHostAddress host(sender.toIPv4Address());
    if (!anySensor && !m_rememberedSensors.contains({*serial, host}))
        return false;

    addDetected({*serial, host});
    const QString urlText =
        RememberedNetworkSensors::noteReplyFrom(host, *serial, m_unavailable, connectedSerials());
    const QString addressText = RememberedNetworkSensors::addressTextOfUrl(urlText);
    if (!urlText.isEmpty() && !m_connectedAddresses.contains(addressText))
        openDiscoveredSensor(*serial, addressText, QUrl(urlText));
    return true;
}

void SensorHandler::openDiscoveredSensor(const QString& serial, const QString& addressText, const QUrl& url)
{
    // An open talks to the sensor and may take its time-outs: never on this
    // thread, and never twice at once for one address.
    if (m_openingAddresses.contains(addressText))
        return;
    m_openingAddresses.append(addressText);
    openRememberedOnWorker(serial, url, false, [this, addressText] { discoveryOpenFinished(addressText); });
}

void SensorHandler::openRememberedOnWorker(const QString& serial, const QUrl& url, bool remember,
                                           std::function<void()> thenOnThisThread)
{
    openOnWorker(url, remember, [this, serial, thenOnThisThread](int result) {
        if (thenOnThisThread)
            thenOnThisThread();
        noteOpenResult(serial, result);
    });
}

void SensorHandler::openOnWorker(const QUrl& url, bool remember,
                                 std::function<void(int result)> thenOnThisThread)
{
    // stopSensors has ended the workers already.
    if (m_sensorsStopped)
        return;
    m_connectionWorkers.emplace_back(url, [this, url, remember, thenOnThisThread] {
        const int result = connectWebSensor(url, remember);
        // Queued after the news connectWebSensor sent, so handled after it.
        ThreadHandOver::post(this, [result, thenOnThisThread] { thenOnThisThread(result); });
    });
}

void SensorHandler::connectWebSensorOnWorker(const QUrl& url)
{
    // The network library opens an address for one user at a time: the open
    // would fail as busy while a details read holds the address.
    if (m_detailsReader->makeWayForOpen(url)) {
        if (!m_opensAfterRead.contains(url))
            m_opensAfterRead.append(url);
        return;
    }
    // Remembered only once taken on: a sensor connected already keeps the
    // address it is remembered under.
    openOnWorker(url, false, [this, url](int result) { userOpenEnded(url, result); });
}

void SensorHandler::openAfterRead(const QUrl& readUrl)
{
    const QList<QUrl> waiting = m_opensAfterRead;
    for (const QUrl& url : waiting) {
        if (isSameSensorAddress(url, readUrl)) {
            m_opensAfterRead.removeAll(url);
            connectWebSensorOnWorker(url);
        }
    }
}

void SensorHandler::userOpenEnded(const QUrl& url, int result)
{
    // newWebSensorConnected has run: it took the handle on, with a sensor
    // object at this address, or closed it again as that of a sensor
    // connected already, or as the sensors stopped.
    int outcome = result;
    if (result >= 0) {
        const QString urlText = url.toString();
        const auto takenOn =
            std::find_if(m_network.cbegin(), m_network.cend(), [&](const QuvixSensor* sensor) {
                return sensor->handle() == result && sensor->address() == urlText;
            });
        if (takenOn != m_network.cend())
            RememberedNetworkSensors::remember((*takenOn)->serialNumber(), urlText);
        else
            outcome = m_sensorsStopped ? WebSensorApi::cannotConnect : WebSensorApi::alreadyOpen;
    }
    emit webSensorConnectEnded(url, outcome);
}

void SensorHandler::noteOpenResult(const QString& serial, int result)
{
    // Turned away as its address was in use (the Hub reading its details, or
    // another open under way): that says nothing of the free connections.
    if (result == WebSensorApi::alreadyOpen)
        return;
    const bool refused = result == WebSensorApi::noFreeHandle;
    if (refused == m_withoutConnection.contains(serial))
        return;
    if (refused)
        m_withoutConnection.append(serial);
    else
        m_withoutConnection.removeAll(serial);
    emit sensorsWithoutConnectionChanged(m_withoutConnection);
}

void SensorHandler::discoveryOpenFinished(QString addressText)
{
    // newWebSensorConnected recorded the address of a sensor it took on; an
    // open it refused, or a sensor lost meanwhile, leaves it free for the
    // next reply.
    m_openingAddresses.removeAll(addressText);
}

void SensorHandler::newWebSensorConnected(int result, QString serial, QString url)
{
    // Opened on a connection worker while that sensor was connected already,
    // or as the sensors stopped: nothing runs a loop on it.
    if (m_sensorsStopped || findSensor(serial)) {
        callIfBound(webSensorApi().quvixClose, result);
        return;
    }
    quvixSensorWeb* sensor = takeWaitingWebSensor(serial);
    if (sensor) {
        sensor->reopen(result, url);
    } else {
        sensor = new quvixSensorWeb(result, QString(), serial, url);
        qDebug("Creating sensor");
    }
    // Opened by whoever asked (the user included): discovery must not open
    // it again, nor race a user who disconnects it.
    const QString addressText = RememberedNetworkSensors::addressTextOfUrl(url);
    if (!m_connectedAddresses.contains(addressText))
        m_connectedAddresses.append(addressText);
    startWorkerThread(sensor);
    if (!m_connected.contains(sensor))
        m_connected.prepend(sensor);
    if (!m_network.contains(sensor))
        m_network.append(sensor);
    addDetected({sensor->serialNumber(), RememberedNetworkSensors::hostOfUrl(url)});
    // Opened on a connection worker, the rest of its news may still be on its
    // way: connected from now on, it is not unavailable.
    takeOffUnavailable(serial);
    noteOpenResult(serial, result);
    emit updateSensorList(m_connected);
    checkAutoStart(sensor);
    emit sensorsDetected();
}

quvixSensorWeb* SensorHandler::takeWaitingWebSensor(const QString& serial)
{
    for (QuvixSensor* waiting : qAsConst(m_waiting)) {
        auto* sensor = qobject_cast<quvixSensorWeb*>(waiting);
        // A loop still ending keeps the object on its thread a moment longer.
        if (sensor && sensor->serialNumber() == serial && sensor->thread() == thread()) {
            m_waiting.removeOne(sensor);
            return sensor;
        }
    }
    return nullptr;
}

void SensorHandler::addNewSensorToList(int result, QString serial, QString url)
{
    if (result < 0 && result != WebSensorApi::alreadyOpen)
        return;
    addDetected({serial, RememberedNetworkSensors::hostOfUrl(url)});
    m_unavailable.removeAll(serial);
    emit sensorsDetected();
}

void SensorHandler::removeThread(QString threadId)
{
    for (auto worker = m_connectionWorkers.begin(); worker != m_connectionWorkers.end(); ++worker) {
        if (threadIdText(worker->id()) == threadId) {
            worker->join();
            m_connectionWorkers.erase(worker);
            return;
        }
    }
}

void SensorHandler::connectRememberedSensors()
{
    for (const QString& serial : RememberedNetworkSensors::serials()) {
        if (!m_unavailable.contains(serial))
            continue;
        openRememberedOnWorker(serial, QUrl(RememberedNetworkSensors::urlTextOf(serial)), true);
    }
}

int connectWebSensor(const QUrl& url, bool remember)
{
    SensorHandler* handler = SensorHandler::getInstance();
    const QString urlText = url.toString();
    int result =
        callOr(webSensorApi().quvixWebOpen, WebSensorApi::cannotConnect, urlText.toLatin1().constData());
    QString serial;
    if (result >= 0) {
        serial = webSerialOf(result);
        if (!DiscoveryProtocol::isAcceptableSerial(serial)) {
            // Nothing a sensor would call its serial: not a sensor to keep.
            callIfBound(webSensorApi().quvixClose, result);
            result = WebSensorApi::cannotConnect;
            serial.clear();
        } else if (handler->thread() == QThread::currentThread() && handler->findSensor(serial)) {
            // The same sensor under another spelling of its address (or on
            // USB): a second object would run a second loop on it, and its
            // remembered address stays the one it is connected by. A worker
            // cannot read the handler's lists; newWebSensorConnected checks.
            callIfBound(webSensorApi().quvixClose, result);
            result = WebSensorApi::alreadyOpen;
        }
    }
    if (result >= 0) {
        if (remember)
            RememberedNetworkSensors::remember(serial, urlText);
        emit handler->addNewNetworkSensor(result, serial, urlText);
    }
    emit handler->updateAvailableList(result, serial, urlText);
    emit handler->closeThread(threadIdText(std::this_thread::get_id()));
    return result;
}
