// Network discovery and connection through the sensor handler, with
// simulated network sensors answering on the private namespace's test
// interfaces (192.0.2.2 and 192.0.2.3, port 80, as discovery reaches them).
#include "scans/basescan.h"
#include "sensors/discoveryprotocol.h"
#include "sensors/quvixsensor.h"
#include "sensors/quvixsensorweb.h"
#include "sensors/rememberednetworksensors.h"
#include "sensors/sensorhandler.h"
#include "sensors/sensorlibraries.h"
#include "sensors/websensordetailsreader.h"
#include "sim/websensor/discoveryresponder.h"
#include "sim/websensor/websensorserver.h"
#include "support/queuedsignalcount.h"
#include "support/sanitizedbuild.h"
#include "support/testenvironment.h"
#include "support/turnswhile.h"
#include "usbsimcontrol.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QPointer>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QUdpSocket>
#include <QUrl>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// One simulated network sensor with its discovery responder.
struct SimulatedNetworkSensor {
    SimulatedNetworkSensor(const std::string& address, const std::string& serial, int port = 80)
        : server(optionsFor(address, serial, port))
        , responder(serial, address)
    {
    }

    static quvixsim::WebSensorOptions optionsFor(const std::string& address, const std::string& serial,
                                                 int port)
    {
        quvixsim::WebSensorOptions options;
        options.address = address;
        options.port = port;
        options.serial = serial;
        options.refreshMs = 20;
        return options;
    }

    bool start() { return server.start() && responder.start(); }

    int infoRequests() const
    {
        const std::vector<quvixsim::LoggedRequest> log = server.requests();
        return static_cast<int>(std::count_if(log.begin(), log.end(), [](const quvixsim::LoggedRequest& r) {
            return r.path.find("info.cgi") != std::string::npos;
        }));
    }

    quvixsim::WebSensorServer server;
    quvixsim::DiscoveryResponder responder;
};

bool detected(const QString& serial, const char* address)
{
    const QVector<DetectedSensor> list = SensorHandler::getInstance()->detectedAddresses();
    return list.contains(DetectedSensor(serial, QHostAddress(address)));
}

class SensorHandlerNetworkTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QUVIX_REQUIRE_NETLAB();
        // CTest runs each of these tests in a process of its own; a run of the
        // whole binary can only give the first one a fair start.
        static int testsStarted = 0;
        if (++testsStarted > 1)
            GTEST_SKIP() << "runs only in a process of its own (run it alone with --gtest_filter): the "
                            "sensor handler is one per process, reads the remembered sensors and starts "
                            "discovery only when it is built, and keeps the sensors, addresses and "
                            "timers an earlier test left behind";
        // The stand-in USB driver beside the test presents a sensor of its
        // own, which the handler would open at its first poll and keep; these
        // tests count network sensors only.
        UsbSimControl usb;
        ASSERT_TRUE(usb.isComplete());
        ASSERT_EQ(usb.configure(""), 0);
    }

    // The simulators are gone by now: every loop ends, and what the loops
    // left for this thread is handled before the process ends.
    void TearDown() override
    {
        if (!testenv::isNetworkIsolated())
            return;
        SensorHandler* handler = SensorHandler::getInstance();
        EXPECT_TRUE(QTest::qWaitFor([&] { return handler->sensors().isEmpty(); }, 30000));
        QCoreApplication::sendPostedEvents();
    }

    // The sensor the handler lists under `serial` within the time, or null.
    static QuvixSensor* waitForListed(const char* serial, int timeoutMs)
    {
        QuvixSensor* sensor = nullptr;
        static_cast<void>(QTest::qWaitFor(
            [&] {
                sensor = SensorHandler::getInstance()->findSensor(serial);
                return sensor != nullptr;
            },
            timeoutMs));
        return sensor;
    }
};

TEST_F(SensorHandlerNetworkTest, SensorNotRememberedIsOnlyListed)
{
    SimulatedNetworkSensor sim("192.0.2.2", "NETSIM-A");
    ASSERT_TRUE(sim.start()) << sim.responder.error();
    SensorHandler* handler = SensorHandler::getInstance();
    QSignalSpy seen(handler, &SensorHandler::sensorsDetected);
    ASSERT_TRUE(QTest::qWaitFor([] { return detected("NETSIM-A", "192.0.2.2"); }, 12000));
    EXPECT_GE(seen.count(), 1);
    EXPECT_TRUE(handler->sensors().isEmpty());
    EXPECT_EQ(sim.infoRequests(), 0) << "a sensor nobody remembered was opened";
}

