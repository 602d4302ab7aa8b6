// The main window's scan files: opening from the dialog, the recent list and
// drops, saving the selected scan with its companion CSV file and exporting
// it, all through the window's question seam.

#include "app/mainwindow.h"

#include "app/dialogs/displaysettings.h"
#include "app/files/filetaskqueue.h"
#include "app/qstringprinter.h"
#include "app/recordingkeepawake.h"
#include "scans/processvalues.h"
#include "scans/quantitytree.h"
#include "scans/scanfiletask.h"
#include "scans/scanhandler.h"
#include "support/heldfile.h"
#include "support/messageboxanswer.h"
#include "support/sanitizedbuild.h"
#include "support/scanfactory.h"
#include "support/scriptedquestions.h"
#include "support/testenvironment.h"
#include "support/turnswhile.h"
#include "ui_mainwindow.h"
#include "views/datadisplayplot.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QSet>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <algorithm>
#include <cstring>
#include <functional>

extern quintptr Q_CORE_EXPORT qtHookData[];

namespace {

constexpr int halfSecondTicks = 12000000;
// Generous, for sanitizer builds on a busy machine.
constexpr int fileWaitMs = 120000;

// Every QObject made and destroyed while it lives (the toolkit's object
// hooks): what is left in `alive` outlived the watched code.
class ObjectWatch
{
public:
    ObjectWatch()
    {
        current = this;
        m_previousAdd = qtHookData[addHook];
        m_previousRemove = qtHookData[removeHook];
        qtHookData[addHook] = reinterpret_cast<quintptr>(&added);
        qtHookData[removeHook] = reinterpret_cast<quintptr>(&removed);
    }
    ~ObjectWatch()
    {
        qtHookData[addHook] = m_previousAdd;
        qtHookData[removeHook] = m_previousRemove;
        current = nullptr;
    }
    ObjectWatch(const ObjectWatch&) = delete;
    ObjectWatch& operator=(const ObjectWatch&) = delete;

    QSet<QObject*> alive;

private:
    static constexpr int addHook = 3;
    static constexpr int removeHook = 4;
    static void added(QObject* object) { current->alive.insert(object); }
    static void removed(QObject* object) { current->alive.remove(object); }
    static inline ObjectWatch* current = nullptr;
    quintptr m_previousAdd = 0;
    quintptr m_previousRemove = 0;
};

// As a text file's lines are read: without line ends or empty lines.
QStringList linesOf(const QByteArray& text)
{
    return QString::fromUtf8(text).remove('\r').split('\n', Qt::SkipEmptyParts);
}

QStringList lines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return linesOf(file.readAll());
}

class ScanFilesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QUVIX_REQUIRE_NETLAB();
        QSettings().clear();
        ScanHandler::getInstance()->setScanLimit(30);
        window = std::make_unique<MainWindow>(nullptr, std::make_unique<RecordingKeepAwake>());
        ASSERT_TRUE(folder.isValid());
    }
    void TearDown() override
    {
        // The tree's scans go with their items; the window only deletes
        // them on request.
        QList<BaseScan*> shown;
        if (window)
            for (int i = 0; i < tree().topLevelItemCount(); ++i)
                shown.append(scanOf(tree().topLevelItem(i)));
        window.reset();
        qDeleteAll(shown);
        newerFileState = NewerFileIdle;
        QSettings().clear();
    }

    Ui_MainWindow& form() { return window->form(); }
    QTreeWidget& tree() { return *form().DisplayListTree; }
    static BaseScan* scanOf(const QTreeWidgetItem* item)
    {
        return static_cast<BaseScan*>(item->data(0, ScanRole).value<void*>());
    }
    QString path(const QString& name) const { return folder.filePath(name); }
    static QString corpus(const QString& name) { return QStringLiteral(SCAN_CORPUS "/") + name; }
    static QStringList recentFiles() { return QSettings().value("recentFiles").toStringList(); }
    QStringList recentMenu()
    {
        QStringList texts;
        for (QAction* action : form().menuOpen_Recent->actions())
            if (action->isVisible())
                texts.append(action->text());
        return texts;
    }

    // A CW scan of `samples` samples half a second apart, written as a scan
    // file by the core's writer under `software`.
    QString writeScan(const QString& name, int samples = 4, const QString& software = "Quvix 2.8.0")
    {
        FakeSensor sensor({13.56}, {1}, 1);
        CWScan scan(&sensor, QStringLiteral("cw"), 100);
        scan.serialNumber = sensor.serialNumber();
        scan.start();
        scantest::fill(scan, sensor, samples, {}, {}, 1.0, halfSecondTicks);
        QString file = path(name);
        EXPECT_TRUE(scan.saveDat(file, software));
        return file;
    }
    // Waits until the window has read and written all its files.
    void settle()
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->fileTasks()->isIdle(); }, fileWaitMs))
            << "the window's file work did not end";
    }
    void load(const QString& file)
    {
        window->loadFile(file);
        settle();
    }
    // The scan of a written file, shown in the tree and selected.
    BaseScan* loadAndSelect(const QString& file)
    {
        load(file);
        EXPECT_GT(tree().topLevelItemCount(), 0);
        QTreeWidgetItem* item = tree().topLevelItem(tree().topLevelItemCount() - 1);
        tree().setCurrentItem(item);
        return scanOf(item);
    }

    // A recording of `samples` samples that autosaves to `pattern` in
    // `autosaveFolder` as it completes, as its sensor's loop hands it over.
    BaseScan* completeRecording(int samples, const QString& autosaveFolder, const QString& pattern)
    {
        auto* recorded = new CWScan(&recordingSensor, QStringLiteral("cw"), 100);
        recorded->serialNumber = recordingSensor.serialNumber();
        recorded->setAutosaveTarget(autosaveFolder, pattern);
        recorded->start();
        scantest::fill(*recorded, recordingSensor, samples, {}, {}, 1.0, halfSecondTicks);
        recorded->stop();
        ScanHandler::getInstance()->scanComplete(recorded);
        return recorded;
    }

    // The sensor of scans recorded in a test; it outlives them.
    FakeSensor recordingSensor{{13.56}, {1}, 1};
    QTemporaryDir folder;
    std::unique_ptr<MainWindow> window;
};

