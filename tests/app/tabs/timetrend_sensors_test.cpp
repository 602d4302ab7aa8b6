// The "Time Trend" tab of the main window with a simulated USB sensor from
// the stand-in driver beside this test: a timed scan with autosave runs to
// its end and its file loads back. Building the window starts discovery, so
// this runs only inside the private network namespace. Its picture is kept
// as an artifact.

#include "app/mainwindow.h"
#include "app/recordingkeepawake.h"
#include "app/scanactivity.h"
#include "app/sensorloops.h"
#include "app/tabs/timetrendscantab.h"
#include "scans/basescan.h"
#include "scans/cwscan.h"
#include "sensors/quvixsensor.h"
#include "sensors/sensorhandler.h"
#include "sensors/usbsimcontrol.h"
#include "support/messageboxanswer.h"
#include "support/screenshot.h"
#include "support/testenvironment.h"
#include "ui_mainwindow.h"
#include "ui_scantab.h"
#include "views/sampleratewidget.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QPointer>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace {

TEST(TimeTrendWithSensor, ATimedScanAutosavesAFileThatLoadsBack)
{
    QUVIX_REQUIRE_NETLAB();
    UsbSimControl control;
    ASSERT_TRUE(control.isComplete());
    ASSERT_EQ(control.configure("[sensor]\nserial = TT-1\nfrequency = 13560000 1 50 0\n"), 1);
    QTemporaryDir autosaveFolder;
    ASSERT_TRUE(autosaveFolder.isValid());

    MainWindow window(nullptr, std::make_unique<RecordingKeepAwake>());
    window.resize(1400, 950);
    window.show();
    timeTrendScanTab& tab = *window.timeTrend();
    ASSERT_EQ(window.form().tabWidget->indexOf(&tab), 1);
    EXPECT_EQ(window.form().tabWidget->tabText(1), QStringLiteral("Time Trend"));
    window.form().tabWidget->setCurrentIndex(1);

    ASSERT_TRUE(
        QTest::qWaitFor([&] { return tab.form().sensorList->findText(QStringLiteral("TT-1")) >= 0; }, 20000));
    tab.form().sensorList->setCurrentIndex(tab.form().sensorList->findText(QStringLiteral("TT-1")));
    ASSERT_TRUE(tab.form().startScan->isEnabled());

    tab.setAutosaveConfig(true, autosaveFolder.path(), QStringLiteral("trend"));
    tab.form().scanDuration->setText(QStringLiteral("3"));
    tab.rateSelector().setRate(100);
    tab.form().startScan->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.scanActivityState().isAnyActive(); }, 20000));
    const QString picture = screenshot::keep(window, QStringLiteral("time-trend-sensor"));
    EXPECT_FALSE(picture.isEmpty());

    // The scan ends by itself after its duration and the tab returns to idle.
    ASSERT_TRUE(QTest::qWaitFor([&] { return tab.form().startScan->isEnabled(); }, 30000));
    EXPECT_FALSE(tab.form().stopScan->isEnabled());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window.scanActivityState().isAnyActive(); }, 20000));
    QStringList files;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            files = QDir(autosaveFolder.path()).entryList({QStringLiteral("*.dat")});
            return files.size() == 1;
        },
        30000));
    const auto loaded = BaseScan::loadDat(QDir(autosaveFolder.path()).filePath(files.front()));
    ASSERT_TRUE(loaded);
    EXPECT_GT(loaded->sampleCount(0), 5);

    // The window stores the tab's autosave choice, and a scan it discards
    // leaves the tab too.
    window.saveSettings();
    QSettings settings;
    settings.beginGroup(QStringLiteral("Settings"));
    EXPECT_EQ(settings.value(QStringLiteral("autosaveTitle")).toString(), QStringLiteral("trend"));
    EXPECT_TRUE(settings.value(QStringLiteral("autosaveState")).toBool());
    settings.endGroup();
    ASSERT_NE(tab.currentScan(), nullptr);
    emit window.scanDeleted(tab.currentScan());
    EXPECT_EQ(tab.currentScan(), nullptr);
    EXPECT_FALSE(tab.form().saveScan->isEnabled());

    detachAndAwaitSensorLoops(control, {QStringLiteral("TT-1")});
}

