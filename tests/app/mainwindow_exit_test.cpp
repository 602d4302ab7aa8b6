// The end of the program while a scan records: closing the main window with
// every chart and meter window of every tab open, and each termination
// signal, end the event loop, close every window and leave the recording
// scan's autosaved file on disk whole. The loop's end stops the sensor
// handler for good, so each case runs in a process of its own. Building the
// window starts discovery: this runs only inside the private namespace.

#include "app/files/autosavefailurenotice.h"
#include "app/files/unsavedrecordings.h"
#include "app/mainwindow.h"
#include "app/recordingkeepawake.h"
#include "app/tabs/pulsetrendscantab.h"
#include "app/tabs/timeresolvedscantab.h"
#include "app/tabs/timetrendscantab.h"
#include "platform/terminationsignals.h"
#include "scans/basescan.h"
#include "scans/scanhandler.h"
#include "sensors/usbsimcontrol.h"
#include "support/messageboxanswer.h"
#include "support/testenvironment.h"
#include "ui_mainwindow.h"
#include "ui_scantab.h"
#include "views/sampleratewidget.h"
#include "views/smithchartdialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <csignal>
#include <iterator>
#include <unistd.h>

namespace {

const char* const caseVariable = "QUVIX_EXIT_CASE";
const char* const folderVariable = "QUVIX_EXIT_FOLDER";

struct EndCase {
    const char* name;
    int signalNumber; // 0: the user closes the main window
};

const EndCase endCases[] = {
    {"ClosingTheMainWindow", 0}, {"Sigterm", SIGTERM}, {"Sigint", SIGINT}, {"Sighup", SIGHUP}};

void PrintTo(const EndCase& endCase, std::ostream* out)
{
    *out << endCase.name;
}

class ProgramEnd : public ::testing::TestWithParam<EndCase>
{
};

// The case runs in a child process, which writes its autosave into `folder`.
TEST_P(ProgramEnd, EndsTheLoopClosesEveryWindowAndSavesTheRecordingScan)
{
    QUVIX_REQUIRE_NETLAB();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(caseVariable), QString::fromLatin1(GetParam().name));
    environment.insert(QString::fromLatin1(folderVariable), folder.path());
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_also_run_disabled_tests"),
                 QStringLiteral("--gtest_filter=ProgramEndInChild.DISABLED_RecordsThenEnds")});
    ASSERT_TRUE(child.waitForStarted(20000));
    const bool ended = child.waitForFinished(180000);
    if (!ended)
        child.kill();
    const std::string output = child.readAll().toStdString();
    ASSERT_TRUE(ended) << output;
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output;
    EXPECT_EQ(child.exitCode(), 0) << output;
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
}

INSTANTIATE_TEST_SUITE_P(Ends, ProgramEnd, ::testing::ValuesIn(endCases),
                         [](const ::testing::TestParamInfo<EndCase>& info) {
                             return std::string(info.param.name);
                         });

// Every chart and meter window of every acquisition tab, and the data
// display's Smith chart.
void openEveryChartWindow(MainWindow& window)
{
    for (scanTab* tab :
         {static_cast<scanTab*>(window.timeTrend()), static_cast<scanTab*>(window.pulseTrend()),
          static_cast<scanTab*>(window.timeResolved())}) {
        tab->toggleSmith(true);
        tab->toggleBar(true);
        tab->toggleMonitor(true);
        tab->toggleWaveform(true);
    }
    window.displaySmithChart(true);
}

QList<QWidget*> visibleOtherWindows(const MainWindow& window)
{
    QList<QWidget*> shown;
    for (QWidget* other : QApplication::topLevelWidgets()) {
        if (other != &window && other->isVisible())
            shown.append(other);
    }
    return shown;
}

// The time trend tab records on the stand-in sensor END-1 without end,
// autosaving into `folder` under the name "recording"; null when it does not
// record.
QPointer<BaseScan> startRecording(MainWindow& window, const QString& folder)
{
    UsbSimControl control;
    if (!control.isComplete() ||
        control.configure("[sensor]\nserial = END-1\nfrequency = 13560000 1 50 0\n") != 1)
        return nullptr;
    timeTrendScanTab& tab = *window.timeTrend();
    window.form().tabWidget->setCurrentWidget(&tab);
    QComboBox& sensorList = *tab.form().sensorList;
    if (!QTest::qWaitFor([&] { return sensorList.findText(QStringLiteral("END-1")) >= 0; }, 20000))
        return nullptr;
    sensorList.setCurrentIndex(sensorList.findText(QStringLiteral("END-1")));
    tab.setAutosaveConfig(true, folder, QStringLiteral("recording"));
    tab.form().scanDuration->clear();
    tab.rateSelector().setRate(100);
    tab.form().startScan->click();
    const QPointer<BaseScan> scan = tab.currentScan();
    if (!scan || !QTest::qWaitFor([&] { return scan && scan->sampleCount(0) > 10; }, 20000))
        return nullptr;
    return scan;
}