TEST_F(ScanFilesTest, ReadFilesAppearInTheDataDisplayWithTheirAnalysisViews)
{
    struct Case {
        QString file;
        bool barChart;
        bool waveform;
    };
    const QList<Case> cases = {
        {writeScan("written.dat"), true, false},
        {corpus("cw.dat"), true, true},
        {corpus("pulsetrend.dat"), true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        form().tabWidget->setCurrentIndex(0);
        const int before = tree().topLevelItemCount();
        MessageBoxAnswers boxes({});
        load(c.file);
        EXPECT_TRUE(boxes.seen().isEmpty());
        EXPECT_EQ(tree().topLevelItemCount(), before + 1);
        EXPECT_EQ(form().tabWidget->tabText(form().tabWidget->currentIndex()), "Data Display");
        EXPECT_EQ(form().DisplayBarChartButton->isEnabled(), c.barChart);
        EXPECT_EQ(form().displayWaveForm->isEnabled(), c.waveform);
        EXPECT_EQ(recentFiles().value(0), c.file);
    }
}

// Each message names its file: several may be opened at once.
TEST_F(ScanFilesTest, FilesThatCannotBeReadAreReported)
{
    QFile(path("empty.dat")).open(QIODevice::WriteOnly);
    QFile corrupt(path("corrupt.dat"));
    ASSERT_TRUE(corrupt.open(QIODevice::WriteOnly));
    corrupt.write("this is no scan file\n1;2;3\n");
    corrupt.close();
    QFile binary(path("binary.dat"));
    ASSERT_TRUE(binary.open(QIODevice::WriteOnly));
    binary.write(QByteArray("\x00\xff\x01\xfe\x7f\x80", 6).repeated(100));
    binary.close();
    struct Case {
        QString file;
        QString message;
        bool becomesRecent;
    };
    const QList<Case> cases = {
        {path("missing.dat"), "invalid data file :" + path("missing.dat"), false},
        {path("empty.dat"), "invalid data file :" + path("empty.dat"), false},
        {path("corrupt.dat"), path("corrupt.dat") + "\nUnsupported or corrupted file.", true},
        {path("binary.dat"), path("binary.dat") + "\nUnsupported or corrupted file.", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        form().tabWidget->setCurrentIndex(0);
        MessageBoxAnswers boxes({QMessageBox::Ok});
        load(c.file);
        ASSERT_EQ(boxes.seen().size(), 1);
        EXPECT_EQ(boxes.seen()[0].title, "error");
        EXPECT_EQ(boxes.seen()[0].text, c.message);
        EXPECT_EQ(boxes.seen()[0].icon, QMessageBox::Critical);
        EXPECT_EQ(tree().topLevelItemCount(), 0);
        EXPECT_EQ(form().tabWidget->currentIndex(), 0);
        EXPECT_EQ(recentFiles().value(0) == c.file, c.becomesRecent);
    }
}

// A file the tree does not take is refused aloud: the user is told why, the
// data display is not brought up as if it showed the file, the recent list
// does not take it, and nothing read for it is left behind.
TEST_F(ScanFilesTest, ScansTheTreeDoesNotShowAreDestroyed)
{
    const QString noSamples = writeScan("nosamples.dat", 0);
    const QString duplicate = writeScan("twice.dat");
    load(duplicate);
    ASSERT_EQ(tree().topLevelItemCount(), 1);
    QSettings().remove("recentFiles");
    {
        // The toolkit makes its process-wide helpers at the first box shown.
        MessageBoxAnswers first({QMessageBox::Ok});
        QMessageBox::information(nullptr, "first", "first box");
    }
    const QList<QPair<QString, QString>> cases = {
        {noSamples, noSamples + " holds no samples."},
        {duplicate, duplicate + " is already open."},
    };
    for (const auto& [file, message] : cases) {
        SCOPED_TRACE(file.toStdString());
        form().tabWidget->setCurrentIndex(0);
        MessageBoxAnswers boxes({QMessageBox::Ok});
        ObjectWatch watch;
        load(file);
        ASSERT_EQ(boxes.seen().size(), 1);
        EXPECT_EQ(boxes.seen()[0].text, message);
        EXPECT_EQ(tree().topLevelItemCount(), 1);
        EXPECT_EQ(form().tabWidget->currentIndex(), 0);
        EXPECT_TRUE(recentFiles().isEmpty());
        EXPECT_TRUE(watch.alive.isEmpty()) << watch.alive.size() << " objects outlived the load";
    }
}

// Only the same file counts as open: not another file whose name is that of
// a listed scan or of one of its quantities, in whatever folder.
TEST_F(ScanFilesTest, AFileIsAlreadyOpenOnlyUnderItsOwnPath)
{
    ASSERT_TRUE(QDir(folder.path()).mkpath("first") && QDir(folder.path()).mkpath("second"));
    const QStringList files = {writeScan("first/cw.dat"), writeScan("Voltage.dat"),
                               writeScan("second/cw.dat")};
    for (const QString& file : files) {
        SCOPED_TRACE(file.toStdString());
        MessageBoxAnswers boxes({});
        load(file);
        EXPECT_TRUE(boxes.seen().isEmpty());
        EXPECT_EQ(recentFiles().value(0), file);
    }
    ASSERT_EQ(tree().topLevelItemCount(), 3);
    QStringList listed;
    for (int i = 0; i < tree().topLevelItemCount(); ++i)
        listed.append(scanOf(tree().topLevelItem(i))->filePath);
    EXPECT_EQ(listed, files);

    // The first again, however its path is spelled.
    const QString again = path("second/../first/cw.dat");
    MessageBoxAnswers boxes({QMessageBox::Ok});
    load(again);
    ASSERT_EQ(boxes.seen().size(), 1);
    EXPECT_EQ(boxes.seen()[0].text, again + " is already open.");
    EXPECT_EQ(tree().topLevelItemCount(), 3);
    EXPECT_EQ(recentFiles().value(0), files.last());

    // Once its scan is removed, the file opens again.
    tree().setCurrentItem(tree().topLevelItem(0));
    form().DisplayDiscardScanButton->click();
    ASSERT_EQ(tree().topLevelItemCount(), 2);
    load(files.first());
    EXPECT_EQ(tree().topLevelItemCount(), 3);
}

TEST_F(ScanFilesTest, RecentFilesKeepTheNewestTenByName)
{
    QStringList files;
    for (int i = 0; i < 11; ++i)
        files.append(writeScan(QString("scan%1.dat").arg(i)));
    for (const QString& file : files)
        load(file);
    QStringList newestFirst = files.mid(1);
    std::reverse(newestFirst.begin(), newestFirst.end());
    EXPECT_EQ(recentFiles(), newestFirst);
    QStringList names;
    for (const QString& file : newestFirst)
        names.append(QFileInfo(file).fileName());
    EXPECT_EQ(recentMenu(), names);

    {
        MessageBoxAnswers boxes({QMessageBox::Ok}); // it is already open
        load(files.last());
        EXPECT_EQ(boxes.seen().size(), 1);
    }
    EXPECT_EQ(recentFiles(), newestFirst);

    // A file gone since: the menu reports it and keeps it.
    QFile::remove(files[5]);
    QAction* entry = form().menuOpen_Recent->actions().at(5);
    ASSERT_EQ(entry->data().toString(), files[5]);
    MessageBoxAnswers boxes({QMessageBox::Ok});
    entry->trigger();
    settle();
    ASSERT_EQ(boxes.seen().size(), 1);
    EXPECT_EQ(boxes.seen()[0].text, "invalid data file :" + files[5]);
    EXPECT_EQ(recentFiles(), newestFirst);
}

TEST_F(ScanFilesTest, OpenAsksForScanFilesAndLoadsEachChosen)
{
    const QStringList files = {writeScan("one.dat"), writeScan("two.dat")};
    ScriptedQuestions questions;
    questions.chooseFiles(files);
    form().actionOpen_Scan->trigger();
    settle();
    ASSERT_EQ(questions.asked.size(), 1);
    EXPECT_EQ(questions.asked[0].kind, UserQuestions::Kind::OpenFiles);
    EXPECT_EQ(questions.asked[0].caption, "Open File");
    EXPECT_EQ(questions.asked[0].filters, "Data (*.dat)");
    EXPECT_EQ(tree().topLevelItemCount(), 2);
    EXPECT_EQ(recentFiles(), QStringList({files[1], files[0]}));

    questions.cancelNext();
    form().DisplayImportScanButton->click();
    ASSERT_EQ(questions.asked.size(), 2);
    EXPECT_EQ(questions.asked[1].start, files[0]);
}

TEST_F(ScanFilesTest, DropsLoadOnlyDatFiles)
{
    const QString a = writeScan("a.dat");
    const QString b = writeScan("b.DAT");
    const QString c = writeScan("c.txt");
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(a), QUrl::fromLocalFile(b), QUrl::fromLocalFile(c)});
    QDragEnterEvent enter(QPoint(1, 1), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    enter.setAccepted(false);
    QApplication::sendEvent(window.get(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(1, 1), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window.get(), &drop);
    settle();
    ASSERT_EQ(tree().topLevelItemCount(), 1);
    EXPECT_TRUE(tree().topLevelItem(0)->text(0).startsWith("a"));
    EXPECT_EQ(recentFiles(), QStringList{a});

    QMimeData upper;
    upper.setUrls({QUrl::fromLocalFile(b), QUrl::fromLocalFile(a)});
    QDragEnterEvent refused(QPoint(1, 1), Qt::CopyAction, &upper, Qt::LeftButton, Qt::NoModifier);
    refused.setAccepted(false);
    QApplication::sendEvent(window.get(), &refused);
    EXPECT_FALSE(refused.isAccepted());
}

TEST_F(ScanFilesTest, SaveWritesTheScanFileAndItsCompanion)
{
    BaseScan* scan = loadAndSelect(writeScan("source.dat"));
    ASSERT_NE(scan, nullptr);
    struct Case {
        QString typed;
        QString scanFile;
        QString companion;
    };
    const QList<Case> cases = {
        {"run1", "run1.dat", "run1.csv"},
        {"run2.dat", "run2.dat", "run2.csv"},
        {"run3.csv", "run3.csv.dat", "run3.csv"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        ScriptedQuestions questions;
        questions.choose(path(c.typed));
        form().saveData->click();
        settle();
        ASSERT_EQ(questions.asked.size(), 1);
        EXPECT_EQ(questions.asked[0].caption, "Save File As");
        EXPECT_EQ(questions.asked[0].filters, "Data (*.dat)");
        const QString scanFile = path(c.scanFile);
        const QString companion = path(c.companion);
        std::unique_ptr<BaseScan> reread;
        ASSERT_NO_THROW(reread = BaseScan::loadDat(scanFile));
        EXPECT_EQ(reread->sampleCount(0), scan->sampleCount(0));
        EXPECT_TRUE(lines(companion).value(0).startsWith("Software :"));
        EXPECT_FALSE(scan->unsavedData);
        // The next dialog opens on the file just written.
        questions.cancelNext();
        form().actionSave_Active_Scan->trigger();
        settle();
        ASSERT_EQ(questions.asked.size(), 2);
        EXPECT_EQ(questions.asked[1].start, scanFile);
    }
}

// A save whose first name cannot be written asks again; whatever the user
// types there, the scan file gets its ending and its own name, the CSV
// companion is named after it, and only then does the scan count as saved.
TEST_F(ScanFilesTest, ARetriedSaveNameStillWritesTheScanFileBesideItsCompanion)
{
    BaseScan* scan = loadAndSelect(writeScan("source.dat"));
    ASSERT_NE(scan, nullptr);
    struct Case {
        QString typed;
        QString scanFile;
        QString companion;
    };
    const QList<Case> cases = {
        {"x.csv", "x.csv.dat", "x.csv"},
        {"x", "x.dat", "x.csv"},
        {"x.dat", "x.dat", "x.csv"},
        {"x.DAT", "x.DAT", "x.csv"},
    };
    for (int i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.typed.toStdString());
        const QString retryFolder = path(QString("retry%1").arg(i));
        ASSERT_TRUE(QDir().mkpath(retryFolder));
        scan->unsavedData = true;
        ScriptedQuestions questions;
        questions.choose(path("missing-folder/run.dat"));
        questions.choose(retryFolder + "/" + c.typed);
        MessageBoxAnswers boxes({QMessageBox::Ok}); // the writer's "Unable to create file"
        form().saveData->click();
        settle();
        ASSERT_EQ(questions.asked.size(), 2);
        EXPECT_EQ(questions.asked[1].caption, "Re-enter File name");
        ASSERT_EQ(boxes.seen().size(), 1);
        EXPECT_EQ(boxes.seen()[0].title, "Unable to create file");
        QStringList expected = {c.scanFile, c.companion};
        expected.sort();
        EXPECT_EQ(QDir(retryFolder).entryList(QDir::Files, QDir::Name), expected);
        std::unique_ptr<BaseScan> reread;
        ASSERT_NO_THROW(reread = BaseScan::loadDat(retryFolder + "/" + c.scanFile));
        EXPECT_EQ(reread->sampleCount(0), scan->sampleCount(0));
        EXPECT_TRUE(lines(retryFolder + "/" + c.companion).value(0).startsWith("Software :"));
        EXPECT_FALSE(scan->unsavedData);
        questions.cancelNext();
        form().actionSave_Active_Scan->trigger();
        settle();
        ASSERT_EQ(questions.asked.size(), 3);
        EXPECT_EQ(questions.asked[2].start, retryFolder + "/" + c.scanFile);
    }
}

// The Save button shows a scan's saved state as soon as it changes, not
// only once another scan was chosen and this one again.
TEST_F(ScanFilesTest, TheSaveButtonFollowsTheSavedStateAtOnce)
{
    auto* recorded = new CWScan(&recordingSensor, QStringLiteral("cw"), 100);
    recorded->serialNumber = recordingSensor.serialNumber();
    recorded->start();
    scantest::fill(*recorded, recordingSensor, 4, {}, {}, 1.0, halfSecondTicks);
    ScanHandler::getInstance()->scanComplete(recorded);
    ASSERT_EQ(tree().topLevelItemCount(), 1);
    tree().setCurrentItem(tree().topLevelItem(0));
    ASSERT_TRUE(recorded->unsavedData);
    EXPECT_EQ(form().saveData->text(), "Save...");

    {
        ScriptedQuestions questions;
        questions.choose(path("missing-folder/run.dat"));
        MessageBoxAnswers boxes({QMessageBox::Ok, QMessageBox::Ok});
        form().saveData->click();
        settle();
        ASSERT_EQ(boxes.seen().size(), 2);
    }
    EXPECT_EQ(form().saveData->text(), "Save...") << "not written, still unsaved";

    ScriptedQuestions questions;
    questions.choose(path("run.dat"));
    form().saveData->click();
    settle();
    ASSERT_FALSE(recorded->unsavedData);
    EXPECT_EQ(form().saveData->text(), "Save As...");
}

// A name with nothing before its ending would be a hidden file that no
// listing shows (a scan file Load does not list), one of blanks a file no
// one can tell by its name: the name is asked for again, as one that cannot
// be written is; alike for the export.
TEST_F(ScanFilesTest, AFileNameWithoutBaseIsAskedForAgain)
{
    BaseScan* scan = loadAndSelect(writeScan("source.dat"));
    ASSERT_NE(scan, nullptr);
    struct Case {
        QAbstractButton* button;
        QString typed;
        QString retyped; // empty: the prompt is cancelled
        QStringList written;
    };
    const QList<Case> cases = {{form().saveData, ".dat", "named", {"named.csv", "named.dat"}},
                               {form().saveData, ".DAT", "other.dat", {"other.csv", "other.dat"}},
                               {form().saveData, ".dat", "", {}},
                               {form().exportData, ".csv", "named", {"named.csv"}},
                               {form().saveData, " ", "named", {"named.csv", "named.dat"}},
                               {form().saveData, "  .dat", "", {}},
                               {form().exportData, " ", "named", {"named.csv"}}};
    for (int i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.typed.toStdString() + " then " + c.retyped.toStdString());
        const QDir target(path(QString("base%1").arg(i)));
        ASSERT_TRUE(QDir().mkpath(target.path()));
        scan->unsavedData = true;
        ScriptedQuestions questions;
        questions.choose(target.filePath(c.typed));
        if (c.retyped.isEmpty())
            questions.cancelNext();
        else
            questions.choose(target.filePath(c.retyped));
        MessageBoxAnswers boxes({QMessageBox::Ok, QMessageBox::Ok});
        c.button->click();
        settle();
        ASSERT_EQ(questions.asked.size(), 2);
        EXPECT_EQ(questions.asked[1].caption, "Re-enter File name");
        ASSERT_GE(boxes.seen().size(), 1);
        EXPECT_EQ(boxes.seen()[0].title, "Unable to create file");
        EXPECT_EQ(target.entryList(QDir::Files | QDir::Hidden, QDir::Name), c.written);
        EXPECT_EQ(scan->unsavedData, c.written.size() != 2);
    }
}

// A scan counts as saved only while its file holds it: once another save or
// export replaced that file, the scan is unsaved again (and Remove asks).
TEST_F(ScanFilesTest, AScanWhoseFileAnotherWriteReplacedIsUnsavedAgain)
{
    BaseScan* first = loadAndSelect(writeScan("first.dat", 4));
    BaseScan* second = loadAndSelect(writeScan("second.dat", 8));
    ASSERT_TRUE(first && second);
    struct Case {
        const char* name;
        QAbstractButton* button;
    };
    const QList<Case> cases = {{"Save", form().saveData}, {"Export", form().exportData}};
    for (int i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        const QString shared = path(QString("shared%1.dat").arg(i));
        ScriptedQuestions questions;
        tree().setCurrentItem(tree().topLevelItem(0));
        questions.choose(shared);
        form().saveData->click();
        settle();
        ASSERT_FALSE(first->unsavedData);
        // The dialog asked about the file on disk; the user agreed.
        tree().setCurrentItem(tree().topLevelItem(1));
        questions.choose(path(QString("./shared%1.dat").arg(i)));
        cases[i].button->click();
        settle();
        EXPECT_TRUE(first->unsavedData);
        EXPECT_FALSE(second->unsavedData);
        tree().setCurrentItem(tree().topLevelItem(0));
        EXPECT_EQ(form().saveData->text(), "Save...");
        first->unsavedData = true;
    }
}

// Holds the window's file work for as long as it lives, or until released:
// the write of a scan its sensor still records waits for the scan's end.
class HeldFileWork
{
public:
    HeldFileWork(FileTaskQueue& tasks, const QString& exportFile)
    {
        m_scan.start();
        scantest::fill(m_scan, m_sensor, 2);
        m_sensor.setCurrentScan(&m_scan);
        tasks.add(ScanFileTask::write(m_scan, {{ScanFileTask::WriteCsv, exportFile}}, "Quvix 2.8.0"),
                  nullptr);
    }
    ~HeldFileWork() { release(); }
    HeldFileWork(const HeldFileWork&) = delete;
    HeldFileWork& operator=(const HeldFileWork&) = delete;

    // The write goes on; whoever waits for the file work waits for it.
    void release() { m_scan.stop(); }

private:
    FakeSensor m_sensor{{13.56}, {1}, 1};
    CWScan m_scan{&m_sensor, QStringLiteral("held"), 100};
};

// An autosave takes no name a queued save will write: it goes on to the next
// name, as for a file on disk, so that once the queue has run each file
// holds its own scan whole and each scan is saved under its own file.
TEST_F(ScanFilesTest, AnAutosaveLeavesTheNameOfAQueuedSaveToIt)
{
    BaseScan* loaded = loadAndSelect(writeScan("L1.dat", 4));
    ASSERT_NE(loaded, nullptr);
    const QString autosaves = path("auto");
    ASSERT_TRUE(QDir().mkpath(autosaves));
    HeldFileWork held(*window->fileTasks(), path("held.csv"));
    ScriptedQuestions questions;
    questions.choose(autosaves + "/lc.dat");
    {
        MessageBoxAnswers none({});
        form().saveData->click();
        EXPECT_TRUE(none.seen().isEmpty()) << "nothing of that name is on disk or on its way";
    }
    BaseScan* recorded = completeRecording(10, autosaves, "lc");
    EXPECT_EQ(recorded->savedFile(), autosaves + "/lc_1.dat");
    held.release();
    settle();

    const struct {
        BaseScan* scan;
        QString stem;
    } files[] = {{loaded, autosaves + "/lc"}, {recorded, autosaves + "/lc_1"}};
    for (const auto& file : files) {
        SCOPED_TRACE(file.stem.toStdString());
        std::unique_ptr<BaseScan> reread;
        ASSERT_NO_THROW(reread = BaseScan::loadDat(file.stem + ".dat"));
        EXPECT_EQ(reread->sampleCount(0), file.scan->sampleCount(0));
        // Header, frequency and heading lines, and every sample.
        EXPECT_EQ(lines(file.stem + ".csv").size(), 6 + file.scan->sampleCount(0));
        EXPECT_FALSE(file.scan->unsavedData);
        EXPECT_EQ(file.scan->savedFile(), file.stem + ".dat");
    }
}

// A scan that a later save left without the file it was saved to is not let
// go at Exit unasked, also when the save was still on its way as Exit was
// chosen: No keeps the window, Yes closes it.
TEST_F(ScanFilesTest, ClosingAsksAboutAScanALaterSaveLeftWithoutItsFile)
{
    BaseScan* recorded = completeRecording(10, folder.path(), "lc");
    const QString lost = path("lc.dat");
    ASSERT_EQ(recorded->savedFile(), lost);
    ASSERT_NE(loadAndSelect(writeScan("L1.dat", 4)), nullptr);
    window->show();
    HeldFileWork held(*window->fileTasks(), path("held.csv"));
    // The dialog asked about the file on disk; the user agreed.
    ScriptedQuestions questions;
    questions.choose(lost);
    form().saveData->click();
    MessageBoxAnswers answers({QMessageBox::No, QMessageBox::Yes});
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(answers.seen().isEmpty()) << "asked before the save had replaced the file";
    held.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return answers.seen().size() == 1; }, fileWaitMs));
    settle();
    EXPECT_TRUE(recorded->unsavedData);
    EXPECT_TRUE(window->isVisible());
    const MessageBoxAnswers::SeenBox& asked = answers.seen()[0];
    EXPECT_TRUE(asked.text.contains(tree().topLevelItem(0)->text(0) + " (was in " + lost + ")"))
        << asked.text.toStdString();
    EXPECT_TRUE(asked.text.contains(lost)) << asked.text.toStdString();
    EXPECT_EQ(asked.defaultButton, QMessageBox::No);

    EXPECT_TRUE(window->close());
    EXPECT_EQ(answers.seen().size(), 2);
    EXPECT_FALSE(window->isVisible());
}

