// The network sensor object and its acquisition loop against the network
// sensor library and a simulated network sensor in the private namespace.
#include "acq_sensorloop.h"
#include "scans/cwscan.h"
#include "scans/parameternames.h"
#include "scans/processvalues.h"
#include "scans/scanhandler.h"
#include "sensors/quvixsensorweb.h"
#include "servedsamples.h"
#include "sim/websensor/websensorserver.h"
#include "support/testenvironment.h"
#include "support/timeaxis.h"
#include "support/wallclockshift.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QPointer>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

namespace {

constexpr double loadResistance = 35.0;
constexpr double loadReactance = 12.0;

class NetworkSensorLoopTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QUVIX_REQUIRE_NETLAB();
        ASSERT_TRUE(loadWebSensorLibrary());
        ASSERT_TRUE(startServer(20));
    }

    // Replaces the simulated sensor with one that reports every `refreshMs`.
    bool startServer(int refreshMs)
    {
        quvixsim::WebSensorOptions options;
        options.address = "192.0.2.2";
        options.port = 0;
        options.serial = "NETLOOP1";
        options.refreshMs = refreshMs;
        options.harmonics = {3};
        quvixsim::RfLoadSettings load;
        load.resistance = loadResistance;
        load.reactance = loadReactance;
        options.loads = {load};
        if (!logs.isValid())
            return false;
        options.logFile = servedLog().toStdString();
        server.reset();
        server = std::make_unique<quvixsim::WebSensorServer>(options);
        return server->start();
    }

    void TearDown() override
    {
        if (thread) {
            server->stop();
            EXPECT_TRUE(QTest::qWaitFor([&] { return thread.isNull(); }, 20000));
        }
        // Lost, the sensor keeps its scan for a return; the end of the
        // program finishes it.
        if (sensor)
            sensor->finishCurrentScan();
        delete sensor;
        QCoreApplication::sendPostedEvents();
        for (const QPointer<CWScan>& scan : scans)
            delete scan.data();
    }

    // Opens the simulated sensor through the library and runs its loop;
    // shown, as the sensor of the visible acquisition tab is.
    quvixSensorWeb* openAndRun(bool monitoringShown = true)
    {
        const std::string url = server->baseUrl();
        const int handle = webSensorApi().quvixWebOpen(url.c_str());
        if (handle < 0)
            return nullptr;
        sensor = new quvixSensorWeb(handle, QString(), "NETLOOP1", QString::fromStdString(url));
        sensor->setMonitoringShown(monitoringShown);
        recorder.attach(sensor);
        thread = startLoopThread(sensor);
        return sensor;
    }

    // A CW scan for the loop. The test stands in for the scan handler, which
    // keeps every measurement scan the loop hands on; they go with the
    // fixture, after the loop and the sensor.
    CWScan* newScan(const QString& name, int rateMs = 20)
    {
        scans.push_back(new CWScan(sensor, name, rateMs));
        return scans.back();
    }

    QString servedLog() const { return logs.filePath(QStringLiteral("served.log")); }

    QTemporaryDir logs;
    // Guarded: the sensor itself deletes a scan replaced in its queue.
    std::vector<QPointer<CWScan>> scans;
    std::unique_ptr<quvixsim::WebSensorServer> server;
    quvixSensorWeb* sensor = nullptr;
    QPointer<QThread> thread;
    LoopRecorder recorder;
};

TEST_F(NetworkSensorLoopTest, SamplesReachACwScanWithTheLoad)
{
    ASSERT_NE(openAndRun(), nullptr);
    EXPECT_EQ(sensor->frequencies().size(), 1);
    EXPECT_EQ(sensor->selectedHarmonics().front(), 1);
    // Completed, it goes to the scan handler, which keeps it.
    auto* scan = newScan(QStringLiteral("net"));
    sensor->queueScan(scan);
    ASSERT_TRUE(QTest::qWaitFor([&] { return scan->sampleCount(0) >= 10; }, 30000));
    sensor->stopScan();
    ASSERT_TRUE(recorder.waitForCount(LoopEvent::Complete, 1));

    const SeriesCopy real = scan->copySeries(ImpedanceReal, 0, 0, 0);
    const SeriesCopy imaginary = scan->copySeries(ImpedanceImag, 0, 0, 0);
    ASSERT_GE(real.values.size(), 10u);
    for (size_t i = 0; i < real.values.size(); ++i) {
        EXPECT_NEAR(real.values[i], loadResistance, 1e-9 * loadResistance);
        EXPECT_NEAR(imaginary.values[i], loadReactance, 1e-9 * loadReactance);
    }
    EXPECT_TRUE(sensor->isConnected());
}

