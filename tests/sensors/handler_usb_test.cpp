// The sensor handler's USB side against the stand-in USB driver library.
// Building the handler also runs a discovery pass, so these tests run only
// inside the private network namespace.
#include "debuglog.h"
#include "scans/cwscan.h"
#include "scans/parameternames.h"
#include "scans/pulseprofilescan.h"
#include "scans/scanhandler.h"
#include "sensors/quvixsensor.h"
#include "sensors/sensorhandler.h"
#include "support/queuedsignalcount.h"
#include "support/testenvironment.h"
#include "support/timeaxis.h"
#include "support/wallclockshift.h"
#include "usbsimcontrol.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QPointer>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <mutex>

namespace {

const char* const serial = "USB-7";
// Generous enough for the sanitizer stages on a busy two-core machine.
constexpr int waitLimitMs = 30000;
// A held read lasts long enough for a test's steps even on a busy machine;
// bounded, as a driver's read is, so that a handler that waits for the read
// goes on.
constexpr int readHoldLimitMs = 10000;

class SensorHandlerUsbTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(control.isComplete());
        ASSERT_EQ(
            control.configure("[sensor]\nserial = USB-7\nfrequency = 13560000 2 50 10\nattached = no\n"), 1);
    }

    // Ends every sensor loop before the process (and the stand-in) goes away.
    void TearDown() override
    {
        if (!testenv::isNetworkIsolated())
            return;
        control.setAttached(serial, 0);
        EXPECT_TRUE(QTest::qWaitFor([] { return handler()->sensors().isEmpty(); }, waitLimitMs));
        for (const QPointer<QThread>& thread : threadsStarted())
            EXPECT_TRUE(QTest::qWaitFor([&] { return thread.isNull(); }, waitLimitMs));
    }

    // Every sensor thread the handler started so far, as guarded pointers.
    std::vector<QPointer<QThread>>& threadsStarted() { return m_threads; }

    QuvixSensor* waitForListed(int timeoutMs = waitLimitMs)
    {
        QuvixSensor* found = nullptr;
        static_cast<void>(QTest::qWaitFor(
            [&] {
                found = handler()->findSensor(serial);
                return found != nullptr;
            },
            timeoutMs));
        if (found)
            rememberLoopOf(found);
        return found;
    }

    // A sensor between two loops is back on this thread for a moment: only
    // a loop's own thread is one to wait for.
    void rememberLoopOf(const QuvixSensor* sensor)
    {
        if (sensor->thread() != QCoreApplication::instance()->thread())
            m_threads.push_back(sensor->thread());
    }

    // Unplugs the sensor and waits until the handler no longer lists it.
    bool pullUntilUnlisted()
    {
        control.setAttached(serial, 0);
        return QTest::qWaitFor([] { return handler()->findSensor(serial) == nullptr; }, waitLimitMs);
    }

    static bool recording(const BaseScan* scan)
    {
        return QTest::qWaitFor([&] { return scan->sampleCount(0) >= 2; }, waitLimitMs);
    }

    // Waits until the scan registry keeps the scan, as it does each completed one.
    static bool registered(BaseScan* scan)
    {
        return QTest::qWaitFor([&] { return ScanHandler::getInstance()->keptScans().contains(scan); },
                               waitLimitMs);
    }

    // Holds the sensor's reads and waits until its loop waits in one.
    bool holdTheLoopInARead()
    {
        return control.holdReads(serial, readHoldLimitMs) == 1 &&
               QTest::qWaitFor([&] { return control.readsHeld(serial) == 1; }, waitLimitMs);
    }

    // Plugs the sensor in and holds its loop in a read; null when either
    // fails.
    QuvixSensor* listedAndHeldInARead()
    {
        control.setAttached(serial, 1);
        QuvixSensor* sensor = waitForListed();
        return sensor && holdTheLoopInARead() ? sensor : nullptr;
    }

    // Unplugs and plugs in the sensor, and waits until the driver has handed
    // it out again. One the user disconnected is plugged in once the handler
    // has seen it unplugged.
    bool replug()
    {
        const int opens = control.callCount(serial, "quvixOpen");
        control.setAttached(serial, 0);
        if (!QTest::qWaitFor([] { return handler()->userDisconnectedUsbSensors().isEmpty(); }, waitLimitMs))
            return false;
        control.setAttached(serial, 1);
        return QTest::qWaitFor([&] { return control.callCount(serial, "quvixOpen") > opens; }, waitLimitMs);
    }

    static bool runsOnItsOwnThread(const QuvixSensor* sensor)
    {
        return sensor->thread() != QCoreApplication::instance()->thread() && sensor->thread()->isRunning();
    }

    // The sensor's object ran one loop at a time to the end (a DebugLog
    // collects from the test's start): its unplugging ends that loop and
    // nothing else, as this thread's event loops still run; the program's
    // end waits for no loop; every handle the driver handed out was closed
    // once.
    void expectOneLoopToTheEnd(QuvixSensor* sensor)
    {
        ASSERT_TRUE(pullUntilUnlisted());
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return sensor->thread() == QCoreApplication::instance()->thread(); }, waitLimitMs));
        QEventLoop eventLoop;
        QTimer::singleShot(0, &eventLoop, [&] { eventLoop.exit(1); });
        EXPECT_EQ(eventLoop.exec(), 1);

        handler()->stopSensors();
        for (const QString& line : DebugLog::lines()) {
            EXPECT_FALSE(line.contains(QLatin1String("moveToThread"))) << line.toStdString();
            EXPECT_FALSE(line.contains(QLatin1String("did not end"))) << line.toStdString();
        }
        EXPECT_EQ(control.callCount(serial, "quvixClose"), control.callCount(serial, "quvixOpen"));
    }

    static SensorHandler* handler() { return SensorHandler::getInstance(); }

    // Waits until the handler has polled the driver `count` more times.
    static bool pollsPass(int count)
    {
        QSignalSpy polls(handler()->findChild<QTimer*>(QStringLiteral("pollTimer")), &QTimer::timeout);
        return QTest::qWaitFor([&] { return polls.count() >= count; }, waitLimitMs);
    }

    UsbSimControl control;
    std::vector<QPointer<QThread>> m_threads;
};

