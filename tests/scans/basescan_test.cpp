/*
 * Tests BaseScan by building scans on a FakeSensor and feeding them samples through runPass, each
 * with a tick step from the sensor. A ManualClock stands in for the host clock wherever elapsed
 * time, duration or a reconnect gap matters. The steps the scan sends to the sensor are read back
 * from the sensor's calls list. Passive scans trim old samples themselves, so tests that count or
 * number samples turn passive off first. The checks cover construction, timing, queries, trimmed
 * copies and the storage limit.
 */
#include "scans/basescan.h"

#include "scans/cwscan.h"
#include "scans/quantitytree.h"
#include "scantesthelpers.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTreeWidgetItem>

#include <memory>

using namespace scantest;

namespace {

class BaseScanTest : public ::testing::Test
{
protected:
    // Three frequencies whose second has a harmonic count of 0. The construction test expects only
    // the other two to become records.
    FakeSensor sensor{{13.56, 27.12, 2.0}, {2, 0, 1}};
};

} // namespace

TEST_F(BaseScanTest, ConstructionTakesTheSensorsEnabledFrequencies)
{
    sensor.setNickname("chamber");
    sensor.setReportRate(250);
    sensor.calls.clear();
    BaseScan scan(&sensor, "Default");
    ASSERT_EQ(scan.dataSets.size(), 1u);
    EXPECT_EQ(scan.trendCount, 1);
    const TrendDataSet& set = *scan.dataSets.front();
    ASSERT_EQ(set.records.size(), 2u);
    EXPECT_DOUBLE_EQ(set.records[0]->frequencyMHz, 13.56);
    EXPECT_EQ(set.records[0]->harmonicCount, 2);
    EXPECT_DOUBLE_EQ(set.records[1]->frequencyMHz, 2.0);
    EXPECT_EQ(set.records[1]->harmonicCount, 1);
    EXPECT_EQ(scan.serialNumber, "A123");
    EXPECT_EQ(scan.nickname, "chamber");
    // The averages come from the sensor's report rate, 250 here.
    EXPECT_EQ(scan.averages, 250);
    EXPECT_EQ(scan.typeText, "Passive");
    EXPECT_EQ(scan.timeAxisText, "time (s)");
    EXPECT_TRUE(scan.isPassive());
    EXPECT_TRUE(scan.isWaitingForTrigger());
    EXPECT_FALSE(scan.isStarted());
    EXPECT_NE(scan.created.timeSpec(), Qt::LocalTime); // the offset is fixed at creation

    // A sensor step of 0.0 gives the scan a timeStep of 1.0, while 40.0 is kept as it is.
    FakeSensor noSteps({13.56}, {1}, 1, 0.0);
    EXPECT_EQ(BaseScan(&noSteps, "x").timeStep, 1.0);
    FakeSensor fine({13.56}, {1}, 1, 40.0);
    EXPECT_EQ(BaseScan(&fine, "x").timeStep, 40.0);
}

TEST_F(BaseScanTest, StartResetsTheTriggerAndSetsTheRate)
{
    BaseScan scan(&sensor, "Default");
    scan.averages = 50;
    scan.start();
    EXPECT_TRUE(scan.isStarted());
    // Start sends holdoff, value and delay resets in this order, then the rate taken from
    // averages.
    EXPECT_EQ(sensor.calls, (QStringList{"holdoff 0", "value 0", "delay 0", "rate 50"}));
}

TEST_F(BaseScanTest, PassiveScanKeepsFiveToTenSeconds)
{
    BaseScan scan(&sensor, "Default");
    scan.start();
    const std::vector<double> sample = sampleFor(sensor);
    // 120 samples 0.1 s apart: the first lies at 0, so the last lies at 11.9. After every sample
    // the trimmed window must stay within 10 s.
    for (int i = 0; i < 120; ++i) {
        runPass(scan, sensor, sample, 100 * ticksPerMs);
        const TrendDataSet& set = *scan.dataSets.front();
        ASSERT_LE(set.lastTime() - set.firstTime(), 10.0 + 1e-9) << "sample " << i;
    }
    const TrendDataSet& set = *scan.dataSets.front();
    const double span = set.lastTime() - set.firstTime();
    EXPECT_GE(span, 5.0 - 1e-9);
    EXPECT_LE(span, 10.0 + 1e-9);
    // Trimming removes samples only from the front, so the newest sample keeps its time.
    EXPECT_NEAR(set.lastTime(), 11.9, 1e-9);
}