TEST_F(NetworkSensorLoopTest, LowSignalModeIsNotOffered)
{
    ASSERT_NE(openAndRun(), nullptr);
    EXPECT_FALSE(sensor->hasLowSignalMode());
    EXPECT_EQ(sensor->setLowSignalMode(), -6);
    EXPECT_EQ(sensor->setNormalMode(), -6);
    EXPECT_EQ(sensor->refreshPulseMonitorMode(), 0);
}

TEST_F(NetworkSensorLoopTest, StoppedSimulatorEndsTheLoopAndKeepsTheScanForItsReturn)
{
    ASSERT_NE(openAndRun(), nullptr);
    auto* scan = newScan(QStringLiteral("lost"));
    sensor->queueScan(scan);
    ASSERT_TRUE(QTest::qWaitFor([&] { return scan->sampleCount(0) >= 3; }, 30000));

    server->stop();
    ASSERT_TRUE(recorder.waitForCount(LoopEvent::Disconnected, 1, 30000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return thread.isNull(); }, 30000)) << "thread not finished";
    EXPECT_EQ(sensor->thread(), QCoreApplication::instance()->thread());
    // As a USB sensor's: the sensor handler ends it if the sensor stays away.
    EXPECT_FALSE(scan->isFinished());
    EXPECT_EQ(sensor->currentScan(), scan);
    EXPECT_TRUE(recorder.eventsOf(LoopEvent::Complete).empty());
    EXPECT_FALSE(sensor->isConnected());
}

// A scan queued as the user disconnects the sensor ends with the disconnect,
// as a running one does, and the sensor connected again does not record it.
TEST_F(NetworkSensorLoopTest, ScanQueuedAsTheUserDisconnectsEndsThen)
{
    ASSERT_NE(openAndRun(), nullptr);
    ASSERT_TRUE(recorder.waitForCount(LoopEvent::Monitoring, 1));
    // Ended without a sample, the scan handler lets it go.
    CWScan* const queued = newScan(QStringLiteral("queued"));
    const QPointer<CWScan> scan = queued;
    sensor->queueScan(queued);
    sensor->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return thread.isNull(); }, 20000)) << "thread not finished";
    EXPECT_TRUE(scan.isNull() || scan->isFinished());
    EXPECT_EQ(sensor->pendingScan(), nullptr);
    EXPECT_EQ(sensor->currentScan(), nullptr);
    const std::vector<LoopEvent> ended = recorder.eventsOf(LoopEvent::Complete);
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended.front().scan, queued);

    const std::string url = server->baseUrl();
    const int handle = webSensorApi().quvixWebOpen(url.c_str());
    ASSERT_GE(handle, 0);
    sensor->reopen(handle, QString::fromStdString(url));
    const size_t updatesBefore = recorder.eventsOf(LoopEvent::Monitoring).size();
    thread = startLoopThread(sensor);
    ASSERT_TRUE(recorder.waitForCount(LoopEvent::Monitoring, updatesBefore + 3));
    EXPECT_TRUE(scan.isNull() || scan->sampleCount(0) == 0);
    EXPECT_TRUE(recorder.eventsOf(LoopEvent::Started).empty());
}

// The sensor restarts while a scan records and its clock starts again: the
// scan's time axis runs on across the restart, with the gap it took.
TEST_F(NetworkSensorLoopTest, SensorRestartedDuringAScanKeepsTheTimeAxisAndItsGap)
{
    ASSERT_NE(openAndRun(), nullptr);
    auto* scan = newScan(QStringLiteral("restarted"));
    sensor->queueScan(scan);
    ASSERT_TRUE(QTest::qWaitFor([&] { return scan->sampleCount(0) >= 10; }, 30000));
    constexpr int restartMs = 1500;
    const int beforeRestart = scan->sampleCount(0);
    server->restart(restartMs);
    ASSERT_TRUE(QTest::qWaitFor([&] { return scan->sampleCount(0) >= beforeRestart + 10; }, 30000));
    sensor->stopScan();
    ASSERT_TRUE(recorder.waitForCount(LoopEvent::Complete, 1));

    const double longestStep = longestRisingStep(scan->copySeries(ImpedanceReal, 0, 0, 0).time);
    // The sample served last before the restart may have reached the
    // library a report period before the restart began, and the first one
    // after it one fetch after its end.
    EXPECT_GE(longestStep, restartMs / 1000.0);
    EXPECT_LT(longestStep, restartMs / 1000.0 + 0.5);
}