// Files of one name in two folders are two rows of that name, told apart by
// their whole paths.
TEST_F(ScanFilesTest, FilesOfOneNameInTwoFoldersAreToldApartByTheirPaths)
{
    ASSERT_TRUE(QDir(folder.path()).mkpath("day2"));
    const QStringList files = {writeScan("cw.dat"), writeScan("day2/cw.dat")};
    load(files[0]);
    load(path("day2/../day2/cw.dat"));
    ASSERT_EQ(tree().topLevelItemCount(), 2);
    for (int i = 0; i < 2; ++i) {
        const QTreeWidgetItem* row = tree().topLevelItem(i);
        EXPECT_EQ(row->text(0), "cw");
        EXPECT_EQ(row->toolTip(0).section('\n', 0, 0).trimmed(), QDir::toNativeSeparators(files[i]));
    }
}

// An export name typed without any ending is given ".csv"; one the user
// gave an ending keeps it.
TEST_F(ScanFilesTest, AnExportNameWithoutEndingGetsCsv)
{
    ASSERT_NE(loadAndSelect(writeScan("source.dat")), nullptr);
    const QList<QPair<QString, QString>> cases = {{"report", "report.csv"}, {"report.txt", "report.txt"}};
    for (const auto& [typed, written] : cases) {
        SCOPED_TRACE(typed.toStdString());
        ScriptedQuestions questions;
        questions.choose(path(typed));
        form().exportData->click();
        settle();
        EXPECT_TRUE(lines(path(written)).value(0).startsWith("Software :"));
        questions.cancelNext();
        form().exportData->click();
        settle();
        ASSERT_EQ(questions.asked.size(), 2);
        EXPECT_EQ(questions.asked[1].start, path(written));
    }
    EXPECT_FALSE(QFileInfo::exists(path("report")));
}