struct TimedCase {
    int averages;
    double finishesAfterSeconds;
};

class TimedScan : public ::testing::TestWithParam<TimedCase>
{
};

TEST_P(TimedScan, FinishesAtTheFirstSampleAfterDurationAndGrace)
{
    FakeSensor sensor({13.56}, {1});
    ManualClock clock;
    CWScan scan(&sensor, "timed", GetParam().averages);
    scan.setClock(clock.function());
    scan.timed = true;
    scan.duration = 10.0;
    scan.start();
    const std::vector<double> sample = sampleFor(sensor);
    double finishedAt = -1.0;
    for (int step = 1; step <= 150 && finishedAt < 0; ++step) {
        // Host time and sensor ticks advance together by 100 ms, so step / 10 is the time in
        // seconds.
        clock.now += 100;
        runPass(scan, sensor, sample, 100 * ticksPerMs);
        if (scan.isFinished())
            finishedAt = step / 10.0;
    }
    EXPECT_NEAR(finishedAt, GetParam().finishesAfterSeconds, 1e-9);
    // elapsedAtStop is in milliseconds: 10.6 s gives 10600.
    EXPECT_EQ(scan.elapsedAtStop, static_cast<int>(finishedAt * 1000));
}

// With 2000 averages there is no grace, yet the end comes at 10.1, the first sample past 10 s.
// With 500 averages the first ending sample is 10.6.
INSTANTIATE_TEST_SUITE_P(Averages, TimedScan, ::testing::Values(TimedCase{500, 10.6}, TimedCase{2000, 10.1}));

TEST_F(BaseScanTest, PollIntervalAndTexts)
{
    BaseScan scan(&sensor, "Default");
    // Every pair fits averages / 2 + 1 in integer division: 200 gives 101 and 1001 gives 501. Both
    // 0 and 1 give 1.
    for (const auto& [averages, interval] :
         std::vector<std::pair<int, int>>{{0, 1}, {1, 1}, {200, 101}, {1001, 501}}) {
        scan.averages = averages;
        EXPECT_EQ(scan.pollInterval(), interval) << averages;
    }
    // Before start, and with no duration set, both texts are N/A.
    EXPECT_EQ(scan.elapsedText(), "N/A");
    EXPECT_EQ(scan.durationText(), "N/A");

    ManualClock clock;
    scan.setClock(clock.function());
    scan.timed = true;
    scan.duration = 12.5;
    scan.start();
    // 3999 ms shows as 3: whole seconds, cut rather than rounded.
    clock.now += 3999;
    EXPECT_EQ(scan.elapsedText(), "3");
    EXPECT_EQ(scan.durationText(), "12.5");
}

// The step across a return is the host's time from the last sample before
// to the first after, whatever step the sensor reports for it (a new
// connection's first step is 0, a restarted sensor's clock begins anew).
TEST_F(BaseScanTest, StepAcrossAReturnIsTheTimeBetweenItsSamplesEvenBeyondThirtyTwoBits)
{
    ManualClock clock;
    BaseScan scan(&sensor, "Default");
    scan.setClock(clock.function());
    scan.passive = false; // no trimming
    scan.start();
    const std::vector<double> sample = sampleFor(sensor);
    runPass(scan, sensor, sample, 0);
    clock.now += 1000;
    runPass(scan, sensor, sample, 1000 * ticksPerMs);
    clock.now += 3600 * 1000 + 250; // one hour away: 8.64e10 ticks
    // The scan comes back neither started nor finished, so start must be called again before new
    // samples count.
    scan.resumeAfterReconnect();
    EXPECT_FALSE(scan.isStarted());
    EXPECT_FALSE(scan.isFinished());
    scan.start();
    // This sample's tick step is 0, but the step recorded is the host's 3600.25 s since the last
    // sample.
    runPass(scan, sensor, sample, 0);
    clock.now += 1000;
    runPass(scan, sensor, sample, 1000 * ticksPerMs);
    const Series& time = scan.dataSets.front()->time;
    ASSERT_EQ(time.size(), 4u);
    EXPECT_NEAR(time[2] - time[1], 3600.25, 1e-6);
    // The gap is counted once; the next step is the sensor's 1 s again.
    EXPECT_NEAR(time[3] - time[2], 1.0, 1e-9) << "once";
}