TEST_F(SensorHandlerNetworkTest, RememberedSensorIsOpenedOnceAndLostWhenItStops)
{
    if (!loadWebSensorLibrary())
        GTEST_SKIP() << "the network sensor library is not built";
    RememberedNetworkSensors::remember("NETSIM-B", "http://192.0.2.3/");
    RememberedNetworkSensors::remember("NETSIM-GONE", "http://192.0.2.9/");
    QSettings().setValue(RememberedNetworkSensors::group + "/lastaddr", "192.0.2.3");
    auto sim = std::make_unique<SimulatedNetworkSensor>("192.0.2.3", "NETSIM-B");
    ASSERT_TRUE(sim->start()) << sim->responder.error();

    SensorHandler* handler = SensorHandler::getInstance();
    QuvixSensor* const sensor = waitForListed("NETSIM-B", 12000);
    ASSERT_NE(sensor, nullptr);
    EXPECT_NE(qobject_cast<quvixSensorWeb*>(sensor), nullptr);
    EXPECT_TRUE(handler->networkSensors().contains(sensor));
    EXPECT_EQ(sensor->address(), "http://192.0.2.3/");
    EXPECT_TRUE(detected("NETSIM-B", "192.0.2.3"));
    EXPECT_FALSE(handler->unavailableSensors().contains("NETSIM-B"));
    EXPECT_TRUE(handler->unavailableSensors().contains("NETSIM-GONE"));
    EXPECT_FALSE(handler->unavailableSensors().contains("lastaddr"));
    const int opened = sim->infoRequests();

    // Later replies while it stays connected open nothing.
    QSignalSpy seen(handler, &SensorHandler::sensorsDetected);
    handler->scanNetwork();
    handler->scanNetwork();
    ASSERT_TRUE(QTest::qWaitFor([&] { return seen.count() >= 1; }, 12000));
    QTest::qWait(500); // the rest of the round's replies
    EXPECT_EQ(sim->infoRequests(), opened);
    EXPECT_EQ(handler->sensors().count(sensor), 1);
    EXPECT_FALSE(handler->unavailableSensors().contains("NETSIM-B"));

    sim.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return handler->findSensor("NETSIM-B") == nullptr; }, 30000));
    EXPECT_TRUE(handler->waitingWebSensors().contains(sensor));
    EXPECT_FALSE(handler->networkSensors().contains(sensor));
}

// Remembered at a port other than 80 before this start, it answers
// discovery (which names no port) and is opened at its port.
TEST_F(SensorHandlerNetworkTest, SensorRememberedAtAPortReconnectsAtThatPort)
{
    if (!loadWebSensorLibrary())
        GTEST_SKIP() << "the network sensor library is not built";
    RememberedNetworkSensors::remember("NETSIM-P", "http://192.0.2.3:8080/");
    SimulatedNetworkSensor sim("192.0.2.3", "NETSIM-P", 8080);
    ASSERT_TRUE(sim.start()) << sim.responder.error();

    QuvixSensor* const sensor = waitForListed("NETSIM-P", 30000);
    ASSERT_NE(sensor, nullptr);
    EXPECT_EQ(sensor->address(), "http://192.0.2.3:8080/");
    EXPECT_GT(sim.infoRequests(), 0);
    EXPECT_EQ(RememberedNetworkSensors::urlTextOf("NETSIM-P"), "http://192.0.2.3:8080/");
}

// A remembered network sensor that drops and returns again and again stays
// one object, reopened at each return: the objects the handler keeps do not
// grow with the returns, and each return records again.
TEST_F(SensorHandlerNetworkTest, SensorThatDropsAndReturnsStaysOneObject)
{
    if (!loadWebSensorLibrary())
        GTEST_SKIP() << "the network sensor library is not built";
    RememberedNetworkSensors::remember("NETSIM-C", "http://192.0.2.3/");
    SensorHandler* handler = SensorHandler::getInstance();
    handler->setNetworkScanning(false);
    QuvixSensor* first = nullptr;
    constexpr int returns = 4;
    for (int visit = 0; visit <= returns; ++visit) {
        auto sim = std::make_unique<SimulatedNetworkSensor>("192.0.2.3", "NETSIM-C");
        ASSERT_TRUE(sim->start()) << sim->responder.error();
        handler->scanNetwork();
        QuvixSensor* const sensor = waitForListed("NETSIM-C", 30000);
        ASSERT_NE(sensor, nullptr) << "visit " << visit;
        if (!first)
            first = sensor;
        EXPECT_EQ(sensor, first) << "visit " << visit;
        EXPECT_EQ(sensor->frequencies().size(), 1) << "visit " << visit;
        // As the visible acquisition tab's sensor, whose updates are sent.
        sensor->setMonitoringShown(true);
        QueuedSignalCount updates(sensor, &QuvixSensor::MonitoringUpdate);
        EXPECT_TRUE(updates.waitFor(2)) << "visit " << visit;

        sim.reset();
        ASSERT_TRUE(QTest::qWaitFor([&] { return handler->findSensor("NETSIM-C") == nullptr; }, 30000));
        // Its loop has ended: it is back on this thread.
        ASSERT_TRUE(QTest::qWaitFor([&] { return sensor->thread() == QThread::currentThread(); }, 30000));
    }
    EXPECT_EQ(handler->waitingWebSensors(), QList<QuvixSensor*>{first});
    EXPECT_TRUE(handler->networkSensors().isEmpty());
}

// Holds every connection of the network library, on distinct base URLs that
// all reach one simulator polled gently; closes them at its end.
class EveryConnectionHeld
{
public:
    EveryConnectionHeld()
        : m_filler(fillerOptions())
    {
    }
    ~EveryConnectionHeld() { releaseAll(); }

    bool take()
    {
        if (!m_filler.start())
            return false;
        for (int i = 0; i < 100; ++i) {
            const std::string url =
                "http://s" + std::to_string(i) + "@192.0.2.2:" + std::to_string(m_filler.port()) + "/";
            const int handle = webSensorApi().quvixWebOpen(url.c_str());
            if (handle < 0)
                return false;
            m_held.push_back(handle);
        }
        return true;
    }

    void releaseOne()
    {
        webSensorApi().quvixClose(m_held.back());
        m_held.pop_back();
    }