TEST_F(SensorHandlerUsbTest, AttachedSensorIsListedWithARunningThread)
{
    QUVIX_REQUIRE_NETLAB();
    QSignalSpy listed(handler(), &SensorHandler::updateSensorList);
    control.setAttached(serial, 1);
    QuvixSensor* sensor = waitForListed();
    ASSERT_NE(sensor, nullptr) << "not listed";
    EXPECT_EQ(handler()->sensors().front(), sensor);
    EXPECT_GE(listed.count(), 1);
    EXPECT_TRUE(runsOnItsOwnThread(sensor));
    EXPECT_EQ(control.callCount(serial, "quvixGetFirmwareMajor"), 1);
}

TEST_F(SensorHandlerUsbTest, ReturningSensorIsTheSameObjectWithANewHandleAndThread)
{
    QUVIX_REQUIRE_NETLAB();
    QSignalSpy disconnected(handler(), &SensorHandler::updateUnavailableSensors);
    control.setAttached(serial, 1);
    QuvixSensor* sensor = waitForListed();
    ASSERT_NE(sensor, nullptr);
    const int firstHandle = sensor->handle();
    QPointer<QThread> firstThread = sensor->thread();

    ASSERT_TRUE(pullUntilUnlisted());
    EXPECT_TRUE(handler()->unavailableSensors().contains(serial));
    EXPECT_TRUE(QTest::qWaitFor([&] { return firstThread.isNull(); }, waitLimitMs))
        << "old thread not finished";

    control.setAttached(serial, 1);
    QuvixSensor* back = waitForListed();
    ASSERT_EQ(back, sensor);
    EXPECT_EQ(handler()->sensors().front(), sensor);
    EXPECT_NE(sensor->handle(), firstHandle);
    EXPECT_TRUE(runsOnItsOwnThread(sensor));
    EXPECT_EQ(control.callCount(serial, "quvixGetFirmwareMajor"), 2) << "firmware not asked again";
    // Back again: no longer unavailable.
    EXPECT_FALSE(handler()->unavailableSensors().contains(serial));
}

