#include "scans/csvoptions.h"
#include "scans/cwscan.h"
#include "scans/processvalues.h"
#include "scans/scanhandler.h"
#include "scantesthelpers.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>
#include <ostream>
#include <tuple>
#include <vector>

// Triggered recordings driven sample by sample as the acquisition loop does,
// through a watched voltage whose every step the expected events name.
// Samples come every 0.125 s, so every time and every sum of times is exact.

using namespace scantest;

namespace {

constexpr int eighthOfASecond = 3000000; // sensor clock ticks
constexpr double startLevel = 10.0;

// What the watched voltage does, in the terms of the start condition: quiet
// is short of the start level, active past it, and at-level exactly on it.
enum Level { Quiet, Active, AtLevel };

struct Stretch {
    Level level;
    int samples;
};

// Samples are numbered by the pass that delivered them, from 0.
struct Event {
    int start;
    int end;
    int held; // samples the event holds: its history and itself
};

bool operator==(const Event& a, const Event& b)
{
    return a.start == b.start && a.end == b.end && a.held == b.held;
}

void PrintTo(const Event& e, std::ostream* out)
{
    *out << "{" << e.start << ".." << e.end << ", " << e.held << " held}";
}

// One way to end an event. With a second of pre-trigger time, every event
// holds the 8 samples before its start (at -1.0 s to -0.125 s).
struct StopCase {
    const char* name;
    std::vector<Stretch> trace;
    double postDuration;
    double eventDuration;
    std::vector<Event> events; // all of them, as monitoring goes on
};

const StopCase stopCases[] = {
    // Ends at the first sample back at quiet.
    {"Threshold",
     {{Quiet, 20}, {Active, 6}, {Quiet, 10}, {Active, 4}, {Quiet, 10}},
     0.0,
     0.0,
     {{20, 26, 15}, {36, 40, 13}}},
    // A second each (8 steps); a long stretch past the level is recorded in
    // chunks back to back, and none follows once the value is at the level
    // or back at quiet. The third chunk's history is the second one's end.
    {"Duration",
     {{Quiet, 20}, {Active, 18}, {AtLevel, 1}, {Quiet, 10}, {Active, 2}, {Quiet, 12}},
     0.0,
     1.0,
     {{20, 28, 17}, {29, 37, 17}, {49, 57, 17}}},
    // Half a second after the value is back at quiet; a return past the
    // level in between (sample 28) starts the half second again.
    {"PostTriggerTime",
     {{Quiet, 20}, {Active, 6}, {Quiet, 2}, {Active, 1}, {Quiet, 8}, {Active, 3}, {Quiet, 10}},
     0.5,
     0.0,
     {{20, 34, 23}, {37, 45, 17}}},
};

void PrintTo(const StopCase& c, std::ostream* out)
{
    *out << c.name;
}

using EventParam = std::tuple<StopCase, bool /*start above*/, int /*rate*/, bool /*continue monitoring*/>;

class TriggeredFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        applicationVersionString = softwareIdentification("Quvix", 2, 8, 0);
        ScanHandler::getInstance(); // the registry lives on this (the GUI) thread
    }
    void TearDown() override
    {
        QCoreApplication::sendPostedEvents();
        // A copy: the registry forgets each scan as it is deleted.
        const QList<BaseScan*> kept = ScanHandler::getInstance()->keptScans();
        qDeleteAll(kept);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    static double voltage(Level level, bool startAbove)
    {
        switch (level) {
        case Quiet:
            return startAbove ? 5.0 : 50.0;
        case Active:
            return startAbove ? 50.0 : 5.0;
        case AtLevel:
            break;
        }
        return startLevel;
    }

    QTemporaryDir dir;
    FakeSensor sensor{{13.56}, {1}, 1};
};

class TriggeredEvents : public TriggeredFixture, public ::testing::WithParamInterface<EventParam>
{
};

} // namespace

