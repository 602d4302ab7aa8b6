// The acquisition loop against the stand-in USB driver library.
#include "acq_sensorloop.h"
#include "scans/cwscan.h"
#include "scans/parameternames.h"
#include "scans/scanhandler.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPointer>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace {

// Kept as text so the same strings go into the sensor's configuration and, through atof, into the
// impedance that TimedScanHoldsEverySampleReadAndTheLoad expects; changing one value changes both
// sides of that check.
const char* const loadResistance = "30";
const char* const loadReactance = "-15";

// The fault name picks how the driver library spoils its readings; the tests here use "nan",
// "noremaining" and "overcount", and the default "none" leaves the readings alone.
QByteArray sensorConfig(const char* fault = "none")
{
    return QByteArray("[sensor]\nserial = ACQ-1\nfrequency = 13560000 3 ") + loadResistance + " " +
           loadReactance + "\nfault = " + fault + "\n";
}

// The members are built in order of declaration: control comes first because the loop is built
// from it. They are destroyed in reverse, so the loop goes before the recorder and the control it
// uses.
class AcquisitionLoopTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // An ASSERT failing in SetUp skips the test body, so no test runs without a complete
        // control and a loaded driver library.
        ASSERT_TRUE(control.isComplete());
        ASSERT_TRUE(loadUsbSensorLibrary());
    }

    // Opens the configured sensor and records its loop (not yet started).
    QuvixSensor* open(const QByteArray& config, int reportRateMs = 20)
    {
        // EXPECT and not ASSERT, since gtest's ASSERT macros can only be used in functions that
        // return void, and this one returns a pointer.
        EXPECT_EQ(control.configure(config.constData()), 1);
        QuvixSensor* sensor = loop.open(reportRateMs);
        // The recorder is attached only to a sensor that opened. It stamps each event with the
        // loop's delivered count at that moment, which TimedScanHoldsEverySampleReadAndTheLoad
        // subtracts to count samples.
        if (sensor)
            recorder.attach(sensor, [this] { return loop.delivered(); });
        return sensor;
    }

    // A CW scan for the loop; once it ends, the scan handler has it.
    CWScan* newScan(QuvixSensor* sensor, int rateMs = 20)
    {
        // Made with new and never deleted by the tests; as the comment above says, the scan
        // handler takes it once it ends.
        return new CWScan(sensor, QStringLiteral("scan"), rateMs);
    }

    // Opens the configured sensor, queues a CW scan on it and starts the
    // loop. The scan, or null when the sensor did not open.
    CWScan* startWithScan(const QByteArray& config)
    {
        QuvixSensor* sensor = open(config);
        if (!sensor)
            return nullptr;
        CWScan* scan = newScan(sensor);
        // Queued before the loop starts, so the loop's first pass picks it up instead of a passive
        // scan; ScanQueuedBeforeTheFirstPassStartsAtOnce relies on this order.
        sensor->queueScan(scan);
        loop.start();
        return scan;
    }

    // Stops a running measurement scan and waits until the loop gave it up.
    bool finishScan(QuvixSensor* sensor, BaseScan* scan)
    {
        // Matches only a Complete event for this very scan, so a Complete recorded earlier for
        // another scan does not end the wait.
        const auto complete = [scan](const std::vector<LoopEvent>& events) {
            return std::any_of(events.begin(), events.end(), [scan](const LoopEvent& event) {
                return event.kind == LoopEvent::Complete && event.scan == scan;
            });
        };
        // A scan that already ended by itself, as the timed scan does, is no longer current; it is
        // not stopped again but only waited for.
        if (sensor->currentScan() == scan)
            sensor->stopScan();
        return recorder.waitFor(complete);
    }

    UsbSimControl control;
    LoopRecorder recorder;
    SensorLoop loop{control};
};

TEST_F(AcquisitionLoopTest, NanValuesAreStoredAsZero)
{
    CWScan* scan = startWithScan(sensorConfig("nan"));
    ASSERT_NE(scan, nullptr);
    QuvixSensor* sensor = loop.sensor();
    // Three samples have to arrive before the scan is stopped, so the loop over the voltages below
    // checks more than an empty series.
    ASSERT_TRUE(QTest::qWaitFor([&] { return scan->sampleCount(0) >= 3; }, 30000));
    ASSERT_TRUE(finishScan(sensor, scan));

    // The stand-in spoils the fundamental's voltage of every sample.
    const SeriesCopy voltage = scan->copySeries(Voltage, 0, 0, 0);
    ASSERT_GE(voltage.values.size(), 3u);
    for (double value : voltage.values)
        EXPECT_EQ(value, 0.0);
    // A positive current shows that only the spoiled value became zero; the rest of each sample
    // was still stored.
    EXPECT_GT(scan->latestValue(Current, 0, 0, 0), 0.0);
}