// A scan resumed after its sensor returned runs on its own clock, so a timed
// scan ends on time, the gap included.
TEST_F(BaseScanTest, ResumedTimedScanKeepsItsClock)
{
    ManualClock clock;
    CWScan timed(&sensor, "timed", 2000); // no grace beyond the duration
    timed.setClock(clock.function());
    timed.timed = true;
    timed.duration = 10.0;
    timed.start();
    clock.now += 6000;
    clock.now += 3000; // the sensor is away
    timed.resumeAfterReconnect();
    timed.start();
    // The 3000 ms while the sensor was away count as elapsed: 6000 + 3000.
    EXPECT_EQ(timed.elapsedMilliseconds(), 9000);
    clock.now += 1001;
    // checkDuration ends the scan without a sample. 10001 ms is past the 10 s duration and is
    // recorded as the stop time.
    timed.checkDuration();
    EXPECT_TRUE(timed.isFinished());
    EXPECT_EQ(timed.elapsedAtStop, 10001);
}

TEST_F(BaseScanTest, FiveValuesReadAsSevenWithoutReadingPastThem)
{
    FakeSensor bare({13.56}, {0});
    BaseScan scan(&bare, "Default");
    scan.dataSets.front()->addRecord(13.56, 0); // layout of 4: frequency, power, period, on time
    // The buffer holds exactly five doubles, so any read past the count would leave it. The pulse
    // period, the third value, must still land in its place.
    std::unique_ptr<double[]> five(new double[5]{13.56, 1.0, 100.0, 25.0, 9.0});
    scan.addData(five.get(), 5, 0.0, 0);
    ASSERT_EQ(scan.sampleCount(0), 1);
    EXPECT_DOUBLE_EQ(scan.dataSets.front()->pulsePeriod[0], 100.0);
    scan.addData(five.get(), 0, 0.0, 0); // nothing delivered
    EXPECT_EQ(scan.sampleCount(0), 1);
}

TEST_F(BaseScanTest, QueriesAreEmptyOrZeroWithoutData)
{
    BaseScan scan(&sensor, "Default");
    EXPECT_EQ(scan.latestValue(Voltage, 0, 0, 0), 0.0);
    EXPECT_EQ(scan.latestValue(Voltage, 0, 0, 5), 0.0);
    EXPECT_TRUE(BaseScan::series(&scan, 0, 0, 0).empty());
    EXPECT_TRUE(BaseScan::seriesFrom(&scan, 0, 0, 1.0, -1).empty());
    EXPECT_EQ(scan.sampleCount(3), 0);
}

TEST_F(BaseScanTest, LatestValuesAndHarmonicQueries)
{
    BaseScan scan(&sensor, "Default");
    scan.start();
    runPass(scan, sensor, sampleFor(sensor, 100.0, 20.0, 10.0), 0);
    runPass(scan, sensor, sampleFor(sensor, 100.0, 20.0, 12.0), 24000000);
    EXPECT_DOUBLE_EQ(scan.latestValue(Voltage, 0, 1, 0), 12.0);
    EXPECT_DOUBLE_EQ(scan.latestValue(PulseDutyCycle, 0, 0, 0), 20.0);
    EXPECT_EQ(BaseScan::series(&scan, 0, 0, 0), (std::vector<double>{12.0, 12.0}));
    EXPECT_EQ(BaseScan::seriesFrom(&scan, 0, 1, 0.0, 0), (std::vector<double>{10.0}));
}