// The Sensors Hub rebuilds its table on this signal: a first arrival and a
// return are news to it as much as a departure.
TEST_F(SensorHandlerUsbTest, EveryArrivalAndDepartureIsAnnounced)
{
    QUVIX_REQUIRE_NETLAB();
    QSignalSpy changes(handler(), &SensorHandler::sensorsDetected);
    for (const char* visit : {"first arrival", "return"}) {
        const int before = changes.count();
        control.setAttached(serial, 1);
        ASSERT_NE(waitForListed(), nullptr) << visit;
        EXPECT_EQ(changes.count(), before + 1) << visit;
        ASSERT_TRUE(pullUntilUnlisted()) << visit;
        EXPECT_EQ(changes.count(), before + 2) << visit;
    }
}

TEST_F(SensorHandlerUsbTest, FailedSerialReadClosesTheHandle)
{
    QUVIX_REQUIRE_NETLAB();
    ASSERT_EQ(control.configure("[sensor]\nserial =\nfrequency = 13560000 1\n"), 1);
    handler();
    ASSERT_TRUE(QTest::qWaitFor([&] { return control.callCount("", "quvixClose") >= 1; }, waitLimitMs));
    EXPECT_TRUE(handler()->sensors().isEmpty());
}

// Raised at every arrival, but not over a scan the sensor kept over a short
// absence: that one goes on.
TEST_F(SensorHandlerUsbTest, AutoStartIsRaisedOnEveryRegistrationWithoutARunningScan)
{
    QUVIX_REQUIRE_NETLAB();
    handler()->setWatchdogDelay(60000);
    QSettings().setValue(QString(serial) + "/AutoStart", true);
    QSignalSpy autoStart(handler(), &SensorHandler::autoScanStart);
    control.setAttached(serial, 1);
    QuvixSensor* sensor = waitForListed();
    ASSERT_NE(sensor, nullptr);
    ASSERT_EQ(autoStart.count(), 1);
    EXPECT_EQ(autoStart.at(0).at(0).value<QuvixSensor*>(), sensor);

    ASSERT_TRUE(pullUntilUnlisted());
    control.setAttached(serial, 1);
    ASSERT_NE(waitForListed(), nullptr);
    EXPECT_EQ(autoStart.count(), 2);

    auto* kept = new CWScan(sensor, QStringLiteral("kept"), 20);
    sensor->queueScan(kept);
    ASSERT_TRUE(recording(kept));
    ASSERT_TRUE(pullUntilUnlisted());
    control.setAttached(serial, 1);
    ASSERT_NE(waitForListed(), nullptr);
    EXPECT_EQ(autoStart.count(), 2);
    EXPECT_EQ(sensor->currentScan(), kept);
    sensor->stopScan(kept);
    EXPECT_TRUE(registered(kept));
}

TEST_F(SensorHandlerUsbTest, WatchdogFinishesTheScanOfASensorGoneTooLong)
{
    QUVIX_REQUIRE_NETLAB();
    handler()->setWatchdogDelay(3000);
    control.setAttached(serial, 1);
    QuvixSensor* sensor = waitForListed();
    ASSERT_NE(sensor, nullptr);
    auto owned = std::make_unique<CWScan>(sensor, QStringLiteral("watched"), 20);
    CWScan* scan = owned.get();
    sensor->queueScan(scan);
    ASSERT_TRUE(recording(scan));

    ASSERT_TRUE(pullUntilUnlisted());
    // Kept over a short absence, for a quick return.
    EXPECT_EQ(sensor->currentScan(), scan);
    EXPECT_FALSE(scan->isFinished());

    EXPECT_TRUE(QTest::qWaitFor([&] { return sensor->currentScan() == nullptr; }, waitLimitMs));
    EXPECT_TRUE(scan->isFinished());
    // Completed: the scan registry has it.
    EXPECT_TRUE(registered(scan));
}

