// Automatic starts of the Time Trend tab: the sensor handler's auto-start
// news reaches the tab, and in the main window a simulated USB sensor marked
// for auto-start records one triggered event that is saved. The handler
// starts discovery when it is built, so this runs only inside the private
// network namespace.

#include "app/dialogs/displaysettings.h"
#include "app/mainwindow.h"
#include "app/qstringprinter.h"
#include "app/recordingkeepawake.h"
#include "app/sensorloops.h"
#include "app/tabs/timetrendscantab.h"
#include "scans/basescan.h"
#include "sensors/quvixsensor.h"
#include "sensors/sensorhandler.h"
#include "sensors/usbsimcontrol.h"
#include "support/fakesensor.h"
#include "support/testenvironment.h"
#include "ui_mainwindow.h"
#include "ui_scantab.h"
#include "views/curverecord.h"
#include "views/sampleratewidget.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <qwt_plot_curve.h>

#include <vector>

namespace {

constexpr int waitLimitMs = 30000;

TEST(TimeTrendAutoStart, TheHandlersNewsSwitchesTheTabToTheMarkedSensor)
{
    QUVIX_REQUIRE_NETLAB();
    QSettings().clear();
    UsbSimControl control;
    ASSERT_TRUE(control.isComplete());
    ASSERT_EQ(control.configure("[sensor]\nserial = AWAY-1\nfrequency = 13560000 1\nattached = no\n"), 1);

    DisplaySettings settings;
    FakeSensor shown{{13.56}, {1}};
    shown.setSerialNumber(QStringLiteral("SHOWN-1"));
    FakeSensor marked{{2.0, 27.12}, {1, 1}};
    marked.setSerialNumber(QStringLiteral("MARKED-2"));
    QSettings stored;
    stored.beginGroup(QStringLiteral("MARKED-2"));
    stored.setValue(QStringLiteral("startparameterindex"), 2);
    stored.setValue(QStringLiteral("startthresholdvalue"), QStringLiteral("150.000"));
    stored.setValue(QStringLiteral("stopcondition"), 0);
    stored.setValue(QStringLiteral("scanduration"), 60.0);
    stored.endGroup();

    auto tab = std::make_unique<timeTrendScanTab>(&settings);
    tab->setAutosaveConfig(true, QStringLiteral("/data/events/"), QStringLiteral("event"));
    QList<QuvixSensor*> sensors{&shown, &marked};
    tab->updateSensorList(sensors);
    ASSERT_EQ(tab->activeSensor(), &shown);
    tab->connectAutoScan();
    tab->connectAutoScan(); // connected once however often asked

    emit SensorHandler::getInstance()->autoScanStart(&marked);

    EXPECT_EQ(tab->activeSensor(), &marked);
    EXPECT_EQ(tab->form().sensorList->currentText(), QStringLiteral("MARKED-2"));
    EXPECT_TRUE(shown.queued.isEmpty());
    ASSERT_EQ(marked.queued.size(), 1);
    const BaseScan& scan = *marked.queued.front().scan;
    EXPECT_TRUE(scan.triggerRecording);
    EXPECT_EQ(scan.startParameter, 5);
    EXPECT_EQ(scan.startLevel, 150.0);
    EXPECT_EQ(scan.eventDuration, 60.0);
    EXPECT_EQ(scan.frequencyIndex, 0);
    EXPECT_TRUE(scan.autosaveEnabled);
    EXPECT_FALSE(tab->form().startScan->isEnabled());
    EXPECT_TRUE(tab->form().stopScan->isEnabled());

    tab.reset();
    delete marked.pendingScan();
}

TEST(TimeTrendAutoStart, AMarkedSensorRecordsAndSavesAnEventInTheWindow)
{
    QUVIX_REQUIRE_NETLAB();
    UsbSimControl control;
    ASSERT_TRUE(control.isComplete());
    ASSERT_EQ(control.configure("[sensor]\nserial = AS-1\nfrequency = 13560000 1 50 0\n"), 1);
    QTemporaryDir autosaveFolder;
    ASSERT_TRUE(autosaveFolder.isValid());
    {
        QSettings settings;
        settings.clear();
        settings.setValue(QStringLiteral("AS-1/AutoStart"), true);
        settings.beginGroup(QStringLiteral("Settings"));
        settings.setValue(QStringLiteral("autosaveState"), true);
        settings.setValue(QStringLiteral("autosavedir"), autosaveFolder.path() + QLatin1Char('/'));
        settings.setValue(QStringLiteral("autosaveTitle"), QStringLiteral("event"));
        settings.endGroup();
        // Any voltage starts the event; it ends after a second and the scan
        // with it.
        settings.beginGroup(QStringLiteral("AS-1"));
        settings.setValue(QStringLiteral("startparameterindex"), 0);
        settings.setValue(QStringLiteral("startthresholdvalue"), QStringLiteral("0.000"));
        settings.setValue(QStringLiteral("stopcondition"), 0);
        settings.setValue(QStringLiteral("scanduration"), 1.0);
        settings.setValue(QStringLiteral("continuemonitoring"), false);
        settings.endGroup();
    }

    MainWindow window(nullptr, std::make_unique<RecordingKeepAwake>());
    window.show();
    timeTrendScanTab& tab = *window.timeTrend();
    window.form().tabWidget->setCurrentWidget(&tab);

    QPointer<BaseScan> triggered;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            triggered = tab.currentScan();
            return triggered && triggered->triggerRecording;
        },
        waitLimitMs));
    EXPECT_EQ(tab.activeSensor()->serialNumber(), QStringLiteral("AS-1"));
    EXPECT_FALSE(tab.curves().isEmpty());

    // The event ends the scan, which the tab follows back to idle, and the
    // registry saves it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return tab.form().startScan->isEnabled(); }, waitLimitMs));
    EXPECT_FALSE(tab.form().stopScan->isEnabled());
    QStringList files;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            files = QDir(autosaveFolder.path()).entryList({QStringLiteral("*.dat")});
            return files.size() == 1;
        },
        waitLimitMs));
    const auto loaded = BaseScan::loadDat(QDir(autosaveFolder.path()).filePath(files.front()));
    ASSERT_TRUE(loaded);
    EXPECT_GT(loaded->sampleCount(0), 2);

    detachAndAwaitSensorLoops(control, {QStringLiteral("AS-1")}, waitLimitMs);
}