TEST_F(BaseScanTest, CopiesOnlyTheNewerSamplesAcrossTrims)
{
    BaseScan scan(&sensor, "Default");
    scan.passive = false; // trimmed by hand below
    scan.start();
    for (int i = 0; i < 5; ++i)
        runPass(scan, sensor, sampleFor(sensor, 100.0, 20.0, i), 24000000);
    SeriesCopy all = scan.copySeries(Voltage, 0, 0, 0);
    EXPECT_EQ(all.firstSampleNumber, 0);
    EXPECT_EQ(all.values, (Series{0, 1, 2, 3, 4}));
    EXPECT_EQ(all.time, (Series{0, 1, 2, 3, 4}));

    // The number after the last sample copied: 0 + 5 gives 5. A later copy from it returns only
    // what arrived since.
    const qint64 next = all.firstSampleNumber + static_cast<qint64>(all.time.size());
    for (int i = 5; i < 13; ++i)
        runPass(scan, sensor, sampleFor(sensor, 100.0, 20.0, i), 24000000);
    const SeriesCopy newer = scan.copySeries(Voltage, 0, 0, 0, next);
    EXPECT_EQ(newer.firstSampleNumber, 5);
    EXPECT_EQ(newer.values, (Series{5, 6, 7, 8, 9, 10, 11, 12}));
    EXPECT_EQ(newer.time.front(), 5.0);

    // Trimming keeps the numbers: sample 7 is still number 7.
    scan.trimWindow(10, 5);
    // Trimming to a 5 s window ending at 12 keeps samples 7 to 12. Asking from number 0 therefore
    // starts at the first one kept.
    const SeriesCopy fromTrimmed = scan.copySeries(Voltage, 0, 0, 0, 0);
    EXPECT_EQ(fromTrimmed.firstSampleNumber, 7);
    EXPECT_EQ(fromTrimmed.values, (Series{7, 8, 9, 10, 11, 12}));
    // Asking from the last number gives just that sample, and asking from past the end gives
    // nothing.
    EXPECT_EQ(scan.copySeries(Voltage, 0, 0, 0, 12).values, (Series{12}));
    EXPECT_TRUE(scan.copySeries(Voltage, 0, 0, 0, 1000).values.empty());
    EXPECT_TRUE(scan.copySeries(Power, 0, 0, 4).time.empty());
}

TEST_F(BaseScanTest, EnergiesAndIonFluxFactorsReachEveryDataSet)
{
    BaseScan scan(&sensor, "Default");
    scan.setInitialEnergies({{1.5, 2.5}});
    EXPECT_EQ(scan.energies(), (QVector<QVector<double>>{{1.5, 2.5}}));
    // Resetting zeroes each energy but keeps two values per frequency.
    scan.resetEnergy();
    EXPECT_EQ(scan.energies(), (QVector<QVector<double>>{{0.0, 0.0}}));
    // The third factor becomes the electrode area on the scan and on each record.
    scan.setIonFluxFactors(2.0, 3.0, 4.0);
    EXPECT_EQ(scan.dataSets.front()->records[1]->electrodeArea, 4.0);
    EXPECT_EQ(scan.electrodeArea, 4.0);
}

TEST_F(BaseScanTest, NameAndTreeItem)
{
    BaseScan scan(&sensor, "Default");
    // The name is the base name, a dash and the serial; with no file yet the base part is empty.
    EXPECT_EQ(scan.name(), "-A123");
    sensor.setNickname("probe");
    CWScan cw(&sensor, "cw", 100);
    cw.triggerHoldoff = 12.345;
    cw.averages = 100;
    cw.stop();
    std::unique_ptr<QTreeWidgetItem> item(cw.treeItem());
    EXPECT_EQ(item->text(0), "probe Continuous Wave 0 (time (s))");
    // A holdoff of 12.345 is shown to two decimals as 12.35.
    EXPECT_EQ(item->toolTip(0), " \n Holdoff 12.35 ; Level 0 ; Resolution 0 ; Averages 100");
    EXPECT_EQ(item->data(0, ScanRole).value<void*>(), static_cast<void*>(&cw));
    EXPECT_EQ(item->childCount(), 2); // the two enabled frequencies, no pulse data yet
    EXPECT_EQ(item->child(0)->text(0), "Frequency 13.56 (MHz)");
}

TEST_F(BaseScanTest, DataLimitEndsThePassiveScanToo)
{
    BaseScan scan(&sensor, "Default");
    scan.start();
    const std::vector<double> sample = sampleFor(sensor);
    // The limit holds exactly three samples' bytes. The fourth pass is refused and ends the scan,
    // with one error and one stop signal.
    scan.setStorageLimit(static_cast<qint64>(3 * scan.dataSets.front()->doublesPerSample() * sizeof(double)));
    QSignalSpy errors(&scan, &BaseScan::errorOcurred);
    QSignalSpy stopped(&scan, &BaseScan::acquisitionStopped);
    for (int i = 0; i < 4; ++i)
        runPass(scan, sensor, sample, ticksPerMs);
    EXPECT_TRUE(scan.dataLimitReached);
    EXPECT_TRUE(scan.isFinished());
    EXPECT_EQ(scan.sampleCount(0), 3);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors.front().front().toInt(), ScanDataLimitError);
    EXPECT_EQ(stopped.size(), 1);
    // The default limit is at least 256 MiB.
    EXPECT_GE(BaseScan::defaultStorageLimit(), qint64(256) << 20);
}