// Two stand-in sensors; a scan of the tab runs on TT-2 until the test pulls
// it. The sensor handler's watchdog then finishes that scan, which reaches
// the tab only through the sensor's ScanComplete.
class TimeTrendPulledSensor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QUVIX_REQUIRE_NETLAB();
        ASSERT_TRUE(control.isComplete());
        ASSERT_EQ(control.configure("[sensor]\nserial = TT-2\nfrequency = 13560000 1 50 0\n"
                                    "[sensor]\nserial = TT-3\nfrequency = 2000000 1 50 0\n"),
                  2);
        // Held back until a test lets the watchdog act, so that a busy
        // machine cannot let the scan end before the test is ready for it.
        SensorHandler::getInstance()->setWatchdogDelay(std::numeric_limits<int>::max());
        window = std::make_unique<MainWindow>(nullptr, std::make_unique<RecordingKeepAwake>());
        window->show();
        window->form().tabWidget->setCurrentWidget(&tab());
        ASSERT_TRUE(QTest::qWaitFor([&] { return listed("TT-2") && listed("TT-3"); }, 20000));

        startOn("TT-2");
        pulled = tab().activeSensor();
        pulledScan = tab().currentScan();
        ASSERT_FALSE(pulledScan.isNull());
        ASSERT_TRUE(QTest::qWaitFor([&] { return control.samplesDelivered("TT-2") > 5; }, 20000));
        control.setAttached("TT-2", 0);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !listed("TT-2"); }, 20000));
    }

    // The watchdog's own delay, shortened: the scan ends the same way.
    static void letTheWatchdogAct() { SensorHandler::getInstance()->setWatchdogDelay(2000); }

    void TearDown() override
    {
        if (!window)
            return;
        detachAndAwaitSensorLoops(control, {QStringLiteral("TT-3")});
    }

    timeTrendScanTab& tab() const { return *window->timeTrend(); }
    bool listed(const char* serial) const
    {
        return tab().form().sensorList->findText(QLatin1String(serial)) >= 0;
    }
    bool keptAwake() const { return window->scanActivityState().keepAwake().isHeld(); }

    // An untimed scan, started with the tab's button.
    void startOn(const char* serial)
    {
        QComboBox& sensorList = *tab().form().sensorList;
        sensorList.setCurrentIndex(sensorList.findText(QLatin1String(serial)));
        ASSERT_EQ(tab().activeSensor()->serialNumber(), QLatin1String(serial));
        tab().form().scanDuration->clear();
        tab().rateSelector().setRate(100);
        tab().form().startScan->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return keptAwake(); }, 20000));
    }

    void expectStopped() const
    {
        EXPECT_TRUE(QTest::qWaitFor([&] { return !window->scanActivityState().isAnyActive(); }, 30000));
        EXPECT_FALSE(keptAwake());
        EXPECT_TRUE(tab().form().startScan->isEnabled());
        EXPECT_FALSE(tab().form().stopScan->isEnabled());
        EXPECT_FALSE(tab().getCurScan());
        EXPECT_TRUE(tab().form().saveScan->isEnabled());
    }

    UsbSimControl control;
    std::unique_ptr<MainWindow> window;
    QuvixSensor* pulled = nullptr;
    QPointer<BaseScan> pulledScan;
};

TEST_F(TimeTrendPulledSensor, ItsScanEndedByTheWatchdogStopsTheTab)
{
    letTheWatchdogAct();
    expectStopped();
    ASSERT_FALSE(pulledScan.isNull());
    EXPECT_EQ(tab().currentScan(), pulledScan.data());
    // What it recorded before the sensor went stays with it.
    EXPECT_GT(pulledScan->sampleCount(0), 0);
}

