/*
 * Tests the main window with gtest by building a fresh window for each fixture test, driving it
 * through its form's actions, signals and stored settings, and checking what results: status
 * labels, message boxes caught by MessageBoxAnswers, desktop open requests, QSettings values and
 * widget geometry. The helper types at the top redirect URL handling, empty the environment, emit
 * activity reports or place an empty guide file, and each undoes its change in its destructor, so
 * its lifetime bounds the effect. QSettings is cleared before and after every fixture test. Tests
 * that need stored values therefore write them, then build the window, act, and then reset and
 * rebuild the window to see what a next start reads. The layout tests show the window, resize it
 * and wait on the event loop before measuring.
 */
#include "app/mainwindow.h"

#include "app/dialogs/aboutdialog.h"
#include "app/files/autosavefailurenotice.h"

#include "app/dialogs/displaysettings.h"
#include "app/tabs/overviewtab.h"
#include "app/tabs/pulsetrendscantab.h"
#include "app/tabs/quvixdisplaywidget.h"

#include "app/recordingkeepawake.h"
#include "app/scanactivity.h"
#include "app/shellvalues.h"
#include "app/tabs/timeresolvedscantab.h"
#include "app/tabs/timetrendscantab.h"
#include "app/tabs/visibletab.h"
#include "scans/basescan.h"
#include "scans/csvoptions.h"
#include "scans/processvalues.h"
#include "scans/scanhandler.h"
#include "support/fakesensor.h"
#include "support/messageboxanswer.h"
#include "support/scanfactory.h"
#include "support/testenvironment.h"
#include "ui_mainwindow.h"
#include "ui_overviewtab.h"
#include "ui_scantab.h"
#include "views/smithchartdialog.h"
#include "views/smithchartv2.h"

#include <gtest/gtest.h>

// The window's own behaviour; the sensor handler it starts finds no sensors
// here (no stand-in driver beside this test).

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include <qwt_plot.h>
#include <qwt_plot_legenditem.h>

#include <algorithm>

namespace {

// Receives what the window asks the desktop to open.
class DesktopRequests : public QObject
{
    Q_OBJECT
public:
    // Registers this object as the handler for `scheme`, so QDesktopServices::openUrl for that
    // scheme calls the slot named "open" instead of starting a program; the string must match the
    // slot's name below.
    explicit DesktopRequests(const QString& scheme)
        : scheme_(scheme)
    {
        QDesktopServices::setUrlHandler(scheme_, this, "open");
    }
    // Unregisters the handler, so tests that run later open URLs of this scheme the usual way
    // again.
    ~DesktopRequests() override { QDesktopServices::unsetUrlHandler(scheme_); }
    // Every URL routed to this object, in arrival order; tests check its count and its entries.
    QList<QUrl> opened;
public slots:
    // Appends only; nothing is opened, so a test can compare the exact URL the window asked for.
    void open(const QUrl& url) { opened.append(url); }

private:
    QString scheme_;
};

// Leaves the desktop no program to open a page or a file with, for as long
// as it lives.
struct NoDesktopOpener {
    // Default member initialisers run before the constructor body, so the old values are captured
    // before the body clears them and the destructor can put them back.
    QByteArray path = qgetenv("PATH");
    QByteArray browser = qgetenv("BROWSER");
    NoDesktopOpener()
    {
        // With an empty PATH, no helper program can be found when the desktop tries to start
        // something to open a URL or a file.
        qputenv("PATH", "");
        qunsetenv("BROWSER");
        qunsetenv("DEFAULT_BROWSER");
    }
    ~NoDesktopOpener()
    {
        qputenv("PATH", path);
        // A null QByteArray from qgetenv means the variable was unset, so BROWSER is written back
        // only when it had existed.
        if (!browser.isNull())
            qputenv("BROWSER", browser);
    }
};

// Reports scan activity the way an acquisition tab does.
class ActivitySource : public QWidget
{
    Q_OBJECT
signals:
    // Each instance counts as a separate source for MainWindow::scanActivity, which is how the
    // keep-awake tests model two tabs.
    void activity(bool active);
};

// The user guide, empty, beside the program for as long as it lives. The
// test that expects no guide never runs beside those that place one
// (CMakeLists).
struct GuideBesideTheProgram {
    // Built from the executable's folder rather than the working folder, because that is where the
    // window looks for the guide.
    const QString path = QCoreApplication::applicationDirPath() + "/" + userGuideFileName;
    GuideBesideTheProgram()
    {
        QFile file(path);
        // Opening write-only creates an empty file; the QFile closes it when it leaves scope,
        // leaving the file in place until the destructor runs.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << qPrintable(path);
    }
    // Removes the file, so a test that expects no guide does not find one left behind.
    ~GuideBesideTheProgram() { QFile::remove(path); }
};

// Gives each test fresh settings and a window built the same way, plus helpers for checks that
// several tests share.
class MainWindowTest : public ::testing::Test
{
protected:
    // Building the window starts the sensor handler, which broadcasts.
    void SetUp() override
    {
        QUVIX_REQUIRE_NETLAB();
        // Settings such as the autosave keys or the close question would otherwise carry over and
        // change how the next test's window starts.
        QSettings().clear();
    }
    void TearDown() override { QSettings().clear(); }

    // The window has no parent and is owned by the returned pointer, so `reset()` destroys it at a
    // point the test chooses, which several tests use to run the destructors.
    std::unique_ptr<MainWindow> makeWindow()
    {
        // The keep-awake object is a RecordingKeepAwake, whose held state the tests read through
        // scanActivityState().keepAwake().
        return std::make_unique<MainWindow>(nullptr, std::make_unique<RecordingKeepAwake>());
    }

    // Triggers `action` while the desktop has no program to open anything
    // with: one warning under `title` names what the user is to open (its
    // address or path) in a text of its own.
    static void expectWarningWithoutOpener(QAction& action, const QString& title, const QString& named)
    {
        // Created before the trigger and destroyed when the function returns, so PATH and BROWSER
        // are cleared only while the action runs.
        NoDesktopOpener noOpener;
        // Queues one Ok for the warning; seen() then records every box the window raised during
        // the trigger.
        MessageBoxAnswers user({QMessageBox::Ok});
        action.trigger();
        // Exactly one box means the window shows the warning without asking anything first.
        ASSERT_EQ(user.seen().size(), 1);
        EXPECT_EQ(user.seen()[0].title, title);
        // Checks only that the address or path appears in the text and prints the full text on
        // failure, so the surrounding wording can change.
        EXPECT_TRUE(user.seen()[0].text.contains(named)) << qPrintable(user.seen()[0].text);
        EXPECT_EQ(user.seen()[0].icon, QMessageBox::Warning);
    }