TEST_F(SensorHandlerUsbTest, ScanResumesWhenTheSensorReturnsQuickly)
{
    QUVIX_REQUIRE_NETLAB();
    handler()->setWatchdogDelay(60000);
    control.setAttached(serial, 1);
    QuvixSensor* sensor = waitForListed();
    ASSERT_NE(sensor, nullptr);
    auto owned = std::make_unique<CWScan>(sensor, QStringLiteral("resumed"), 20);
    CWScan* scan = owned.get();
    sensor->queueScan(scan);
    ASSERT_TRUE(recording(scan));

    ASSERT_TRUE(pullUntilUnlisted());
    const int before = scan->sampleCount(0);
    control.setAttached(serial, 1);
    ASSERT_NE(waitForListed(), nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return scan->sampleCount(0) > before + 2; }, waitLimitMs));
    EXPECT_EQ(sensor->currentScan(), scan);
    EXPECT_FALSE(scan->isFinished());
    sensor->stopScan();
    ASSERT_TRUE(pullUntilUnlisted());
    sensor->finishCurrentScan();
    EXPECT_TRUE(registered(scan));
}

// The wall clock steps an hour (a time service, a user setting the clock)
// while the sensor is away: the scan goes on when it returns, and the step
// across the absence is the time that passed.
class SensorHandlerUsbWallClockTest : public SensorHandlerUsbTest, public ::testing::WithParamInterface<int>
{
};

TEST_P(SensorHandlerUsbWallClockTest, ScanAcrossAWallClockStepKeepsTheTimeTheSensorWasAway)
{
    QUVIX_REQUIRE_NETLAB();
    WallClockShift wallClock;
    if (!wallClock.isAvailable())
        GTEST_SKIP() << "the wall clock stand-in is not preloaded";
    handler()->setWatchdogDelay(60000);
    control.setAttached(serial, 1);
    QuvixSensor* sensor = waitForListed();
    ASSERT_NE(sensor, nullptr);
    auto owned = std::make_unique<CWScan>(sensor, QStringLiteral("stepped"), 100);
    CWScan* scan = owned.get();
    sensor->queueScan(scan);
    ASSERT_TRUE(recording(scan));

    // The scan's last sample before the absence comes after this moment,
    // its first sample after it between the sensor's return and the moment
    // the scan is seen to have it: the step across the absence lies between
    // the time from the noted loss to the return and the time from here to
    // that moment.
    using Clock = std::chrono::steady_clock;
    const Clock::time_point beforeTheLast = Clock::now();
    const int recorded = scan->sampleCount(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return scan->sampleCount(0) > recorded; }, waitLimitMs));
    ASSERT_TRUE(pullUntilUnlisted());
    const Clock::time_point lossNoticed = Clock::now();
    const int before = scan->sampleCount(0);
    ASSERT_TRUE(wallClock.set(GetParam()));
    // The watchdog looks at the sensor after the step.
    ASSERT_TRUE(pollsPass(2));
    const Clock::time_point returned = Clock::now();
    control.setAttached(serial, 1);
    ASSERT_NE(waitForListed(), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return scan->sampleCount(0) > before; }, waitLimitMs));
    const Clock::time_point backInScan = Clock::now();
    EXPECT_TRUE(QTest::qWaitFor([&] { return scan->sampleCount(0) > before + 2; }, waitLimitMs));
    EXPECT_EQ(sensor->currentScan(), scan);
    EXPECT_FALSE(scan->isFinished());
    sensor->stopScan();
    ASSERT_TRUE(pullUntilUnlisted());
    sensor->finishCurrentScan();
    EXPECT_TRUE(registered(scan));

    // The absence is the longest step of a time axis that only rises (on a
    // clock of whole milliseconds).
    const auto seconds = [](Clock::duration span) { return std::chrono::duration<double>(span).count(); };
    constexpr double clockResolution = 0.001;
    const double step = longestRisingStep(scan->copySeries(ImpedanceReal, 0, 0, 0).time);
    EXPECT_GE(step, seconds(returned - lossNoticed) - clockResolution);
    EXPECT_LE(step, seconds(backInScan - beforeTheLast) + clockResolution);
}

INSTANTIATE_TEST_SUITE_P(AnHour, SensorHandlerUsbWallClockTest, ::testing::Values(-3600, 3600),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(info.param < 0 ? "Back" : "Forward");
                         });