// Where a window's automatic starts keep their events, and what each sensor
// is told to watch: any voltage starts an event at once, which lasts `event`
// seconds; `threshold` 1e9 keeps the recording waiting instead.
void storeAutoStart(const QString& autosaveFolder, const QStringList& serials, const QString& threshold,
                    bool marked)
{
    QSettings settings;
    settings.clear();
    settings.beginGroup(QStringLiteral("Settings"));
    settings.setValue(QStringLiteral("autosaveState"), true);
    settings.setValue(QStringLiteral("autosavedir"), autosaveFolder + QLatin1Char('/'));
    settings.setValue(QStringLiteral("autosaveTitle"), QStringLiteral("event_<serial>"));
    settings.endGroup();
    for (const QString& serial : serials) {
        settings.beginGroup(serial);
        settings.setValue(QStringLiteral("AutoStart"), marked);
        settings.setValue(QStringLiteral("startparameterindex"), 0);
        settings.setValue(QStringLiteral("startthresholdvalue"), threshold);
        settings.setValue(QStringLiteral("stopcondition"), 0);
        settings.setValue(QStringLiteral("scanduration"), 600.0);
        settings.setValue(QStringLiteral("continuemonitoring"), true);
        settings.endGroup();
    }
}

bool drawsSensor(const scanTab& tab, const QuvixSensor* sensor)
{
    for (const CurveRecord* record : tab.curves())
        if (record->sensor == sensor && record->firstCurve->title().text().endsWith(sensor->serialNumber()))
            return true;
    return false;
}

