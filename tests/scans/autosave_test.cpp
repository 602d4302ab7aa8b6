#include "scans/basescan.h"
#include "scans/cwscan.h"
#include "scans/filenameclaims.h"
#include "scans/processvalues.h"
#include "scans/scanfilenames.h"
#include "scans/scanhandler.h"
#include "scans/scanlog.h"
#include "scantesthelpers.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <functional>
#include <memory>

using namespace scantest;

namespace {

class AutosaveTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        applicationVersionString = softwareIdentification("Quvix", 2, 8, 0); // as the main window sets it
        scan = std::make_unique<CWScan>(&sensor, "run", 100);
        scan->created = QDateTime(QDate(2023, 8, 21), QTime(14, 5, 9), Qt::OffsetFromUTC, 0);
    }
    QString folder() const { return dir.path() + "/"; }
    void touch(const QString& name)
    {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

    QTemporaryDir dir;
    FakeSensor sensor{{13.56}, {1}, 1};
    std::unique_ptr<CWScan> scan;
};

} // namespace

struct NameCase {
    const char* name;
    const char* pattern;
    std::function<void(BaseScan&)> prepare;
    const char* expected; // file name in the folder
};

class AutosaveName : public AutosaveTest, public ::testing::WithParamInterface<NameCase>
{
};