    void releaseAll()
    {
        while (!m_held.empty())
            releaseOne();
    }

private:
    static quvixsim::WebSensorOptions fillerOptions()
    {
        quvixsim::WebSensorOptions options;
        options.address = "192.0.2.2";
        options.port = 0;
        options.serial = "FILLER";
        options.refreshMs = 1000; // a hundred connections, polling gently
        return options;
    }

    quvixsim::WebSensorServer m_filler;
    std::vector<int> m_held;
};

// With every connection of the network library in use, a remembered sensor
// that answers is named as left without one, until a connection is free and
// it connects.
TEST_F(SensorHandlerNetworkTest, RememberedSensorWithoutAFreeConnectionIsNamedUntilItConnects)
{
    if (!loadWebSensorLibrary())
        GTEST_SKIP() << "the network sensor library is not built";
    EveryConnectionHeld connections;
    ASSERT_TRUE(connections.take());
    RememberedNetworkSensors::remember("NETSIM-H", "http://192.0.2.3/");
    SimulatedNetworkSensor sim("192.0.2.3", "NETSIM-H");
    ASSERT_TRUE(sim.start()) << sim.responder.error();
    SensorHandler* handler = SensorHandler::getInstance();
    handler->findChild<QTimer*>("pollTimer")->stop();
    handler->setNetworkScanning(false);
    QSignalSpy changes(handler, &SensorHandler::sensorsWithoutConnectionChanged);

    handler->scanNetwork();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return handler->sensorsWithoutConnection() == QStringList{"NETSIM-H"}; }, 30000));
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(handler->findSensor("NETSIM-H"), nullptr);

    connections.releaseOne();
    handler->scanNetwork();
    EXPECT_NE(waitForListed("NETSIM-H", 30000), nullptr);
    EXPECT_TRUE(handler->sensorsWithoutConnection().isEmpty());
    EXPECT_EQ(changes.count(), 2);
}

// The Sensors Hub reads the details of the sensor it shows through the
// network library, which opens an address for one caller at a time. A
// discovery open that meets such a read is turned away as the address is in
// use, which says nothing of the library's connections: the sensor is still
// named as left without one.
TEST_F(SensorHandlerNetworkTest, AnOpenTurnedAwayByADetailsReadKeepsTheSensorNamedAsWithoutAConnection)
{
    if (!loadWebSensorLibrary())
        GTEST_SKIP() << "the network sensor library is not built";
    EveryConnectionHeld connections;
    ASSERT_TRUE(connections.take());
    const QUrl address(QStringLiteral("http://192.0.2.3/"));
    RememberedNetworkSensors::remember("NETSIM-H", address.toString());
    SimulatedNetworkSensor sim("192.0.2.3", "NETSIM-H");
    ASSERT_TRUE(sim.start()) << sim.responder.error();
    SensorHandler* handler = SensorHandler::getInstance();
    handler->findChild<QTimer*>("pollTimer")->stop();
    handler->setNetworkScanning(false);
    handler->scanNetwork();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return handler->sensorsWithoutConnection() == QStringList{"NETSIM-H"}; }, 30000));

    // A slow sensor keeps the read's open under way.
    quvixsim::WebSensorFaults slow;
    slow.replyDelayMs = 1000;
    sim.server.setFaults(slow);
    sim.server.clearRequests();
    QueuedSignalCount detailsRead(&handler->detailsReader(), &WebSensorDetailsReader::detailsRead);
    handler->detailsReader().read(address);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sim.server.requests().empty(); }, 30000));

    // A worker joined at its end has posted the open's result already.
    QueuedSignalCount opensEnded(handler, &SensorHandler::closeThread);
    handler->scanNetwork();
    ASSERT_TRUE(opensEnded.waitFor(1));
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(handler->sensorsWithoutConnection(), QStringList{"NETSIM-H"});
    EXPECT_TRUE(detailsRead.waitFor(1));
}

TEST_F(SensorHandlerNetworkTest, NetworkScanningOnTwiceDoesNotDoubleThePasses)
{
    SensorHandler* handler = SensorHandler::getInstance();
    auto* discoveryTimer = handler->findChild<QTimer*>("discoveryTimer");
    ASSERT_NE(discoveryTimer, nullptr);
    EXPECT_EQ(discoveryTimer->interval(), 15000);

    // Every pass replaces the two discovery sockets.
    const auto socketsReplacedByOneTick = [&] {
        int destroyed = 0;
        std::vector<QMetaObject::Connection> watches;
        for (QUdpSocket* socket : handler->findChildren<QUdpSocket*>())
            watches.push_back(QObject::connect(socket, &QObject::destroyed, [&] { ++destroyed; }));
        QMetaObject::invokeMethod(discoveryTimer, "timeout");
        for (const auto& watch : watches)
            QObject::disconnect(watch);
        return destroyed;
    };
    EXPECT_EQ(socketsReplacedByOneTick(), 2);
    handler->setNetworkScanning(true);
    handler->setNetworkScanning(true);
    EXPECT_EQ(socketsReplacedByOneTick(), 2);
    handler->setNetworkScanning(false);
    EXPECT_EQ(socketsReplacedByOneTick(), 0);
    handler->setNetworkScanning(true);
    EXPECT_EQ(socketsReplacedByOneTick(), 2);
}