// Three sensors marked for auto-start record at once: each recording is
// drawn, and choosing its sensor in the tab's list offers the Stop that
// ends it and no other.
TEST(TimeTrendAutoStart, EveryRecordingIsDrawnAndStoppedByChoosingItsSensor)
{
    QUVIX_REQUIRE_NETLAB();
    const QStringList serials{QStringLiteral("AS-1"), QStringLiteral("AS-2"), QStringLiteral("AS-3")};
    UsbSimControl control;
    ASSERT_TRUE(control.isComplete());
    ASSERT_EQ(control.configure("[sensor]\nserial = AS-1\nfrequency = 13560000 1 50 0\n"
                                "[sensor]\nserial = AS-2\nfrequency = 2000000 1 50 0\n"
                                "[sensor]\nserial = AS-3\nfrequency = 27120000 1 50 0\n"),
              3);
    QTemporaryDir autosaveFolder;
    ASSERT_TRUE(autosaveFolder.isValid());
    storeAutoStart(autosaveFolder.path(), serials, QStringLiteral("0.000"), true);

    MainWindow window(nullptr, std::make_unique<RecordingKeepAwake>());
    window.show();
    timeTrendScanTab& tab = *window.timeTrend();
    window.form().tabWidget->setCurrentWidget(&tab);
    std::vector<QuvixSensor*> sensors;
    for (const QString& serial : serials) {
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return SensorHandler::getInstance()->findSensor(serial); }, waitLimitMs));
        sensors.push_back(SensorHandler::getInstance()->findSensor(serial));
    }
    for (QuvixSensor* sensor : sensors)
        ASSERT_TRUE(QTest::qWaitFor([&] { return sensor->scanState() == 1; }, waitLimitMs))
            << sensor->serialNumber().toStdString();

    Ui_scanTab& form = tab.form();
    for (size_t i = 0; i < sensors.size(); ++i) {
        QuvixSensor* sensor = sensors[i];
        SCOPED_TRACE(sensor->serialNumber().toStdString());
        EXPECT_TRUE(drawsSensor(tab, sensor));
        form.sensorList->setCurrentIndex(form.sensorList->findData(QVariant::fromValue(sensor)));
        ASSERT_EQ(tab.activeSensor(), sensor);
        ASSERT_TRUE(form.stopScan->isEnabled());
        EXPECT_FALSE(form.startScan->isEnabled());
        form.stopScan->click();
        EXPECT_TRUE(QTest::qWaitFor([&] { return sensor->scanState() == 0; }, waitLimitMs));
        EXPECT_TRUE(QTest::qWaitFor([&] { return form.startScan->isEnabled(); }, waitLimitMs));
        EXPECT_FALSE(form.stopScan->isEnabled());
        for (size_t j = i + 1; j < sensors.size(); ++j)
            EXPECT_EQ(sensors[j]->scanState(), 1) << sensors[j]->serialNumber().toStdString();
    }

    detachAndAwaitSensorLoops(control, serials, waitLimitMs);
}

// A recording that waits for its event while its sensor is away for longer
// than the watchdog lets a USB sensor keep its scan ends with it: the
// returning sensor is offered idle, not as still recording.
TEST(TimeTrendAutoStart, ARecordingEndedByItsSensorsLongAbsenceLeavesTheTabIdle)
{
    QUVIX_REQUIRE_NETLAB();
    UsbSimControl control;
    ASSERT_TRUE(control.isComplete());
    ASSERT_EQ(control.configure("[sensor]\nserial = AW-1\nfrequency = 13560000 1 50 0\n"), 1);
    QTemporaryDir autosaveFolder;
    ASSERT_TRUE(autosaveFolder.isValid());
    storeAutoStart(autosaveFolder.path(), {QStringLiteral("AW-1")}, QStringLiteral("1000000000.000"), false);
    SensorHandler::getInstance()->setWatchdogDelay(2000);

    MainWindow window(nullptr, std::make_unique<RecordingKeepAwake>());
    window.show();
    timeTrendScanTab& tab = *window.timeTrend();
    window.form().tabWidget->setCurrentWidget(&tab);
    QuvixSensor* sensor = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (sensor = SensorHandler::getInstance()->findSensor(QStringLiteral("AW-1"))); },
        waitLimitMs));
    // As the sensor handler starts the recording of a marked sensor.
    ASSERT_TRUE(QMetaObject::invokeMethod(&tab, "newAutoStart", Q_ARG(QuvixSensor*, sensor)));
    const QPointer<BaseScan> waiting = tab.currentScan();
    ASSERT_FALSE(waiting.isNull());
    ASSERT_TRUE(QTest::qWaitFor([&] { return sensor->scanState() == 2; }, waitLimitMs));

    QSignalSpy said(&tab, &scanTab::statusMessage);
    control.setAttached("AW-1", 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return waiting.isNull() || waiting->isFinished(); }, waitLimitMs));
    // Its events were saved as they ended: nothing is left for Save File.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !said.isEmpty(); }, waitLimitMs));
    EXPECT_TRUE(said.last().at(0).toString().contains(QStringLiteral("nothing more to save")))
        << said.last().at(0).toString().toStdString();
    control.setAttached("AW-1", 1);
    Ui_scanTab& form = tab.form();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return form.sensorList->findText(QStringLiteral("AW-1")) >= 0; }, waitLimitMs));
    QCoreApplication::processEvents();

    EXPECT_EQ(tab.activeSensor(), sensor);
    EXPECT_EQ(sensor->scanState(), 0);
    EXPECT_TRUE(form.startScan->isEnabled());
    EXPECT_TRUE(form.autostartAdvanced->isEnabled());
    EXPECT_FALSE(form.stopScan->isEnabled());
    EXPECT_FALSE(tab.getCurScan());

    detachAndAwaitSensorLoops(control, {QStringLiteral("AW-1")}, waitLimitMs);
}