TEST_F(ScanFilesTest, SaveWithAnIntervalWritesOnlyItsSamples)
{
    BaseScan* scan = loadAndSelect(writeScan("source.dat", 8));
    ASSERT_NE(scan, nullptr);
    QString full = path("full.csv");
    ASSERT_TRUE(scan->exportCsv(full, "Quvix 2.8.0", nullptr));
    form().DisplayPlot->SelectZone(QRectF(0.5, 0, 2.0, 0));
    ScriptedQuestions questions;
    questions.choose(path("part.dat"));
    form().saveData->click();
    settle();
    const QStringList part = lines(path("part.csv"));
    ASSERT_FALSE(part.isEmpty());
    // The samples strictly inside 0.5 .. 2.5 s, with the window's columns.
    const QString expected = path("expected.csv");
    ASSERT_TRUE(scan->exportText(expected, applicationVersionString, 0.5, 2.5, window->displaySettings()));
    EXPECT_EQ(part, lines(expected));
    EXPECT_LT(part.size(), lines(full).size());
    std::unique_ptr<BaseScan> reread;
    ASSERT_NO_THROW(reread = BaseScan::loadDat(path("part.dat")));
    EXPECT_EQ(reread->sampleCount(0), 8);
}

TEST_F(ScanFilesTest, AFailedSaveIsReportedAndTheScanStaysUnsaved)
{
    BaseScan* scan = loadAndSelect(writeScan("source.dat"));
    ASSERT_NE(scan, nullptr);
    scan->unsavedData = true;
    const QString target = path("missing-folder/run.dat");
    ScriptedQuestions questions;
    questions.choose(target);
    // The writer's own warning, its retry question (cancelled), then ours.
    MessageBoxAnswers boxes({QMessageBox::Ok, QMessageBox::Ok});
    form().saveData->click();
    settle();
    ASSERT_EQ(boxes.seen().size(), 2);
    EXPECT_EQ(boxes.seen()[1].icon, QMessageBox::Critical);
    EXPECT_TRUE(boxes.seen()[1].text.contains(target));
    EXPECT_TRUE(scan->unsavedData);
    EXPECT_FALSE(QFileInfo::exists(path("missing-folder/run.csv")));
}