TEST_F(AcquisitionLoopTest, ReadsThatLeaveRemainingAt100AreDiscarded)
{
    QuvixSensor* sensor = open(sensorConfig("noremaining"));
    ASSERT_NE(sensor, nullptr);
    loop.start();
    // Five reads were delivered, yet the passive scan holds none of them and no monitoring update
    // came, so every such read was thrown away.
    ASSERT_TRUE(QTest::qWaitFor([&] { return loop.delivered() >= 5; }, 30000));
    BaseScan* passive = sensor->currentScan();
    ASSERT_NE(passive, nullptr);
    EXPECT_EQ(passive->sampleCount(0), 0);
    EXPECT_TRUE(recorder.eventsOf(LoopEvent::Monitoring).empty());
}

TEST_F(AcquisitionLoopTest, OversizedSampleIsDroppedAndTheScanGoesOn)
{
    // The handler is a captureless lambda so it converts to the QtMessageHandler function pointer,
    // which is why the log and its mutex are static. The mutex is needed because messages may come
    // from the loop's thread.
    static std::mutex logMutex;
    static QStringList log;
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
            std::lock_guard<std::mutex> lock(logMutex);
            log.append(text);
        });
    CWScan* scan = startWithScan(sensorConfig("overcount"));
    ASSERT_NE(scan, nullptr);
    QuvixSensor* sensor = loop.sensor();
    ASSERT_TRUE(QTest::qWaitFor([&] { return loop.delivered() >= 5; }, 30000));
    EXPECT_EQ(scan->sampleCount(0), 0);

    // The fault setter is looked up in the driver library at run time, so the fault can be cleared
    // while the scan runs and the next samples can be checked.
    auto setFault = reinterpret_cast<int (*)(const char*, const char*)>(
        QLibrary(QCoreApplication::applicationDirPath() + "/libquvix3.so").resolve("quvix3SimSetFault"));
    ASSERT_NE(setFault, nullptr);
    setFault("ACQ-1", "none");
    EXPECT_TRUE(QTest::qWaitFor([&] { return scan->sampleCount(0) >= 2; }, 30000));
    EXPECT_TRUE(recorder.eventsOf(LoopEvent::Disconnected).empty());
    ASSERT_TRUE(finishScan(sensor, scan));
    qInstallMessageHandler(previous);

    std::lock_guard<std::mutex> lock(logMutex);
    const auto oversized = std::count_if(log.begin(), log.end(), [](const QString& line) {
        return line.contains("ACQ-1") && line.contains("dropped");
    });
    // Exactly one log line names the sensor's serial and "dropped", though at least five reads
    // came while the fault was on.
    EXPECT_EQ(oversized, 1);
}

TEST_F(AcquisitionLoopTest, MonitoringUpdatesComeMoreThan100MsApart)
{
    // Taken before the sensor is built: building it (settings, library
    // calls) may take a while on a loaded machine.
    const qint64 constructedAt = recorder.elapsedMs();
    // The sensor reports every 10 ms, which is much faster than the 100 ms spacing that the
    // monitoring updates are checked against.
    QuvixSensor* sensor = open(sensorConfig(), 10);
    ASSERT_NE(sensor, nullptr);
    std::atomic<int> announced{0};
    QObject::connect(sensor, &QuvixSensor::sensorConnected, [&announced](QuvixSensor*) { ++announced; });
    loop.start();
    ASSERT_TRUE(recorder.waitForCount(LoopEvent::Monitoring, 4));
    EXPECT_EQ(announced.load(), 1) << "the sensor is announced once";

    const std::vector<LoopEvent> updates = recorder.eventsOf(LoopEvent::Monitoring);
    // The recorder stamps an update a moment after the loop read its clock,
    // a moment that grows when a loaded machine takes the thread away in
    // between: a later stamp of one update shortens the gap to the next. The
    // slack stays far below the 10 ms the sensor delivers at, so an update
    // per sample, or at half the interval, still fails.
    constexpr qint64 stampSlackMs = 25;
    // The first update has no earlier update to measure from, so it is measured from the start
    // time taken above, with no slack.
    EXPECT_GE(updates.front().atMs - constructedAt, 100);
    for (size_t i = 1; i < updates.size(); ++i)
        EXPECT_GE(updates[i].atMs - updates[i - 1].atMs, 100 - stampSlackMs) << "update " << i;
    // Many samples were read meanwhile, not one per update.
    EXPECT_GT(loop.delivered(), static_cast<long long>(updates.size()) * 3);
}