// The overview's Stop reaches a scan whose sensor is away, and a new scan is
// queued; the sensor returns well within the watchdog's delay.
TEST_F(SensorHandlerUsbTest, ScanStoppedWhileTheSensorIsAwayIsNotResumed)
{
    QUVIX_REQUIRE_NETLAB();
    handler()->setWatchdogDelay(60000);
    control.setAttached(serial, 1);
    QuvixSensor* sensor = waitForListed();
    ASSERT_NE(sensor, nullptr);
    auto* stopped = new CWScan(sensor, QStringLiteral("stopped away"), 20);
    sensor->queueScan(stopped);
    ASSERT_TRUE(recording(stopped));

    ASSERT_TRUE(pullUntilUnlisted());
    stopped->stop();
    const int recorded = stopped->sampleCount(0);
    auto* next = new CWScan(sensor, QStringLiteral("next"), 20);
    sensor->queueScan(next);
    QueuedSignalCount completed(sensor, &QuvixSensor::ScanComplete);

    control.setAttached(serial, 1);
    ASSERT_NE(waitForListed(), nullptr);
    ASSERT_TRUE(recording(next));
    EXPECT_TRUE(stopped->isFinished());
    EXPECT_EQ(stopped->sampleCount(0), recorded);
    // Announced by the returning loop before it started the next scan.
    ASSERT_TRUE(completed.waitFor(1));
    QCoreApplication::processEvents();
    EXPECT_EQ(completed.count(), 1);
    EXPECT_TRUE(registered(stopped));

    sensor->stopScan();
    EXPECT_TRUE(registered(next));
}

// Disconnected by the user, a sensor that stays plugged in is not opened
// again by the poll; it is back once the user connects it again, or once it
// is unplugged and plugged in.
TEST_F(SensorHandlerUsbTest, SensorTheUserDisconnectedStaysOutUntilConnectedOrReplugged)
{
    QUVIX_REQUIRE_NETLAB();
    control.setAttached(serial, 1);
    QuvixSensor* sensor = waitForListed();
    ASSERT_NE(sensor, nullptr);

    handler()->disconnectUsbSensor(sensor);
    ASSERT_TRUE(pollsPass(3));
    EXPECT_EQ(handler()->findSensor(serial), nullptr);
    EXPECT_EQ(handler()->userDisconnectedUsbSensors(), QStringList{serial});
    handler()->connectUsbSensor(serial);
    ASSERT_EQ(waitForListed(), sensor);
    EXPECT_TRUE(handler()->userDisconnectedUsbSensors().isEmpty());

    handler()->disconnectUsbSensor(sensor);
    ASSERT_TRUE(pollsPass(3));
    EXPECT_EQ(handler()->findSensor(serial), nullptr);
    control.setAttached(serial, 0);
    EXPECT_TRUE(
        QTest::qWaitFor([] { return handler()->userDisconnectedUsbSensors().isEmpty(); }, waitLimitMs));
    control.setAttached(serial, 1);
    EXPECT_EQ(waitForListed(), sensor);
}

// What a scan recorded, read once it has ended.
struct Recording {
    int samples = 0;
    double lastTime = 0.0;
};

// A scan kind recorded on a fresh sensor and again on the same sensor
// after the user disconnected and connected it.
struct ReturnCase {
    const char* name;
    std::function<BaseScan*(QuvixSensor*)> make;
    // How far a recording may differ from the fresh one: a timed scan's
    // samples follow the sensor's pace, a sweep takes each delay once.
    int sampleTolerance;
    double timeTolerance;
};

class SensorHandlerUsbReturnTest : public SensorHandlerUsbTest,
                                   public ::testing::WithParamInterface<ReturnCase>
{
protected:
    void SetUp() override
    {
        SensorHandlerUsbTest::SetUp();
        // Pulsed, for the sweep's trigger.
        ASSERT_EQ(control.configure("[sensor]\nserial = USB-7\nfrequency = 13560000 2 50 10\n"
                                    "pulsePeriod = 1000\npulseOnTime = 400\nattached = no\n"),
                  1);
    }

    // Runs the scan until it ends by itself; it must reach the registry.
    static Recording record(BaseScan* scan)
    {
        scan->sensor->queueScan(scan);
        if (!QTest::qWaitFor([&] { return scan->isFinished(); }, waitLimitMs) || !registered(scan)) {
            ADD_FAILURE() << "the scan did not end, or was not registered";
            return {};
        }
        std::lock_guard<std::mutex> lock(scan->mutex);
        return {static_cast<int>(scan->dataSets.front()->sampleCount()), scan->dataSets.front()->lastTime()};
    }

    // As the Sensors Hub does it, while the main window and its tabs take
    // the news of the departure for as long as the loop's last read lasts.
    bool disconnectAndConnect(QuvixSensor* sensor)
    {
        QThread* const guiThread = QCoreApplication::instance()->thread();
        const QMetaObject::Connection busyViews =
            QObject::connect(handler(), &SensorHandler::updateSensorList, handler(), [&] {
                const QDeadlineTimer limit(waitLimitMs);
                while (sensor->thread() != guiThread && !limit.hasExpired())
                    QThread::yieldCurrentThread();
            });
        handler()->disconnectUsbSensor(sensor);
        QObject::disconnect(busyViews);
        // The driver hands the sensor out again; the handler holds it.
        if (!pollsPass(2))
            return false;
        handler()->connectUsbSensor(serial);
        return waitForListed() == sensor;
    }
};