TEST_P(TriggeredEvents, RecordWhatTheWatchedValueDid)
{
    const auto& [stop, startAbove, rate, keepMonitoring] = GetParam();
    CWScan scan(&sensor, "auto", rate);
    scan.start();
    scan.setAutosaveTarget(dir.path(), "event_<eventNumber>");
    // The stop by threshold mirrors the start: back at quiet. A duration
    // ignores a "below" stop level, as the dialog sets it up.
    const bool byDuration = stop.eventDuration > 0.0;
    const bool stopAbove = !byDuration && !startAbove;
    const double stopLevel = stopAbove ? 40.0 : startLevel;
    scan.setTriggerRecording(Voltage, startLevel, startAbove, Voltage, stopLevel, stopAbove, 1.0,
                             stop.postDuration, stop.eventDuration, keepMonitoring, 0, nullptr);

    int pass = 0;
    std::vector<Event> seen;
    QObject::connect(&scan, &BaseScan::acquisitionStarted, [&] { seen.push_back({pass, -1, 0}); });
    QObject::connect(&scan, &BaseScan::acquisitionStopped, [&] {
        ASSERT_FALSE(seen.empty()) << "stopped before any start, at sample " << pass;
        seen.back().end = pass;
        seen.back().held = scan.sampleCount(0);
    });
    for (const Stretch& stretch : stop.trace)
        for (int i = 0; i < stretch.samples && !scan.isFinished(); ++i, ++pass)
            runPass(scan, sensor, sampleFor(sensor, 100.0, 20.0, voltage(stretch.level, startAbove)),
                    eighthOfASecond);

    std::vector<Event> expected = stop.events;
    if (!keepMonitoring)
        expected.resize(1);
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(scan.isFinished(), !keepMonitoring);
    EXPECT_EQ(scan.eventCount, static_cast<int>(expected.size()));

    QCoreApplication::sendPostedEvents();
    const QStringList files = QDir(dir.path()).entryList(QDir::Files, QDir::Name);
    const QList<BaseScan*> kept = ScanHandler::getInstance()->keptScans();
    if (!keepMonitoring) {
        // The scan itself is the event; the registry saves it once it completes.
        EXPECT_EQ(files, QStringList());
        EXPECT_DOUBLE_EQ(scan.dataSets[0]->firstTime(), -1.0);
        return;
    }
    QStringList expectedFiles;
    for (size_t i = 1; i <= expected.size(); ++i)
        expectedFiles << QStringLiteral("event_%1.csv").arg(i) << QStringLiteral("event_%1.dat").arg(i);
    EXPECT_EQ(files, expectedFiles);
    ASSERT_EQ(kept.size(), static_cast<int>(expected.size()));
    for (int i = 0; i < kept.size(); ++i) {
        EXPECT_EQ(kept[i]->sampleCount(0), expected[static_cast<size_t>(i)].held) << "event " << i + 1;
        EXPECT_DOUBLE_EQ(kept[i]->dataSets[0]->firstTime(), -1.0) << "event " << i + 1;
    }
}

INSTANTIATE_TEST_SUITE_P(StopsDirectionsRatesAndMonitoring, TriggeredEvents,
                         ::testing::Combine(::testing::ValuesIn(stopCases), ::testing::Bool(),
                                            ::testing::Values(0, 100), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<EventParam>& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "_RisesAbove" : "_FallsBelow") + "_Rate" +
                                    std::to_string(std::get<2>(info.param)) +
                                    (std::get<3>(info.param) ? "_Continue" : "_StopMonitoring");
                         });

// ---- history before the start ----------------------------------------------------

namespace {

struct HistoryCase {
    const char* name;
    double preDuration;
    int historySamples; // samples 0.125 s apart within preDuration before the start
};

void PrintTo(const HistoryCase& c, std::ostream* out)
{
    *out << c.name;
}

class PreTriggerHistory : public TriggeredFixture, public ::testing::WithParamInterface<HistoryCase>
{
};

} // namespace

TEST_P(PreTriggerHistory, KeepsEverySampleWithinThePreTriggerTime)
{
    const HistoryCase& c = GetParam();
    CWScan scan(&sensor, "auto", 100);
    scan.start();
    scan.setTriggerRecording(Voltage, startLevel, true, Voltage, 100.0, true, c.preDuration, 0.0, 0.0, false,
                             0, nullptr);
    const TrendDataSet& set = *scan.dataSets[0];
    // A long wait holds between the pre-trigger time and three times it.
    for (int i = 0; i < 200; ++i) {
        runPass(scan, sensor, sampleFor(sensor, 100.0, 20.0, 5.0), eighthOfASecond);
        ASSERT_LE(set.lastTime() - set.firstTime(), 3.0 * c.preDuration) << "sample " << i;
        if (set.lastTime() >= c.preDuration) {
            ASSERT_GE(set.lastTime() - set.firstTime(), c.preDuration - 0.125) << "sample " << i;
        }
    }
    runPass(scan, sensor, sampleFor(sensor, 100.0, 20.0, 50.0), eighthOfASecond);
    ASSERT_FALSE(scan.isWaitingForTrigger());
    EXPECT_EQ(scan.sampleCount(0), c.historySamples + 1);
    EXPECT_DOUBLE_EQ(set.firstTime(), -0.125 * c.historySamples);
    EXPECT_DOUBLE_EQ(set.lastTime(), 0.0);
}