// A sensor that restarts within one poll is never noticed lost, but the
// library sees its clock start again: it is set up again with the scan's
// settings, which its power-up replaced with its own.
TEST_F(NetworkSensorLoopTest, SensorRestartedWithinAPollIsSetUpAgainWithTheScansSettings)
{
    ASSERT_NE(openAndRun(), nullptr);
    constexpr int scanRateMs = 50; // the sensor powers up at 20 ms
    auto* scan = newScan(QStringLiteral("restarted quickly"), scanRateMs);
    sensor->queueScan(scan);
    ASSERT_TRUE(QTest::qWaitFor([&] { return scan->sampleCount(0) >= 5; }, 30000));
    quvixsim::WebSensorState& state = server->state();
    ASSERT_EQ(state.refreshMs(), scanRateMs);
    const std::vector<int> selection{1}; // of the three it powers up with
    ASSERT_EQ(state.selectedHarmonics(), selection);

    const int beforeRestart = scan->sampleCount(0);
    server->restart(200);
    // Samples served after the restart: it has powered up by then.
    ASSERT_TRUE(QTest::qWaitFor([&] { return scan->sampleCount(0) >= beforeRestart + 5; }, 30000));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return state.refreshMs() == scanRateMs && state.selectedHarmonics() == selection; }, 20000))
        << "rate " << state.refreshMs() << " ms";
    EXPECT_TRUE(recorder.eventsOf(LoopEvent::Disconnected).empty()) << "not lost";
    sensor->stopScan();
    ASSERT_TRUE(recorder.waitForCount(LoopEvent::Complete, 1));
}

// A CW scan whose loop the test can hold inside the scan, as a busy machine
// or a slow file holds it, while the library goes on queueing samples.
class HeldScan : public CWScan
{
public:
    using CWScan::CWScan;

    void addData(double* sample, int count, double delay, int tickDelta) override
    {
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_inside = m_holding;
            m_changed.notify_all();
            // Bounded, so that a failing test cannot hang its loop.
            m_changed.wait_for(lock, std::chrono::seconds(60), [this] { return !m_holding; });
            m_inside = false;
        }
        CWScan::addData(sample, count, delay, tickDelta);
    }

    // Holds the loop at its next sample; true once it waits there.
    bool hold()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_holding = true;
        return m_changed.wait_for(lock, std::chrono::seconds(30), [this] { return m_inside; });
    }

    void release()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_holding = false;
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_holding = false;
    bool m_inside = false;
};

// A settings change the user (or another tab) can make while a scan records.
struct RecordingSend {
    const char* name;
    void (*send)(QuvixSensor& sensor);
};

const RecordingSend recordingSends[] = {
    {"VoltageLock", [](QuvixSensor& sensor) { sensor.setVoltageLock(1); }},
    {"ReportRate", [](QuvixSensor& sensor) { sensor.setReportRate(40); }},
};

using SendParam = std::tuple<RecordingSend, bool /*triggered*/>;

