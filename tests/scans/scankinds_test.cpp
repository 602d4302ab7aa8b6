#include "scans/cwscan.h"
#include "scans/pulseprofilescan.h"
#include "scans/pulsetrendscan.h"
#include "scans/scanlog.h"
#include "scantesthelpers.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <functional>
#include <memory>

using namespace scantest;

struct CwSkipCase {
    int rate;
    int keptOfSix;
};

class CwSkip : public ::testing::TestWithParam<CwSkipCase>
{
};

TEST_P(CwSkip, RateZeroDropsTheFirstThreeSamples)
{
    FakeSensor sensor({13.56}, {1});
    CWScan scan(&sensor, "cw", GetParam().rate);
    scan.start();
    EXPECT_EQ(sensor.calls,
              (QStringList{"holdoff 0", "value 0", "delay 0", QStringLiteral("rate %1").arg(GetParam().rate),
                           QStringLiteral("rate %1").arg(GetParam().rate), "external 0"}));
    for (int i = 0; i < 6; ++i)
        runPass(scan, sensor, sampleFor(sensor, 100.0, 20.0, i), ticksPerMs);
    ASSERT_EQ(scan.sampleCount(0), GetParam().keptOfSix);
    EXPECT_EQ(scan.latestValue(Voltage, 0, 0, 0), 5.0);
    EXPECT_EQ(scan.copySeries(Voltage, 0, 0, 0).values.front(), 6.0 - GetParam().keptOfSix);
    EXPECT_FALSE(scan.isPassive());
    scan.preempt();
    EXPECT_FALSE(scan.isFinished());
}

INSTANTIATE_TEST_SUITE_P(Rates, CwSkip, ::testing::Values(CwSkipCase{0, 3}, CwSkipCase{100, 6}));

namespace {

// Collects the scan log lines while a test runs.
class LogCapture
{
public:
    LogCapture()
    {
        setScanLogSink([this](const QString& line) { lines << line; });
    }
    ~LogCapture() { setScanLogSink({}); }
    QStringList lines;
};

// What every refused configuration shows once started: one configuration
// error, the scan finished, and nothing asked of the sensor.
void expectStartRefused(BaseScan& scan, const FakeSensor& sensor)
{
    QSignalSpy errors(&scan, &BaseScan::errorOcurred);
    scan.start();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors.front().front().toInt(), ScanConfigurationError);
    EXPECT_TRUE(scan.isFinished());
    EXPECT_TRUE(sensor.calls.isEmpty());
}

} // namespace

TEST(PulseTrend, PointsFollowTheMeasuredPeriodAndOnTime)
{
    FakeSensor sensor({13.56}, {1});
    LogCapture log;
    PulseTrendScan scan(&sensor, "pt", {50.0, 50.0}, 1.5, 100.0, 0.0, 50.0, 2.0, 16, {1, 3});
    ASSERT_EQ(scan.dataSets.size(), 2u);
    EXPECT_EQ(scan.trendCount, 2);
    EXPECT_EQ(scan.dataSets[1]->mode, 3);
    EXPECT_EQ(scan.typeText, "Pulse Trend");
    scan.start();
    EXPECT_EQ(log.lines,
              (QStringList{"PULSE Trend; Accumulations :: 16 UseExtTrigger :: 0 Trigger Level :: 1.5 "
                           "Trigger Delay :: 50 Trigger Holdoff :: 90"}));
    EXPECT_EQ(sensor.configuredDelay, 50);
    EXPECT_EQ(sensor.configuredHoldoff, 90);

    // Two samples are dropped while the trends settle; the first already
    // brings the measured pulse (100 µs, on 20 µs), from which every later
    // point is placed.
    const std::vector<double> sample = sampleFor(sensor, 100.0, 20.0);
    for (int i = 0; i < 4; ++i)
        runPass(scan, sensor, sample, ticksPerMs);
    EXPECT_EQ(scan.trendDelays, (QVector<int>{50, 60}));
    runPass(scan, sensor, sample, ticksPerMs);
    runPass(scan, sensor, sample, ticksPerMs);
    EXPECT_EQ(scan.trendDelays, (QVector<int>{50, 60}));
    EXPECT_EQ(scan.trendDelaySteps, (QVector<int>{50, 60}));

    // Each sample went to the trend its delay belongs to; each trend's time
    // advances by the ticks of both samples since its previous one.
    EXPECT_EQ(scan.sampleCount(0), 2);
    EXPECT_EQ(scan.sampleCount(1), 2);
    EXPECT_EQ(scan.dataSets[0]->time, (Series{0.0, 0.002}));
    EXPECT_DOUBLE_EQ(scan.lastDelay, 60.0);

    // A delay that matches no trend lands in the first.
    std::vector<double> stray = sample;
    scan.addData(stray.data(), static_cast<int>(stray.size()), 999.0, ticksPerMs);
    EXPECT_EQ(scan.sampleCount(0), 3);
}