TEST_P(AutosaveName, ExpandsTheTags)
{
    const NameCase& c = GetParam();
    if (c.prepare)
        c.prepare(*scan);
    scan->setAutosaveTarget(dir.path(), c.pattern);
    scan->autosaveFileName();
    EXPECT_EQ(scan->autosavePath, dir.path() + "/" + c.expected);
    // Not written yet: the name is no file of the scan.
    EXPECT_TRUE(scan->filePath.isEmpty()) << scan->filePath.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Patterns, AutosaveName,
    ::testing::Values(
        NameCase{"NickAndDate", "<nick>_<fulldate>", {}, "A123_2023_08_21-14-05-09.dat"},
        NameCase{"UnknownTagRemoved", "run<other>", {}, "run.dat"},
        // Nothing left of the name would give a hidden ".dat".
        NameCase{"EmptyPatternTakesTheDefault", "", {}, "Continuous Wave-2023_08_21-14-05-09.dat"},
        NameCase{"OnlyUnknownTagsTakeTheDefault", "<other>", {}, "Continuous Wave-2023_08_21-14-05-09.dat"},
        NameCase{"UnclosedTagKept", "<nick", {}, "<nick.dat"},
        // The name stays inside the folder, whatever a stored pattern says.
        NameCase{"NoStepOutOfTheFolder", "../escaped", {}, "escaped.dat"},
        NameCase{"NoStepOutOfASubFolder", "runs/../../<nick>", {}, "runs/A123.dat"},
        NameCase{"NoRootedName", "/tmp/./<nick>", {}, "tmp/A123.dat"},
        NameCase{"OnlyStepsTakeTheDefault", "../..", {}, "Continuous Wave-2023_08_21-14-05-09.dat"},
        // Nor a hidden ".dat.dat" or a nameless " .dat", from a pattern kept
        // before such ones were refused or from tags with nothing to say.
        NameCase{"OnlyAnEndingTakesTheDefault", ".dat", {}, "Continuous Wave-2023_08_21-14-05-09.dat"},
        NameCase{"OnlyBlanksTakeTheDefault", "  ", {}, "Continuous Wave-2023_08_21-14-05-09.dat"},
        NameCase{"AnEmptyTagBeforeAnEndingTakesTheDefault",
                 "<waferLot>.dat",
                 {},
                 "Continuous Wave-2023_08_21-14-05-09.dat"},
        NameCase{"WaferSuffix", "name", [](BaseScan& s) { s.setWaferInfo("L7", "3"); }, "name_L7_3.dat"},
        NameCase{"NoSuffixWithoutLot", "name", [](BaseScan& s) { s.setWaferInfo("", "3"); }, "name.dat"},
        NameCase{"SampleRate", "<samplerate>", [](BaseScan& s) { s.averages = 100; }, "0.1[s].dat"},
        NameCase{"SampleRateZero", "<samplerate>", [](BaseScan& s) { s.averages = 0; }, "0[s].dat"},
        NameCase{"TypeAndTimeParts",
                 "<scantype> <day>-<hour>-<minute>-<second>",
                 {},
                 "Continuous Wave 21-14-05-09.dat"},
        NameCase{
            "EventTags", "<eventType>_<eventNumber>_<eventThresholdLevel>_<eventDuration>",
            [](BaseScan& s) { s.setTriggerRecording(0, 12.5, true, 0, 1, true, 0, 0, 0, false, 0, nullptr); },
            "Volts_0_12.5_0 sec.dat"},
        NameCase{"UnsafeCharactersInValues", "<nick>_<serial>_<waferLot>",
                 [](BaseScan& s) {
                     s.nickname = "a/b:c*d";
                     s.serialNumber = "s?\"<x>|\\";
                     s.setWaferInfo("L/1", "2:3");
                 },
                 "a_b_c_d_s___x____L_1_L_1_2_3.dat"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AutosaveTest, FolderRulesAndBaseName)
{
    scan->setAutosaveTarget("", "run");
    EXPECT_EQ(scan->autosaveFolder, "./");
    scan->autosaveFileName();
    EXPECT_EQ(scan->autosavePath, "./run.dat");
    scan->start();
    runPass(*scan, sensor, sampleFor(sensor), 0);
    scan->setAutosaveTarget(dir.path(), "run_3");
    EXPECT_EQ(BaseScan::autosave(scan.get(), nullptr), dir.path() + "/run_3.dat");
    EXPECT_EQ(scan->filePath, dir.path() + "/run_3.dat");
    EXPECT_EQ(scan->fileBaseName(), "run_3");
    EXPECT_EQ(scan->name(), "run_3-A123");
}

TEST_F(AutosaveTest, TakenNamesGetTheNextCounter)
{
    touch("name.dat");
    touch("name_1.dat");
    scan->start();
    runPass(*scan, sensor, sampleFor(sensor), 0);
    scan->setAutosaveTarget(folder(), "name");
    const QString saved = BaseScan::autosave(scan.get(), nullptr);
    EXPECT_EQ(saved, dir.path() + "/name_2.dat");
    EXPECT_TRUE(QFile::exists(dir.filePath("name_2.csv")));
    const std::unique_ptr<BaseScan> read = BaseScan::loadDat(saved);
    EXPECT_EQ(read->sampleCount(0), 1);
    QFile csv(dir.filePath("name_2.csv"));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    EXPECT_TRUE(csv.readLine().startsWith("Software :"));
}

// A name is free only when its scan file and its companion both are: an
// export standing alone (run.csv, no run.dat) or a link to nothing under
// either name takes it. What was there stays as it was.
struct TakenCase {
    const char* name;
    QStringList files;    // in the folder before, each with its own text
    QStringList dangling; // links to nothing
    const char* saved;
};

class AutosaveTakenName : public AutosaveTest, public ::testing::WithParamInterface<TakenCase>
{
};

TEST_P(AutosaveTakenName, TakesTheNextNameAndLeavesTheFilesAlone)
{
    const TakenCase& c = GetParam();
    for (const QString& name : c.files) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(name.toUtf8());
    }
    for (const QString& name : c.dangling)
        ASSERT_TRUE(QFile::link(dir.filePath("nothing"), dir.filePath(name)));
    scan->start();
    runPass(*scan, sensor, sampleFor(sensor), 0);
    scan->setAutosaveTarget(folder(), "run");
    EXPECT_EQ(BaseScan::autosave(scan.get(), nullptr), dir.filePath(c.saved));
    for (const QString& name : c.files) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), name.toUtf8()) << name.toStdString();
    }
    for (const QString& name : c.dangling)
        EXPECT_EQ(QFileInfo(dir.filePath(name)).symLinkTarget(), dir.filePath("nothing"));
    EXPECT_TRUE(QFile::exists(dir.filePath(QString(c.saved).chopped(4) + ".csv")));
}