TEST_F(AcquisitionLoopTest, ScanQueuedDuringPassiveScanReplacesIt)
{
    QuvixSensor* sensor = open(sensorConfig());
    ASSERT_NE(sensor, nullptr);
    loop.start();
    ASSERT_TRUE(recorder.waitForCount(LoopEvent::Monitoring, 1));
    BaseScan* passive = sensor->currentScan();
    ASSERT_NE(passive, nullptr);
    EXPECT_TRUE(passive->isPassive());
    // A QPointer becomes null when its object is deleted, so the test can wait for the passive
    // scan's deletion without touching a dangling pointer.
    QPointer<BaseScan> watchedPassive = passive;
    EXPECT_EQ(sensor->scanState(), 0);
    EXPECT_FALSE(sensor->isMeasuring());

    CWScan* scan = newScan(sensor);
    sensor->queueScan(scan);
    ASSERT_TRUE(recorder.waitForCount(LoopEvent::Started, 1));
    const std::vector<LoopEvent> events = recorder.events();
    const auto removed = std::find_if(events.begin(), events.end(), [](const LoopEvent& event) {
        return event.kind == LoopEvent::ToBeRemoved;
    });
    const auto started = std::find_if(events.begin(), events.end(), [](const LoopEvent& event) {
        return event.kind == LoopEvent::Started;
    });
    ASSERT_NE(removed, events.end());
    EXPECT_EQ(removed->scan, passive);
    // The passive scan is given up before the queued scan starts; comparing the positions of the
    // two events in the recorded list checks that order.
    EXPECT_LT(removed - events.begin(), started - events.begin());
    EXPECT_EQ(started->scan, scan);
    EXPECT_TRUE(sensor->isMeasuring());
    // The passive scan is deleted on this thread once its signals are handled.
    EXPECT_TRUE(QTest::qWaitFor([&] { return watchedPassive.isNull(); }, 30000));
    EXPECT_NE(sensor->scanState(), 0);
    ASSERT_TRUE(finishScan(sensor, scan));
}

TEST_F(AcquisitionLoopTest, ScanQueuedBeforeTheFirstPassStartsAtOnce)
{
    CWScan* scan = startWithScan(sensorConfig());
    ASSERT_NE(scan, nullptr);
    QuvixSensor* sensor = loop.sensor();
    ASSERT_TRUE(recorder.waitForCount(LoopEvent::Started, 1));
    ASSERT_TRUE(recorder.waitForCount(LoopEvent::Monitoring, 1));
    EXPECT_EQ(recorder.eventsOf(LoopEvent::Started).front().scan, scan);
    EXPECT_EQ(recorder.eventsOf(LoopEvent::Monitoring).front().scan, scan);
    EXPECT_TRUE(recorder.eventsOf(LoopEvent::ToBeRemoved).empty());
    ASSERT_TRUE(finishScan(sensor, scan));
}

TEST_F(AcquisitionLoopTest, SecondQueuedScanReplacesTheFirstWhileAScanRuns)
{
    CWScan* running = startWithScan(sensorConfig());
    ASSERT_NE(running, nullptr);
    QuvixSensor* sensor = loop.sensor();
    ASSERT_TRUE(recorder.waitForCount(LoopEvent::Started, 1));

    // Held in a QPointer because it is deleted without ever starting: queueing next replaces it in
    // the single pending place.
    QPointer<BaseScan> replaced = new CWScan(sensor, QStringLiteral("replaced"), 20);
    CWScan* next = newScan(sensor);
    sensor->queueScan(replaced);
    sensor->queueScan(next);
    // A measurement scan is not preempted by a queued one.
    ASSERT_TRUE(QTest::qWaitFor([&] { return running->sampleCount(0) >= 3; }, 30000));
    EXPECT_FALSE(running->isFinished());
    EXPECT_EQ(sensor->pendingScan(), next);
    // Deleted on this thread, never started, once the loop's news of the
    // replacement is handled here.
    EXPECT_TRUE(QTest::qWaitFor([&] { return replaced.isNull(); }, 30000));

    ASSERT_TRUE(finishScan(sensor, running));
    ASSERT_TRUE(recorder.waitForCount(LoopEvent::Started, 2));
    const std::vector<LoopEvent> started = recorder.eventsOf(LoopEvent::Started);
    EXPECT_EQ(started[1].scan, next);
    ASSERT_TRUE(finishScan(sensor, next));
}