TEST_F(TimeTrendPulledSensor, ItsLateEndLeavesTheScanStartedSinceOnTheOtherSensor)
{
    QSignalSpy pulledScanEnds(pulled, &QuvixSensor::ScanComplete);
    startOn("TT-3");
    QuvixSensor* staying = tab().activeSensor();
    QPointer<BaseScan> stayingScan = tab().currentScan();
    ASSERT_NE(stayingScan.data(), pulledScan.data());
    EXPECT_EQ(pulledScanEnds.count(), 0);

    letTheWatchdogAct();
    ASSERT_TRUE(QTest::qWaitFor([&] { return pulledScanEnds.count() == 1; }, 30000));
    // Longer than the tab takes to report the end of its activity.
    EXPECT_FALSE(QTest::qWaitFor([&] { return !keptAwake(); }, 1000));
    EXPECT_TRUE(staying->isMeasuring());
    EXPECT_EQ(tab().currentScan(), stayingScan.data());
    EXPECT_TRUE(tab().getCurScan());
    EXPECT_TRUE(tab().form().stopScan->isEnabled());
    EXPECT_FALSE(tab().form().startScan->isEnabled());
    EXPECT_TRUE(keptAwake());

    tab().form().stopScan->click();
    expectStopped();
    EXPECT_EQ(tab().currentScan(), stayingScan.data());
}

// The tab records on TT-4 while TT-5, recording a scan of its own (as for
// another tab), is pulled and comes back: the returning sensor is listed
// first, yet the tab keeps showing TT-4, and its Stop ends TT-4's scan only.
TEST(TimeTrendSensorReturns, TheTabKeepsItsSensorAndStopsItsOwnScanOnly)
{
    QUVIX_REQUIRE_NETLAB();
    UsbSimControl control;
    ASSERT_TRUE(control.isComplete());
    ASSERT_EQ(control.configure("[sensor]\nserial = TT-4\nfrequency = 13560000 1 50 0\n"
                                "[sensor]\nserial = TT-5\nfrequency = 2000000 1 50 0\n"),
              2);
    MainWindow window(nullptr, std::make_unique<RecordingKeepAwake>());
    window.show();
    timeTrendScanTab& tab = *window.timeTrend();
    window.form().tabWidget->setCurrentWidget(&tab);
    QComboBox& sensorList = *tab.form().sensorList;
    const auto listed = [&](const char* serial) { return sensorList.findText(QLatin1String(serial)) >= 0; };
    ASSERT_TRUE(QTest::qWaitFor([&] { return listed("TT-4") && listed("TT-5"); }, 20000));

    sensorList.setCurrentIndex(sensorList.findText(QStringLiteral("TT-4")));
    QuvixSensor* recording = tab.activeSensor();
    tab.form().scanDuration->clear();
    tab.rateSelector().setRate(100);
    tab.form().startScan->click();
    const QPointer<BaseScan> ownScan = tab.currentScan();
    ASSERT_FALSE(ownScan.isNull());

    QuvixSensor* returning = SensorHandler::getInstance()->findSensor(QStringLiteral("TT-5"));
    ASSERT_NE(returning, nullptr);
    const QPointer<BaseScan> otherScan = new CWScan(returning, QStringLiteral("other tab"), 100);
    returning->queueScan(otherScan);
    ASSERT_TRUE(QTest::qWaitFor([&] { return otherScan && otherScan->sampleCount(0) > 3; }, 20000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return ownScan && ownScan->sampleCount(0) > 3; }, 20000));

    control.setAttached("TT-5", 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !listed("TT-5"); }, 20000));
    control.setAttached("TT-5", 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return listed("TT-5"); }, 20000));

    EXPECT_EQ(tab.activeSensor(), recording);
    EXPECT_EQ(sensorList.currentData().value<QuvixSensor*>(), recording);
    EXPECT_TRUE(tab.form().stopScan->isEnabled());
    EXPECT_FALSE(tab.form().startScan->isEnabled());

    tab.form().stopScan->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return ownScan.isNull() || ownScan->isFinished(); }, 20000));
    const int otherSamples = otherScan ? otherScan->sampleCount(0) : 0;
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return otherScan && otherScan->sampleCount(0) > otherSamples + 3; }, 20000));
    ASSERT_FALSE(otherScan.isNull());
    EXPECT_FALSE(otherScan->isFinished());

    returning->stopScan(otherScan);
    detachAndAwaitSensorLoops(control, {QStringLiteral("TT-4"), QStringLiteral("TT-5")});
}