TEST_F(SensorHandlerNetworkTest, OpeningByUrlRemembersAndASecondOpenOnlyListsTheAddress)
{
    if (!loadWebSensorLibrary())
        GTEST_SKIP() << "the network sensor library is not built";
    SimulatedNetworkSensor sim("192.0.2.2", "NETSIM-D");
    ASSERT_TRUE(sim.start());
    SensorHandler* handler = SensorHandler::getInstance();
    const QUrl url("http://192.0.2.2/");

    const int handle = connectWebSensor(url, true);
    ASSERT_GE(handle, 0);
    QuvixSensor* sensor = handler->findSensor("NETSIM-D");
    ASSERT_NE(sensor, nullptr);
    EXPECT_EQ(sensor->handle(), handle);
    EXPECT_EQ(RememberedNetworkSensors::urlTextOf("NETSIM-D"), "http://192.0.2.2/");
    EXPECT_TRUE(detected("NETSIM-D", "192.0.2.2"));

    // Already open in the library: listed with no serial, no second object.
    EXPECT_EQ(connectWebSensor(url, true), -10);
    EXPECT_TRUE(detected("", "192.0.2.2"));
    EXPECT_EQ(handler->sensors().size(), 1);
}

// Another spelling of the address of a connected sensor reaches the same
// sensor, whether the open runs on this thread or on a connection worker: it
// is closed again, no second object runs a loop on the sensor, and the
// remembered address stays.
TEST_F(SensorHandlerNetworkTest, ASensorConnectedOnceIsNotOpenedAgainUnderAnotherSpelling)
{
    if (!loadWebSensorLibrary())
        GTEST_SKIP() << "the network sensor library is not built";
    SimulatedNetworkSensor sim("192.0.2.2", "NETSIM-T");
    ASSERT_TRUE(sim.server.start());
    SensorHandler* handler = SensorHandler::getInstance();
    ASSERT_GE(connectWebSensor(QUrl("http://192.0.2.2/"), true), 0);
    QuvixSensor* const sensor = handler->findSensor("NETSIM-T");
    ASSERT_NE(sensor, nullptr);

    const QUrl otherSpelling("http://192.0.2.2:80/");
    EXPECT_EQ(connectWebSensor(otherSpelling, true), WebSensorApi::alreadyOpen);
    EXPECT_EQ(RememberedNetworkSensors::urlTextOf("NETSIM-T"), "http://192.0.2.2/");
    // As discovery opens: its news reaches this thread queued.
    std::thread worker([&] { connectWebSensor(otherSpelling, false); });
    worker.join();
    QCoreApplication::sendPostedEvents();

    EXPECT_EQ(handler->sensors(), QList<QuvixSensor*>{sensor});
    EXPECT_EQ(handler->networkSensors(), QList<QuvixSensor*>{sensor});
    EXPECT_EQ(sensor->address(), "http://192.0.2.2/");
    // Both second handles were closed: the library could open that spelling
    // again (it answers -10 for a spelling it holds open).
    const int probe = webSensorApi().quvixWebOpen("http://192.0.2.2:80/");
    EXPECT_GE(probe, 0);
    webSensorApi().quvixClose(probe);
    sensor->close();
}

TEST_F(SensorHandlerNetworkTest, RememberedSensorsAreOpenedOnConnectionWorkers)
{
    if (!loadWebSensorLibrary())
        GTEST_SKIP() << "the network sensor library is not built";
    RememberedNetworkSensors::remember("NETSIM-E", "http://192.0.2.3/");
    SensorHandler* handler = SensorHandler::getInstance();
    // Not there at start: it is unavailable.
    ASSERT_TRUE(handler->unavailableSensors().contains("NETSIM-E"));

    SimulatedNetworkSensor sim("192.0.2.3", "NETSIM-E");
    ASSERT_TRUE(sim.server.start());
    handler->connectRememberedSensors();
    QuvixSensor* const sensor = waitForListed("NETSIM-E", 30000);
    ASSERT_NE(sensor, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !handler->unavailableSensors().contains("NETSIM-E"); }, 30000));
    EXPECT_TRUE(handler->networkSensors().contains(sensor));
}

TEST_F(SensorHandlerNetworkTest, StallingRememberedSensorIsOpenedOnAWorkerOnceAtATime)
{
    if (!loadWebSensorLibrary())
        GTEST_SKIP() << "the network sensor library is not built";
    RememberedNetworkSensors::remember("NETSIM-S", "http://192.0.2.3/");
    SimulatedNetworkSensor sim("192.0.2.3", "NETSIM-S");
    quvixsim::WebSensorFaults stall;
    stall.replyDelayMs = 6000; // beyond the library's 5 s time-out
    sim.server.setFaults(stall);
    ASSERT_TRUE(sim.start()) << sim.responder.error();

    SensorHandler* handler = SensorHandler::getInstance();
    // The stand-in USB sensor plays no part here.
    handler->findChild<QTimer*>("pollTimer")->stop();
    QSignalSpy attempts(handler, &SensorHandler::updateAvailableList);
    QSignalSpy replies(handler, &SensorHandler::sensorsDetected);
    // An open on this thread would make it turn no more while the sensor
    // holds the request, past the library's 5 s time-out.
    const TurnsWhile held([&] { return attempts.isEmpty() && sim.server.requestsInHand() > 0; });
    handler->scanNetwork();
    ASSERT_TRUE(QTest::qWaitFor([&] { return replies.count() >= 1; }, 12000));
    // More replies while the first open still waits for the sensor.
    handler->scanNetwork();
    ASSERT_TRUE(QTest::qWaitFor([&] { return replies.count() >= 2; }, 12000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return attempts.count() >= 1; }, 30000));
    QTest::qWait(200); // the worker's last word reaches this thread

    EXPECT_GT(held.turns(), 0) << "the thread waited for the open";
    EXPECT_EQ(attempts.count(), 1) << "one open in flight per address";
    EXPECT_LT(attempts.front().front().toInt(), 0);
    EXPECT_EQ(handler->findSensor("NETSIM-S"), nullptr);
}