INSTANTIATE_TEST_SUITE_P(
    Folders, AutosaveTakenName,
    ::testing::Values(TakenCase{"AnExportAlone", {"run.csv"}, {}, "run_1.dat"},
                      TakenCase{
                          "ExportsAndScanFiles", {"run.csv", "run_1.dat", "run_2.csv"}, {}, "run_3.dat"},
                      TakenCase{"LinksToNothing", {}, {"run.dat", "run_1.csv"}, "run_2.dat"}),
    [](const auto& info) { return std::string(info.param.name); });

namespace {

// Another program makes a file under the name the autosave just chose, as
// two programs autosaving into one folder do, before either has written.
class OvertakenScan : public CWScan
{
public:
    OvertakenScan(QuvixSensor* sensor, bool companion)
        : CWScan(sensor, "run", 100)
        , m_companion(companion)
    {
    }
    void autosaveFileName(const FileNameClaims* claims) override
    {
        CWScan::autosaveFileName(claims);
        if (!m_overtaken.isEmpty())
            return;
        m_overtaken = m_companion ? ScanFileNames::companionOf(autosavePath) : autosavePath;
        QFile file(m_overtaken);
        if (file.open(QIODevice::NewOnly))
            file.write("another program's file");
    }
    QString overtaken() const { return m_overtaken; }

private:
    const bool m_companion;
    QString m_overtaken;
};

} // namespace

// The autosave never writes over that file, whether it took the scan file's
// name or the companion's, with this program's claims or without: the scan
// goes under the next name, and nothing of it is left under the first.
TEST_F(AutosaveTest, AFileMadeUnderTheChosenNameIsNeverReplaced)
{
    for (const bool companion : {false, true}) {
        for (const bool withClaims : {false, true}) {
            SCOPED_TRACE(std::string(companion ? "companion" : "scan file") +
                         (withClaims ? " with claims" : " without"));
            QTemporaryDir folder;
            ASSERT_TRUE(folder.isValid());
            FileNameClaims claims;
            OvertakenScan raced(&sensor, companion);
            raced.start();
            runPass(raced, sensor, sampleFor(sensor), 0);
            raced.setAutosaveTarget(folder.path(), "run");
            const QString saved =
                BaseScan::autosave(&raced, nullptr, nullptr, withClaims ? &claims : nullptr);
            EXPECT_EQ(saved, folder.filePath("run_1.dat"));
            QFile theirs(raced.overtaken());
            ASSERT_TRUE(theirs.open(QIODevice::ReadOnly));
            EXPECT_EQ(theirs.readAll(), QByteArray("another program's file"));
            const QStringList expected = {QFileInfo(raced.overtaken()).fileName(), "run_1.csv", "run_1.dat"};
            EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name), expected);
            std::unique_ptr<BaseScan> reread;
            ASSERT_NO_THROW(reread = BaseScan::loadDat(saved));
            EXPECT_EQ(reread->sampleCount(0), 1);
        }
    }
}

// A name that a write under way will produce, its scan file or its
// companion, is taken as one on disk is; the autosave holds its own names
// while it writes them, and only then.
TEST_F(AutosaveTest, NamesClaimedByWritesUnderWayAreTaken)
{
    FileNameClaims claims;
    const FileNameClaims::Claim queuedSave =
        claims.claim({dir.filePath("name.dat"), dir.filePath("name.csv")});
    const FileNameClaims::Claim queuedExport = claims.claim({dir.filePath("./name_1.csv")});
    scan->start();
    runPass(*scan, sensor, sampleFor(sensor), 0);
    scan->setAutosaveTarget(folder(), "name");
    const QString saved = BaseScan::autosave(scan.get(), nullptr, nullptr, &claims);
    EXPECT_EQ(saved, dir.path() + "/name_2.dat");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files, QDir::Name), (QStringList{"name_2.csv", "name_2.dat"}));
    EXPECT_FALSE(claims.isClaimed(saved));
    EXPECT_TRUE(claims.isClaimed(dir.filePath("name.dat")));
}