INSTANTIATE_TEST_SUITE_P(Fractions, PreTriggerHistory,
                         ::testing::Values(HistoryCase{"HalfASecond", 0.5, 4},
                                           HistoryCase{"OneAndAHalf", 1.5, 12},
                                           HistoryCase{"NotASampleMultiple", 0.3, 2},
                                           HistoryCase{"WholeSeconds", 2.0, 16}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- an event's energy --------------------------------------------------------------

namespace {

std::string fileText(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return file.readAll().toStdString();
}

class EventEnergy : public TriggeredFixture, public ::testing::WithParamInterface<bool /*continue*/>
{
};

} // namespace

// The energy gathered while the recording waited belongs to no event: an
// event's files count it from the event's first sample (the oldest of its
// history), header and column alike, as the same file loaded and saved
// again does; whether the event is saved as it ends or as the completed scan.
TEST_P(EventEnergy, CountsFromTheEventsFirstSampleAsTheFileReadBackDoes)
{
    const bool keepMonitoring = GetParam();
    CWScan scan(&sensor, "auto", 100);
    scan.start();
    scan.setAutosaveTarget(dir.path(), "event");
    scan.setTriggerRecording(Voltage, startLevel, true, Voltage, startLevel, false, 1.0, 0.0, 0.0,
                             keepMonitoring, 0, nullptr);
    scan.resetEnergy();
    const std::vector<Stretch> trace = {{Quiet, 40}, {Active, 6}, {Quiet, 1}};
    for (const Stretch& stretch : trace)
        for (int i = 0; i < stretch.samples; ++i)
            runPass(scan, sensor, sampleFor(sensor, 100.0, 20.0, voltage(stretch.level, true)),
                    eighthOfASecond);
    ASSERT_EQ(scan.isFinished(), !keepMonitoring);
    if (!keepMonitoring) {
        ASSERT_FALSE(BaseScan::autosave(&scan, nullptr).isEmpty());
    }
    QCoreApplication::sendPostedEvents();

    const QString saved = dir.filePath("event.csv");
    std::unique_ptr<BaseScan> reread;
    ASSERT_NO_THROW(reread = BaseScan::loadDat(dir.filePath("event.dat")));
    QString resaved = dir.filePath("resaved.csv");
    ASSERT_TRUE(reread->exportCsv(resaved, applicationVersionString, nullptr));
    const std::string autosaved = fileText(saved);
    EXPECT_EQ(autosaved, fileText(resaved));
    // Its history and itself: 8 samples before the start, 6 past the level,
    // the one back below it.
    ASSERT_EQ(reread->sampleCount(0), 15);
    const std::vector<double>& energy = reread->dataSets[0]->records[0]->energy;
    EXPECT_EQ(energy.front(), 0.0);
    EXPECT_GT(energy.back(), 0.0);
    const QString delimiter = csvDelimiter;
    const QString total = QStringLiteral("\nEnergy%1%2%1\n").arg(delimiter).arg(energy.back(), 0, 'g', 12);
    EXPECT_NE(autosaved.find(total.toStdString()), std::string::npos) << total.toStdString();
}

INSTANTIATE_TEST_SUITE_P(SavedAtItsEndOrAsTheScan, EventEnergy, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Continue" : "StopMonitoring");
                         });

// ---- an event's total time ----------------------------------------------------------

namespace {

using EventTotalTime = TriggeredFixture;

} // namespace

// An event saved as it ends is a completed scan of its own: its file says how
// long it lasted, from its start to its end, as a scan's file says how long
// the scan ran. The recording itself goes on, not finished.
TEST_F(EventTotalTime, AnEventsFileSaysHowLongTheEventLasted)
{
    ManualClock clock;
    CWScan scan(&sensor, "auto", 100);
    scan.setClock(clock.function());
    scan.start();
    scan.setAutosaveTarget(dir.path(), "event_<eventNumber>");
    scan.setTriggerRecording(Voltage, startLevel, true, Voltage, startLevel, false, 1.0, 0.0, 0.0, true, 0,
                             nullptr);
    const std::vector<Stretch> trace = {{Quiet, 20}, {Active, 6}, {Quiet, 10}, {Active, 2}, {Quiet, 1}};
    for (const Stretch& stretch : trace) {
        for (int i = 0; i < stretch.samples; ++i) {
            clock.now += 125;
            runPass(scan, sensor, sampleFor(sensor, 100.0, 20.0, voltage(stretch.level, true)),
                    eighthOfASecond);
        }
    }
    QCoreApplication::sendPostedEvents();

    // From the first sample past the level to the one back below it.
    const std::pair<const char*, int> events[] = {{"event_1.dat", 750}, {"event_2.dat", 250}};
    for (const auto& [file, milliseconds] : events) {
        std::unique_ptr<BaseScan> reread;
        ASSERT_NO_THROW(reread = BaseScan::loadDat(dir.filePath(file))) << file;
        EXPECT_EQ(reread->elapsedAtStop, milliseconds) << file;
    }
    EXPECT_FALSE(scan.isFinished());
    EXPECT_EQ(scan.elapsedAtStop, 0);
}