// An open that has succeeded on a connection worker as the sensors stop,
// its news not yet handled, is waited for, not left to run on while the
// process ends, and the sensor it opened runs no loop: the handle is closed
// again and nothing is listed.
TEST_F(SensorHandlerNetworkTest, StoppingWaitsForAnOpenUnderWayAndListsNothingItOpens)
{
    if (!loadWebSensorLibrary())
        GTEST_SKIP() << "the network sensor library is not built";
    RememberedNetworkSensors::remember("NETSIM-W", "http://192.0.2.3/");
    SimulatedNetworkSensor sim("192.0.2.3", "NETSIM-W");
    quvixsim::WebSensorFaults slow;
    slow.replyDelayMs = 300;
    sim.server.setFaults(slow);
    ASSERT_TRUE(sim.server.start());

    SensorHandler* handler = SensorHandler::getInstance();
    handler->findChild<QTimer*>("pollTimer")->stop();
    QSignalSpy attempts(handler, &SensorHandler::updateAvailableList);
    // Told on the worker as its open has ended; this thread handles no event
    // meanwhile, so the news of the open waits for the stop.
    std::atomic<bool> opened{false};
    const QMetaObject::Connection openEnding = QObject::connect(
        handler, &SensorHandler::updateAvailableList, handler,
        [&](int result, const QString&, const QString&) { opened = result >= 0; }, Qt::DirectConnection);
    handler->connectRememberedSensors();
    const QDeadlineTimer openLimit(30000);
    while (!opened && !openLimit.hasExpired())
        QThread::msleep(5);
    ASSERT_TRUE(opened);
    handler->stopSensors();
    QObject::disconnect(openEnding);

    EXPECT_EQ(attempts.count(), 1) << "the open ended before the stop did";
    EXPECT_GE(attempts.front().front().toInt(), 0);
    EXPECT_TRUE(handler->sensors().isEmpty());
    const int probe = webSensorApi().quvixWebOpen("http://192.0.2.3/");
    EXPECT_GE(probe, 0) << "the handle it opened is still open";
    webSensorApi().quvixClose(probe);
}

// The program ends while the user's Connect and the Sensors Hub's details
// read wait on sensors that answer late: the end cuts both opens short and
// returns before either sensor has answered what it was asked, and both
// workers have ended by then.
TEST_F(SensorHandlerNetworkTest, StoppingCutsShortTheOpensOfSlowSensors)
{
    if (!loadWebSensorLibrary())
        GTEST_SKIP() << "the network sensor library is not built";
    SimulatedNetworkSensor connecting("192.0.2.2", "NETSIM-C");
    SimulatedNetworkSensor read("192.0.2.3", "NETSIM-D");
    // Below the library's time-out, so that an open goes on to its next
    // exchange after each answer.
    quvixsim::WebSensorFaults late;
    late.replyDelayMs = 3000;
    for (SimulatedNetworkSensor* sim : {&connecting, &read}) {
        sim->server.setFaults(late);
        ASSERT_TRUE(sim->server.start());
    }
    SensorHandler* handler = SensorHandler::getInstance();
    handler->findChild<QTimer*>("pollTimer")->stop();
    QSignalSpy connectEnded(handler, &SensorHandler::webSensorConnectEnded);
    std::vector<bool> detailsReached;
    const QMetaObject::Connection readEnding = QObject::connect(
        &handler->detailsReader(), &WebSensorDetailsReader::detailsRead, handler,
        [&](const QUrl&, const WebSensorDetails& details) { detailsReached.push_back(details.reached); });
    handler->connectWebSensorOnWorker(QUrl("http://192.0.2.2/"));
    handler->detailsReader().read(QUrl("http://192.0.2.3/"));
    // Each sensor has answered its first request (a request is logged as it
    // is answered); each open's next one waits for its late answer now.
    ASSERT_TRUE(connecting.server.waitForRequests(1, 30000));
    ASSERT_TRUE(read.server.waitForRequests(1, 30000));

    handler->stopSensors();
    QObject::disconnect(readEnding);
    const size_t connectAnswers = connecting.server.requests().size();
    const size_t readAnswers = read.server.requests().size();

    EXPECT_EQ(connectAnswers, 1u) << "the stop waited for the sensor's next answer";
    EXPECT_EQ(readAnswers, 1u) << "the stop waited for the sensor's next answer";
    ASSERT_EQ(connectEnded.count(), 1) << "the Connect had not ended when the stop returned";
    EXPECT_LT(connectEnded.front().at(1).toInt(), 0);
    EXPECT_EQ(detailsReached, std::vector<bool>{false})
        << "the details read had not ended when the stop returned";
    EXPECT_TRUE(handler->sensors().isEmpty());
}

constexpr int slowReplyMs = 200;

// Starts the simulated sensor's server answering every request late, as a
// slow sensor does; the handler's USB poll, which plays no part, stops.
bool startSlowly(SimulatedNetworkSensor& sim)
{
    quvixsim::WebSensorFaults slow;
    slow.replyDelayMs = slowReplyMs;
    sim.server.setFaults(slow);
    SensorHandler::getInstance()->findChild<QTimer*>("pollTimer")->stop();
    return sim.server.start();
}