    // Autosave on, into "/data/auto", titled by serial number.
    static void storeSerialAutosave()
    {
        // Writes to the group and keys the window reads at start; "<serial>" is a title pattern
        // stored as literal text.
        QSettings settings;
        settings.beginGroup(QStringLiteral("Settings"));
        settings.setValue(QStringLiteral("autosavedir"), QStringLiteral("/data/auto"));
        settings.setValue(QStringLiteral("autosaveTitle"), QStringLiteral("<serial>"));
        settings.setValue(QStringLiteral("autosaveState"), true);
    }
    // A tab counts as having taken the stored autosave only when the state, the folder and the
    // title all match.
    static void expectSerialAutosave(const scanTab& tab)
    {
        EXPECT_TRUE(tab.isAutosaveOn());
        EXPECT_EQ(tab.autosaveFolder(), QStringLiteral("/data/auto"));
        EXPECT_EQ(tab.autosaveTitle(), QStringLiteral("<serial>"));
    }
    // Emitting the tab's own signal proves the window connected it. The state goes back to
    // inactive only because the same tab reports false afterwards.
    static void expectActivityReachesWindow(const MainWindow& window, scanTab& tab)
    {
        emit tab.activity(true);
        EXPECT_TRUE(window.scanActivityState().isAnyActive());
        emit tab.activity(false);
        EXPECT_FALSE(window.scanActivityState().isAnyActive());
    }

    // Compares image content, because pixmaps loaded separately are never the same object.
    static QImage imageOf(const QLabel* label) { return label->pixmap(Qt::ReturnByValue).toImage(); }
    static QImage resourceImage(const char* name)
    {
        // Loads from the compiled-in resource folder that holds the status icons.
        return QPixmap(QStringLiteral(":/images/Images/") + QString::fromLatin1(name)).toImage();
    }
};

TEST_F(MainWindowTest, StatusFollowsTheSensorList)
{
    auto window = makeWindow();
    Ui_MainWindow& form = window->form();
    // Three null entries: the label is made from the size of the list here, so the entries need
    // not be real sensors.
    QList<QuvixSensor*> three = {nullptr, nullptr, nullptr};
    window->updateSensorList(three);
    // Three entries give "Connected (3)" together with the on-state icon.
    EXPECT_EQ(form.lbComms->text(), QStringLiteral("Connected (3)"));
    EXPECT_EQ(imageOf(form.lbStatus), resourceImage("on-state.png"));

    // An empty list switches both the text and the icon back to the disconnected state.
    QList<QuvixSensor*> none;
    window->updateSensorList(none);
    EXPECT_EQ(form.lbComms->text(), QStringLiteral("Disconnected"));
    EXPECT_EQ(imageOf(form.lbStatus), resourceImage("off-state.png"));
}

TEST_F(MainWindowTest, LanguageChangeKeepsTheConnectionState)
{
    auto window = makeWindow();
    QList<QuvixSensor*> one = {nullptr};
    window->updateSensorList(one);
    // sendEvent delivers the event at once, so the form has been re-translated before the checks
    // run.
    QEvent languageChange(QEvent::LanguageChange);
    QCoreApplication::sendEvent(window.get(), &languageChange);
    // Re-translation does not put back the form's default text: the connection count is applied
    // again after it.
    EXPECT_EQ(window->form().lbComms->text(), QStringLiteral("Connected (1)"));
    EXPECT_EQ(window->form().actionOpen_Scan->text(), QStringLiteral("Load..."));
}

TEST_F(MainWindowTest, KeepAwakeHeldWhileAnyTabScans)
{
    auto window = makeWindow();
    ActivitySource timeTrend;
    ActivitySource pulseTrend;
    // Two sources connected to the same slot stand for two acquisition tabs.
    QObject::connect(&timeTrend, &ActivitySource::activity, window.get(), &MainWindow::scanActivity);
    QObject::connect(&pulseTrend, &ActivitySource::activity, window.get(), &MainWindow::scanActivity);
    // A reference into the window's activity state, valid for as long as the window lives.
    const KeepAwake& keepAwake = window->scanActivityState().keepAwake();

    // Time trend on: held. Pulse on, then time off: still held, because pulse remains. A second
    // "on" from pulse is not counted twice, so one "off" from pulse releases it.
    emit timeTrend.activity(true);
    EXPECT_TRUE(keepAwake.isHeld());
    emit pulseTrend.activity(true);
    emit timeTrend.activity(false);
    EXPECT_TRUE(keepAwake.isHeld()) << "the pulse-trend tab still scans";
    emit pulseTrend.activity(true); // repeated reports change nothing
    EXPECT_TRUE(keepAwake.isHeld());
    // Releases the keep-awake although pulse reported "on" twice, which shows that activity is
    // tracked per source and not as a running count.
    emit pulseTrend.activity(false);
    EXPECT_FALSE(keepAwake.isHeld());
    emit timeTrend.activity(true);
    EXPECT_TRUE(keepAwake.isHeld()) << "a later scan renews it";
}

TEST_F(MainWindowTest, DestroyedScanningSourceNoLongerHoldsKeepAwake)
{
    auto window = makeWindow();
    auto source = std::make_unique<ActivitySource>();
    QObject::connect(source.get(), &ActivitySource::activity, window.get(), &MainWindow::scanActivity);
    emit source->activity(true);
    EXPECT_TRUE(window->scanActivityState().isAnyActive());
    // The source is destroyed while still reporting activity and never emits "off"; the window
    // must forget it on destruction for the keep-awake to be released.
    source.reset();
    EXPECT_FALSE(window->scanActivityState().keepAwake().isHeld());
}

TEST_F(MainWindowTest, CloseAsksOnlyWhenTheUserWantsIt)
{
    auto window = makeWindow();
    // Shown, so that the isVisible check after a refused close means something.
    window->show();
    {
        // Yes is queued only in case a question appears; the empty seen() list shows that none
        // did.
        MessageBoxAnswers user({QMessageBox::Yes});
        EXPECT_TRUE(window->close()) << "by default the window closes without a question";
        EXPECT_TRUE(user.seen().isEmpty());
    }

    // Turns on the question before closing; the window reads this key when the close happens.
    QSettings().setValue(QStringLiteral("Settings/askBeforeYouClose"), true);
    window->show();
    {
        MessageBoxAnswers user({QMessageBox::No});
        // No makes close() return false: the close event is refused and the window stays.
        EXPECT_FALSE(window->close());
        EXPECT_TRUE(window->isVisible()) << "No keeps the window";
        ASSERT_EQ(user.seen().size(), 1);
        EXPECT_EQ(user.seen()[0].title, QStringLiteral("Quvix"));
        EXPECT_EQ(user.seen()[0].text, closeQuestionText);
        EXPECT_EQ(user.seen()[0].buttons, QMessageBox::Yes | QMessageBox::No);
        // No is the default button, so pressing Enter keeps the window open.
        EXPECT_EQ(user.seen()[0].defaultButton, QMessageBox::No);
    }

    // The ask flag stored above is still set, and this key replaces the question's text with the
    // stored string.
    QSettings().setValue(QStringLiteral("Settings/warningQueryAsked"), QStringLiteral("Really?"));
    {
        MessageBoxAnswers user({QMessageBox::Yes});
        // Yes lets the window close, so close() returns true.
        EXPECT_TRUE(window->close());
        ASSERT_EQ(user.seen().size(), 1);
        EXPECT_EQ(user.seen()[0].text, QStringLiteral("Really?"));
    }
}

TEST_F(MainWindowTest, MissingUserGuideWarns)
{
    // Precondition: no guide beside the executable. If an earlier test left one there, this test
    // fails here instead of checking the wrong path.
    ASSERT_FALSE(QFile::exists(QCoreApplication::applicationDirPath() + "/" + userGuideFileName));
    auto window = makeWindow();
    MessageBoxAnswers user({QMessageBox::Ok});
    window->form().actionHelp->trigger();
    ASSERT_EQ(user.seen().size(), 1);
    EXPECT_EQ(user.seen()[0].title, QStringLiteral("Opening Manual"));
    // The warning text is compared exactly, line break included.
    EXPECT_EQ(user.seen()[0].text, QStringLiteral("Unable to find help file\nPlease check install folder."));
    EXPECT_EQ(user.seen()[0].icon, QMessageBox::Warning);
    EXPECT_EQ(user.seen()[0].buttons, QMessageBox::Ok);
}

TEST_F(MainWindowTest, UserGuideBesideTheProgramIsOpenedByTheDesktop)
{
    const GuideBesideTheProgram guide;
    // The old working folder is kept so it can be restored. Moving to the temp folder shows that
    // the guide is found next to the executable, not in the working folder.
    const QString elsewhere = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(QDir::tempPath())) << "the working folder is not the program folder";