class NetworkSensorSendWhileRecordingTest : public NetworkSensorLoopTest,
                                            public ::testing::WithParamInterface<SendParam>
{
protected:
    void TearDown() override
    {
        NetworkSensorLoopTest::TearDown();
        QCoreApplication::sendPostedEvents();
        // The events' scans, which the registry keeps.
        qDeleteAll(ScanHandler::getInstance()->keptScans());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Holds the loop while the sensor serves a few samples, makes the send,
    // and lets the loop go once the sensor answered it and served more.
    void sendWhileSamplesQueue(HeldScan& scan, const RecordingSend& change)
    {
        ASSERT_TRUE(scan.hold());
        const auto release = qScopeGuard([&] { scan.release(); });
        ASSERT_TRUE(server->waitForSamples(server->servedSamples() + 4, 30000));
        const size_t posts = postsOf(*server);
        change.send(*sensor);
        ASSERT_TRUE(QTest::qWaitFor([&] { return postsOf(*server) > posts; }, 30000)) << "not sent";
        ASSERT_TRUE(server->waitForSamples(server->servedSamples() + 2, 30000));
    }

    static size_t postsOf(const quvixsim::WebSensorServer& sensor)
    {
        const std::vector<quvixsim::LoggedRequest> log = sensor.requests();
        return std::count_if(log.begin(), log.end(),
                             [](const quvixsim::LoggedRequest& r) { return r.method == "POST"; });
    }
};

// Every sample the sensor served between the recording's first and last is
// in it, whatever settings went out while the loop had some still to read;
// an event is judged by its file.
TEST_P(NetworkSensorSendWhileRecordingTest, KeepsEverySampleServedMeanwhile)
{
    const RecordingSend& change = std::get<0>(GetParam());
    const bool triggered = std::get<1>(GetParam());
    ScanHandler::getInstance(); // the registry lives on this (the GUI) thread
    // The events' files name the program, as its start sets it.
    applicationVersionString = softwareIdentification("Quvix", 2, 8, 0);
    ASSERT_NE(openAndRun(), nullptr);
    auto* scan = new HeldScan(sensor, QStringLiteral("held"), 20);
    scans.push_back(scan);
    QDir events(logs.filePath(QStringLiteral("events")));
    ASSERT_TRUE(events.mkpath(QStringLiteral(".")));
    int started = 0;
    QObject here; // counts the events' starts on this thread
    if (triggered) {
        // Past the level from the start: one-second events back to back.
        scan->setTriggerRecording(Voltage, 0.0, true, Voltage, 0.0, false, 0.2, 0.0, 1.0, true, 0, nullptr);
        scan->setAutosaveTarget(events.path(), QStringLiteral("event_<eventNumber>"));
        QObject::connect(scan, &BaseScan::acquisitionStarted, &here, [&started] { ++started; });
    }
    sensor->queueScan(scan);
    ASSERT_TRUE(QTest::qWaitFor([&] { return triggered ? started >= 1 : scan->sampleCount(0) >= 5; }, 30000));

    sendWhileSamplesQueue(*scan, change);
    if (HasFatalFailure())
        return;

    std::vector<double> times;
    if (triggered) {
        // Saved as it ended, before the next one started.
        ASSERT_TRUE(QTest::qWaitFor([&] { return started >= 2; }, 30000));
        const QString first = events.filePath(QStringLiteral("event_1.dat"));
        sensor->stopScan();
        ASSERT_TRUE(recorder.waitForCount(LoopEvent::Complete, 1));
        std::unique_ptr<BaseScan> event;
        ASSERT_NO_THROW(event = BaseScan::loadDat(first));
        times = event->copySeries(ImpedanceReal, 0, 0, 0).time;
    } else {
        // Well past the samples the loop had to catch up with.
        ASSERT_TRUE(QTest::qWaitFor([&] { return scan->sampleCount(0) >= 40; }, 30000));
        sensor->stopScan();
        ASSERT_TRUE(recorder.waitForCount(LoopEvent::Complete, 1));
        times = scan->copySeries(ImpedanceReal, 0, 0, 0).time;
    }
    EXPECT_GT(times.size(), 20u);
    EXPECT_TRUE(matchesAContiguousRun(times, servedSamples(servedLog())));
}

INSTANTIATE_TEST_SUITE_P(Sends, NetworkSensorSendWhileRecordingTest,
                         ::testing::Combine(::testing::ValuesIn(recordingSends), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<SendParam>& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "_AutoStartEvent" : "_Recording");
                         });

// The sensor goes away (its process ends) and a new one answers in its place
// while the scan waits: the step across the absence is the time from the
// last sample served before to the first after, on the host's steady clock,
// not the shorter time from the noticed loss to the reopen, and a step of
// the wall clock meanwhile changes nothing.
class NetworkSensorReturnTest : public NetworkSensorLoopTest, public ::testing::WithParamInterface<int>
{
};

