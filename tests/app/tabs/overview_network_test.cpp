// An overview scan on a simulated network sensor that goes away during the
// scan: back within the watchdog's delay, its data set goes on after the
// gap; away for longer, its part of the scan ends with what it recorded and
// the tab names it. Building the window starts discovery, so this runs only
// inside the private network namespace.

#include "app/mainwindow.h"
#include "app/recordingkeepawake.h"
#include "app/tabs/overviewtab.h"
#include "app/tabs/quvixdisplaywidget.h"
#include "scans/basescan.h"
#include "scans/parameternames.h"
#include "sensors/rememberednetworksensors.h"
#include "sensors/sensorhandler.h"
#include "sensors/sensorlibraries.h"
#include "sensors/usbsimcontrol.h"
#include "sim/websensor/websensorserver.h"
#include "support/scriptedquestions.h"
#include "support/testenvironment.h"
#include "support/timeaxis.h"
#include "ui_overviewtab.h"
#include "views/sampleratewidget.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace {

const QString serial = QStringLiteral("OVW-NET");

class OverviewNetworkSensorAway : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QUVIX_REQUIRE_NETLAB();
        if (!loadWebSensorLibrary())
            GTEST_SKIP() << "the network sensor library is not built";
        // No stand-in USB sensor: the scan runs on the network sensor alone.
        UsbSimControl usb;
        ASSERT_TRUE(usb.isComplete());
        ASSERT_EQ(usb.configure(""), 0);
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(startSensor());
        RememberedNetworkSensors::remember(serial, QStringLiteral("http://192.0.2.2/"));

        window = std::make_unique<MainWindow>(nullptr, std::make_unique<RecordingKeepAwake>());
        window->show();
        SensorHandler::getInstance()->connectRememberedSensors();
        ASSERT_TRUE(QTest::qWaitFor([&] { return tileAvailable(); }, 30000));
        {
            ScriptedQuestions answers;
            answers.choose(folder.path());
            overview().form().setAutosaveFolderButton->click();
        }
        overview().sampleRateSelector().setRate(100);
        overview().form().startScanButton->click();
        ASSERT_EQ(overview().records().size(), 1);
        scan = overview().records().front()->scan;
        ASSERT_TRUE(QTest::qWaitFor([&] { return scan && scan->sampleCount(0) >= 5; }, 30000));
    }

    void TearDown() override
    {
        if (!window)
            return;
        server.reset();
        SensorHandler::getInstance()->stopSensors();
    }

    bool startSensor()
    {
        quvixsim::WebSensorOptions options;
        options.address = "192.0.2.2";
        options.port = 80;
        options.serial = serial.toStdString();
        options.refreshMs = 20;
        server = std::make_unique<quvixsim::WebSensorServer>(options);
        return server->start();
    }

    // The sensor stops answering; true once the handler has noted it lost.
    bool takeSensorAway()
    {
        server.reset();
        return QTest::qWaitFor([] { return !SensorHandler::getInstance()->findSensor(serial); }, 30000);
    }

    overviewTab& overview() const { return *window->overview(); }

    bool tileAvailable() const
    {
        const QList<quvixDisplayWidget*>& tiles = overview().tiles();
        return std::any_of(tiles.begin(), tiles.end(), [](const quvixDisplayWidget* tile) {
            return tile->serial() == serial && tile->isAvailable();
        });
    }

    QTemporaryDir folder;
    std::unique_ptr<quvixsim::WebSensorServer> server;
    std::unique_ptr<MainWindow> window;
    QPointer<BaseScan> scan;
};

TEST_F(OverviewNetworkSensorAway, BackWithinTheWatchdogsDelayItsDataSetGoesOnAfterTheGap)
{
    // Well beyond the time away, so that a slow machine cannot end the scan.
    SensorHandler::getInstance()->setWatchdogDelay(30000);
    ASSERT_TRUE(takeSensorAway());
    const int beforeGap = scan->sampleCount(0);
    // From when the handler had noted the loss to the sensor's return: the
    // least the sensor was away.
    QElapsedTimer away;
    away.start();
    qint64 awayMs = 0;
    QTimer::singleShot(5000, Qt::PreciseTimer, [&] {
        awayMs = away.elapsed();
        if (!startSensor())
            awayMs = -1;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return awayMs != 0; }, 15000));
    ASSERT_GT(awayMs, 0) << "the sensor could not start again";
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !scan || scan->isFinished() || scan->sampleCount(0) >= beforeGap + 10; }, 30000));

    ASSERT_FALSE(scan.isNull());
    EXPECT_FALSE(scan->isFinished());
    EXPECT_EQ(overview().records().front()->scan, scan);
    const double longestStep = longestRisingStep(scan->copySeries(ImpedanceReal, 0, 0, 0).time);
    EXPECT_GE(longestStep, awayMs / 1000.0);
    EXPECT_LT(longestStep, awayMs / 1000.0 + 5.0);
    EXPECT_TRUE(overview().form().startScanButton->isChecked());
    EXPECT_FALSE(overview().findChild<QLabel*>(QStringLiteral("scanNote"))->isVisible());
}

TEST_F(OverviewNetworkSensorAway, AwayLongerItsPartEndsSavedAndTheTabNamesIt)
{
    SensorHandler::getInstance()->setWatchdogDelay(1000);
    ASSERT_TRUE(takeSensorAway());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !scan || scan->isFinished(); }, 30000));

    const auto* note = overview().findChild<QLabel*>(QStringLiteral("scanNote"));
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->isVisible());
    EXPECT_TRUE(note->text().contains(serial)) << note->text().toStdString();
    EXPECT_FALSE(overview().form().startScanButton->isChecked()) << "nothing records any more";
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return QDir(folder.path()).entryList({QStringLiteral("*.dat")}).size() == 1; }, 30000));
}

} // namespace