    // Catches file URLs, so the guide is recorded here and no real viewer starts.
    DesktopRequests desktop(QStringLiteral("file"));
    auto window = makeWindow();
    MessageBoxAnswers user({QMessageBox::Ok});
    window->form().actionHelp->trigger();
    // Restored straight after the trigger, before the checks, so that later tests run in the
    // original folder.
    QDir::setCurrent(elsewhere);
    EXPECT_TRUE(user.seen().isEmpty());
    // A single request, carrying the guide's absolute path as a local-file URL.
    EXPECT_EQ(desktop.opened, QList<QUrl>{QUrl::fromLocalFile(guide.path)});
}

// A guide that no program can open is named in the window with its place;
// nothing visible happened, the reason going to standard error only.
TEST_F(MainWindowTest, UserGuideThatNoProgramOpensSaysWhereItIs)
{
    const GuideBesideTheProgram guide;
    auto window = makeWindow();
    // The path is expected in native separators, since that is how the warning writes it.
    expectWarningWithoutOpener(*window->form().actionHelp, QStringLiteral("Opening Manual"),
                               QDir::toNativeSeparators(guide.path));
}

TEST_F(MainWindowTest, UpdateSoftwareOpensTheDownloadPage)
{
    // Catches https URLs, so the download page request is recorded here and no browser starts.
    DesktopRequests browser(QStringLiteral("https"));
    auto window = makeWindow();
    window->form().actionUpdate_Software->trigger();
    ASSERT_EQ(browser.opened.size(), 1);
    EXPECT_EQ(browser.opened.front().scheme(), QStringLiteral("https"));
    // Only the scheme and a non-empty host are checked; the exact page address is not.
    EXPECT_FALSE(browser.opened.front().host().isEmpty());
}

// Without a browser to start, the window says where the download page is;
// it did nothing visible, the reason going to standard error only.
TEST_F(MainWindowTest, UpdateSoftwareWithoutABrowserSaysWhereThePageIs)
{
    auto window = makeWindow();
    expectWarningWithoutOpener(*window->form().actionUpdate_Software, QStringLiteral("Update Software"),
                               QStringLiteral("https://"));
}

TEST_F(MainWindowTest, ConfigToolThatCannotStartIsReportedAndWindowStays)
{
    // Precondition: the config tool is not beside the program, so trying to start it must fail.
    ASSERT_FALSE(QFile::exists(QCoreApplication::applicationDirPath() + "/QuvixIPConfig"));
    auto window = makeWindow();
    window->show();
    // Yes answers the opening question and Ok closes the failure warning that follows, in that
    // order.
    MessageBoxAnswers user({QMessageBox::Yes, QMessageBox::Ok});
    window->form().actionConfigure_Sensor_IP->trigger();
    ASSERT_EQ(user.seen().size(), 2);
    EXPECT_EQ(user.seen()[0].title, QStringLiteral("Open Sensor Config Tool."));
    EXPECT_TRUE(user.seen()[0].text.startsWith(QStringLiteral("To connect in the sensor config tool")));
    EXPECT_EQ(user.seen()[1].icon, QMessageBox::Warning);
    // The warning names the program that could not be started.
    EXPECT_TRUE(user.seen()[1].text.contains(QStringLiteral("QuvixIPConfig")));
    // A failed start leaves the main window open.
    EXPECT_TRUE(window->isVisible());
}

TEST_F(MainWindowTest, ConfigToolDeclinedDoesNothing)
{
    auto window = makeWindow();
    window->show();
    MessageBoxAnswers user({QMessageBox::No});
    // Calls the slot directly instead of the action. No ends it after one question, with no
    // attempt to start the tool.
    window->open_ip_tool();
    EXPECT_EQ(user.seen().size(), 1);
    EXPECT_TRUE(window->isVisible());
}

TEST_F(MainWindowTest, SettingsComeBackAsStored)
{
    {
        QSettings settings;
        settings.beginGroup(QStringLiteral("Settings"));
        // Stored before the window exists, so the window reads these values while it is built.
        settings.setValue(QStringLiteral("savefilename"), QStringLiteral("/data/last.dat"));
        settings.setValue(QStringLiteral("autosavedir"), QStringLiteral("/data/auto"));
        settings.setValue(QStringLiteral("autosaveTitle"), QStringLiteral("<date>_<serial>"));
        settings.setValue(QStringLiteral("autosaveState"), true);
    }
    auto window = makeWindow();
    // Writes back what the window holds, which should equal what it read at start.
    window->saveSettings();
    QSettings settings;
    settings.beginGroup(QStringLiteral("Settings"));
    EXPECT_EQ(settings.value(QStringLiteral("savefilename")).toString(), QStringLiteral("/data/last.dat"));
    // The load path was never stored, so the window writes its default "./" for it.
    EXPECT_EQ(settings.value(QStringLiteral("loadfilename")).toString(), QStringLiteral("./"));
    EXPECT_EQ(settings.value(QStringLiteral("autosavedir")).toString(), QStringLiteral("/data/auto"));
    EXPECT_EQ(settings.value(QStringLiteral("autosaveTitle")).toString(), QStringLiteral("<date>_<serial>"));
    EXPECT_TRUE(settings.value(QStringLiteral("autosaveState")).toBool());
    // The window size is stored outside the Settings group, under the MainWindow key, so the group
    // is closed first.
    settings.endGroup();
    EXPECT_EQ(settings.value(QStringLiteral("MainWindow/size")).toSize(), window->size());
}

