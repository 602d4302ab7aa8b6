// Pulse-trend scans on the stand-in USB sensor's acquisition loop: a trend
// placed by a share of the pulse samples the point the measured pulse gives,
// or, where the sensor measures no pulse, is refused with its reason.
#include "acq_sensorloop.h"
#include "scans/parameternames.h"
#include "scans/pulsetrendscan.h"
#include "scans/scanhandler.h"
#include "scans/scanhold.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace {

// A 1000 µs pulse, on for 400 µs: 100 V on, 2 V off.
QByteArray pulsedSensor(bool pulseMonitor)
{
    return QByteArray("[sensor]\nserial = PT-1\nfrequency = 13560000 1 50 0 100\n"
                      "pulsePeriod = 1000\npulseOnTime = 400\npulseMonitor = ") +
           (pulseMonitor ? "yes" : "no") + "\n";
}

struct PlacingCase {
    const char* name;
    bool pulseMonitor;
    int mode;
    double value;
    int point;           // µs, where the trend samples
    bool onPhase;        // the pulse is on there
    const char* refusal; // empty: the scan runs
};

class PulsePlacing : public ::testing::TestWithParam<PlacingCase>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(control.isComplete());
        ASSERT_TRUE(loadUsbSensorLibrary());
    }

    UsbSimControl control;
    LoopRecorder recorder;
    SensorLoop loop{control};
};

TEST_P(PulsePlacing, PointsComeFromTheMeasuredPulseOrTheScanIsRefused)
{
    const PlacingCase& c = GetParam();
    ASSERT_EQ(control.configure(pulsedSensor(c.pulseMonitor).constData()), 1);
    QuvixSensor* sensor = loop.open(20);
    ASSERT_NE(sensor, nullptr);
    // As the sensor handler does on connection: the sensor's memory tells.
    EXPECT_EQ(sensor->refreshPulseMonitorMode(), c.pulseMonitor ? 1 : 0);
    recorder.attach(sensor, [this] { return loop.delivered(); });

    // The given period is the tab's default 10 kHz: a point placed on it
    // would lie elsewhere in this pulse.
    auto* scan =
        new PulseTrendScan(sensor, QStringLiteral("pt"), {c.value}, 50.0, 100.0, 0.0, 0.0, 0.0, 10, {c.mode});
    QSignalSpy errors(scan, &BaseScan::errorOcurred);
    // The registry frees a refused scan once it completes; held, as a tab
    // holds its scan, it stays to be read.
    const ScanHold hold(*ScanHandler::getInstance(), scan);
    sensor->queueScan(scan);
    loop.start();

    if (*c.refusal) {
        ASSERT_TRUE(recorder.waitFor([scan](const std::vector<LoopEvent>& events) {
            return std::any_of(events.begin(), events.end(), [scan](const LoopEvent& event) {
                return event.kind == LoopEvent::Complete && event.scan == scan;
            });
        }));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !errors.isEmpty(); }, 30000));
        EXPECT_EQ(errors.front().front().toInt(), ScanConfigurationError);
        EXPECT_TRUE(scan->refusalReason().startsWith(c.refusal)) << scan->refusalReason().toStdString();
        EXPECT_EQ(scan->sampleCount(0), 0);
        return;
    }
    ASSERT_TRUE(QTest::qWaitFor([scan] { return scan->sampleCount(0) >= 8; }, 30000));
    EXPECT_EQ(scan->trendTime(0), c.point);
    // Every kept sample, the first included, was taken at that point.
    for (double volts : scan->copySeries(Voltage, 0, 0, 0).values)
        EXPECT_EQ(volts > 50.0, c.onPhase) << volts << " V";
    EXPECT_TRUE(errors.isEmpty());
    sensor->stopScan();
}

INSTANTIATE_TEST_SUITE_P(
    Modes, PulsePlacing,
    ::testing::Values(PlacingCase{"Period60Monitored", true, 1, 60.0, 600, false, ""},
                      PlacingCase{"OnTime90Monitored", true, 2, 90.0, 360, true, ""},
                      PlacingCase{"OffTime50Monitored", true, 3, 50.0, 700, false, ""},
                      PlacingCase{"Period60Unmonitored", false, 1, 60.0, 0, false,
                                  "Trend 1 (Period 60 %) needs the pulse period"},
                      PlacingCase{"OnTime90Unmonitored", false, 2, 90.0, 0, false,
                                  "Trend 1 (On Time 90 %) needs the pulse on time"},
                      PlacingCase{"OffTime50Unmonitored", false, 3, 50.0, 0, false,
                                  "Trend 1 (Off Time 50 %) needs the pulse period"},
                      PlacingCase{"TimeNeedsNoMonitoring", false, 0, 100.0, 100, true, ""},
                      // The on phase ends, and the period too, between two delay steps.
                      PlacingCase{"OnTime0Monitored", true, 2, 0.0, 0, true, ""},
                      PlacingCase{"OnTime100Monitored", true, 2, 100.0, 400, true, ""},
                      PlacingCase{"OffTime0Monitored", true, 3, 0.0, 400, false, ""},
                      PlacingCase{"OffTime100Monitored", true, 3, 100.0, 1000, false, ""},
                      PlacingCase{"TimeAtTheOffEdge", false, 0, 400.0, 400, false, ""}),
    [](const ::testing::TestParamInfo<PlacingCase>& info) { return std::string(info.param.name); });

} // namespace