TEST_F(ScanFilesTest, ExportAsksWithTheIntervalInItsCaption)
{
    BaseScan* scan = loadAndSelect(writeScan("source.dat", 8));
    ASSERT_NE(scan, nullptr);
    scan->unsavedData = true;
    ScriptedQuestions questions;
    questions.choose(path("all.csv"));
    form().exportData->click();
    settle();
    form().DisplayPlot->SelectZone(QRectF(0.5, 0, 1.25, 0));
    questions.choose(path("some.csv"));
    form().actionExport_To_CSV->trigger();
    settle();
    ASSERT_EQ(questions.asked.size(), 2);
    EXPECT_EQ(questions.asked[0].caption, "Export Data to CSV");
    EXPECT_EQ(questions.asked[1].caption, "Export  [0.5s to 1.75s] to CSV");
    EXPECT_EQ(questions.asked[1].filters, "Comma Seperated Values (*.csv)");
    EXPECT_EQ(questions.asked[1].start, path("all.csv"));
    EXPECT_GT(lines(path("all.csv")).size(), lines(path("some.csv")).size());
    EXPECT_FALSE(QFileInfo::exists(path("all.dat")));
    EXPECT_TRUE(scan->unsavedData);
}

// Save and export ask before they replace a file on disk that the dialog
// did not ask about (the name typed without its ending, or the companion
// beside the scan file), with No as the default; declined, the dialog comes
// again and the file keeps what it held.
TEST_F(ScanFilesTest, SaveAndExportAskBeforeReplacingAFileTheDialogDidNotAskAbout)
{
    BaseScan* scan = loadAndSelect(writeScan("source.dat", 8));
    ASSERT_NE(scan, nullptr);
    struct Case {
        const char* name;
        bool save;
        bool interval;
        QString typed;
        QString asked; // the file on disk the question names
        QMessageBox::StandardButton answer;
        QString chosenOnDisk; // also on disk: the dialog asked about it
    };
    const QList<Case> cases = {
        {"SaveEndingAdded", true, false, "old", "old.dat", QMessageBox::No, {}},
        {"SaveCompanion", true, false, "pair.dat", "pair.csv", QMessageBox::Yes, {}},
        // The dialog's question was about the companion; the scan file
        // beside it is another scan's.
        {"SaveUnderTheCompanionsName", true, false, "pipe.csv", "pipe.csv.dat", QMessageBox::No, "pipe.csv"},
        {"ExportEndingAdded", false, false, "report", "report.csv", QMessageBox::No, {}},
        {"IntervalExportEndingAdded", false, true, "part", "part.csv", QMessageBox::Yes, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString& name : {c.asked, c.chosenOnDisk}) {
            if (name.isEmpty())
                continue;
            QFile file(path(name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("kept");
        }
        if (c.interval)
            form().DisplayPlot->SelectZone(QRectF(0.5, 0, 1.25, 0));
        ScriptedQuestions questions; // declined: the dialog again, then cancelled
        questions.choose(path(c.typed));
        MessageBoxAnswers asked({c.answer});
        (c.save ? form().saveData : form().exportData)->click();
        settle();
        ASSERT_EQ(asked.seen().size(), 1);
        EXPECT_EQ(asked.seen()[0].text,
                  QString("%1 already exists.\nDo you want to replace it?").arg(path(c.asked)));
        EXPECT_EQ(asked.seen()[0].title, questions.asked.value(0).caption);
        EXPECT_EQ(asked.seen()[0].defaultButton, QMessageBox::No);
        const bool declined = c.answer == QMessageBox::No;
        EXPECT_EQ(questions.asked.size(), declined ? 2 : 1);
        EXPECT_EQ(lines(path(c.asked)) == QStringList{"kept"}, declined);
        if (!c.chosenOnDisk.isEmpty()) {
            EXPECT_EQ(lines(path(c.chosenOnDisk)) == QStringList{"kept"}, declined);
        }
    }
}

// After an export the save dialog proposes a scan file, not the export's
// name; Return there asks before the companion replaces the export, and
// Return on that question keeps it.
TEST_F(ScanFilesTest, SaveAfterAnExportProposesAScanFileAndKeepsTheExport)
{
    ASSERT_NE(loadAndSelect(writeScan("source.dat")), nullptr);
    {
        ScriptedQuestions questions;
        questions.choose(path("pipe.csv"));
        form().exportData->click();
        settle();
    }
    const QStringList exported = lines(path("pipe.csv"));
    ASSERT_FALSE(exported.isEmpty());
    ScriptedQuestions questions;
    questions.acceptProposed();
    MessageBoxAnswers asked({QMessageBox::No});
    form().saveData->click();
    settle();
    ASSERT_FALSE(questions.asked.isEmpty());
    EXPECT_EQ(questions.asked[0].start, path("pipe.dat"));
    ASSERT_EQ(asked.seen().size(), 1);
    EXPECT_EQ(asked.seen()[0].text,
              QString("%1 already exists.\nDo you want to replace it?").arg(path("pipe.csv")));
    EXPECT_EQ(asked.seen()[0].defaultButton, QMessageBox::No);
    EXPECT_EQ(lines(path("pipe.csv")), exported);
    EXPECT_EQ(QDir(path(".")).entryList({"pipe*"}, QDir::Files), QStringList{"pipe.csv"});
}

// After a save the export dialog proposes the scan file's companion, so
// Return there never writes the export over the scan file; the interval
// export alike.
TEST_F(ScanFilesTest, ExportAfterASaveProposesTheCompanionAndKeepsTheScanFile)
{
    ASSERT_NE(loadAndSelect(writeScan("source.dat", 8)), nullptr);
    const auto contents = [](const QString& name) {
        QFile file(name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    for (const bool interval : {false, true}) {
        SCOPED_TRACE(interval ? "interval" : "whole scan");
        if (interval)
            form().DisplayPlot->SelectZone(QRectF(0.5, 0, 1.25, 0));
        ScriptedQuestions questions;
        questions.choose(path("pipe.dat"));
        form().saveData->click();
        settle();
        const QByteArray saved = contents(path("pipe.dat"));
        ASSERT_FALSE(saved.isEmpty());
        questions.acceptProposed();
        form().exportData->click();
        settle();
        ASSERT_EQ(questions.asked.size(), 2);
        EXPECT_EQ(questions.asked[1].start, path("pipe.csv"));
        EXPECT_TRUE(contents(path("pipe.dat")) == saved) << "the scan file was written over";
        EXPECT_TRUE(lines(path("pipe.csv")).value(0).startsWith("Software :"));
    }
}

TEST_F(ScanFilesTest, ANewerFileAsksAboutAnUpdateOncePerRun)
{
    const QString first = writeScan("newer1.dat", 4, "Quvix 2.9.0");
    const QString second = writeScan("newer2.dat", 4, "Quvix 2.9.0");
    MessageBoxAnswers boxes({QMessageBox::No, QMessageBox::No});
    load(first);
    load(second);
    ASSERT_EQ(boxes.seen().size(), 1);
    EXPECT_EQ(boxes.seen()[0].title, "New Update");
    EXPECT_EQ(boxes.seen()[0].buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(tree().topLevelItemCount(), 2);
}

// The scan tree lets go of a scan (the registry's limit) while its save asks
// for another name: the scan stays until the retried save has written it.
TEST_F(ScanFilesTest, AScanLetGoWhileItsSaveAsksForAnotherNameIsStillWritten)
{
    QPointer<BaseScan> scan = loadAndSelect(writeScan("source.dat", 8));
    ASSERT_FALSE(scan.isNull());
    struct LettingGo : UserQuestions::Answerer {
        std::function<void()> meanwhile;
        QStringList answers;
        UserQuestions::Answer answer(const UserQuestions::Question& question) override
        {
            if (question.caption == "Re-enter File name")
                meanwhile();
            return {true, {answers.takeFirst()}, QString()};
        }
    } user;
    user.meanwhile = [&] { window->discardSelectedScan(scan.data()); };
    user.answers = QStringList{path("missing-folder/run.dat"), path("retried.dat")};
    UserQuestions::Answerer* replaced = UserQuestions::setAnswerer(&user);
    MessageBoxAnswers boxes({QMessageBox::Ok}); // the writer's warning
    form().saveData->click();
    settle();
    UserQuestions::setAnswerer(replaced);
    EXPECT_EQ(tree().topLevelItemCount(), 0);
    EXPECT_TRUE(scan.isNull());
    std::unique_ptr<BaseScan> reread;
    ASSERT_NO_THROW(reread = BaseScan::loadDat(path("retried.dat")));
    EXPECT_EQ(reread->sampleCount(0), 8);
    EXPECT_TRUE(lines(path("retried.csv")).value(0).startsWith("Software :"));
}

// Files of a three-hour recording at 10 ms: the window reads and writes them
// on threads of their own while its event loop keeps turning, names the
// file at hand with its progress, and takes a cancel, a removal or its own
// end without losing or half-doing anything.
class LongScanFilesTest : public ScanFilesTest
{
protected:
#ifdef QUVIX_SANITIZED
    // The sanitizers read and write several times slower: a quarter of the
    // recording keeps the file work going as long, far past the progress
    // dialog's delay, so every check below still holds.
    static constexpr int longSamples = 250000;
#else
    static constexpr int longSamples = 1000000;
#endif

    // A ".dat" file of `samples` samples 10 ms apart, one 13.56 MHz record
    // (56 MB for a million).
    QString longFile(const QString& name, int samples = longSamples)
    {
        QString file = path(name);
        EXPECT_TRUE(scantest::recordedScan("long", samples, 1)->saveDat(file, "Quvix 2.8.0"));
        return file;
    }

    QProgressDialog* shownProgress() const
    {
        auto* dialog = window->findChild<QProgressDialog*>();
        return dialog && dialog->isVisible() ? dialog : nullptr;
    }

    // Runs `start`, which writes `held`, and checks that the window goes on
    // while the test holds that write: `start` returns, and the window's
    // own timer shows the progress naming the file. Then lets the write
    // through and waits until the window's file work has ended.
    void expectTurningWhileHeld(HeldFile& held, const QString& named, const std::function<void()>& start)
    {
        ASSERT_TRUE(held.isMade());
        start();
        ASSERT_FALSE(held.releasedByItself()) << "the window waited for the file";
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                QProgressDialog* dialog = shownProgress();
                return dialog && dialog->labelText() == named;
            },
            fileWaitMs))
            << "no progress named the file held";
        EXPECT_FALSE(held.releasedByItself()) << "the window waited for the file";
        held.release();
        ASSERT_NO_FATAL_FAILURE(settle());
    }
};

TEST_F(LongScanFilesTest, ALongFileLoadsWhileTheWindowKeepsTurning)
{
    const QString file = longFile("long.dat");
    // The window's event loop turns while the queue's thread reads: a window
    // that read the file itself would make no turn meanwhile. (Whether the
    // progress shows part-way depends on how fast the machine reads.)
    const TurnsWhile whileReading([&] { return window->fileTasks()->isReading(file); });
    window->loadFile(file);
    ASSERT_NO_FATAL_FAILURE(settle());
    EXPECT_GT(whileReading.turns(), 0) << "the window waited for the file";
    ASSERT_EQ(tree().topLevelItemCount(), 1);
    EXPECT_EQ(scanOf(tree().topLevelItem(0))->sampleCount(0), longSamples);
    EXPECT_EQ(form().tabWidget->tabText(form().tabWidget->currentIndex()), "Data Display");
    EXPECT_EQ(recentFiles(), QStringList{file});
}

// The files wait their turn; Cancel stops the one the progress names, which
// leaves no scan, no message and no recent entry, and the rest go on.
TEST_F(LongScanFilesTest, CancelStopsTheFileAtHandAndLeavesNothingOfIt)
{
    const QString first = longFile("first.dat");
    const QString second = path("second.dat");
    ASSERT_TRUE(QFile::copy(first, second));
    const QString small = writeScan("small.dat");
    MessageBoxAnswers boxes({});
    for (const QString& file : {first, second, small})
        window->loadFile(file);
    QString named;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            QProgressDialog* dialog = shownProgress();
            if (dialog && dialog->labelText().startsWith("Loading "))
                named = dialog->labelText().mid(int(strlen("Loading ")));
            return !named.isEmpty();
        },
        fileWaitMs))
        << "no progress named a file";
    QPushButton* cancel = nullptr;
    for (QPushButton* button : shownProgress()->findChildren<QPushButton*>())
        if (button->text() == "Cancel")
            cancel = button;
    ASSERT_NE(cancel, nullptr);
    cancel->click();
    ASSERT_NO_FATAL_FAILURE(settle());
    const QString cancelled = path(named);
    ASSERT_TRUE(cancelled == first || cancelled == second) << named.toStdString();
    EXPECT_TRUE(boxes.seen().isEmpty());
    QStringList listed;
    for (int i = 0; i < tree().topLevelItemCount(); ++i)
        listed.append(scanOf(tree().topLevelItem(i))->filePath);
    QStringList expected = {first, second, small};
    expected.removeAll(cancelled);
    EXPECT_EQ(listed, expected);
    std::reverse(expected.begin(), expected.end());
    EXPECT_EQ(recentFiles(), expected);
    EXPECT_EQ(window->findChild<QProgressDialog*>(), nullptr);
}