TEST_P(SensorHandlerUsbReturnTest, SensorConnectedAgainRecordsLikeAFreshOne)
{
    QUVIX_REQUIRE_NETLAB();
    const ReturnCase& scanCase = GetParam();
    constexpr int watchdogDelayMs = 500;
    handler()->setWatchdogDelay(watchdogDelayMs);
    control.setAttached(serial, 1);
    QuvixSensor* sensor = waitForListed();
    ASSERT_NE(sensor, nullptr);
    const Recording fresh = record(scanCase.make(sensor));
    ASSERT_GT(fresh.samples, 2);

    ASSERT_TRUE(disconnectAndConnect(sensor));
    // Past the watchdog's delay, counted from the disconnection.
    ASSERT_TRUE(pollsPass(2));
    const Recording again = record(scanCase.make(sensor));
    EXPECT_NEAR(again.samples, fresh.samples, scanCase.sampleTolerance);
    EXPECT_NEAR(again.lastTime, fresh.lastTime, scanCase.timeTolerance);
}

INSTANTIATE_TEST_SUITE_P(
    ScanKinds, SensorHandlerUsbReturnTest,
    ::testing::Values(ReturnCase{"TimedTrend",
                                 [](QuvixSensor* sensor) {
                                     auto* scan = new CWScan(sensor, QStringLiteral("3 s"), 20);
                                     scan->timed = true;
                                     scan->duration = 3.0;
                                     // Three seconds of the sensor's own time axis: a loop
                                     // that a busy machine holds up reads the samples
                                     // queued meanwhile (some from before the scan began)
                                     // at its own pace, so three seconds of the host hold
                                     // more or fewer of them than a recording has.
                                     scan->setClock([scan]() -> qint64 {
                                         std::lock_guard<std::mutex> lock(scan->mutex);
                                         return scan->dataSets.empty()
                                                    ? 0
                                                    : std::llround(scan->dataSets.front()->lastTime() *
                                                                   1000.0);
                                     });
                                     return scan;
                                 },
                                 15, 0.2},
                      // Twelve delays, 0 to 110 µs, one sample every 100 accumulations.
                      ReturnCase{"Sweep",
                                 [](QuvixSensor* sensor) {
                                     return new PulseProfileScan(sensor, QStringLiteral("sweep"), 0.0, 1000.0,
                                                                 0.0, 100.0, 10.0, 100, 0.0);
                                 },
                                 0, 0.0}),
    [](const ::testing::TestParamInfo<ReturnCase>& info) { return std::string(info.param.name); });

// The user disconnects the sensor while its loop waits in a read that the
// close does not end at once (a driver's blocking read), and connects it
// again before that read has returned.
TEST_F(SensorHandlerUsbTest, ConnectWhileTheOldLoopStillReadsWaitsForThatLoop)
{
    QUVIX_REQUIRE_NETLAB();
    DebugLog log;
    QuvixSensor* sensor = listedAndHeldInARead();
    ASSERT_NE(sensor, nullptr);
    QPointer<QThread> oldLoop = sensor->thread();

    handler()->disconnectUsbSensor(sensor);
    ASSERT_TRUE(pollsPass(2));
    handler()->connectUsbSensor(serial);
    EXPECT_EQ(handler()->findSensor(serial), nullptr) << "registered while its old loop still runs";
    EXPECT_EQ(handler()->usbSensorsWaitingForTheirLoop(), QStringList{serial});

    control.holdReads(serial, 0);
    ASSERT_EQ(waitForListed(), sensor);
    EXPECT_TRUE(QTest::qWaitFor([&] { return oldLoop.isNull(); }, waitLimitMs)) << "the old loop goes on";
    EXPECT_TRUE(runsOnItsOwnThread(sensor));
    const long long delivered = control.samplesDelivered(serial);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return control.samplesDelivered(serial) > delivered + 2; }, waitLimitMs));

    expectOneLoopToTheEnd(sensor);
}