// The user's Connect opens on a connection worker, once a details read of
// the address under way has ended, and holds up no event meanwhile; the
// sensor is remembered once taken on. Opened again under another spelling
// of its address, it is told to be open already and keeps its address.
TEST_F(SensorHandlerNetworkTest, UserConnectOpensOnAWorkerAndTellsItsResult)
{
    if (!loadWebSensorLibrary())
        GTEST_SKIP() << "the network sensor library is not built";
    SimulatedNetworkSensor sim("192.0.2.2", "NETSIM-U");
    ASSERT_TRUE(startSlowly(sim));
    SensorHandler* handler = SensorHandler::getInstance();
    QSignalSpy ended(handler, &SensorHandler::webSensorConnectEnded);
    const QUrl url("http://192.0.2.2/");

    handler->detailsReader().read(url);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sim.server.requests().empty(); }, 30000));
    handler->connectWebSensorOnWorker(url);
    const TurnsWhile opening([&] { return ended.isEmpty() && sim.server.requestsInHand() > 0; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended.count() == 1; }, 60000));
    EXPECT_EQ(ended.front().at(0).toUrl(), url);
    EXPECT_GE(ended.front().at(1).toInt(), 0) << "found busy by the read";
    QuvixSensor* const sensor = handler->findSensor("NETSIM-U");
    ASSERT_NE(sensor, nullptr);
    EXPECT_EQ(RememberedNetworkSensors::urlTextOf("NETSIM-U"), "http://192.0.2.2/");
    EXPECT_GT(opening.turns(), 0) << "the thread waited for the open";

    handler->connectWebSensorOnWorker(QUrl("http://192.0.2.2:80/"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended.count() == 2; }, 60000));
    EXPECT_EQ(ended.at(1).at(1).toInt(), WebSensorApi::alreadyOpen);
    EXPECT_EQ(handler->networkSensors(), QList<QuvixSensor*>{sensor});
    EXPECT_EQ(RememberedNetworkSensors::urlTextOf("NETSIM-U"), "http://192.0.2.2/");
    sensor->close();
}

// Stopped while the user's Connect runs, the handler waits for the open; the
// sensor it brings in is closed again, neither listed nor remembered.
TEST_F(SensorHandlerNetworkTest, StoppingWhileAUserConnectRunsKeepsNothingItOpens)
{
    if (!loadWebSensorLibrary())
        GTEST_SKIP() << "the network sensor library is not built";
    SimulatedNetworkSensor sim("192.0.2.3", "NETSIM-V");
    ASSERT_TRUE(startSlowly(sim));
    SensorHandler* handler = SensorHandler::getInstance();
    QSignalSpy ended(handler, &SensorHandler::webSensorConnectEnded);
    handler->connectWebSensorOnWorker(QUrl("http://192.0.2.3/"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sim.server.requests().empty(); }, 30000));
    handler->stopSensors();

    ASSERT_EQ(ended.count(), 1);
    EXPECT_LT(ended.front().at(1).toInt(), 0);
    EXPECT_TRUE(handler->sensors().isEmpty());
    EXPECT_TRUE(RememberedNetworkSensors::urlTextOf("NETSIM-V").isEmpty());
    // Its handle was closed: the library opens that address again.
    const int probe = webSensorApi().quvixWebOpen("http://192.0.2.3/");
    EXPECT_GE(probe, 0);
    webSensorApi().quvixClose(probe);
}

// The socket the handler waits for discovery replies on, null when none.
QUdpSocket* replySocketOf(SensorHandler* handler)
{
    for (QUdpSocket* socket : handler->findChildren<QUdpSocket*>()) {
        const quint16 port = socket->localPort();
        if (port >= DiscoveryProtocol::firstReplyPort && port <= DiscoveryProtocol::lastReplyPort)
            return socket;
    }
    return nullptr;
}

// Sends discovery replies from an address of the namespace to the handler's
// reply socket, at once, without serving this thread's events.
class ReplySender
{
public:
    ReplySender(const QUdpSocket& receiver, const char* from)
        : m_fd(::socket(AF_INET, SOCK_DGRAM, 0))
    {
        sockaddr_in sender{};
        sender.sin_family = AF_INET;
        inet_pton(AF_INET, from, &sender.sin_addr);
        ::bind(m_fd, reinterpret_cast<sockaddr*>(&sender), sizeof sender);
        m_to = sender;
        m_to.sin_port = htons(receiver.localPort());
    }
    ~ReplySender() { ::close(m_fd); }
    ReplySender(const ReplySender&) = delete;
    ReplySender& operator=(const ReplySender&) = delete;

    void send(const QByteArray& serial) const
    {
        const QByteArray reply = QByteArray("RPXVUQ") + serial;
        ::sendto(m_fd, reply.constData(), static_cast<size_t>(reply.size()), 0,
                 reinterpret_cast<const sockaddr*>(&m_to), sizeof m_to);
    }

private:
    const int m_fd;
    sockaddr_in m_to{};
};