// Pulse Mode's Threshold and Trim reach the sensor, as the stand-in driver
// counts its calls, only once the box holds a whole number it takes and the
// user leaves it or presses Return; never a number on the way ("1,000" was
// 1 % at the sensor). A text the box does not take is refused then, with the
// field's name, and the box shows again what the sensor holds.
TEST(TimeTrendWithSensor, PulseThresholdAndTrimReachTheSensorOnlyWhenWhole)
{
    QUVIX_REQUIRE_NETLAB();
    // The test hands the window the focus itself, which a virtual screen
    // without a window manager does not take.
    if (qEnvironmentVariableIsSet("QUVIX_ON_SCREEN"))
        GTEST_SKIP() << "keyboard focus is given offscreen only";
    UsbSimControl control;
    ASSERT_TRUE(control.isComplete());
    ASSERT_EQ(control.configure("[sensor]\nserial = TT-P\ncapabilities = Pulse=Y;Vi=Y;MultipleFrequency=N\n"
                                "frequency = 13560000 1 50 0\npulsePeriod = 1000\npulseOnTime = 400\n"),
              1);
    MainWindow window(nullptr, std::make_unique<RecordingKeepAwake>());
    window.show();
    timeTrendScanTab& tab = *window.timeTrend();
    window.form().tabWidget->setCurrentWidget(&tab);
    QComboBox& sensorList = *tab.form().sensorList;
    ASSERT_TRUE(QTest::qWaitFor([&] { return sensorList.findText(QStringLiteral("TT-P")) >= 0; }, 20000));
    sensorList.setCurrentIndex(sensorList.findText(QStringLiteral("TT-P")));
    ASSERT_TRUE(tab.form().enablePulse->isVisible());
    tab.form().enablePulse->click();
    ASSERT_TRUE(tab.form().thresholdSpin->isVisible());

    const auto sent = [&] { return control.callCount("TT-P", "quvixSetPMMConfig"); };
    struct Entry {
        QAbstractSpinBox* box;
        const char* name;
        const char* setting;
        const char* text;
        Qt::Key leaveBy;
        double taken; // NaN: refused
    };
    const double refused = std::numeric_limits<double>::quiet_NaN();
    QAbstractSpinBox* threshold = tab.form().thresholdSpin;
    QAbstractSpinBox* trim = tab.form().trimSpin;
    const Entry entries[] = {{threshold, "Threshold", "pmmThreshold", "40", Qt::Key_Tab, 40},
                             {threshold, "Threshold", "pmmThreshold", "1,000", Qt::Key_Tab, refused},
                             {threshold, "Threshold", "pmmThreshold", "99999999", Qt::Key_Return, refused},
                             {threshold, "Threshold", "pmmThreshold", "55.5", Qt::Key_Return, 55.5},
                             {trim, "Trim", "pmmTrim", "12", Qt::Key_Tab, 12},
                             {trim, "Trim", "pmmTrim", "1.5", Qt::Key_Tab, refused},
                             {trim, "Trim", "pmmTrim", "34", Qt::Key_Return, 34}};
    for (const Entry& entry : entries) {
        SCOPED_TRACE(std::string(entry.name) + " " + entry.text);
        const int before = sent();
        const double held = control.deviceSetting("TT-P", entry.setting);
        // Back from a warning, as the desktop gives it back.
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        entry.box->setFocus();
        ASSERT_TRUE(entry.box->hasFocus());
        entry.box->selectAll();
        MessageBoxAnswers answers({QMessageBox::Ok});
        QTest::keyClicks(entry.box, QString::fromLatin1(entry.text));
        EXPECT_EQ(sent(), before) << "sent while typing";
        QTest::keyClick(entry.box, entry.leaveBy);
        if (std::isnan(entry.taken)) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return answers.seen().size() == 1; }, 20000));
            EXPECT_EQ(answers.seen()[0].title, QString::fromLatin1(entry.name));
            EXPECT_TRUE(answers.seen()[0].text.contains(QStringLiteral("\"%1\"").arg(entry.text)))
                << answers.seen()[0].text.toStdString();
            EXPECT_EQ(sent(), before);
            EXPECT_EQ(control.deviceSetting("TT-P", entry.setting), held);
            EXPECT_EQ(entry.box->text(),
                      entry.box->locale().toString(held, 'f', entry.box == threshold ? 2 : 0));
            continue;
        }
        QTest::qWait(50);
        EXPECT_TRUE(answers.seen().isEmpty());
        EXPECT_EQ(sent(), before + 1);
        EXPECT_DOUBLE_EQ(control.deviceSetting("TT-P", entry.setting), entry.taken);
    }
    detachAndAwaitSensorLoops(control, {QStringLiteral("TT-P")});
}