// Saved with an interval selected: the whole scan file, whose text is the
// file it was read from, and the interval's companion; then the interval
// exported on its own.
TEST_F(LongScanFilesTest, ALongScanSavesAndExportsWhileTheWindowKeepsTurning)
{
    const QString file = longFile("long.dat");
    BaseScan* scan = loadAndSelect(file);
    ASSERT_NE(scan, nullptr);
    form().DisplayPlot->SelectZone(QRectF(100.0, 0, 1500.0, 0));
    ScriptedQuestions questions;
    questions.choose(path("saved.dat"));
    HeldFile saved(path("saved.dat"));
    ASSERT_NO_FATAL_FAILURE(
        expectTurningWhileHeld(saved, "Saving saved.dat", [&] { form().saveData->click(); }));
    const QByteArray savedText = saved.contents();
    EXPECT_EQ(savedText.size(), QFileInfo(file).size());
    EXPECT_EQ(linesOf(savedText), lines(file));
    EXPECT_EQ(scan->filePath, file);
    EXPECT_EQ(form().saveData->text(), "Save As...");
    // Header, frequency and heading lines, and the samples strictly inside
    // 100 s to 1600 s.
    const Series& times = scan->dataSets.front()->time;
    const auto inside =
        std::count_if(times.begin(), times.end(), [](double t) { return 100.0 < t && t < 1600.0; });
    EXPECT_EQ(lines(path("saved.csv")).size(), 3 + inside);

    questions.choose(path("exported.csv"));
    HeldFile exported(path("exported.csv"));
    ASSERT_NO_FATAL_FAILURE(
        expectTurningWhileHeld(exported, "Exporting exported.csv", [&] { form().exportData->click(); }));
    EXPECT_EQ(linesOf(exported.contents()), lines(path("saved.csv")));
}