TEST_F(MainWindowTest, ThePulseTrendTabFollowsTheTimeTrendTabWithTheStoredAutosave)
{
    storeSerialAutosave();
    auto window = makeWindow();
    // The tab accessor is checked for null before it is used below.
    pulseTrendScanTab* tab = window->pulseTrend();
    ASSERT_NE(tab, nullptr);
    // Index 2 puts the pulse-trend tab after the overview at index 0 and the time-trend tab at
    // index 1.
    EXPECT_EQ(window->form().tabWidget->indexOf(tab), 2);
    EXPECT_EQ(window->form().tabWidget->tabText(2), QStringLiteral("Pulse Trend"));
    expectSerialAutosave(*tab);

    expectActivityReachesWindow(*window, *tab);
}

// A start on a sensor gone since it was bound asks nobody, but the window's
// status line says why nothing started, whichever tab it was.
TEST_F(MainWindowTest, AStartOnASensorThatHasGoneIsSaidInTheStatusLine)
{
    FakeSensor sensor({13.56}, {1});
    // Firmware is set before the window exists, so any tab binding the sensor sees this version.
    sensor.setFirmware(QStringLiteral("v6.0"), 6, 0);
    auto window = makeWindow();
    // The cast gives the initialiser list a single element type; the same steps then run against
    // each of the three scan tabs.
    for (scanTab* tab :
         {static_cast<scanTab*>(window->timeTrend()), static_cast<scanTab*>(window->pulseTrend()),
          static_cast<scanTab*>(window->timeResolved())}) {
        QList<QuvixSensor*> sensors{&sensor};
        tab->updateSensorList(sensors);
        ASSERT_EQ(tab->activeSensor(), &sensor);
        // Disconnected after binding, so the tab still holds the sensor as active when the start
        // is clicked.
        sensor.setConnected(false);
        // Cleared, so the message checked below comes from this tab's click and not from the
        // previous loop pass.
        window->statusBar()->clearMessage();
        tab->form().startScan->click();
        EXPECT_EQ(window->statusBar()->currentMessage(),
                  QStringLiteral("A123 is no longer connected: the scan was not started."));
        // Nothing reached the sensor and the tab holds no scan, so a refused start leaves no state
        // behind.
        EXPECT_EQ(sensor.pendingScan(), nullptr);
        EXPECT_FALSE(tab->getCurScan());
        // Reconnected, so the next tab in the loop can bind the same sensor.
        sensor.setConnected(true);
    }
}

// A sensor left in pulse monitor mode shows it again whenever the user comes
// back to the Time Trend tab, whatever the box was set to meanwhile.
TEST_F(MainWindowTest, ShowingTheTimeTrendTabShowsItsSensorsPulseMonitorMode)
{
    FakeSensor sensor({13.56}, {1});
    sensor.setFirmware(QStringLiteral("v6.0"), 6, 0);
    // The sensor reports pulse monitor mode before the tab binds it, so binding checks the box.
    sensor.setPulseMonitorMode(true);
    auto window = makeWindow();
    QTabWidget& tabs = *window->form().tabWidget;
    timeTrendScanTab& tab = *window->timeTrend();
    ASSERT_EQ(tabs.indexOf(&tab), 1);
    QList<QuvixSensor*> sensors{&sensor};
    tab.updateSensorList(sensors);
    ASSERT_EQ(tab.activeSensor(), &sensor);
    QCheckBox& pulseBox = *tab.form().enablePulse;
    ASSERT_TRUE(pulseBox.isChecked());

    // The user unchecks the box; moving to another tab keeps that, and coming back to index 1
    // reads the sensor's mode again and re-checks it.
    pulseBox.setChecked(false);
    tabs.setCurrentIndex(2);
    EXPECT_FALSE(pulseBox.isChecked());
    tabs.setCurrentIndex(1);
    EXPECT_TRUE(pulseBox.isChecked());

    // Once the sensor leaves pulse monitor mode, coming back leaves the box unchecked: the box
    // follows the sensor, not its own last state.
    sensor.setPulseMonitorMode(false);
    tabs.setCurrentIndex(0);
    pulseBox.setChecked(false);
    tabs.setCurrentIndex(1);
    EXPECT_FALSE(pulseBox.isChecked());
}

// Writes its own stale copy of the save path when it goes, as a scan tab does.
class StaleSettingsTab : public QWidget
{
public:
    // Runs when the window destroys its tab widget's pages, writing the old path over whatever is
    // stored at that moment.
    ~StaleSettingsTab() override
    {
        QSettings().setValue(QStringLiteral("Settings/savefilename"),
                             QStringLiteral("/stale/from-start.dat"));
    }
};

TEST_F(MainWindowTest, PathsTheWindowSavedOutliveTheTabsStaleCopies)
{
    // The real Time Trend tab writes back what it read at start, like the
    // stand-in: both hold the same stale path.
    QSettings().setValue(QStringLiteral("Settings/savefilename"), QStringLiteral("/stale/from-start.dat"));
    auto window = makeWindow();
    // Inserted at index 0 and owned by the tab widget, so its destructor runs while the window is
    // destroyed.
    window->form().tabWidget->insertTab(0, new StaleSettingsTab, QStringLiteral("Time Trend"));
    // The newer path, as if saved during the run.
    QSettings().setValue(QStringLiteral("Settings/savefilename"), QStringLiteral("/data/saved-now.dat"));
    // Destroying the window runs the page's destructor, which overwrites the newer path.
    window.reset();
    EXPECT_EQ(QSettings().value(QStringLiteral("Settings/savefilename")).toString(),
              QStringLiteral("/stale/from-start.dat"))
        << "without a save by the window, the tab's value stands";

    QSettings().setValue(QStringLiteral("Settings/savefilename"), QStringLiteral("/data/saved-now.dat"));
    window = makeWindow();
    window->form().tabWidget->insertTab(0, new StaleSettingsTab, QStringLiteral("Time Trend"));
    window->saveSettings(); // as after a save from the window's own menu
    // The window saved its path, and that path survives the page's destructor, so the saved value
    // is written again after the pages are gone.
    window.reset();
    EXPECT_EQ(QSettings().value(QStringLiteral("Settings/savefilename")).toString(),
              QStringLiteral("/data/saved-now.dat"));
}