TEST_P(NetworkSensorReturnTest, StepAcrossTheAbsenceIsTheTimeBetweenItsSamples)
{
    WallClockShift wallClock;
    if (GetParam() != 0 && !wallClock.isAvailable())
        GTEST_SKIP() << "the wall clock stand-in is not preloaded";
    ASSERT_NE(openAndRun(), nullptr);
    // The loss is noticed a while after the last sample, the reopen comes
    // a while before the first sample after it.
    auto* scan = newScan(QStringLiteral("returned"), 400);
    sensor->queueScan(scan);
    ASSERT_TRUE(QTest::qWaitFor([&] { return scan->sampleCount(0) >= 3; }, 30000));

    server->stop();
    ASSERT_TRUE(recorder.waitForCount(LoopEvent::Disconnected, 1, 30000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return thread.isNull(); }, 30000)) << "thread not finished";
    const auto lastServedBefore = server->lastSampleServedAt();
    const int before = scan->sampleCount(0);
    ASSERT_TRUE(GetParam() == 0 || wallClock.set(GetParam()));

    quvixsim::WebSensorOptions options;
    options.address = "192.0.2.2";
    options.port = 0;
    options.serial = "NETLOOP1";
    options.refreshMs = 20;
    options.harmonics = {3};
    server = std::make_unique<quvixsim::WebSensorServer>(options);
    ASSERT_TRUE(server->start());
    const std::string url = server->baseUrl();
    const int handle = webSensorApi().quvixWebOpen(url.c_str());
    ASSERT_GE(handle, 0);
    sensor->reopen(handle, QString::fromStdString(url));
    thread = startLoopThread(sensor);
    ASSERT_TRUE(QTest::qWaitFor([&] { return scan->sampleCount(0) >= before + 3; }, 30000));
    const auto firstServedAfter = server->firstSampleServedAt();
    sensor->stopScan();
    ASSERT_TRUE(recorder.waitForCount(LoopEvent::Complete, 1));

    const double served = std::chrono::duration<double>(firstServedAfter - lastServedBefore).count();
    const double step = longestRisingStep(scan->copySeries(ImpedanceReal, 0, 0, 0).time);
    // The loop takes each sample a moment after it was served: a little
    // less, or (the first sample after dropped as the settings go out
    // again) more.
    EXPECT_GE(step, served - 0.1);
    EXPECT_LT(step, served + 5.0);
}

INSTANTIATE_TEST_SUITE_P(WallClock, NetworkSensorReturnTest, ::testing::Values(0, -3600, 3600),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(info.param == 0  ? "Unchanged"
                                                : info.param < 0 ? "BackAnHour"
                                                                 : "ForwardAnHour");
                         });

TEST_F(NetworkSensorLoopTest, RepeatedTimeStampsBlockNeitherTheScanNorTheSetters)
{
    quvixsim::WebSensorFaults repeat;
    repeat.repeatTimestamps = true;
    server->setFaults(repeat);
    ASSERT_NE(openAndRun(), nullptr);
    auto* scan = newScan(QStringLiteral("stuck"));
    sensor->queueScan(scan);
    ASSERT_TRUE(recorder.waitForCount(LoopEvent::Started, 1, 20000));

    // The loop keeps reading a sensor that never brings a new sample; a
    // setter on another thread still gets the sensor between two reads.
    std::future<void> setter = std::async(std::launch::async, [&] { sensor->setVoltageLock(1); });
    const bool setterReturned = setter.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    if (!setterReturned)
        server->stop(); // lets a blocked read end, so the test can
    ASSERT_TRUE(setterReturned);

    sensor->stopScan();
    ASSERT_TRUE(recorder.waitForCount(LoopEvent::Complete, 1, 20000))
        << "the stopped scan was never handed on";
    EXPECT_EQ(recorder.eventsOf(LoopEvent::Complete).front().scan, scan);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !sensor->isConnected(); }, 30000)) << "not reported stalled";

    server->setFaults({});
    EXPECT_TRUE(QTest::qWaitFor([&] { return sensor->isConnected(); }, 30000))
        << "fresh samples end the stall";
}

TEST_F(NetworkSensorLoopTest, ClosedByTheUserWhileItsLoopRunsIsAnnouncedOnce)
{
    ASSERT_NE(openAndRun(), nullptr);
    auto* scan = newScan(QStringLiteral("closed"));
    sensor->queueScan(scan);
    ASSERT_TRUE(QTest::qWaitFor([&] { return scan->sampleCount(0) >= 3; }, 30000));

    // Closed on this thread while the loop reads; the loop then ends on the
    // closed handle and must not report the sensor lost a second time.
    sensor->close();
    EXPECT_TRUE(scan->isFinished());
    ASSERT_TRUE(QTest::qWaitFor([&] { return thread.isNull(); }, 20000)) << "thread not finished";
    EXPECT_EQ(recorder.eventsOf(LoopEvent::Disconnected).size(), 1u);
    EXPECT_FALSE(sensor->isConnected());
    // A pass begun as it was closed makes a passive scan, which must not
    // stay current with nothing left to end it.
    EXPECT_EQ(sensor->currentScan(), nullptr);
}