// Saves queued under one new name while the queue is busy: the second asks
// as the dialog would about a file on disk. Replacing leaves the first scan
// unsaved (so Remove asks about it), declining opens the dialog again; every
// file holds one scan whole.
TEST_F(LongScanFilesTest, SavesQueuedUnderOneNameNeverCross)
{
    BaseScan* longScan = loadAndSelect(longFile("long.dat"));
    ASSERT_NE(longScan, nullptr);
    auto* recorded = new CWScan(&recordingSensor, QStringLiteral("cw"), 100);
    recorded->serialNumber = recordingSensor.serialNumber();
    recorded->start();
    scantest::fill(*recorded, recordingSensor, 10, {}, {}, 1.0, halfSecondTicks);
    ScanHandler::getInstance()->scanComplete(recorded);
    ASSERT_EQ(tree().topLevelItemCount(), 2);
    QTreeWidgetItem* longRow = tree().topLevelItem(0);
    QTreeWidgetItem* recordedRow = tree().topLevelItem(1);
    const QList<QMessageBox::StandardButton> answers = {QMessageBox::Yes, QMessageBox::No};
    for (const QMessageBox::StandardButton answer : answers) {
        const bool replace = answer == QMessageBox::Yes;
        SCOPED_TRACE(replace ? "replaced" : "declined");
        const QString stem = replace ? "same" : "kept";
        recorded->unsavedData = true;
        ScriptedQuestions questions;
        tree().setCurrentItem(longRow);
        questions.choose(path(stem + "-busy.csv"));
        form().exportData->click();
        ASSERT_FALSE(window->fileTasks()->isIdle());
        tree().setCurrentItem(recordedRow);
        questions.choose(path(stem + ".dat"));
        {
            MessageBoxAnswers none({});
            form().saveData->click();
            EXPECT_TRUE(none.seen().isEmpty()) << "nothing of that name is on its way yet";
        }
        tree().setCurrentItem(longRow);
        questions.choose(path(stem + ".dat"));
        MessageBoxAnswers asked({answer});
        form().saveData->click();
        ASSERT_EQ(asked.seen().size(), 1) << "the second save of one name is asked about";
        EXPECT_TRUE(asked.seen()[0].text.contains(path(stem + ".dat")));
        EXPECT_TRUE(asked.seen()[0].text.contains("being written"));
        EXPECT_EQ(asked.seen()[0].defaultButton, QMessageBox::No);
        ASSERT_NO_FATAL_FAILURE(settle());
        // Declined: the dialog again, on the name given, then cancelled.
        EXPECT_EQ(questions.asked.size(), replace ? 3 : 4);

        std::unique_ptr<BaseScan> reread;
        ASSERT_NO_THROW(reread = BaseScan::loadDat(path(stem + ".dat")));
        EXPECT_EQ(reread->sampleCount(0), replace ? longSamples : recorded->sampleCount(0));
        // Header, frequency and heading lines, and every sample.
        QString recordedCsv = path("recorded.csv");
        ASSERT_TRUE(recorded->exportCsv(recordedCsv, "Quvix 2.8.0", nullptr));
        EXPECT_EQ(lines(path(stem + ".csv")).size(), replace ? 6 + longSamples : lines(recordedCsv).size());
        EXPECT_EQ(lines(path(stem + "-busy.csv")).size(), 6 + longSamples);
        EXPECT_EQ(recorded->unsavedData, replace);
        tree().setCurrentItem(recordedRow);
        EXPECT_EQ(form().saveData->text(), replace ? "Save..." : "Save As...");
    }
}