// The autosave folder and name picked in any tab during a run are the ones
// the next start finds, whatever the other tabs read at start, and also when
// the window saved its own paths after a save or an export.
TEST_F(MainWindowTest, TheAutosaveFolderPickedDuringARunComesBackAtTheNextStart)
{
    // Lists the three scan tabs in a fixed order, so an index picks the same tab in each window.
    const auto scanTabs = [](const MainWindow& window) {
        return QList<scanTab*>{window.timeTrend(), window.pulseTrend(), window.timeResolved()};
    };
    // Three tabs, each with and without a save by the window: six runs in total.
    for (int picked = 0; picked < 3; ++picked) {
        const QString folder = QStringLiteral("/data/picked/%1").arg(picked);
        for (const bool windowSaved : {false, true}) {
            // Labels any failure with the tab and the save choice of the run it came from.
            SCOPED_TRACE(testing::Message() << "tab " << picked << ", window saved " << windowSaved);
            // Settings are not cleared between loop passes, so the stored autosave is reset before
            // each start.
            storeSerialAutosave();
            auto window = makeWindow();
            // Only one tab changes its config; the other two keep what they read at start.
            scanTabs(*window)[picked]->setAutosaveConfig(true, folder, QStringLiteral("<nick>"));
            if (windowSaved)
                window->saveSettings();
            window.reset();
            // A second window reads what the first left behind, as the next start of the program
            // would.
            window = makeWindow();
            for (const scanTab* tab : scanTabs(*window)) {
                EXPECT_EQ(tab->autosaveFolder(), folder);
                EXPECT_EQ(tab->autosaveTitle(), QStringLiteral("<nick>"));
            }
        }
    }
}

// Autosave turned on or off in any tab during a run, with or without a save
// or export of the window in between, is what the next start shows in
// every tab; so is a name pattern changed back after such a save.
TEST_F(MainWindowTest, TheAutosaveStateLeftInAnyTabComesBackAtTheNextStart)
{
    // Marks a step in which the window saves instead of a tab changing its autosave.
    constexpr int windowSaves = -1;
    struct Step {
        int tab; // index into the scan tabs, or windowSaves
        bool on;
        const char* title;
    };
    struct Case {
        bool storedOn;
        QList<Step> steps;
        bool expectedOn;
        const char* expectedTitle;
    };
    // Example: the sixth case starts off, turns autosave on in tab 0, lets the window save, then
    // turns it off in tab 0, and expects off. The last tab change wins over the window's earlier
    // save; the seventh case shows the same for the title.
    const Case cases[] = {
        {false, {{0, true, "<serial>"}}, true, "<serial>"},
        {false, {{1, true, "<serial>"}}, true, "<serial>"},
        {true, {{2, false, "<serial>"}}, false, "<serial>"},
        {false, {{0, true, "<serial>"}, {windowSaves, false, ""}}, true, "<serial>"},
        {false, {{1, true, "<serial>"}, {windowSaves, false, ""}}, true, "<serial>"},
        {false, {{0, true, "<serial>"}, {windowSaves, false, ""}, {0, false, "<serial>"}}, false, "<serial>"},
        {true, {{0, true, "<nick>"}, {windowSaves, false, ""}, {0, true, "<serial>"}}, true, "<serial>"},
    };
    const auto scanTabs = [](const MainWindow& window) {
        return QList<scanTab*>{window.timeTrend(), window.pulseTrend(), window.timeResolved()};
    };
    for (int c = 0; c < int(std::size(cases)); ++c) {
        SCOPED_TRACE(testing::Message() << "case " << c);
        storeSerialAutosave();
        // Replaces the state that storeSerialAutosave wrote with the case's own starting value.
        QSettings().setValue(QStringLiteral("Settings/autosaveState"), cases[c].storedOn);
        auto window = makeWindow();
        for (const Step& step : cases[c].steps) {
            // The folder never changes; only the state and the title vary between steps.
            if (step.tab == windowSaves)
                window->saveSettings();
            else
                scanTabs(*window)[step.tab]->setAutosaveConfig(step.on, QStringLiteral("/data/auto"),
                                                               QString::fromLatin1(step.title));
        }
        window.reset();
        window = makeWindow();
        // Every tab is checked, not only the one that changed, because all of them read the same
        // stored values at start.
        for (const scanTab* tab : scanTabs(*window)) {
            EXPECT_EQ(tab->isAutosaveOn(), cases[c].expectedOn);
            EXPECT_EQ(tab->autosaveTitle(), QString::fromLatin1(cases[c].expectedTitle));
        }
    }
}

TEST_F(MainWindowTest, TheTimeResolvedTabFollowsTheTrendTabsAndIsWiredLikeThem)
{
    storeSerialAutosave();
    auto window = makeWindow();
    QTabWidget& tabs = *window->form().tabWidget;
    timeResolvedScanTab* tab = window->timeResolved();
    ASSERT_NE(tab, nullptr);
    // The index is looked up and then checked against its neighbours, rather than assumed.
    const int index = tabs.indexOf(tab);
    EXPECT_EQ(tabs.tabText(index), QStringLiteral("Time Resolved"));
    EXPECT_GT(index, tabs.indexOf(window->timeTrend()));
    EXPECT_EQ(index, tabs.indexOf(window->pulseTrend()) + 1);
    EXPECT_EQ(tabs.tabText(index + 1), QStringLiteral("Data Display"));
    // Data Display is the last tab, directly after this one.
    EXPECT_EQ(index + 2, tabs.count());

    expectSerialAutosave(*tab);

    expectActivityReachesWindow(*window, *tab);

    DisplaySettings& options = *window->displaySettings();
    // Display-settings signals reach the tab's Smith dialog: a point limit of 7 and the simple
    // chart.
    emit options.smithPointsChanged(7);
    emit options.simpleSmithChanged(true);
    EXPECT_EQ(tab->smithDialog().chart()->pointLimit(), 7);
    EXPECT_TRUE(tab->smithDialog().chart()->isSimpleChart());
    // With 5, the plot keeps a single legend item, aligned top-left.
    emit options.legendChanged(5);
    const QwtPlotItemList legends = tab->plot().itemList(QwtPlotItem::Rtti_PlotLegend);
    ASSERT_EQ(legends.size(), 1);
    EXPECT_EQ(static_cast<QwtPlotLegendItem*>(legends.front())->alignment(), Qt::AlignTop | Qt::AlignLeft);

    // The pulse tabs share the trigger; the pulse-trend tab's level and
    // frequency reach this tab.
    pulseTrendScanTab& pulseTrend = *window->pulseTrend();
    // Here -3 selects the external trigger and -2 the internal one; the signal reaches the other
    // tab in both directions.
    emit tab->setTrigger(-3);
    EXPECT_TRUE(pulseTrend.externalTrigger().isChecked());
    EXPECT_FALSE(pulseTrend.internalTrigger().isChecked());
    emit pulseTrend.setTrigger(-3);
    EXPECT_TRUE(tab->controls().externalTrigger->isChecked());
    emit pulseTrend.setTrigger(-2);
    EXPECT_TRUE(tab->controls().internalTrigger->isChecked());
    // Level and frequency arrive as text and are shown unchanged.
    emit pulseTrend.levelSet(QStringLiteral("33"));
    emit pulseTrend.freqSet(QStringLiteral("2.5"));
    EXPECT_EQ(tab->controls().level->text(), QStringLiteral("33"));
    EXPECT_EQ(tab->controls().pulseFrequency->text(), QStringLiteral("2.5"));

    // Accepted display options rebuild its meter slots.
    tab->meterLabel(0)->setText(QStringLiteral("stale"));
    // The trigger below blocks while the dialog runs; this zero-delay timer fires inside that loop
    // and clicks Apply.
    QTimer::singleShot(0, &options,
                       [&] { options.findChild<QPushButton*>(QStringLiteral("pbApply"))->click(); });
    window->form().displayOptionsMenuButton->trigger();
    // After the rebuild the first meter slot shows its empty placeholder text again.
    EXPECT_EQ(tab->meterLabel(0)->text(), QStringLiteral("   ---"));

    // A scan the window discards leaves the tab.
    FakeSensor sensor({13.56}, {1});
    QList<QuvixSensor*> sensors{&sensor};
    tab->updateSensorList(sensors);
    tab->form().startScan->click();
    BaseScan* scan = tab->currentScan();
    // The start click created a scan, so there is one to discard.
    ASSERT_NE(scan, nullptr);
    tab->form().stopScan->click();
    // When the window announces a deleted scan, the tab drops its pointer to it.
    emit window->scanDeleted(scan);
    EXPECT_EQ(tab->currentScan(), nullptr);
    QList<QuvixSensor*> none;
    // An empty list unbinds the sensor before the window is destroyed.
    tab->updateSensorList(none);
    window.reset();
    // takePendingScan hands over the scan that the start gave the sensor; it is deleted only after
    // the window is gone.
    delete sensor.takePendingScan();
}

