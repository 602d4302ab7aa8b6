// The "Time Trend" tab recording on a simulated network sensor that stops
// answering: the sensor library's transfer time-out ends the scan, and the
// window says so in its status line with the file the scan was saved to,
// while the user watches another tab; the tab keeps a note of it. Building
// the window starts discovery, so this runs only inside the private
// network namespace.

#include "app/mainwindow.h"
#include "app/recordingkeepawake.h"
#include "app/tabs/pulsetrendscantab.h"
#include "app/tabs/timetrendscantab.h"
#include "scans/basescan.h"
#include "sensors/quvixsensor.h"
#include "sensors/rememberednetworksensors.h"
#include "sensors/sensorhandler.h"
#include "sensors/sensorlibraries.h"
#include "sim/websensor/websensorserver.h"
#include "support/testenvironment.h"
#include "ui_mainwindow.h"
#include "ui_scantab.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <vector>

namespace {

TEST(TimeTrendNetworkSensor, AScanEndedByTheSensorsSilenceIsSaidWithItsFile)
{
    QUVIX_REQUIRE_NETLAB();
    if (!loadWebSensorLibrary())
        GTEST_SKIP() << "the network sensor library is not built";
    quvixsim::WebSensorOptions options;
    options.address = "192.0.2.2";
    options.port = 80;
    options.serial = "NETEND1";
    options.refreshMs = 20;
    quvixsim::WebSensorServer server(options);
    ASSERT_TRUE(server.start());
    RememberedNetworkSensors::remember("NETEND1", "http://192.0.2.2/");
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());

    MainWindow window(nullptr, std::make_unique<RecordingKeepAwake>());
    window.show();
    timeTrendScanTab& tab = *window.timeTrend();
    window.form().tabWidget->setCurrentWidget(&tab);
    SensorHandler::getInstance()->connectRememberedSensors();
    QComboBox& sensorList = *tab.form().sensorList;
    ASSERT_TRUE(QTest::qWaitFor([&] { return sensorList.findText(QStringLiteral("NETEND1")) >= 0; }, 30000));
    sensorList.setCurrentIndex(sensorList.findText(QStringLiteral("NETEND1")));
    tab.setAutosaveConfig(true, folder.path(), QStringLiteral("silent"));
    tab.form().scanDuration->clear();
    tab.form().startScan->click();
    const QPointer<BaseScan> scan = tab.currentScan();
    ASSERT_FALSE(scan.isNull());
    ASSERT_TRUE(QTest::qWaitFor([&] { return scan && scan->sampleCount(0) > 5; }, 20000));

    window.form().tabWidget->setCurrentWidget(window.pulseTrend());
    quvixsim::WebSensorFaults silence;
    silence.replyDelayMs = 8000; // beyond the library's 5 s time-out
    server.setFaults(silence);
    const auto said = [&] { return window.statusBar()->currentMessage(); };
    ASSERT_TRUE(QTest::qWaitFor([&] { return said().contains(QStringLiteral("stopped answering")); }, 60000));

    const QStringList files = QDir(folder.path()).entryList({QStringLiteral("*.dat")});
    ASSERT_EQ(files.size(), 1);
    EXPECT_TRUE(said().contains(QDir::toNativeSeparators(QDir(folder.path()).filePath(files.front()))))
        << said().toStdString();
    EXPECT_TRUE(said().contains(QStringLiteral("NETEND1"))) << said().toStdString();
    window.form().tabWidget->setCurrentWidget(&tab);
    const auto* note = tab.findChild<QLabel*>(QStringLiteral("scanEndNote"));
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->isVisible());
    EXPECT_TRUE(note->text().contains(QStringLiteral("stopped answering"))) << note->text().toStdString();

    // No sensor loop may outlive the process or the simulator.
    server.setFaults({});
    server.stop();
    std::vector<QPointer<QThread>> sensorThreads;
    for (QuvixSensor* sensor : SensorHandler::getInstance()->sensors())
        sensorThreads.emplace_back(sensor->thread());
    SensorHandler::getInstance()->stopSensors();
    for (const QPointer<QThread>& thread : sensorThreads)
        EXPECT_TRUE(QTest::qWaitFor([&] { return thread.isNull(); }, 30000));
}

} // namespace