// A scan removed from the list while it is saved stays whole until its
// files are written, then goes.
TEST_F(LongScanFilesTest, AScanRemovedWhileItIsSavedIsWrittenWholeFirst)
{
    const QString file = longFile("long.dat", 100000);
    QPointer<BaseScan> scan = loadAndSelect(file);
    ASSERT_FALSE(scan.isNull());
    ScriptedQuestions questions;
    questions.choose(path("saved.dat"));
    form().saveData->click();
    ASSERT_FALSE(window->fileTasks()->isIdle());
    form().DisplayDiscardScanButton->click();
    EXPECT_EQ(tree().topLevelItemCount(), 0);
    ASSERT_NO_FATAL_FAILURE(settle());
    EXPECT_TRUE(scan.isNull());
    EXPECT_EQ(lines(path("saved.dat")), lines(file));
    EXPECT_TRUE(lines(path("saved.csv")).value(0).startsWith("Software :"));
}

// Closing the window while a save is under way keeps it, with the save's
// progress, until the files are written, and then it goes; a window
// destroyed meanwhile writes them whole first.
TEST_F(LongScanFilesTest, ASaveUnderWayWhenTheWindowGoesIsWrittenWhole)
{
    const QString file = longFile("long.dat", 100000);
    std::unique_ptr<BaseScan> scan(loadAndSelect(file));
    ASSERT_NE(scan, nullptr);
    window->show();
    ScriptedQuestions questions;
    questions.choose(path("closed.dat"));
    form().saveData->click();
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->isVisible(); }, fileWaitMs));
    EXPECT_TRUE(window->fileTasks()->isIdle());
    EXPECT_EQ(lines(path("closed.dat")), lines(file));

    questions.choose(path("destroyed.dat"));
    form().saveData->click();
    ASSERT_FALSE(window->fileTasks()->isIdle());
    window.reset();
    EXPECT_EQ(lines(path("destroyed.dat")), lines(file));
    // Header, frequency and heading lines, and every sample.
    for (const QString& companion : {path("closed.csv"), path("destroyed.csv")})
        EXPECT_EQ(lines(companion).size(), 6 + 100000);
}

} // namespace