// The sensor is unplugged and plugged in again while its loop waits in a
// read that the unplugging does not end at once (a driver's blocking read),
// so that the driver hands it out again before that loop has ended; the
// user may have disconnected it just before.
class SensorHandlerUsbReplugTest : public SensorHandlerUsbTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P(SensorHandlerUsbReplugTest, SensorBackDuringItsLastReadReturnsOnceThatLoopHasEnded)
{
    QUVIX_REQUIRE_NETLAB();
    const bool userDisconnectsFirst = GetParam();
    DebugLog log;
    handler()->setWatchdogDelay(60000);
    control.setAttached(serial, 1);
    QuvixSensor* sensor = waitForListed();
    ASSERT_NE(sensor, nullptr);
    QPointer<QThread> oldLoop = sensor->thread();
    auto* scan = new CWScan(sensor, QStringLiteral("across the return"), 20);
    sensor->queueScan(scan);
    ASSERT_TRUE(recording(scan));
    ASSERT_TRUE(holdTheLoopInARead());

    if (userDisconnectsFirst)
        handler()->disconnectUsbSensor(sensor);
    ASSERT_TRUE(replug());
    // Plugged out and in by hand, the sensor stays listed until its loop
    // notices.
    EXPECT_EQ(handler()->findSensor(serial), userDisconnectsFirst ? nullptr : sensor)
        << "registered while its old loop still runs";

    control.holdReads(serial, 0);
    ASSERT_EQ(waitForListed(), sensor);
    EXPECT_TRUE(QTest::qWaitFor([&] { return oldLoop.isNull(); }, waitLimitMs)) << "the old loop goes on";
    EXPECT_TRUE(runsOnItsOwnThread(sensor));
    rememberLoopOf(sensor);
    if (userDisconnectsFirst) {
        EXPECT_TRUE(registered(scan)) << "the disconnection ends the scan";
        const long long delivered = control.samplesDelivered(serial);
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return control.samplesDelivered(serial) > delivered + 2; }, waitLimitMs));
    } else {
        const int before = scan->sampleCount(0);
        EXPECT_TRUE(QTest::qWaitFor([&] { return scan->sampleCount(0) > before + 2; }, waitLimitMs));
        EXPECT_EQ(sensor->currentScan(), scan);
        EXPECT_FALSE(scan->isFinished());
    }
    expectOneLoopToTheEnd(sensor);
}

INSTANTIATE_TEST_SUITE_P(Returns, SensorHandlerUsbReplugTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "DisconnectedByTheUserFirst" : "Replugged");
                         });

// What the program's end finds as it gives up on the sensor loops: the
// message it logs then, whether each scan's autosave was on disk, and
// whether each sensor's read still hung.
struct LoopsGivenUp {
    static LoopsGivenUp& seen()
    {
        static LoopsGivenUp instance;
        return instance;
    }
    QStringList messages;
    bool everyScanSaved = true;
    bool everyReadHeld = true;
    std::function<bool()> scansSaved;
    std::function<bool()> readsHeld;

    static void record(QtMsgType, const QMessageLogContext&, const QString& message)
    {
        if (!message.contains(QLatin1String("did not end")))
            return;
        LoopsGivenUp& given = seen();
        given.messages.append(message);
        given.everyScanSaved = given.everyScanSaved && given.scansSaved();
        given.everyReadHeld = given.everyReadHeld && given.readsHeld();
    }
};