TEST_F(MainWindowTest, WindowLayout)
{
    auto window = makeWindow();
    Ui_MainWindow& form = window->form();
    // The window's least width is 1200.
    EXPECT_EQ(window->minimumWidth(), 1200);
    EXPECT_EQ(form.tabWidget->currentIndex(), 0);
    EXPECT_FALSE(form.actionExport_To_CSV->isVisible());
    EXPECT_TRUE(form.viewer->isHidden());
    EXPECT_TRUE(form.DisplayListTree->header()->isHidden());
    // Ten recent-file entries exist, all hidden because the settings hold no recent files.
    EXPECT_EQ(form.menuOpen_Recent->actions().size(), 10);
    for (QAction* recent : form.menuOpen_Recent->actions())
        EXPECT_FALSE(recent->isVisible());

    form.DisplayZoomButton->setEnabled(true); // plot tools are one exclusive group
    // Clicking Zoom checks it and unchecks Pan, since only one tool in the group can be checked.
    form.DisplayZoomButton->click();
    EXPECT_TRUE(form.DisplayZoomButton->isChecked());
    EXPECT_FALSE(form.DisplayPanButton->isChecked());
}

TEST_F(MainWindowTest, FillsTheProcessValuesFilesCarry)
{
    // Cleared first, so the checks show that building the window fills these globals.
    applicationVersionString.clear();
    csvDelimiter.clear();
    auto window = makeWindow();
    EXPECT_EQ(applicationVersionString, QStringLiteral("Quvix 2.8.0"));
    EXPECT_EQ(csvDelimiter, QStringLiteral(";"));
}

TEST_F(MainWindowTest, ScanHandlerShowsLoadedScansInTheWindowsTree)
{
    std::unique_ptr<BaseScan> scan;
    // loadDat reports failure by throwing an int, which is caught so the test fails with that
    // code.
    try {
        scan =
            BaseScan::loadDat(testenv::sourceDir() + QStringLiteral("/tests/scans/scanfile_corpus/cw.dat"));
    } catch (int code) {
        FAIL() << "the committed scan file did not load: " << code;
    }
    ASSERT_NE(scan, nullptr);
    auto window = makeWindow();
    // A scan loaded through the handler singleton appears as one top-level item in the window's
    // tree.
    ScanHandler::getInstance()->scanLoaded(scan.get());
    ASSERT_EQ(window->form().DisplayListTree->topLevelItemCount(), 1);

    // Once the window is destroyed, the singleton must no longer reach its tree.
    window.reset();
    ScanHandler::getInstance()->scanLoaded(scan.get()); // no tree any more: nothing to reach
}

TEST_F(MainWindowTest, DisplayOptionsOpenFromTheMenuAndTheirDelimiterReachesAutosavedScans)
{
    auto window = makeWindow();
    QAction* menuEntry = window->form().displayOptionsMenuButton;
    EXPECT_TRUE(menuEntry->isEnabled());
    DisplaySettings* options = window->displaySettings();
    ASSERT_NE(options, nullptr);
    bool shownModally = false;
    // Runs inside the dialog's modal loop: it records whether the dialog is the active modal
    // widget, picks delimiter index 1 and applies.
    QTimer::singleShot(0, options, [&] {
        shownModally = QApplication::activeModalWidget() == options;
        options->findChild<QComboBox*>(QStringLiteral("delimiterComboBox"))->setCurrentIndex(1); // ","
        options->findChild<QPushButton*>(QStringLiteral("pbApply"))->click();
    });
    menuEntry->trigger();
    EXPECT_TRUE(shownModally);
    // Apply closes the dialog, which is hidden afterwards.
    EXPECT_FALSE(options->isVisible());

    FakeSensor sensor({13.56}, {1});
    auto scan = scantest::cwScan(sensor, 3);
    QTemporaryDir folder;
    // Autosave is turned on and a target is set before completion, so the handler writes the file
    // during scanComplete.
    scan->autosaveEnabled = true;
    scan->setAutosaveTarget(folder.path(), QStringLiteral("finished"));
    // On completion the handler writes one CSV into the temporary folder.
    ScanHandler::getInstance()->scanComplete(scan.get());
    const QStringList written = QDir(folder.path()).entryList({QStringLiteral("*.csv")});
    ASSERT_EQ(written.size(), 1);
    QFile csv(folder.filePath(written.front()));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(csv.readAll());
    // A "Date," header after a line break, together with no semicolon in the file, shows that the
    // comma chosen above was used.
    EXPECT_TRUE(text.contains(QStringLiteral("\nDate,"))) << qPrintable(text.left(200));
    EXPECT_FALSE(text.contains(QLatin1Char(';')));
    // The handler singleton outlives this test, so its scan limit is set back to 30 for the tests
    // that follow.
    ScanHandler::getInstance()->setScanLimit(30);
}