// Watches the handler read a burst of discovery replies from its reply
// socket, by the sensors listed after each read: how many replies one turn
// of the event loop took at most, and how many turns of it came between two
// reads while replies still waited. Made after the handler's socket, so that
// it sees each read once the handler has made it. This thread only.
class BurstWatch
{
public:
    BurstWatch(SensorHandler& handler, QUdpSocket& receiver)
        : m_listed(handler.detectedAddresses().size())
    {
        QObject::connect(&receiver, &QUdpSocket::readyRead, &m_context, [this, &handler, &receiver] {
            const int listed = handler.detectedAddresses().size();
            m_largestRead = std::max(m_largestRead, listed - m_listed);
            m_listed = listed;
            if (!receiver.hasPendingDatagrams() || m_turnAsked)
                return;
            m_turnAsked = true;
            QTimer::singleShot(0, &m_context, [this, &receiver] {
                m_turnAsked = false;
                if (receiver.hasPendingDatagrams())
                    ++m_turnsWhileWaiting;
            });
        });
    }

    int largestRead() const { return m_largestRead; }
    int turnsWhileWaiting() const { return m_turnsWhileWaiting; }

private:
    QObject m_context;
    int m_listed;
    int m_largestRead = 0;
    int m_turnsWhileWaiting = 0;
    bool m_turnAsked = false;
};

// Sends discovery replies from `from` to the handler's reply socket in
// batches, serving this thread's events between them: each batch waits until
// the handler has read the one before (or stopped listening), so the
// receive buffer never overflows however late the handler gets its turn.
void sendReplies(QUdpSocket* receiver, const std::vector<QByteArray>& serials, const char* from = "192.0.2.2")
{
    constexpr size_t batch = 20;
    const QPointer<QUdpSocket> listening(receiver); // a new round replaces it
    const auto drained = [&listening] {
        return !listening || listening->state() != QAbstractSocket::BoundState ||
               !listening->hasPendingDatagrams();
    };
    const ReplySender sender(*receiver, from);
    for (size_t i = 0; i < serials.size(); ++i) {
        sender.send(serials[i]);
        if (i % batch == batch - 1 || i + 1 == serials.size()) {
            EXPECT_TRUE(QTest::qWaitFor(drained, 30000)) << "replies left unread";
        }
    }
}

TEST_F(SensorHandlerNetworkTest, DiscoveryRepliesAreCheckedListedOnceAndCappedPerRound)
{
    SensorHandler* handler = SensorHandler::getInstance();
    handler->findChild<QTimer*>("pollTimer")->stop();
    handler->scanNetwork();
    QUdpSocket* const receiver = replySocketOf(handler);
    ASSERT_NE(receiver, nullptr);
    QSignalSpy seen(handler, &SensorHandler::sensorsDetected);

    std::vector<QByteArray> replies(300, "FLOOD-1");
    for (const char* bad : {"QX\x01\x02", "\x1b[2J", "../../etc", "<b>QX</b>"})
        replies.push_back(bad);
    for (int i = 0; i < 3 * SensorHandler::maxDetectedPerRound; ++i)
        replies.push_back("FLOOD-X" + QByteArray::number(i));
    sendReplies(receiver, replies);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return handler->detectedAddresses().size() >= SensorHandler::maxDetectedPerRound; }, 30000));

    const QVector<DetectedSensor> listed = handler->detectedAddresses();
    EXPECT_EQ(listed.count(DetectedSensor("FLOOD-1", QHostAddress("192.0.2.2"))), 1);
    EXPECT_EQ(listed.size(), SensorHandler::maxDetectedPerRound);
    for (const DetectedSensor& entry : listed)
        EXPECT_TRUE(DiscoveryProtocol::isAcceptableSerial(entry.first)) << entry.first.toStdString();
    EXPECT_LE(seen.count(), SensorHandler::maxDetectedPerRound + 1);

    // The next round listens again. A burst that arrives at once is read a
    // batch per turn, and the thread's event loop turns between the batches.
    handler->scanNetwork();
    QUdpSocket* const nextReceiver = replySocketOf(handler);
    ASSERT_NE(nextReceiver, nullptr);
    const BurstWatch watch(*handler, *nextReceiver);
    constexpr int burst = 3 * SensorHandler::repliesPerBatch;
    static_assert(burst < SensorHandler::maxDetectedPerRound, "every reply of the burst is listed");
    {
        const ReplySender sender(*nextReceiver, "192.0.2.2");
        for (int i = 0; i < burst; ++i)
            sender.send("BURST-" + QByteArray::number(i));
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return handler->detectedAddresses().size() == burst; }, 30000));
    EXPECT_GT(watch.largestRead(), 0);
    EXPECT_LE(watch.largestRead(), SensorHandler::repliesPerBatch);
    EXPECT_GT(watch.turnsWhileWaiting(), 0) << "the burst was read without the event loop turning";
    sendReplies(nextReceiver, {"FLOOD-2"});
    EXPECT_TRUE(QTest::qWaitFor([] { return detected("FLOOD-2", "192.0.2.2"); }, 12000));
}

// A flood of strange replies past the round's bounds does not keep out a
// remembered sensor that replies last; the bounds still hold for the others.
TEST_F(SensorHandlerNetworkTest, RememberedSensorReplyingAfterAFloodIsOpened)
{
    if (!loadWebSensorLibrary())
        GTEST_SKIP() << "the network sensor library is not built";
    RememberedNetworkSensors::remember("NETSIM-F", "http://192.0.2.3/");
    SimulatedNetworkSensor sim("192.0.2.3", "NETSIM-F");
    ASSERT_TRUE(sim.server.start());
    SensorHandler* handler = SensorHandler::getInstance();
    handler->findChild<QTimer*>("pollTimer")->stop();
    handler->setNetworkScanning(false);
    handler->scanNetwork();
    QUdpSocket* const receiver = replySocketOf(handler);
    ASSERT_NE(receiver, nullptr);

    std::vector<QByteArray> flood;
    for (int i = 0; i < 2 * SensorHandler::maxDetectedPerRound; ++i)
        flood.push_back("STRANGE-" + QByteArray::number(i));
    sendReplies(receiver, flood);
    sendReplies(receiver, {"FLOOD-LATE"});
    sendReplies(receiver, {"NETSIM-F"}, "192.0.2.3");

    EXPECT_NE(waitForListed("NETSIM-F", 30000), nullptr);
    EXPECT_FALSE(detected("FLOOD-LATE", "192.0.2.2"));
    EXPECT_EQ(handler->detectedAddresses().size(), SensorHandler::maxDetectedPerRound + 1);
}

