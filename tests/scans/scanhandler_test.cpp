/*
 * Tests how ScanHandler registers completed scans: it adds each to the scan tree and a kept list,
 * and signals the oldest once there are more than its limit. It refuses scans with no data, no
 * trends, a reached data limit, or a scan or file already listed. It also logs and reports
 * autosaves that fail, and keeps held or in-use scans alive until their last release. The fixture
 * binds one handler to one tree and one fake sensor. Refused scans are deleted only when deferred
 * deletions are delivered, so tests flush those events before checking a QPointer.
 */
#include "scans/scanhandler.h"

#include "scans/cwscan.h"
#include "scans/quantitytree.h"
#include "scans/scaninuse.h"
#include "scans/scanlog.h"
#include "scantesthelpers.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <functional>
#include <memory>

using namespace scantest;

namespace {

class ScanHandlerTest : public ::testing::Test
{
protected:
    // Binding the tree first is what makes scanComplete add top-level rows, which the tests count.
    void SetUp() override { handler.setScanTree(&tree); }
    void TearDown() override
    {
        // The list is copied before anything is deleted, because deleting a registered scan also
        // removes it from the handler's list (see DiscardedScansLeaveTheList).
        const QList<BaseScan*> kept = handler.keptScans();
        tree.clear();
        qDeleteAll(kept);
        // Delivers the deferred deletions of scans the handler refused, so none outlives its test;
        // OnlyTheSameScanOrTheSameFileIsNotListedAgain calls this between its cases for the same
        // reason.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // A completed measurement scan with one sample, or none.
    BaseScan* completedScan(bool withData = true)
    {
        auto* scan = new CWScan(&sensor, "run", 100);
        scan->start();
        // Without a pass the scan has no samples, which is the empty case the handler refuses.
        if (withData)
            runPass(*scan, sensor, sampleFor(sensor), 0);
        scan->stop();
        return scan;
    }

    FakeSensor sensor{{13.56}, {1}, 1};
    QTreeWidget tree;
    ScanHandler handler;
};

} // namespace

// The table is not in id order: tags[5] "<waferLot>" has id 9 and tags[12] "<eventType>" has id
// 11, and it is the one whose display name is checked.
TEST(AutosaveTags, TableInOrderWithTheirIds)
{
    ScanHandler handler;
    const QList<AutosaveTag>& tags = handler.autosaveTags();
    ASSERT_EQ(tags.size(), 15);
    QStringList texts;
    QList<int> ids;
    for (const AutosaveTag& t : tags) {
        texts << t.tag;
        ids << t.id;
    }
    EXPECT_EQ(texts,
              (QStringList{"<nick>", "<serial>", "<fulldate>", "<scantype>", "<samplerate>", "<waferLot>",
                           "<waferNumber>", "<day>", "<hour>", "<minute>", "<second>", "<eventDuration>",
                           "<eventType>", "<eventNumber>", "<eventThresholdLevel>"}));
    EXPECT_EQ(ids, (QList<int>{0, 1, 2, 3, 4, 9, 10, 6, 5, 7, 8, 12, 11, 13, 14}));
    EXPECT_EQ(tags[12].displayName, "Monitored value name");
    EXPECT_EQ(handler.scanLimit(), 30);
}

TEST_F(ScanHandlerTest, TheThirtyFirstScanPushesOutTheFirst)
{
    QSignalSpy dropped(&handler, &ScanHandler::getRidOfScan);
    QSignalSpy completed(&handler, &ScanHandler::scanCompleted);
    QList<BaseScan*> scans;
    for (int i = 0; i < 31; ++i) {
        scans << completedScan();
        // Each completion appends one scan; only the 31st goes past the default limit of 30, so
        // exactly one drop is expected.
        handler.scanComplete(scans.last());
    }
    EXPECT_EQ(completed.size(), 31);
    ASSERT_EQ(dropped.size(), 1);
    EXPECT_EQ(dropped.front().front().value<BaseScan*>(), scans.first());
    EXPECT_EQ(handler.keptScans().size(), 30);
    // The handler only signals the drop; removing the row is left to whoever receives
    // getRidOfScan.
    EXPECT_EQ(tree.topLevelItemCount(), 31); // the main window removes the dropped one
    // The dropped scan is no longer kept, so TearDown will not delete it and the test must.
    delete scans.first();
}

TEST_F(ScanHandlerTest, ALoweredLimitDropsTheOldestInOneGo)
{
    QList<BaseScan*> scans;
    for (int i = 0; i < 5; ++i) {
        scans << completedScan();
        handler.scanComplete(scans.last());
    }
    QSignalSpy dropped(&handler, &ScanHandler::getRidOfScan);
    // Lowering the limit drops nothing until the next completion.
    handler.setScanLimit(2);
    EXPECT_EQ(dropped.size(), 0); // takes effect at the next completion
    scans << completedScan();
    handler.scanComplete(scans.last());
    // Six scans against a limit of 2 drop the four oldest, in the order they completed.
    ASSERT_EQ(dropped.size(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(dropped[i].front().value<BaseScan*>(), scans[i]);
    EXPECT_EQ(handler.keptScans(), (QList<BaseScan*>{scans[4], scans[5]}));

    handler.setScanLimit(0);
    BaseScan* last = completedScan();
    handler.scanComplete(last);
    // With limit 0, the two kept scans and the new one all go: 4 + 3 = 7 drops.
    EXPECT_EQ(dropped.size(), 7);
    EXPECT_TRUE(handler.keptScans().isEmpty());
    // None of these scans are still kept, so TearDown would not free them.
    for (int i = 0; i < 4; ++i)
        delete scans[i];
    delete scans[4];
    delete scans[5];
    delete last;
}

TEST_F(ScanHandlerTest, ScansWithoutDataOrAtTheLimitAreNotRegisteredAndAreDeleted)
{
    QSignalSpy completed(&handler, &ScanHandler::scanCompleted);
    // QPointer is used because the handler deletes the scans it refuses.
    QPointer<BaseScan> empty = completedScan(false);
    QPointer<BaseScan> limit = completedScan();
    limit->dataLimitReached = true;
    // A bare scan with no sensor and its data sets cleared stands for a scan with no trends.
    auto* noTrends = new BaseScan(nullptr, "x");
    noTrends->dataSets.clear();
    QPointer<BaseScan> noTrendsGuard = noTrends;
    handler.scanComplete(empty);
    handler.scanComplete(limit);
    handler.scanComplete(noTrends);
    // Of the three, only the data-limit scan is reported as completed.
    EXPECT_EQ(completed.size(), 1); // the data-limit scan counts as completed, shown nowhere
    EXPECT_EQ(tree.topLevelItemCount(), 0);
    EXPECT_TRUE(handler.keptScans().isEmpty());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(empty.isNull());
    EXPECT_TRUE(limit.isNull());
    EXPECT_TRUE(noTrendsGuard.isNull());
}

// Only the scan itself, or a scan of its very file, is already listed: a
// name shown elsewhere in the tree, or a file of the same name in another
// folder, belongs to another scan, which is listed too.
TEST_F(ScanHandlerTest, OnlyTheSameScanOrTheSameFileIsNotListedAgain)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const char* folder : {"sameA", "sameB", "sameC"})
        ASSERT_TRUE(QDir(dir.path()).mkpath(folder));
    // Each scan autosaves as "shot1" in the given folder, so scans from different folders share a
    // base name but not a file.
    const auto autosavedIn = [&](const char* folder) {
        BaseScan* scan = completedScan();
        scan->setAutosaveTarget(dir.filePath(folder), "shot1");
        return scan;
    };
    struct Case {
        const char* name;
        std::function<void(BaseScan*&, BaseScan*&)> make; // the listed scan, then the completing one
        bool listed;
    };
    const QList<Case> cases = {
        {"TheSameScanAgain", [&](BaseScan*& first, BaseScan*& second) { first = second = completedScan(); },
         false},
        {"AnotherScanOfTheSameFile",
         [&](BaseScan*& first, BaseScan*& second) {
             first = autosavedIn("sameA");
             second = completedScan();
             // The "./" in the path must still match the first scan's file, so the second is
             // refused as the same file.
             second->filePath = QDir(dir.filePath("sameA")).filePath("./shot1.dat");
         },
         false},
        {"TheSameBaseNameInAnotherFolder",
         [&](BaseScan*& first, BaseScan*& second) {
             first = autosavedIn("sameB");
             second = autosavedIn("sameC");
         },
         true},
        {"ANameShownAsAnotherItem",
         [&](BaseScan*& first, BaseScan*& second) {
             first = completedScan();
             second = completedScan();
             auto* parent = new QTreeWidgetItem(&tree, QStringList{"folder"});
             // The matching name sits on a child item, not on a top-level row.
             new QTreeWidgetItem(parent, QStringList{second->name()});
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BaseScan* first = nullptr;
        BaseScan* second = nullptr;
        c.make(first, second);
        handler.scanComplete(first);
        // Rows are counted after the first scan, so the check sees only the second scan's effect.
        const int rows = tree.topLevelItemCount();
        QPointer<BaseScan> completing = second;
        QSignalSpy completed(&handler, &ScanHandler::scanCompleted);
        handler.scanComplete(second);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(completed.size(), c.listed ? 1 : 0);
        EXPECT_EQ(tree.topLevelItemCount(), rows + (c.listed ? 1 : 0));
        // In TheSameScanAgain, the second is the first scan, already kept from its first
        // completion.
        EXPECT_EQ(handler.keptScans().contains(second), c.listed || second == first);
        // A refused scan is deleted unless it is the scan that is already listed.
        EXPECT_EQ(completing.isNull(), !c.listed && second != first);
        // Clears the tree and frees kept scans so each case starts empty; the fixture's own
        // TearDown then finds nothing left.
        TearDown();
    }
}

TEST_F(ScanHandlerTest, DiscardedScansLeaveTheList)
{
    BaseScan* first = completedScan();
    BaseScan* second = completedScan();
    handler.scanComplete(first);
    handler.scanComplete(second);
    // Deleting a registered scan is enough to take it out of the kept list.
    delete first; // the main window discards it
    EXPECT_EQ(handler.keptScans(), QList<BaseScan*>{second});
}

TEST_F(ScanHandlerTest, LoadedScansAreShownButNotKept)
{
    std::unique_ptr<BaseScan> loaded(completedScan());
    QSignalSpy completed(&handler, &ScanHandler::scanCompleted);
    // A loaded scan is announced and shown but never kept, so the unique_ptr stays its owner.
    handler.scanLoaded(loaded.get());
    EXPECT_EQ(completed.size(), 1);
    EXPECT_EQ(tree.topLevelItemCount(), 1);
    EXPECT_TRUE(handler.keptScans().isEmpty());
    tree.clear();
}

// A completed scan whose autosave cannot be written: the log has the path
// and the reason, the scan stays unsaved and registered, and the handler
// tells whoever shows it to the user, once per scan.
TEST_F(ScanHandlerTest, AFailedAutosaveIsLoggedReportedAndLeavesTheScanUnsaved)
{
    QTemporaryDir dir;
    QStringList log;
    setScanLogSink([&log](const QString& line) { log << line; });
    QSignalSpy failed(&handler, &ScanHandler::autosaveFailed);

    BaseScan* saved = completedScan();
    saved->setAutosaveTarget(dir.path(), "saved");
    handler.scanComplete(saved);
    EXPECT_EQ(failed.size(), 0);
    EXPECT_FALSE(saved->unsavedData);

    BaseScan* lost = completedScan();
    // The "gone" folder is never created, so this autosave cannot be written.
    const QString folder = dir.filePath("gone");
    lost->setAutosaveTarget(folder, "lost");
    handler.scanComplete(lost);
    // The sink is reset before any ASSERT can return early, because the lambda captures the local
    // log.
    setScanLogSink({});
    ASSERT_EQ(failed.size(), 1);
    // Named as the list shows it.
    ASSERT_EQ(tree.topLevelItemCount(), 2);
    // The first argument is the name as the tree row shows it; the second is the reason, which
    // must mention the folder.
    EXPECT_EQ(failed[0][0].toString(), tree.topLevelItem(1)->text(0));
    EXPECT_TRUE(failed[0][1].toString().contains(folder)) << qPrintable(failed[0][1].toString());
    EXPECT_TRUE(lost->unsavedData);
    EXPECT_TRUE(handler.keptScans().contains(lost));
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log[0].contains(folder + "/lost.dat")) << qPrintable(log[0]);
    EXPECT_TRUE(log[0].contains(failed[0][1].toString())) << qPrintable(log[0]);
    // Restores the routing of scan log lines to the handler that ScanHandlerLog checks.
    setScanLogSink([](const QString& line) { ScanHandler::getInstance()->log(line); });
}

// Scans whose autosave under one name failed (the Overview's sensors ending
// one scan, or one tab's scans in a row): none of them has a file, so none
// stands for another; each is listed and kept, as its notice says, under the
// name the notice gives.
TEST_F(ScanHandlerTest, EveryScanWhoseAutosaveFailedIsListedWithoutAFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    setScanLogSink([](const QString&) {});
    QSignalSpy failed(&handler, &ScanHandler::autosaveFailed);
    QList<BaseScan*> scans;
    for (int i = 0; i < 3; ++i) {
        scans << completedScan();
        // All three scans target the same missing file, so none may be taken for another.
        scans.last()->setAutosaveTarget(dir.filePath("gone"), "lc");
        handler.scanComplete(scans.last());
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    setScanLogSink([](const QString& line) { ScanHandler::getInstance()->log(line); });
    EXPECT_EQ(handler.keptScans(), scans);
    ASSERT_EQ(tree.topLevelItemCount(), 3);
    ASSERT_EQ(failed.size(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(scans[i]->unsavedData);
        // A failed autosave leaves no file path and no source file on the row.
        EXPECT_TRUE(scans[i]->filePath.isEmpty()) << scans[i]->filePath.toStdString();
        EXPECT_FALSE(tree.topLevelItem(i)->data(0, SourceFileRole).isValid());
        EXPECT_EQ(failed[i][0].toString(), tree.topLevelItem(i)->text(0));
    }
    // Nor is a scan read from a file of that name taken for one of them.
    EXPECT_FALSE(handler.isFileShown(dir.filePath("gone/lc.dat")));
}

TEST(ScanHandlerLog, TheRegistryTakesOverTheScanLog)
{
    ScanHandler* registry = ScanHandler::getInstance();
    QSignalSpy lines(registry, &ScanHandler::logMessage);
    // With the registry as sink, a scanLog line comes back as the handler's logMessage signal.
    scanLog("PULSE Trend; test");
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines.front().front().toString(), "PULSE Trend; test");
}

TEST_F(ScanHandlerTest, AHeldScanOutlivesItsCompletionUntilReleased)
{
    enum class Fate { Unregistered, Kept, DeletedMeanwhile };
    struct Case {
        Fate fate;
        int holds;
        bool aliveBeforeRelease;
        bool aliveAfterRelease;
    };
    const Case cases[] = {{Fate::Unregistered, 1, true, false},
                          {Fate::Unregistered, 2, true, false},
                          {Fate::Kept, 1, true, true},
                          {Fate::DeletedMeanwhile, 1, false, false}};
    for (const Case& c : cases) {
        // Tags each case with a number, e.g. Kept with one hold gives 11 and DeletedMeanwhile
        // gives 21, used in the scan's name and in failure messages.
        const int fate = static_cast<int>(c.fate) * 10 + c.holds;
        BaseScan* scan = completedScan();
        QPointer<BaseScan> guard = scan;
        for (int i = 0; i < c.holds; ++i)
            handler.holdScan(scan);
        if (c.fate == Fate::Unregistered)
            scan->dataLimitReached = true;
        scan->measurementName = QStringLiteral("held %1").arg(fate);
        handler.scanComplete(scan);
        if (c.fate == Fate::DeletedMeanwhile)
            delete scan;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(!guard.isNull(), c.aliveBeforeRelease) << fate;
        // Each holder lets go of its own hold; the scan goes with the last.
        for (int i = 1; i < c.holds; ++i) {
            handler.releaseScan(scan);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_EQ(!guard.isNull(), c.aliveBeforeRelease) << fate;
        }
        handler.releaseScan(scan);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(!guard.isNull(), c.aliveAfterRelease) << fate;
        EXPECT_EQ(handler.keptScans().contains(scan), c.fate == Fate::Kept) << fate;
    }
}

// A scan a dialog is about stays listed beyond the limit until the last use
// ends; it counts among the scans to go, so no newer scan goes in its place.
TEST_F(ScanHandlerTest, AScanInUseIsDroppedOnlyOnceItsLastUseEnds)
{
    QSignalSpy dropped(&handler, &ScanHandler::getRidOfScan);
    const auto droppedScans = [&] {
        QList<BaseScan*> scans;
        for (const QList<QVariant>& signal : dropped)
            scans.append(signal.front().value<BaseScan*>());
        return scans;
    };
    // With a limit of 1, each new completion pushes out one older scan.
    handler.setScanLimit(1);
    QList<BaseScan*> scans;
    const auto complete = [&] {
        scans << completedScan();
        handler.scanComplete(scans.last());
    };
    complete();
    {
        const ScanInUse asked(handler, scans[0]);
        complete();
        // scans[0] is in use and counts as the one to go, so scans[1] is dropped and scans[2]
        // stays.
        complete();
        {
            const ScanInUse askedAgain(handler, scans[0]);
        }
        // The inner use has ended, but the outer one still keeps scans[0].
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(droppedScans(), QList<BaseScan*>{scans[1]});
        EXPECT_EQ(handler.keptScans(), (QList<BaseScan*>{scans[0], scans[2]}));
    }
    // Ending the last use posts the drop; it is signalled only once posted events are delivered.
    EXPECT_EQ(droppedScans(), QList<BaseScan*>{scans[1]}) << "only once the user is done with it";
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(droppedScans(), (QList<BaseScan*>{scans[1], scans[0]}));
    EXPECT_EQ(handler.keptScans(), QList<BaseScan*>{scans[2]});

    // One deleted while in use (the user discarded it) is only forgotten.
    {
        const ScanInUse asked(handler, scans[2]);
        // A scan deleted while in use is forgotten without a getRidOfScan signal.
        delete scans[2];
    }
    complete();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(handler.keptScans(), QList<BaseScan*>{scans[3]});
    // scans[3] alone is kept, and the deleted scans[2] added no drop to the count of 2.
    EXPECT_EQ(dropped.size(), 2);
    // Dropped scans are no longer kept, so TearDown would not free them.
    delete scans[0];
    delete scans[1];
}