TEST_F(MainWindowTest, AboutOpensModallyFromTheHelpMenu)
{
    auto window = makeWindow();
    QAction* menuEntry = window->form().actionAbout;
    ASSERT_TRUE(menuEntry->isEnabled());
    QString versionShown;
    // Runs inside the About dialog's modal loop, then rejects the dialog so the trigger returns.
    QTimer::singleShot(0, window.get(), [&] {
        auto* about = qobject_cast<AboutDialog*>(QApplication::activeModalWidget());
        // On failure the ASSERT leaves only the lambda, and the dialog is then never rejected.
        ASSERT_NE(about, nullptr);
        EXPECT_EQ(about->parentWidget(), nullptr);
        versionShown = about->findChild<QLabel*>(QStringLiteral("lbVersion"))->text();
        about->reject();
    });
    menuEntry->trigger();
    EXPECT_EQ(versionShown, "Version 2.8.0 (Build 5907)");
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // No AboutDialog remains as a child of the window; the dialog had no parent.
    EXPECT_EQ(window->findChild<AboutDialog*>(), nullptr);
}

// Failed autosaves reach the user as one warning at a time, not as a box per
// scan; once the user closes it, the next failure opens a new one.
TEST_F(MainWindowTest, FailedAutosavesShowOneWarningAtATime)
{
    auto window = makeWindow();
    // Counts visible top-level message boxes; warning boxes are expected to be top-level widgets.
    const auto openWarnings = [] {
        int open = 0;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (qobject_cast<QMessageBox*>(widget) && widget->isVisible())
                ++open;
        return open;
    };
    ScanHandler* registry = ScanHandler::getInstance();
    // The first failure opens one non-modal box.
    registry->reportAutosaveFailure("run-A123", "the folder /data does not exist");
    ASSERT_EQ(openWarnings(), 1);
    // The notice is a child of the window, and openBox returns its currently open box.
    QMessageBox* box = window->findChild<AutosaveFailureNotice*>()->openBox();
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->isModal());
    EXPECT_EQ(box->icon(), QMessageBox::Warning);
    EXPECT_TRUE(box->text().contains("run-A123")) << qPrintable(box->text());
    EXPECT_TRUE(box->text().contains("the folder /data does not exist")) << qPrintable(box->text());

    registry->reportAutosaveFailure("run_1-A123", "the folder /data does not exist");
    registry->reportAutosaveFailure("run_2-A123", "the folder /data does not exist");
    EXPECT_EQ(openWarnings(), 1);
    // After three failures the same box reads "3 scans", and the detailed text names each run.
    EXPECT_TRUE(box->text().startsWith("3 scans")) << qPrintable(box->text());
    EXPECT_TRUE(box->detailedText().contains("run_1-A123"));

    box->close();
    // The closed box is deleted later; flushing the posted deferred deletes brings the count to
    // zero.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(openWarnings(), 0);
    registry->reportAutosaveFailure("run_3-A123", "the folder /data does not exist");
    ASSERT_EQ(openWarnings(), 1);
    // A failure after the close opens a fresh box for a single scan, which starts with "The scan".
    EXPECT_TRUE(window->findChild<AutosaveFailureNotice*>()->openBox()->text().startsWith("The scan run_3"));
}

TEST(VisibleTab, OnlyTheVisiblePageOfTheWantedKind)
{
    // visibleTabOf gives the current page when it is of the asked type, and null otherwise.
    QTabWidget tabs;
    auto* overview = new QWidget;
    auto* acquisition = new ActivitySource;
    tabs.addTab(overview, QStringLiteral("Overview"));
    tabs.addTab(acquisition, QStringLiteral("Time Trend"));
    tabs.setCurrentIndex(0);
    // The current page is a plain widget, not an ActivitySource, so the result is null.
    EXPECT_EQ(visibleTabOf<ActivitySource>(tabs), nullptr);
    tabs.setCurrentIndex(1);
    EXPECT_EQ(visibleTabOf<ActivitySource>(tabs), acquisition);
    QTabWidget empty;
    // With no pages at all there is no current page, and the result is null.
    EXPECT_EQ(visibleTabOf<ActivitySource>(empty), nullptr);
}

} // namespace

#include "mainwindow_test.moc"

namespace {

// Whether the whole of a child shows in a scroll area's viewport.
bool showsWhole(const QScrollArea& area, const QWidget& child)
{
    // Maps the child's origin into viewport coordinates and spans the child's size. A child that
    // starts at y = -10 or ends past the bottom edge does not count as whole.
    const QRect shown(child.mapTo(area.viewport(), QPoint(0, 0)), child.size());
    return area.viewport()->rect().contains(shown);
}

} // namespace

TEST_F(MainWindowTest, TheWindowFitsALaptopScreenAndTheOverviewScrollsToItsWholePage)
{
    auto window = makeWindow();
    overviewTab& overview = *window->overview();
    // One unavailable sensor name gives the overview exactly one tile.
    overview.updateUnavailableWidgets({QStringLiteral("QVX0001")});
    window->show();
    QApplication::processEvents();
    // The shown window's height equals what openingHeight computes from the screen's available
    // area and the real frame margins.
    EXPECT_EQ(window->height(), window->openingHeight(window->screen()->availableGeometry(),
                                                      window->windowHandle()->frameMargins()));

    // Room left for a window manager's title bar on a 1600 x 1000 screen.
    const QRect laptop(0, 0, 1600, 1000);
    const int titleBar = 40;
    // The least size is the larger of the set minimum and the layout's size hint, in each
    // direction.
    const QSize lowest = window->minimumSize().expandedTo(window->minimumSizeHint());
    EXPECT_LE(lowest.width(), laptop.width());
    EXPECT_LE(lowest.height(), laptop.height() - titleBar);
    // Called without margins: even then the opening height fits the screen.
    EXPECT_LE(window->openingHeight(laptop), laptop.height());

    // At its lowest the window keeps the overview's sizes and scrolls to
    // every part of the page: the tile row, the tile, the Smith chart and
    // the start buttons at the bottom.
    window->resize(lowest);
    QApplication::processEvents();
    const Ui_overviewTab& page = overview.form();
    EXPECT_GE(page.pageContents->height(), page.pageContents->minimumSizeHint().height());
    EXPECT_GE(page.quvixViewArea->height(), 180);
    // The Smith chart keeps its fixed 400 x 400 size even at the least window size.
    EXPECT_EQ(page.smithChart->size(), QSize(400, 400));
    ASSERT_EQ(overview.tiles().size(), 1);
    const QWidget& tile = *overview.tiles().front();
    EXPECT_GE(tile.height(), tile.minimumSizeHint().height());
    EXPECT_TRUE(showsWhole(*page.quvixViewArea, tile));
    QScrollBar& scroll = *page.pageScrollArea->verticalScrollBar();
    // A maximum above zero means the page scrolls at this size.
    ASSERT_GT(scroll.maximum(), 0);
    // At the top the tile row is whole; at the bottom the two frames holding the start buttons are
    // whole.
    scroll.setValue(scroll.minimum());
    EXPECT_TRUE(showsWhole(*page.pageScrollArea, *page.quvixViewArea));
    scroll.setValue(scroll.maximum());
    EXPECT_TRUE(showsWhole(*page.pageScrollArea, *page.frame_4));
    EXPECT_TRUE(showsWhole(*page.pageScrollArea, *page.frame_3));

    // Where the screen has room, the window opens with the page whole.
    const QRect tall(0, 0, 1920, 1200);
    // Only the height changes, taken from a 1920 x 1200 screen; a maximum of zero means the whole
    // page fits with nothing to scroll.
    window->resize(window->width(), window->openingHeight(tall));
    QApplication::processEvents();
    EXPECT_LE(window->height(), tall.height());
    EXPECT_EQ(scroll.maximum(), 0);
}