TEST_F(SensorHandlerNetworkTest, SensorWithAnImplausibleSerialIsNotKept)
{
    if (!loadWebSensorLibrary())
        GTEST_SKIP() << "the network sensor library is not built";
    SimulatedNetworkSensor sim("192.0.2.2", "../../etc");
    ASSERT_TRUE(sim.server.start());
    SensorHandler* handler = SensorHandler::getInstance();
    EXPECT_EQ(connectWebSensor(QUrl("http://192.0.2.2/"), true), WebSensorApi::cannotConnect);
    EXPECT_TRUE(handler->sensors().isEmpty());
    EXPECT_TRUE(RememberedNetworkSensors::serials().isEmpty());
    EXPECT_EQ(connectWebSensor(QUrl("http://192.0.2.2/"), true), WebSensorApi::cannotConnect)
        << "the refused connection was closed again";
}

// The most a socket's receive buffer may hold here, as the kernel allows
// it (net.core.rmem_max); 0 when unknown.
long receiveBufferLimit()
{
    QFile limit(QStringLiteral("/proc/sys/net/core/rmem_max"));
    if (!limit.open(QIODevice::ReadOnly))
        return 0;
    return limit.readAll().trimmed().toLong();
}

// Stands for a remembered sensor that discovery opens; its own answer is sent
// by the test.
class RememberedSensorAnswerTest : public SensorHandlerNetworkTest
{
protected:
    void SetUp() override
    {
        SensorHandlerNetworkTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        if (!loadWebSensorLibrary())
            GTEST_SKIP() << "the network sensor library is not built";
        RememberedNetworkSensors::remember("NETSIM-R", "http://192.0.2.3/");
        ASSERT_TRUE(sim.server.start());
        handler = SensorHandler::getInstance();
        handler->findChild<QTimer*>("pollTimer")->stop();
        handler->setNetworkScanning(false);
    }

    void TearDown() override
    {
        sim.server.stop();
        SensorHandlerNetworkTest::TearDown();
    }

    SimulatedNetworkSensor sim{"192.0.2.3", "NETSIM-R"};
    SensorHandler* handler = nullptr;
};

// A burst of answers larger than a socket's default buffer holds is read
// whole: the remembered sensor answering last is opened in that round.
TEST_F(RememberedSensorAnswerTest, IsOpenedWhenItAnswersLastInABurst)
{
    constexpr int burst = 2000;
    // About 1 KB of buffer each, as the kernel counts them.
    if (2 * receiveBufferLimit() < burst * 1100)
        GTEST_SKIP() << "this system keeps a socket's receive buffer below a burst of " << burst
                     << " answers (net.core.rmem_max)";
    handler->scanNetwork();
    QUdpSocket* const receiver = replySocketOf(handler);
    ASSERT_NE(receiver, nullptr);
    const ReplySender strangers(*receiver, "192.0.2.2");
    for (int i = 0; i < burst; ++i)
        strangers.send("BURST-" + QByteArray::number(i % (burst / 2)));
    ReplySender(*receiver, "192.0.2.3").send("NETSIM-R");

    EXPECT_NE(waitForListed("NETSIM-R", 30000), nullptr);
}

// Its answer never comes (lost, or kept from this host): after a few rounds
// it is opened at its remembered address all the same.
TEST_F(RememberedSensorAnswerTest, IsOpenedAtItsAddressWhenItsAnswerDoesNotComeForAFewRounds)
{
    for (int round = 0; round < SensorHandler::silentRoundsBeforeDirectOpen; ++round)
        handler->scanNetwork();
    EXPECT_NE(waitForListed("NETSIM-R", 30000), nullptr);
}

// A backlog of answers is read a batch at a time, the event loop turning in
// between, and the remembered sensor's answer at its end is still read.
TEST_F(RememberedSensorAnswerTest, IsOpenedAfterABacklogReadWithoutHoldingTheEventLoop)
{
    handler->scanNetwork();
    QUdpSocket* const receiver = replySocketOf(handler);
    ASSERT_NE(receiver, nullptr);
    int turnsWithAnswersWaiting = 0;
    QTimer turns;
    QObject::connect(&turns, &QTimer::timeout, [&] {
        if (receiver->hasPendingDatagrams())
            ++turnsWithAnswersWaiting;
    });
    turns.start(0);
    // Few enough for a socket's default buffer.
    const ReplySender strangers(*receiver, "192.0.2.2");
    for (int i = 0; i < 200; ++i)
        strangers.send("BACKLOG-" + QByteArray::number(i));
    ReplySender(*receiver, "192.0.2.3").send("NETSIM-R");

    EXPECT_NE(waitForListed("NETSIM-R", 30000), nullptr);
    EXPECT_GE(turnsWithAnswersWaiting, 3);
}

} // namespace