TEST_F(AcquisitionLoopTest, EnergiesCarryIntoTheNextPassiveScan)
{
    CWScan* scan = startWithScan(sensorConfig());
    ASSERT_NE(scan, nullptr);
    QuvixSensor* sensor = loop.sensor();
    ASSERT_TRUE(QTest::qWaitFor([&] { return scan->sampleCount(0) >= 20; }, 30000));
    ASSERT_TRUE(finishScan(sensor, scan));
    const QVector<QVector<double>> completed = scan->energies();
    ASSERT_FALSE(completed.empty());
    ASSERT_FALSE(completed[0].empty());
    ASSERT_GT(completed[0][0], 0.0);

    // Waits for an update from a scan other than the one just finished, which is the passive scan
    // the loop starts after it.
    ASSERT_TRUE(recorder.waitFor([scan](const std::vector<LoopEvent>& events) {
        return std::any_of(events.begin(), events.end(), [scan](const LoopEvent& event) {
            return event.kind == LoopEvent::Monitoring && event.scan != scan;
        });
    }));
    BaseScan* passive = sensor->currentScan();
    ASSERT_NE(passive, nullptr);
    ASSERT_TRUE(passive->isPassive());
    // Fewer samples than the completed scan, yet at least its energy.
    EXPECT_LT(passive->sampleCount(0), scan->sampleCount(0));
    const QVector<QVector<double>> carried = passive->energies();
    ASSERT_EQ(carried.size(), completed.size());
    for (int i = 0; i < completed[0].size(); ++i)
        EXPECT_GE(carried[0][i], completed[0][i]) << "record " << i;
}

TEST_F(AcquisitionLoopTest, LostSensorEndsTheLoopAndTheThread)
{
    CWScan* scan = startWithScan(sensorConfig());
    ASSERT_NE(scan, nullptr);
    QuvixSensor* sensor = loop.sensor();
    ASSERT_TRUE(QTest::qWaitFor([&] { return scan->sampleCount(0) >= 2; }, 30000));
    // The QPointer becomes null once the loop's thread object is deleted, which is how the end of
    // the thread is seen below.
    QPointer<QThread> thread = loop.thread();

    // Setting the attachment to 0 detaches the sensor with this serial while the loop is reading
    // it.
    control.setAttached(loop.serial().constData(), 0);
    ASSERT_TRUE(recorder.waitForCount(LoopEvent::Disconnected, 1));
    EXPECT_TRUE(QTest::qWaitFor([&] { return thread.isNull(); }, 30000)) << "thread not finished";
    // After the thread is gone, the sensor belongs to the main thread again, so its queued calls
    // there still run.
    EXPECT_EQ(sensor->thread(), QCoreApplication::instance()->thread());
    EXPECT_FALSE(sensor->isConnected());
    EXPECT_TRUE(sensor->disconnectTime().isValid());
    // A USB sensor keeps its scan for a quick return.
    EXPECT_EQ(sensor->currentScan(), scan);
    EXPECT_FALSE(scan->isFinished());
    // Finishing it hands it to the scan registry on this thread (queued).
    sensor->finishCurrentScan();
    EXPECT_TRUE(scan->isFinished());
    EXPECT_EQ(sensor->currentScan(), nullptr);
    const ScanHandler* registry = ScanHandler::getInstance();
    // The handover to the registry is queued, so right after finishCurrentScan the scan is not yet
    // kept; qWaitFor runs the event loop until it is.
    EXPECT_FALSE(registry->keptScans().contains(scan)) << "not queued";
    EXPECT_TRUE(QTest::qWaitFor([&] { return registry->keptScans().contains(scan); }, 30000));
    // Stopping a loop whose thread has already ended still has to succeed.
    ASSERT_TRUE(loop.stop());
}