TEST(ProgramEndInChild, DISABLED_RecordsThenEnds)
{
    const QByteArray caseName = qgetenv(caseVariable);
    const auto found = std::find_if(std::begin(endCases), std::end(endCases),
                                    [&](const EndCase& c) { return caseName == c.name; });
    ASSERT_NE(found, std::end(endCases)) << caseName.constData();
    const EndCase& endCase = *found;
    const QString folder = qEnvironmentVariable(folderVariable);

    MainWindow window(nullptr, std::make_unique<RecordingKeepAwake>());
    TerminationSignals endRequests;
    ASSERT_TRUE(endRequests.isListening());
    window.followSystemEndRequests(endRequests);
    window.show();
    const QPointer<BaseScan> scan = startRecording(window, folder);
    ASSERT_FALSE(scan.isNull());

    if (endCase.signalNumber == 0) {
        openEveryChartWindow(window);
        ASSERT_GE(visibleOtherWindows(window).size(), 13);
        QTimer::singleShot(0, &window, &QWidget::close);
    } else {
        QTimer::singleShot(0, [signalNumber = endCase.signalNumber] { ::kill(::getpid(), signalNumber); });
    }
    bool loopLeftByTheTest = false;
    QTimer::singleShot(60000, [&] {
        loopLeftByTheTest = true;
        QCoreApplication::exit(1);
    });
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_FALSE(loopLeftByTheTest);
    EXPECT_TRUE(visibleOtherWindows(window).isEmpty());

    // Stopped and autosaved as the loop ended: the file holds every sample.
    ASSERT_FALSE(scan.isNull());
    EXPECT_TRUE(scan->isFinished());
    const QStringList files = QDir(folder).entryList({QStringLiteral("*.dat")});
    ASSERT_EQ(files.size(), 1);
    const auto loaded = BaseScan::loadDat(QDir(folder).filePath(files.front()));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->sampleCount(0), scan->sampleCount(0));
}

// An autosave folder nobody can write to, even root: its parent is a file.
struct UnwritableFolder {
    QTemporaryDir base;
    QString path() const { return base.filePath(QStringLiteral("file/autosave")); }
    bool isReady()
    {
        QFile file(base.filePath(QStringLiteral("file")));
        return base.isValid() && file.open(QIODevice::WriteOnly);
    }
};

// Exit while a recording's autosave cannot be written: the recording ends
// and its autosave fails while the window still stands, which says so and
// stays open with the recording listed, to be saved elsewhere. Exit again
// asks before losing it, No by default; only Yes closes.
TEST(ProgramEndWithoutAutosave, ExitKeepsTheWindowWhileARecordingCouldNotBeSaved)
{
    QUVIX_REQUIRE_NETLAB();
    UnwritableFolder folder;
    ASSERT_TRUE(folder.isReady());
    MainWindow window(nullptr, std::make_unique<RecordingKeepAwake>());
    window.show();
    const QPointer<BaseScan> scan = startRecording(window, folder.path());
    ASSERT_FALSE(scan.isNull());

    window.form().actionExit->trigger();

    EXPECT_TRUE(window.isVisible()) << "closed with the recording in no file";
    ASSERT_FALSE(scan.isNull());
    EXPECT_TRUE(scan->isFinished());
    EXPECT_TRUE(scan->unsavedData);
    EXPECT_TRUE(ScanHandler::getInstance()->keptScans().contains(scan.data())) << "not in the scan list";
    const QMessageBox* notice = window.findChild<AutosaveFailureNotice*>()->openBox();
    ASSERT_NE(notice, nullptr) << "the failed autosave went unsaid";
    EXPECT_TRUE(notice->isVisible());
    EXPECT_TRUE(notice->text().contains(scan->listedName())) << qPrintable(notice->text());

    for (const QMessageBox::StandardButton answer : {QMessageBox::No, QMessageBox::Yes}) {
        MessageBoxAnswers answers({answer});
        window.form().actionExit->trigger();
        ASSERT_EQ(answers.seen().size(), 1);
        const MessageBoxAnswers::SeenBox& asked = answers.seen().front();
        EXPECT_EQ(asked.defaultButton, QMessageBox::No);
        EXPECT_TRUE(asked.text.contains(scan->listedName())) << qPrintable(asked.text);
        EXPECT_EQ(window.isVisible(), answer == QMessageBox::No);
    }
}

// The system ends the program (a termination signal, a log-out) while a
// recording's autosave cannot be written: nobody can be asked, so the
// recording is written into the folder of the user's own data, whole, and
// the next start names the file.
TEST(ProgramEndWithoutAutosave, SystemEndKeepsTheRecordingForTheNextStart)
{
    QUVIX_REQUIRE_NETLAB();
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QByteArray ownHome = qgetenv("HOME");
    qputenv("HOME", home.path().toLocal8Bit());
    UnwritableFolder folder;
    ASSERT_TRUE(folder.isReady());
    int samples = 0;
    {
        MainWindow window(nullptr, std::make_unique<RecordingKeepAwake>());
        window.show();
        const QPointer<BaseScan> scan = startRecording(window, folder.path());
        ASSERT_FALSE(scan.isNull());

        window.endProgram();

        EXPECT_FALSE(window.isVisible());
        ASSERT_FALSE(scan.isNull());
        ASSERT_TRUE(scan->isFinished());
        samples = scan->sampleCount(0);
    }
    const QDir kept(UnsavedRecordings::folder());
    ASSERT_TRUE(kept.absolutePath().startsWith(home.path())) << qPrintable(kept.absolutePath());
    const QStringList files = kept.entryList({QStringLiteral("*.dat")});
    ASSERT_EQ(files.size(), 1) << "not kept in " << qPrintable(kept.absolutePath());
    EXPECT_TRUE(kept.exists(QStringLiteral("recording.csv")));
    const auto loaded = BaseScan::loadDat(kept.filePath(files.front()));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->sampleCount(0), samples);

    MainWindow nextStart(nullptr, std::make_unique<RecordingKeepAwake>());
    nextStart.show();
    QMessageBox* named = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            named = nextStart.findChild<QMessageBox*>(QStringLiteral("recordingsKeptNotice"));
            return named && named->isVisible();
        },
        20000))
        << "the next start says nothing of it";
    EXPECT_TRUE(named->text().contains(QDir::toNativeSeparators(kept.filePath(files.front()))))
        << qPrintable(named->text());
    qputenv("HOME", ownHome);
}

} // namespace