// A window manager's frame is not part of the window's size: a window as
// tall as a laptop's screen had its status line below the screen's edge by
// the height of its title bar.
TEST_F(MainWindowTest, TheWindowOpensInsideALaptopScreenWithItsFrame)
{
    auto window = makeWindow();
    window->overview()->updateUnavailableWidgets({QStringLiteral("QVX0001")});
    window->show();
    // Waits up to ten seconds for the window to be exposed, so that frame geometry is known.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get(), 10000));
    // This screen is lower than the page: the window, frame and all, takes
    // its whole height and no more (it is narrower than the window's least
    // width, which the window keeps).
    const QRect screen = window->screen()->availableGeometry();
    // Waits up to five seconds, since the window manager may place or resize the window after it
    // appears.
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->frameGeometry().bottom() <= screen.bottom(); }, 5000))
        << window->frameGeometry().bottom() << " below " << screen.bottom();
    EXPECT_GE(window->frameGeometry().top(), screen.top());
    // The frame spans exactly the available height.
    EXPECT_EQ(window->frameGeometry().height(), screen.height());

    const QRect laptop(0, 0, 1366, 768);
    // The overview's page would take the whole height and more.
    ASSERT_EQ(window->openingHeight(laptop), laptop.height());

    const struct {
        const char* name;
        QMargins frame;
    } frames[] = {{"no frame", {}}, {"title bar and borders", {1, 20, 1, 1}}, {"thick frame", {4, 34, 4, 4}}};
    for (const auto& framed : frames) {
        const QSize opening(window->openingWidth(laptop, framed.frame),
                            window->openingHeight(laptop, framed.frame));
        // The window grown by its frame must lie inside the screen.
        EXPECT_TRUE(laptop.contains(QRect(laptop.topLeft(), opening.grownBy(framed.frame))))
            << framed.name << ": " << opening.width() << "x" << opening.height();
        // No lower than it must be: the pages scroll for the rest.
        EXPECT_EQ(opening.height(), laptop.height() - framed.frame.top() - framed.frame.bottom())
            << framed.name;
    }
}

namespace {

// The overview's parts whose sizes a maximise and its restore must keep.
QVector<QSize> overviewSizes(const Ui_overviewTab& page)
{
    QVector<QSize> sizes;
    // These eight parts must come back to the same sizes after a maximise and its restore.
    const QList<const QWidget*> parts = {page.quvixViewArea, page.valueBox,   page.frame,   page.plot,
                                         page.frame_2,       page.smithChart, page.frame_3, page.frame_4};
    for (const QWidget* part : parts)
        sizes.append(part->size());
    return sizes;
}

int squareSide(const QWidget& widget)
{
    // The smaller side is used because a square chart fills only that much of its widget.
    return std::min(widget.width(), widget.height());
}

} // namespace

TEST_F(MainWindowTest, OnALaptopScreenTheOverviewShowsItsStartButtonsAndMaximisesInPlace)
{
    auto window = makeWindow();
    overviewTab& overview = *window->overview();
    const Ui_overviewTab& page = overview.form();
    window->show();
    // A 1600 x 1000 screen with room for a window manager's title bar.
    const QSize laptopWindow(1600, 1000 - 40);
    window->resize(laptopWindow);
    QScrollBar& scroll = *page.pageScrollArea->verticalScrollBar();
    const auto buttonsShow = [&] {
        return showsWhole(*page.pageScrollArea, *page.frame_4) &&
               showsWhole(*page.pageScrollArea, *page.frame_3);
    };
    // Layout settles asynchronously, so this waits up to ten seconds; on failure it prints the
    // page's height hint and the viewport height.
    EXPECT_TRUE(QTest::qWaitFor(buttonsShow, 10000)) << page.pageContents->minimumSizeHint().height()
                                                     << " in " << page.pageScrollArea->viewport()->height();
    EXPECT_EQ(scroll.maximum(), 0);
    // The baseline that each restore must reproduce exactly.
    const QVector<QSize> before = overviewSizes(page);
    EXPECT_EQ(page.smithChart->size(), QSize(400, 400));

    // Maximised, the plot or the Smith chart takes the room of what hides,
    // the chart on its largest square; restored, every part is as before.
    const struct {
        QAction* action;
        const QWidget* grown;
    } maximises[] = {{overview.maximisePlotAction(), page.plot},
                     {overview.maximiseSmithAction(), page.smithChart}};
    for (const auto& maximise : maximises) {
        SCOPED_TRACE(maximise.action->text().toStdString());
        // A maximise must grow the part's square side by at least 150 pixels.
        const int sideBefore = squareSide(*maximise.grown);
        maximise.action->trigger();
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return maximise.grown->isVisible() && squareSide(*maximise.grown) >= sideBefore + 150; },
            10000))
            << maximise.grown->width() << "x" << maximise.grown->height();
        EXPECT_TRUE(buttonsShow());

        // It follows the page as the window grows.
        const int grownSide = squareSide(*maximise.grown);
        // Growing the window by 200 pixels each way should grow the maximised part by at least 150
        // more.
        window->resize(laptopWindow + QSize(200, 200));
        EXPECT_TRUE(QTest::qWaitFor([&] { return squareSide(*maximise.grown) >= grownSide + 150; }, 10000))
            << maximise.grown->width() << "x" << maximise.grown->height();
        // Back to the laptop size before the restore, so the sizes can be compared with the
        // baseline.
        window->resize(laptopWindow);

        // Triggering the action again restores the page, with every part at its earlier size and
        // nothing to scroll.
        maximise.action->trigger();
        EXPECT_TRUE(QTest::qWaitFor([&] { return overviewSizes(page) == before; }, 10000));
        EXPECT_EQ(overviewSizes(page), before);
        EXPECT_EQ(scroll.maximum(), 0);
    }
}