// The user records on a sensor marked for auto-start; the sensor is away a
// moment and returns within the watchdog's delay. Its scan is still its own,
// so its return starts no recording over it: the user's scan goes on, its
// Stop ends it, and its one file holds every sample, before and after.
TEST(TimeTrendAutoStart, AUsersScanOnAMarkedSensorGoesOnAcrossItsShortAbsence)
{
    QUVIX_REQUIRE_NETLAB();
    UsbSimControl control;
    ASSERT_TRUE(control.isComplete());
    ASSERT_EQ(control.configure("[sensor]\nserial = AU-1\nfrequency = 13560000 1 50 0\n"), 1);
    QTemporaryDir autosaveFolder;
    ASSERT_TRUE(autosaveFolder.isValid());
    // Any voltage would start a recording's event at once.
    storeAutoStart(autosaveFolder.path(), {QStringLiteral("AU-1")}, QStringLiteral("0.000"), false);
    SensorHandler::getInstance()->setWatchdogDelay(60000);

    MainWindow window(nullptr, std::make_unique<RecordingKeepAwake>());
    window.show();
    timeTrendScanTab& tab = *window.timeTrend();
    window.form().tabWidget->setCurrentWidget(&tab);
    Ui_scanTab& form = tab.form();
    const auto listed = [&] { return form.sensorList->findText(QStringLiteral("AU-1")) >= 0; };
    ASSERT_TRUE(QTest::qWaitFor(listed, waitLimitMs));
    form.sensorList->setCurrentIndex(form.sensorList->findText(QStringLiteral("AU-1")));
    QuvixSensor* sensor = tab.activeSensor();
    tab.setAutosaveConfig(true, autosaveFolder.path(), QStringLiteral("user"));
    form.scanDuration->clear();
    tab.rateSelector().setRate(100);
    form.startScan->click();
    const QPointer<BaseScan> userScan = tab.currentScan();
    ASSERT_FALSE(userScan.isNull());
    ASSERT_TRUE(QTest::qWaitFor([&] { return userScan && userScan->sampleCount(0) > 3; }, waitLimitMs));
    // Marked while the user records: its next arrival asks for an automatic start.
    QSettings().setValue(QStringLiteral("AU-1/AutoStart"), true);

    control.setAttached("AU-1", 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !listed(); }, waitLimitMs));
    control.setAttached("AU-1", 1);
    ASSERT_TRUE(QTest::qWaitFor(listed, waitLimitMs));
    QCoreApplication::processEvents();
    const int atReturn = userScan ? userScan->sampleCount(0) : 0;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !userScan || userScan->isFinished() || userScan->sampleCount(0) > atReturn + 3; },
        waitLimitMs));

    ASSERT_FALSE(userScan.isNull());
    EXPECT_FALSE(userScan->isFinished());
    EXPECT_EQ(sensor->currentScan(), userScan.data());
    EXPECT_EQ(sensor->pendingScan(), nullptr);
    EXPECT_EQ(tab.currentScan(), userScan.data());
    EXPECT_EQ(tab.activeSensor(), sensor);
    EXPECT_TRUE(form.stopScan->isEnabled());
    EXPECT_FALSE(form.startScan->isEnabled());

    form.stopScan->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return userScan.isNull() || userScan->isFinished(); }, waitLimitMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.startScan->isEnabled(); }, waitLimitMs));
    QStringList files;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            files = QDir(autosaveFolder.path()).entryList({QStringLiteral("*.dat")});
            return !files.isEmpty();
        },
        waitLimitMs));
    ASSERT_EQ(files.size(), 1) << files.join(QLatin1Char(' ')).toStdString();
    const auto loaded = BaseScan::loadDat(QDir(autosaveFolder.path()).filePath(files.front()));
    ASSERT_TRUE(loaded);
    ASSERT_FALSE(userScan.isNull());
    EXPECT_EQ(loaded->sampleCount(0), userScan->sampleCount(0));
    EXPECT_GT(loaded->sampleCount(0), atReturn + 3);

    detachAndAwaitSensorLoops(control, {QStringLiteral("AU-1")}, waitLimitMs);
}

} // namespace