struct TrendTimeCase {
    const char* name;
    QVector<double> values; // µs: mode 0 for every trend
};

class TrendTime : public ::testing::TestWithParam<TrendTimeCase>
{
};

// Whatever the number of trends and however many share one point, each
// data set's time advances by the clock ticks since its own previous sample,
// and every trend gets its samples.
TEST_P(TrendTime, EachSetSpansTheTicksBetweenItsFirstAndLastSample)
{
    FakeSensor sensor({13.56}, {1});
    const QVector<double>& values = GetParam().values;
    PulseTrendScan scan(&sensor, "pt", values, 1.0, 1000.0, 0.0, 0.0, 1.0, 10,
                        QVector<int>(values.size(), 0));
    scan.start();
    std::vector<std::vector<qint64>> clockAtSample(values.size());
    qint64 clock = 0;
    for (int pass = 0; pass < 40; ++pass) {
        const int ticks = ticksPerMs * (10 + pass % 3); // an uneven clock shows a wrong sum
        clock += ticks;
        std::vector<int> counts;
        for (int i = 0; i < values.size(); ++i)
            counts.push_back(scan.sampleCount(i));
        runPass(scan, sensor, sampleFor(sensor), ticks);
        for (int i = 0; i < values.size(); ++i)
            if (scan.sampleCount(i) > counts[static_cast<size_t>(i)])
                clockAtSample[static_cast<size_t>(i)].push_back(clock);
    }
    for (int i = 0; i < values.size(); ++i) {
        const std::vector<qint64>& at = clockAtSample[static_cast<size_t>(i)];
        ASSERT_GE(at.size(), 5u) << "trend " << i;
        EXPECT_NEAR(scan.dataSets[static_cast<size_t>(i)]->lastTime(),
                    static_cast<double>(at.back() - at.front()) / 24e6, 1e-12)
            << "trend " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Trends, TrendTime,
                         ::testing::Values(TrendTimeCase{"OneTrend", {100.0}},
                                           TrendTimeCase{"TwoAtOnePoint", {0.0, 0.0}},
                                           TrendTimeCase{"TwoAtTwoPoints", {100.0, 300.0}},
                                           TrendTimeCase{"ThreeTrends", {100.0, 300.0, 500.0}},
                                           TrendTimeCase{"ThreeTwoSharingAPoint", {100.0, 100.0, 500.0}}),
                         [](const ::testing::TestParamInfo<TrendTimeCase>& info) {
                             return std::string(info.param.name);
                         });

struct MissingPulseCase {
    const char* name;
    int mode;
    double period;
    double onTime;
    const char* reason; // empty: the trend is placed and its samples kept
};

class MissingPulse : public ::testing::TestWithParam<MissingPulseCase>
{
};

// A percentage point is placed only on the pulse the sensor measures: one
// it does not report refuses the scan, naming the trend and what it lacks,
// and keeps no sample.
TEST_P(MissingPulse, PercentageModesNeedTheMeasuredQuantity)
{
    const MissingPulseCase& c = GetParam();
    FakeSensor sensor({13.56}, {1});
    PulseTrendScan scan(&sensor, "pt", {20.0, 30.0}, 1.0, 100.0, 0.0, 0.0, 1.0, 10, {0, c.mode});
    QSignalSpy errors(&scan, &BaseScan::errorOcurred);
    scan.start();
    for (int pass = 0; pass < 6 && !scan.isFinished(); ++pass)
        runPass(scan, sensor, sampleFor(sensor, c.period, c.onTime), ticksPerMs);
    if (QString(c.reason).isEmpty()) {
        EXPECT_TRUE(errors.isEmpty());
        EXPECT_FALSE(scan.isFinished());
        EXPECT_GT(scan.sampleCount(1), 0);
        EXPECT_TRUE(scan.refusalReason().isEmpty());
        return;
    }
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors.front().front().toInt(), ScanConfigurationError);
    EXPECT_TRUE(scan.isFinished());
    EXPECT_TRUE(scan.refusalReason().startsWith(c.reason)) << scan.refusalReason().toStdString();
    EXPECT_EQ(scan.sampleCount(0) + scan.sampleCount(1), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, MissingPulse,
    ::testing::Values(
        MissingPulseCase{"PeriodWithout", 1, 0.0, 0.0, "Trend 2 (Period 30 %) needs the pulse period"},
        MissingPulseCase{"OnTimeWithout", 2, 0.0, 0.0, "Trend 2 (On Time 30 %) needs the pulse on time"},
        MissingPulseCase{"OnTimeWithPeriodOnly", 2, 100.0, 0.0,
                         "Trend 2 (On Time 30 %) needs the pulse on time"},
        MissingPulseCase{"OffTimeWithout", 3, 0.0, 0.0, "Trend 2 (Off Time 30 %) needs the pulse period"},
        MissingPulseCase{"OffTimeWithPeriodOnly", 3, 100.0, 0.0,
                         "Trend 2 (Off Time 30 %) needs the pulse on time"},
        MissingPulseCase{"PeriodMeasured", 1, 100.0, 20.0, ""},
        MissingPulseCase{"OffTimeMeasured", 3, 100.0, 20.0, ""},
        MissingPulseCase{"TimeNeedsNoPulse", 0, 0.0, 0.0, ""}),
    [](const ::testing::TestParamInfo<MissingPulseCase>& info) { return std::string(info.param.name); });

// The first samples come before the sensor reports the pulse: the points
// they were taken at were guessed, and none of them is kept.
TEST(PulseTrend, KeepsNoSampleTakenAtAGuessedPoint)
{
    FakeSensor sensor({13.56}, {1});
    PulseTrendScan scan(&sensor, "pt", {90.0, 50.0}, 1.0, 1000.0, 0.0, 0.0, 1.0, 10, {2, 2});
    scan.start();
    // Guessed on time: half the given period, so 450 and 250 µs.
    const std::vector<double> unmeasured = sampleFor(sensor, 0.0, 0.0, 1.0);
    runPass(scan, sensor, unmeasured, ticksPerMs);
    EXPECT_EQ(scan.trendDelays, (QVector<int>{450, 250}));
    // From here on the sensor reports 1000/400 µs: 360 and 200 µs. The
    // sample still reported at 250 µs is not kept, nor any other at a guess.
    const std::vector<double> measured = sampleFor(sensor, 1000.0, 400.0, 2.0);
    for (int pass = 0; pass < 8; ++pass)
        runPass(scan, sensor, measured, ticksPerMs);
    EXPECT_EQ(scan.trendDelays, (QVector<int>{360, 200}));
    for (int trend = 0; trend < 2; ++trend) {
        const Series voltage = scan.copySeries(Voltage, 0, 0, trend).values;
        ASSERT_FALSE(voltage.empty());
        EXPECT_EQ(voltage, Series(voltage.size(), 2.0)) << "trend " << trend;
    }
    // A late sample reported at a guessed point is not kept either.
    const int kept = scan.sampleCount(0) + scan.sampleCount(1);
    std::vector<double> late = measured;
    scan.addData(late.data(), static_cast<int>(late.size()), 450.0, ticksPerMs);
    EXPECT_EQ(scan.sampleCount(0) + scan.sampleCount(1), kept);
}

struct EdgePointCase {
    const char* name;
    double stepsPerMicrosecond;
    double period; // µs, as the sensor measures it
    double onTime;
    int mode;
    double value;
    int steps;     // the delay sent to the sensor
    int shownTime; // µs, as the tab shows the point
};

class EdgePoint : public ::testing::TestWithParam<EdgePointCase>
{
};

// A point lies on the delay step nearest to it; one placed by a share of
// the on or off time lies inside that phase even where its edge falls
// between two steps (the pulse is on while less than the on time has passed).
TEST_P(EdgePoint, LiesOnTheNearestStepInsideThePhaseItNames)
{
    const EdgePointCase& c = GetParam();
    FakeSensor sensor({13.56}, {1}, 1, c.stepsPerMicrosecond);
    PulseTrendScan scan(&sensor, "pt", {c.value}, 1.0, c.period, 0.0, 0.0, 1.0, 10, {c.mode});
    scan.start();
    // The first pass brings the measured pulse; the second is placed on it.
    for (int pass = 0; pass < 2; ++pass)
        runPass(scan, sensor, sampleFor(sensor, c.period, c.onTime), ticksPerMs);
    EXPECT_EQ(sensor.configuredDelay, c.steps);
    EXPECT_EQ(scan.trendDelaySteps, QVector<int>{c.steps});
    EXPECT_EQ(scan.trendTime(0), c.shownTime);
}

// 34.764706 steps per µs: the on phase of a 1000 µs / 400 µs pulse ends
// between steps 13905 (399.975 µs) and 13906 (400.003 µs), its period
// between 34764 and 34765. At one step per µs the edges fall on steps.
constexpr double fineSteps = 1.0 / (1.0 / 34764706.0 * 1e6);
INSTANTIATE_TEST_SUITE_P(
    Edges, EdgePoint,
    ::testing::Values(EdgePointCase{"OnTimeZero", fineSteps, 1000.0, 400.0, 2, 0.0, 0, 0},
                      EdgePointCase{"OnTimeFull", fineSteps, 1000.0, 400.0, 2, 100.0, 13905, 400},
                      EdgePointCase{"OffTimeZero", fineSteps, 1000.0, 400.0, 3, 0.0, 13906, 400},
                      EdgePointCase{"OffTimeFull", fineSteps, 1000.0, 400.0, 3, 100.0, 34764, 1000},
                      EdgePointCase{"TimeAtTheOffEdge", fineSteps, 1000.0, 400.0, 0, 400.0, 13906, 400},
                      EdgePointCase{"PeriodShareAtTheOffEdge", fineSteps, 1000.0, 400.0, 1, 40.0, 13906, 400},
                      EdgePointCase{"TimeNearerTheStepAbove", fineSteps, 1000.0, 400.0, 0, 600.0, 20859, 600},
                      EdgePointCase{"TimeNearerTheStepBelow", fineSteps, 1000.0, 400.0, 0, 360.0, 12515, 360},
                      EdgePointCase{"WholeStepOnTimeZero", 1.0, 100.0, 20.0, 2, 0.0, 0, 0},
                      EdgePointCase{"WholeStepOnTimeFull", 1.0, 100.0, 20.0, 2, 100.0, 19, 19},
                      EdgePointCase{"WholeStepOffTimeZero", 1.0, 100.0, 20.0, 3, 0.0, 20, 20},
                      EdgePointCase{"WholeStepOffTimeFull", 1.0, 100.0, 20.0, 3, 100.0, 99, 99},
                      EdgePointCase{"WholeStepOnTimeShare", 1.0, 100.0, 20.0, 2, 50.0, 10, 10}),
    [](const ::testing::TestParamInfo<EdgePointCase>& info) { return std::string(info.param.name); });

TEST(PulseTrend, MismatchedTrendListsAreRefused)
{
    for (const auto& [values, modes] :
         std::vector<std::pair<QVector<double>, QVector<int>>>{{{1.0, 2.0}, {0}}, {{}, {}}, {{1.0}, {}}}) {
        FakeSensor sensor({13.56}, {1});
        PulseTrendScan scan(&sensor, "pt", values, 1.0, 100.0, 0.0, 0.0, 1.0, 1, modes);
        EXPECT_EQ(scan.dataSets.size(), 1u);
        ASSERT_NO_FATAL_FAILURE(expectStartRefused(scan, sensor));
        std::vector<double> sample = sampleFor(sensor);
        scan.preSample(0, 0.0); // a loop pass before it is collected does no harm
        EXPECT_TRUE(sensor.calls.isEmpty());
    }
}

TEST(PulseProfile, SweepsFromStartPastTheEndThenFinishes)
{
    FakeSensor sensor({13.56}, {1});
    LogCapture log;
    // The window on the time axis: the sensor sweeps 0 to 10 µs.
    PulseProfileScan scan(&sensor, "pp", 2.0, 20.0, 0.5, 10.5, 2.0, 8, 0.5);
    EXPECT_EQ(scan.timeAxisText, "time (us)");
    scan.start();
    EXPECT_EQ(log.lines.size(), 1);
    EXPECT_TRUE(log.lines.front().startsWith("PULSE PROFILE; Accumulations :: 8 UseExtTrigger :: 0"));
    EXPECT_EQ(sensor.configuredHoldoff, 18);
    const std::vector<double> sample = sampleFor(sensor);
    int passes = 0;
    while (!scan.isFinished() && passes < 100) {
        runPass(scan, sensor, sample, ticksPerMs);
        ++passes;
    }
    EXPECT_EQ(passes, 8); // one dropped, then 0, 2, ... 12
    EXPECT_EQ(scan.dataSets.front()->time, (Series{0.5, 2.5, 4.5, 6.5, 8.5, 10.5, 12.5}));
}

// The sensor leaves after some passes and returns while the sweep runs: the
// loop starts the scan again, and the sweep goes on from the delay it had
// reached, the sensor set up anew for it.
class ProfileResume : public ::testing::TestWithParam<int>
{
};

TEST_P(ProfileResume, EveryDelayOnceAscendingToTheWindowsEnd)
{
    FakeSensor sensor({13.56}, {1});
    PulseProfileScan scan(&sensor, "pp", 2.0, 20.0, 0.5, 10.5, 2.0, 8, 0.5);
    scan.start();
    const std::vector<double> sample = sampleFor(sensor);
    for (int pass = 0; pass < GetParam(); ++pass)
        runPass(scan, sensor, sample, ticksPerMs);
    ASSERT_FALSE(scan.isFinished());
    const int reachedDelay = sensor.configuredDelay;

    scan.resumeAfterReconnect();
    ASSERT_FALSE(scan.isStarted());
    scan.start();
    EXPECT_EQ(sensor.configuredDelay, reachedDelay);
    int passes = 0;
    while (!scan.isFinished() && passes < 100) {
        runPass(scan, sensor, sample, ticksPerMs);
        ++passes;
    }
    EXPECT_EQ(scan.dataSets.front()->time, (Series{0.5, 2.5, 4.5, 6.5, 8.5, 10.5, 12.5}));
}

// Passes before the pull: during the dropped first sample, after it, mid-sweep
// and at the last delay.
INSTANTIATE_TEST_SUITE_P(PulseProfile, ProfileResume, ::testing::Values(0, 1, 4, 7));

// A window that begins before the trigger is swept one period later; the
// file keeps the window asked for, and the hold-off stays within the period.
TEST(PulseProfile, AWindowBeforeTheTriggerKeepsItsBoundsAndAHoldoffWithinThePeriod)
{
    FakeSensor sensor({13.56}, {1}, 1, 2.0); // 2 delay steps per µs
    const double period = 1000.0;
    PulseProfileScan scan(&sensor, "pp", 2.0, 0.9 * period, -100.0, 200.0, 100.0, 8, -period);
    scan.start();
    EXPECT_LE(sensor.configuredHoldoff, period * 2.0);
    EXPECT_EQ(sensor.configuredDelay, 1800); // 900 µs
    const std::vector<double> sample = sampleFor(sensor);
    while (!scan.isFinished())
        runPass(scan, sensor, sample, ticksPerMs);
    EXPECT_EQ(scan.dataSets.front()->time, (Series{-100.0, 0.0, 100.0, 200.0, 300.0}));
    EXPECT_DOUBLE_EQ(scan.startTime, -100.0);
    EXPECT_DOUBLE_EQ(scan.endTime, 200.0);
    EXPECT_LE(scan.triggerHoldoff, period * 2.0);
}

TEST(PulseProfile, FractionalStepsUseTheReportedDelay)
{
    FakeSensor sensor({13.56}, {1}, 1, 4.0); // 4 delay steps per µs
    PulseProfileScan scan(&sensor, "pp", 2.0, 20.0, 0.0, 1.0, 0.3, 8, 0.0);
    scan.start();
    const std::vector<double> sample = sampleFor(sensor);
    while (!scan.isFinished())
        runPass(scan, sensor, sample, ticksPerMs);
    // Steps of 1.2 configure 0, 1, 2, 3 and 4 (4.8 is past the end of 4); the
    // axis is the reported delay in µs.
    EXPECT_EQ(scan.dataSets.front()->time, (Series{0.0, 0.25, 0.5, 0.75, 1.0}));
}

TEST(PulseProfile, StepNotAboveZeroIsRefused)
{
    for (double step : {0.0, -1.0}) {
        FakeSensor sensor({13.56}, {1});
        PulseProfileScan scan(&sensor, "pp", 2.0, 20.0, 0.0, 10.0, step, 8, 0.0);
        ASSERT_NO_FATAL_FAILURE(expectStartRefused(scan, sensor));
    }
}

// The ceiling on stored data, reached in each kind, takes the data-limit path.
struct LimitCase {
    const char* name;
    std::function<std::unique_ptr<BaseScan>(FakeSensor*)> make;
};

class DataLimit : public ::testing::TestWithParam<LimitCase>
{
};

TEST_P(DataLimit, EndsTheScanKeepingWhatWasStored)
{
    FakeSensor sensor({13.56, 2.0}, {2, 1});
    std::unique_ptr<BaseScan> scan = GetParam().make(&sensor);
    scan->start();
    size_t perSample = 0;
    for (const auto& set : scan->dataSets)
        perSample = std::max(perSample, set->doublesPerSample());
    scan->setStorageLimit(static_cast<qint64>(5 * perSample * sizeof(double)));
    QSignalSpy errors(scan.get(), &BaseScan::errorOcurred);
    QSignalSpy stopped(scan.get(), &BaseScan::acquisitionStopped);
    const std::vector<double> sample = sampleFor(sensor);
    for (int i = 0; i < 40 && !scan->isFinished(); ++i)
        runPass(*scan, sensor, sample, ticksPerMs);
    EXPECT_TRUE(scan->dataLimitReached);
    EXPECT_TRUE(scan->isFinished());
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors.front().front().toInt(), ScanDataLimitError);
    EXPECT_EQ(stopped.size(), 1);
    int stored = 0;
    for (int i = 0; i < scan->trendCount; ++i)
        stored += scan->sampleCount(i);
    EXPECT_EQ(stored, 5);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, DataLimit,
    ::testing::Values(
        LimitCase{"ContinuousWave", [](FakeSensor* s) { return std::make_unique<CWScan>(s, "cw", 100); }},
        LimitCase{"PulseTrend",
                  [](FakeSensor* s) {
                      return std::make_unique<PulseTrendScan>(s, "pt", QVector<double>{10.0, 20.0}, 1.0,
                                                              100.0, 0.0, 0.0, 1.0, 1, QVector<int>{0, 0});
                  }},
        LimitCase{"PulseProfile",
                  [](FakeSensor* s) {
                      return std::make_unique<PulseProfileScan>(s, "pp", 1.0, 20.0, 0.0, 1000.0, 1.0, 1, 0.0);
                  }}),
    [](const auto& info) { return std::string(info.param.name); });