// Place markers and percent signs the user typed in the folder, the pattern
// or the wafer fields are text like any other: every scan of a run lands in
// the folder typed, under the name typed, numbered after the first.
struct PercentCase {
    const char* name;
    const char* subFolder;
    const char* pattern;
    const char* waferLot;
    const char* base; // the first scan's file name without ".dat"
};

class AutosavePercentText : public AutosaveTest, public ::testing::WithParamInterface<PercentCase>
{
};

TEST_P(AutosavePercentText, StaysAsTypedForEveryScan)
{
    const PercentCase& c = GetParam();
    const QString target = dir.filePath(c.subFolder);
    ASSERT_TRUE(QDir().mkpath(target));
    const QStringList expected = {QString(c.base) + ".dat", QString(c.base) + "_1.dat",
                                  QString(c.base) + "_2.dat"};
    for (const QString& name : expected) {
        CWScan run(&sensor, "run", 100);
        run.serialNumber = "A123";
        run.setWaferInfo(c.waferLot, "%2");
        run.start();
        runPass(run, sensor, sampleFor(sensor), 0);
        run.setAutosaveTarget(target + "/", c.pattern);
        EXPECT_EQ(BaseScan::autosave(&run, nullptr), target + "/" + name);
        EXPECT_EQ(run.fileBaseName() + ".dat", name);
    }
    QStringList written = expected;
    for (const QString& name : expected)
        written.append(name.chopped(4) + ".csv");
    written.sort();
    EXPECT_EQ(QDir(target).entryList(QDir::Files, QDir::Name), written);
    // Nothing went anywhere else.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Markers, AutosavePercentText,
    ::testing::Values(PercentCase{"InTheFolder", "pct%1", "<serial>", "", "A123"},
                      PercentCase{"SecondMarkerInTheFolder", "pct%2", "<serial>", "", "A123"},
                      PercentCase{"LocalisedMarkerInTheFolder", "pct%L1", "<serial>", "", "A123"},
                      PercentCase{"PercentsInTheFolder", "pct%%", "<serial>", "", "A123"},
                      PercentCase{"InThePattern", "plain", "run%1_%2_%L1_%%", "", "run%1_%2_%L1_%%"},
                      PercentCase{"InTheWaferFields", "plain", "<serial>", "lot%1", "A123_lot%1_%2"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AutosaveTest, NothingWithoutAutosaveOrWithoutAFolder)
{
    EXPECT_TRUE(BaseScan::autosave(scan.get(), nullptr).isEmpty());
    scan->setAutosaveTarget(dir.filePath("missing/folder"), "run");
    EXPECT_TRUE(BaseScan::autosave(scan.get(), nullptr).isEmpty());
    EXPECT_TRUE(scan->unsavedData);
}

// ---- triggered recording ------------------------------------------------------------

namespace {

constexpr int tenthOfASecond = 2400000;

class TriggeredRecording : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        applicationVersionString = softwareIdentification("Quvix", 2, 8, 0);
        ScanHandler::getInstance(); // the registry lives on this (the GUI) thread
        scan = std::make_unique<CWScan>(&sensor, "auto", 100);
        scan->start();
    }
    void TearDown() override
    {
        QCoreApplication::sendPostedEvents();
        const QList<BaseScan*> kept = ScanHandler::getInstance()->keptScans();
        qDeleteAll(kept);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // One sample 0.1 s after the previous, with the watched voltage v.
    void feed(double v) { runPass(*scan, sensor, sampleFor(sensor, 100.0, 20.0, v), tenthOfASecond); }
    void feed(std::initializer_list<double> values)
    {
        for (double v : values)
            feed(v);
    }
    double span() const { return scan->dataSets[0]->lastTime() - scan->dataSets[0]->firstTime(); }
    double lastTime() const { return scan->dataSets[0]->lastTime(); }

    QTemporaryDir dir;
    FakeSensor sensor{{13.56}, {1}, 1};
    std::unique_ptr<CWScan> scan;
};

} // namespace

TEST_F(TriggeredRecording, StartsAboveStrictly)
{
    scan->setTriggerRecording(Voltage, 10, true, Voltage, 100, true, 1, 0, 0, false, 0, nullptr);
    QSignalSpy started(scan.get(), &BaseScan::acquisitionStarted);
    feed({5, 10});
    EXPECT_EQ(started.size(), 0);
    EXPECT_TRUE(scan->isWaitingForTrigger());
    feed({8, 12});
    EXPECT_EQ(started.size(), 1);
    EXPECT_FALSE(scan->isWaitingForTrigger());
    EXPECT_EQ(scan->eventCount, 1);
}

TEST_F(TriggeredRecording, StartsBelow)
{
    scan->setTriggerRecording(Voltage, 10, false, Voltage, 100, true, 1, 0, 0, false, 0, nullptr);
    QSignalSpy started(scan.get(), &BaseScan::acquisitionStarted);
    feed(12);
    EXPECT_EQ(started.size(), 0);
    feed(9.9);
    EXPECT_EQ(started.size(), 1);
}

TEST_F(TriggeredRecording, HistoryIsBoundedAndCutAtTheStart)
{
    scan->setTriggerRecording(Voltage, 10, true, Voltage, 100, true, 2, 0, 0, false, 0, nullptr);
    for (int i = 0; i < 100; ++i) {
        feed(1);
        ASSERT_LE(span(), 6.0 + 1e-9);
    }
    EXPECT_GE(span(), 2.0 - 1e-9);
    feed(20);
    EXPECT_NEAR(lastTime(), 0.0, 1e-9);
    EXPECT_NEAR(scan->dataSets[0]->firstTime(), -2.0, 1e-6);
}

TEST_F(TriggeredRecording, EventDurationEndsEvenBelowTheStopLevel)
{
    scan->setTriggerRecording(Voltage, 10, true, Voltage, 50, false, 0, 0, 5, false, 0, nullptr);
    QSignalSpy stopped(scan.get(), &BaseScan::acquisitionStopped);
    feed(20); // t = 0
    for (int i = 1; i < 50; ++i) {
        feed(1); // below the stop level: ignored while an event duration is set
        ASSERT_FALSE(scan->isFinished()) << "t " << lastTime();
    }
    feed(1); // 5.0 s (4.99999... rounds to 5.0)
    EXPECT_TRUE(scan->isFinished());
    EXPECT_EQ(stopped.size(), 1);
}

TEST_F(TriggeredRecording, PostTriggerTimeRunsAndCanBeCancelled)
{
    struct Case {
        std::vector<double> values; // from the start sample on, 0.1 s apart
        double endsAt;
    };
    // Stop above 50 with 1 s of post-trigger time.
    std::vector<double> holdsFrom3(60, 1.0);
    for (size_t i = 30; i < holdsFrom3.size(); ++i)
        holdsFrom3[i] = 60;
    std::vector<double> cancelled = holdsFrom3;
    for (size_t i = 35; i < 38; ++i)
        cancelled[i] = 1; // drops at 3.5 s, holds again from 3.8 s
    for (const Case& c : {Case{holdsFrom3, 4.1}, Case{cancelled, 4.9}}) {
        scan = std::make_unique<CWScan>(&sensor, "auto", 100);
        scan->start();
        scan->setTriggerRecording(Voltage, 10, true, Voltage, 50, true, 0, 1, 0, false, 0, nullptr);
        feed(20);
        double endedAt = -1;
        for (size_t i = 1; i < c.values.size() && endedAt < 0; ++i) {
            feed(c.values[i]);
            if (scan->isFinished())
                endedAt = lastTime();
        }
        EXPECT_NEAR(endedAt, c.endsAt, 1e-6);
    }
}

TEST_F(TriggeredRecording, WithoutPostTimeTheFirstStopSampleEnds)
{
    scan->setTriggerRecording(Voltage, 10, true, Voltage, 50, true, 0, 0, 0, false, 0, nullptr);
    feed({20, 30, 40});
    EXPECT_FALSE(scan->isFinished());
    feed(50);
    EXPECT_TRUE(scan->isFinished());
}

TEST_F(TriggeredRecording, ContinueMonitoringSavesAndRegistersEveryEvent)
{
    scan->setAutosaveTarget(dir.path(), "event_<eventNumber>");
    scan->setTriggerRecording(Voltage, 10, true, Voltage, 5, false, 1, 0, 0, true, 0, nullptr);
    QSignalSpy stopped(scan.get(), &BaseScan::acquisitionStopped);
    for (int event = 0; event < 3; ++event)
        feed({1, 1, 20, 20, 20, 1, 1});
    EXPECT_FALSE(scan->isFinished());
    EXPECT_EQ(scan->eventCount, 3);
    EXPECT_EQ(stopped.size(), 3);
    QCoreApplication::sendPostedEvents();
    const QStringList files = QDir(dir.path()).entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(files, (QStringList{"event_1.csv", "event_1.dat", "event_2.csv", "event_2.dat", "event_3.csv",
                                  "event_3.dat"}));
    const QList<BaseScan*> kept = ScanHandler::getInstance()->keptScans();
    ASSERT_EQ(kept.size(), 3);
    EXPECT_FALSE(kept[0]->unsavedData);
    EXPECT_EQ(kept[0]->fileBaseName(), "event_1");
    // The event holds its history (1 s) and the event itself, up to the stop.
    EXPECT_NEAR(kept[0]->dataSets[0]->firstTime(), -0.2, 1e-6);
    EXPECT_NEAR(kept[0]->dataSets[0]->lastTime(), 0.3, 1e-6);
}

TEST_F(TriggeredRecording, EventsWithoutAFileAreKeptInMemory)
{
    QStringList log;
    setScanLogSink([&log](const QString& line) { log << line; });
    QSignalSpy reported(ScanHandler::getInstance(), &ScanHandler::autosaveFailed);
    for (bool autosaveOn : {false, true}) {
        scan = std::make_unique<CWScan>(&sensor, "auto", 100);
        scan->start();
        if (autosaveOn)
            scan->setAutosaveTarget(dir.filePath("missing"), "event");
        scan->setTriggerRecording(Voltage, 10, true, Voltage, 5, false, 1, 0, 0, true, 0, nullptr);
        feed({1, 20, 20, 1, 1, 20, 1});
        EXPECT_FALSE(scan->isFinished());
        EXPECT_TRUE(scan->isWaitingForTrigger());
    }
    QCoreApplication::sendPostedEvents();
    const QList<BaseScan*> kept = ScanHandler::getInstance()->keptScans();
    ASSERT_EQ(kept.size(), 4);
    // Each event holds up to 1 s of history: the first the sample before it,
    // the second also the first event, which lies within that second.
    const int samples[] = {4, 7, 4, 7};
    for (int i = 0; i < kept.size(); ++i) {
        EXPECT_TRUE(kept[i]->unsavedData);
        EXPECT_EQ(kept[i]->sampleCount(0), samples[i]);
        EXPECT_EQ(kept[i]->filePath, QString());
    }
    EXPECT_NE(kept[0]->name(), kept[1]->name());
    // Each failed save: why, then what became of the event.
    ASSERT_EQ(log.size(), 4);
    EXPECT_TRUE(log[0].contains(dir.filePath("missing/event.dat"))) << qPrintable(log[0]);
    EXPECT_TRUE(log[1].contains("kept in memory")) << qPrintable(log[1]);
    ASSERT_EQ(reported.size(), 2);
    EXPECT_TRUE(reported[0][1].toString().contains(dir.filePath("missing")));
    setScanLogSink({});
    ScanHandler::getInstance();
    setScanLogSink([](const QString& line) { ScanHandler::getInstance()->log(line); });
}