// Shown by a view, the sensor's passive scan updates it; shown by none, the
// sensor wakes nobody with monitoring updates and its loop takes the
// samples in batches, yet its passive scan gets every sample the library
// fetched, at the fastest report rate too.
class UnwatchedSensorTest : public NetworkSensorLoopTest, public ::testing::WithParamInterface<int>
{
};

TEST_P(UnwatchedSensorTest, TakesEverySampleAndUpdatesOnlyWhenShown)
{
    const int refreshMs = GetParam();
    ASSERT_TRUE(startServer(refreshMs));
    ASSERT_NE(openAndRun(false), nullptr);
    sensor->setReportRate(refreshMs);
    sensor->setMonitoringShown(true);
    ASSERT_TRUE(recorder.waitForCount(LoopEvent::Monitoring, 3, 30000));
    BaseScan* const passive = sensor->currentScan();
    ASSERT_NE(passive, nullptr);

    // Shown no more: the loop had taken every sample as it came, but the
    // one it may be taking now.
    sensor->setMonitoringShown(false);
    const size_t updates = recorder.eventsOf(LoopEvent::Monitoring).size();
    const std::int64_t servedBefore = server->servedSamples();
    const int takenBefore = passive->sampleCount(0);
    // Three rests' worth, well within the passive scan's window.
    ASSERT_TRUE(server->waitForSamples(servedBefore + 3 * QuvixSensor::restMs / refreshMs, 30000));
    EXPECT_LE(recorder.eventsOf(LoopEvent::Monitoring).size(), updates + 1);

    // Gone, the sensor leaves what the library still holds to the loop's
    // last reads.
    server->stop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return thread.isNull(); }, 30000));
    ASSERT_EQ(sensor->currentScan(), passive);
    EXPECT_NEAR(passive->sampleCount(0) - takenBefore, server->servedSamples() - servedBefore, 2)
        << "samples served while the loop rested did not all reach the passive scan";
}

INSTANTIATE_TEST_SUITE_P(ReportRates, UnwatchedSensorTest, ::testing::Values(10, 100),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "Every" + std::to_string(info.param) + "Ms";
                         });

// A scan queued while the unwatched loop rests records only what the sensor
// measured from then on: the samples held meanwhile went to the passive scan.
TEST_F(NetworkSensorLoopTest, ScanQueuedDuringARestGetsNoEarlierSample)
{
    ASSERT_NE(openAndRun(false), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sensor->currentScan() != nullptr; }, 30000));
    // Half a rest of samples for the library to hold.
    const std::int64_t servedBefore = server->servedSamples();
    ASSERT_TRUE(server->waitForSamples(servedBefore + QuvixSensor::restMs / 2 / 20, 30000));
    const std::int64_t servedAtQueue = server->servedSamples();
    auto* scan = newScan(QStringLiteral("after rest"));
    sensor->queueScan(scan);
    ASSERT_TRUE(QTest::qWaitFor([&] { return scan->sampleCount(0) >= 5; }, 30000));
    sensor->stopScan();
    ASSERT_TRUE(recorder.waitForCount(LoopEvent::Complete, 1));
    // The sample being fetched as the scan was queued may count as its first.
    EXPECT_LE(scan->sampleCount(0), server->servedSamples() - servedAtQueue + 1);
}

// Three frequencies with several harmonics each, a selection that leaves the
// middle one out, and every sample endpoint of the firmware generations: each
// value the simulated sensor reports must land at its frequency and harmonic.
struct EndpointCase {
    const char* firmwareRevision;
    bool reportsPulseTiming;
};

class NetworkSensorSampleLayoutTest : public ::testing::TestWithParam<EndpointCase>
{
protected:
    void SetUp() override
    {
        QUVIX_REQUIRE_NETLAB();
        ASSERT_TRUE(loadWebSensorLibrary());
        quvixsim::WebSensorOptions options;
        options.address = "192.0.2.2";
        options.port = 0;
        options.serial = "NETLAYOUT";
        options.firmwareRevision = GetParam().firmwareRevision;
        options.refreshMs = 20;
        options.frequenciesHz = {13560000.0, 27120000.0, 40680000.0};
        options.harmonics = {4, 3, 2};
        options.loads.clear();
        for (const auto& [resistance, reactance, volts] :
             {std::tuple{35.0, 12.0, 100.0}, std::tuple{20.0, -8.0, 60.0}, std::tuple{75.0, 30.0, 40.0}}) {
            quvixsim::RfLoadSettings load;
            load.resistance = resistance;
            load.reactance = reactance;
            load.voltage = volts;
            load.driftFraction = 0.0; // the same readings at every time stamp
            options.loads.push_back(load);
        }
        options.pulse.periodMicroseconds = 200.0;
        options.pulse.onTimeMicroseconds = 50.0;
        server = std::make_unique<quvixsim::WebSensorServer>(options);
        ASSERT_TRUE(server->start());
    }