// A tab that records on two sensors: choosing a sensor brings its last scan
// back under Save File, also while the tab's scan on the other runs.
TEST(TimeTrendWithSensor, ChoosingASensorBringsItsFinishedScanBackUnderSaveFile)
{
    QUVIX_REQUIRE_NETLAB();
    UsbSimControl control;
    ASSERT_TRUE(control.isComplete());
    ASSERT_EQ(control.configure("[sensor]\nserial = TT-6\nfrequency = 13560000 1 50 0\n"
                                "[sensor]\nserial = TT-7\nfrequency = 2000000 1 50 0\n"),
              2);
    MainWindow window(nullptr, std::make_unique<RecordingKeepAwake>());
    window.show();
    timeTrendScanTab& tab = *window.timeTrend();
    window.form().tabWidget->setCurrentWidget(&tab);
    QComboBox& sensorList = *tab.form().sensorList;
    const auto listed = [&](const char* serial) { return sensorList.findText(QLatin1String(serial)) >= 0; };
    ASSERT_TRUE(QTest::qWaitFor([&] { return listed("TT-6") && listed("TT-7"); }, 20000));
    const auto choose = [&](const char* serial) {
        sensorList.setCurrentIndex(sensorList.findText(QLatin1String(serial)));
    };
    tab.form().scanDuration->clear();
    tab.rateSelector().setRate(100);

    choose("TT-6");
    tab.form().startScan->click();
    const QPointer<BaseScan> first = tab.currentScan();
    ASSERT_FALSE(first.isNull());
    ASSERT_TRUE(QTest::qWaitFor([&] { return first && first->sampleCount(0) > 3; }, 20000));
    choose("TT-7");
    ASSERT_TRUE(tab.form().startScan->isEnabled());
    tab.form().startScan->click();
    const QPointer<BaseScan> second = tab.currentScan();
    ASSERT_FALSE(second.isNull());
    ASSERT_NE(second.data(), first.data());

    choose("TT-6");
    EXPECT_EQ(tab.currentScan(), first.data());
    tab.form().stopScan->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return first && first->isFinished(); }, 20000));
    QuvixSensor* firstSensor = tab.activeSensor();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return tab.form().saveScan->isEnabled() && firstSensor->scanState() == 0; }, 20000));

    choose("TT-7");
    EXPECT_EQ(tab.currentScan(), second.data());
    EXPECT_FALSE(tab.form().saveScan->isEnabled());
    choose("TT-6");
    EXPECT_EQ(tab.currentScan(), first.data());
    EXPECT_TRUE(tab.form().saveScan->isEnabled());
    EXPECT_TRUE(tab.form().startScan->isEnabled());

    choose("TT-7");
    tab.form().stopScan->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return second && second->isFinished(); }, 20000));
    detachAndAwaitSensorLoops(control, {QStringLiteral("TT-6"), QStringLiteral("TT-7")});
}

} // namespace