// The program ends while two USB sensors record and the driver holds each
// one's read: both scans are autosaved while the reads still hang, and the
// loops are then given up together, once, at the end of one bound.
TEST_F(SensorHandlerUsbTest, StoppingSavesEveryScanBeforeWaitingForHungLoopsTogether)
{
    QUVIX_REQUIRE_NETLAB();
    const std::vector<const char*> serials = {serial, "USB-8"};
    ASSERT_EQ(control.configure("[sensor]\nserial = USB-7\nfrequency = 13560000 2 50 10\n"
                                "[sensor]\nserial = USB-8\nfrequency = 13560000 2 50 10\n"),
              2);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    std::vector<QPointer<BaseScan>> scans;
    for (const char* each : serials) {
        QuvixSensor* sensor = nullptr;
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return (sensor = handler()->findSensor(each)) != nullptr; }, waitLimitMs));
        rememberLoopOf(sensor);
        auto* scan = new CWScan(sensor, QStringLiteral("end"), 20);
        scan->setAutosaveTarget(folder.path(), QString::fromLatin1(each));
        sensor->queueScan(scan);
        ASSERT_TRUE(recording(scan));
        scans.emplace_back(scan);
    }
    // Longer than any bound the end may wait: only the test lets go of them.
    constexpr int heldLongerThanTheEndMs = 600000;
    for (const char* each : serials) {
        ASSERT_EQ(control.holdReads(each, heldLongerThanTheEndMs), 1);
        ASSERT_TRUE(QTest::qWaitFor([&] { return control.readsHeld(each) == 1; }, waitLimitMs));
    }

    LoopsGivenUp& givenUp = LoopsGivenUp::seen();
    givenUp.scansSaved = [&] {
        return std::all_of(serials.begin(), serials.end(), [&](const char* each) {
            return QFileInfo(QDir(folder.path()).filePath(QString::fromLatin1(each) + ".dat")).size() > 0;
        });
    };
    givenUp.readsHeld = [&] {
        return std::all_of(serials.begin(), serials.end(),
                           [&](const char* each) { return control.readsHeld(each) == 1; });
    };
    handler()->setEndWaitLimit(500);
    const QtMessageHandler previous = qInstallMessageHandler(&LoopsGivenUp::record);
    handler()->stopSensors();
    qInstallMessageHandler(previous);
    for (const char* each : serials)
        control.holdReads(each, 0);

    ASSERT_FALSE(givenUp.messages.isEmpty()) << "both loops ended though their reads hung";
    EXPECT_EQ(givenUp.messages.size(), 1) << qPrintable(givenUp.messages.join(QLatin1Char('\n')));
    EXPECT_TRUE(givenUp.messages.front().startsWith(QLatin1String("2 sensor loop")))
        << qPrintable(givenUp.messages.front());
    EXPECT_TRUE(givenUp.everyScanSaved) << "a scan was saved only after the wait for its loop";
    EXPECT_TRUE(givenUp.everyReadHeld);
    for (const QPointer<BaseScan>& scan : scans) {
        ASSERT_FALSE(scan.isNull());
        EXPECT_TRUE(scan->isFinished());
    }
    control.setAttached("USB-8", 0);
}

// The user disconnects the sensor after it was plugged out and in during a
// read, while its return waits for that read to end.
TEST_F(SensorHandlerUsbTest, SensorTheUserDisconnectsWhileItsReturnWaitsStaysOut)
{
    QUVIX_REQUIRE_NETLAB();
    DebugLog log;
    QuvixSensor* sensor = listedAndHeldInARead();
    ASSERT_NE(sensor, nullptr);
    QPointer<QThread> oldLoop = sensor->thread();
    ASSERT_TRUE(replug());
    ASSERT_EQ(handler()->usbSensorsWaitingForTheirLoop(), QStringList{serial});

    handler()->disconnectUsbSensor(sensor);
    control.holdReads(serial, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return oldLoop.isNull(); }, waitLimitMs));
    ASSERT_TRUE(pollsPass(2));
    EXPECT_EQ(handler()->findSensor(serial), nullptr);
    EXPECT_EQ(handler()->userDisconnectedUsbSensors(), QStringList{serial});
    handler()->connectUsbSensor(serial);
    EXPECT_EQ(waitForListed(), sensor);
    expectOneLoopToTheEnd(sensor);
}

} // namespace