TEST_F(AcquisitionLoopTest, TimedScanHoldsEverySampleReadAndTheLoad)
{
    QuvixSensor* sensor = open(sensorConfig(), 20);
    ASSERT_NE(sensor, nullptr);
    CWScan* scan = newScan(sensor, 20);
    // Timed for 2 s at 20 ms per sample, so the scan ends by itself after about 100 samples.
    scan->timed = true;
    scan->duration = 2.0;
    loop.start();
    ASSERT_TRUE(recorder.waitForCount(LoopEvent::Monitoring, 1));
    sensor->queueScan(scan);
    ASSERT_TRUE(QTest::qWaitFor([&] { return scan->isFinished(); }, 30000));
    ASSERT_TRUE(finishScan(sensor, scan));

    const std::vector<LoopEvent> started = recorder.eventsOf(LoopEvent::Started);
    const std::vector<LoopEvent> complete = recorder.eventsOf(LoopEvent::Complete);
    ASSERT_EQ(started.size(), 1u);
    ASSERT_EQ(complete.size(), 1u);
    // The difference of the delivered counts stamped on Started and Complete is the number of
    // reads handed out while the scan ran; for example 100 at 20 ms over 2 s. The scan must hold
    // exactly that many.
    const long long handedOut = complete[0].delivered - started[0].delivered;
    EXPECT_GT(handedOut, 50);
    EXPECT_EQ(scan->sampleCount(0), handedOut);

    const double resistance = std::atof(loadResistance);
    const double reactance = std::atof(loadReactance);
    const SeriesCopy real = scan->copySeries(ImpedanceReal, 0, 0, 0);
    const SeriesCopy imaginary = scan->copySeries(ImpedanceImag, 0, 0, 0);
    ASSERT_EQ(static_cast<long long>(real.values.size()), handedOut);
    ASSERT_EQ(imaginary.values.size(), real.values.size());
    for (size_t i = 0; i < real.values.size(); ++i) {
        // The tolerance is relative: 1e-9 of 30 is 3e-8, which allows only rounding and not a
        // different load.
        EXPECT_NEAR(real.values[i], resistance, 1e-9 * std::abs(resistance)) << "sample " << i;
        EXPECT_NEAR(imaginary.values[i], reactance, 1e-9 * std::abs(reactance)) << "sample " << i;
    }
}

TEST_F(AcquisitionLoopTest, ReloadStartedOnTheGuiThreadIsRepeatedOnceByTheLoop)
{
    QuvixSensor* sensor = open(sensorConfig());
    ASSERT_NE(sensor, nullptr);
    loop.start();
    ASSERT_TRUE(recorder.waitForCount(LoopEvent::Monitoring, 1));
    // Counted from here, because opening the sensor and starting monitoring may already reload.
    const int before = control.callCount("ACQ-1", "quvixParameterReload");

    ASSERT_TRUE(sensor->setSelectedHarmonics({2}));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return control.callCount("ACQ-1", "quvixParameterReload") == before + 2; }, 5000));
    const size_t updates = recorder.eventsOf(LoopEvent::Monitoring).size();
    ASSERT_TRUE(recorder.waitForCount(LoopEvent::Monitoring, updates + 2));
    // Two more monitoring updates with no further reload show that the loop repeated the reload
    // once and not on every pass.
    EXPECT_EQ(control.callCount("ACQ-1", "quvixParameterReload"), before + 2);
}

TEST_F(AcquisitionLoopTest, HarmonicChangesWhileTheLoopRecords)
{
    QuvixSensor* sensor = open(sensorConfig());
    ASSERT_NE(sensor, nullptr);
    loop.start();
    ASSERT_TRUE(recorder.waitForCount(LoopEvent::Monitoring, 1));
    // Each change ends the passive scan; the loop builds the next one from
    // the selection while this thread changes it again.
    for (int round = 0; round < 40; ++round)
        ASSERT_TRUE(sensor->setSelectedHarmonics({1 + round % 3}));
    const size_t updates = recorder.eventsOf(LoopEvent::Monitoring).size();
    ASSERT_TRUE(recorder.waitForCount(LoopEvent::Monitoring, updates + 2));
    EXPECT_TRUE(sensor->isConnected());
    EXPECT_EQ(sensor->selectedHarmonics().front(), 1 + 39 % 3);
}

} // namespace