    void TearDown() override
    {
        if (thread) {
            server->stop();
            EXPECT_TRUE(QTest::qWaitFor([&] { return thread.isNull(); }, 20000));
        }
        // Lost, the sensor keeps its scan for a return; the end of the
        // program finishes it.
        if (sensor)
            sensor->finishCurrentScan();
        delete sensor;
        QCoreApplication::sendPostedEvents();
        delete scan.data();
    }

    std::unique_ptr<quvixsim::WebSensorServer> server;
    quvixSensorWeb* sensor = nullptr;
    QPointer<QThread> thread;
    QPointer<CWScan> scan;
    LoopRecorder recorder;
};

TEST_P(NetworkSensorSampleLayoutTest, ScanHoldsEachReportedValueAtItsFrequencyAndHarmonic)
{
    const std::string url = server->baseUrl();
    const int handle = webSensorApi().quvixWebOpen(url.c_str());
    ASSERT_GE(handle, 0);
    sensor = new quvixSensorWeb(handle, QString(), "NETLAYOUT", QString::fromStdString(url));
    recorder.attach(sensor);
    thread = startLoopThread(sensor);

    // Changed while the loop already reads, as the user does in a tab.
    const QVector<int> selection{3, 0, 2};
    ASSERT_TRUE(sensor->setSelectedHarmonics(selection));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return server->state().selectedHarmonics() == std::vector<int>{3, 0, 2};
        },
        15000));
    scan = new CWScan(sensor, QStringLiteral("layout"), 20);
    EXPECT_EQ(scan->sampleLength(), (2 + 4 * 3) + (2 + 4 * 2) + 2);
    sensor->queueScan(scan);
    ASSERT_TRUE(QTest::qWaitFor([&] { return scan->sampleCount(0) >= 10; }, 30000))
        << "samples recorded: " << scan->sampleCount(0);
    sensor->stopScan();
    ASSERT_TRUE(recorder.waitForCount(LoopEvent::Complete, 1));

    const struct {
        int record;
        size_t frequencyIndex;
        int harmonics;
    } places[] = {{0, 0, 3}, {1, 2, 2}};
    for (const auto& place : places) {
        const quvixsim::RfLoadModel load = server->state().model(place.frequencyIndex);
        for (int h = 0; h < place.harmonics; ++h) {
            const quvixsim::HarmonicReading sent = load.harmonicAt(h, 0.0);
            const struct {
                int parameter;
                double value;
            } expected[] = {{Voltage, sent.voltage},
                            {VoltagePhi, sent.voltagePhase},
                            {Current, sent.current},
                            {Phase, sent.currentPhase}};
            for (const auto& quantity : expected) {
                const SeriesCopy held = scan->copySeries(quantity.parameter, place.record, h, 0);
                ASSERT_GE(held.values.size(), 10u);
                for (double value : held.values)
                    ASSERT_DOUBLE_EQ(value, quantity.value) << "record " << place.record << " harmonic " << h
                                                            << " parameter " << quantity.parameter;
            }
        }
    }
    const double period = GetParam().reportsPulseTiming ? 200.0 : 0.0;
    const double onTime = GetParam().reportsPulseTiming ? 50.0 : 0.0;
    for (double value : scan->copySeries(PulsePeriod, 0, 0, 0).values)
        ASSERT_DOUBLE_EQ(value, period);
    for (double value : scan->copySeries(PulseOnTime, 0, 0, 0).values)
        ASSERT_DOUBLE_EQ(value, onTime);
}

INSTANTIATE_TEST_SUITE_P(SampleEndpoints, NetworkSensorSampleLayoutTest,
                         ::testing::Values(EndpointCase{"v5.23", true}, EndpointCase{"v5.10", true},
                                           EndpointCase{"v4.30", false}));

} // namespace
