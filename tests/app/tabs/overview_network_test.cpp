// An overview scan on a simulated network sensor that goes away during the
// scan: back within the watchdog's delay, its data set goes on after the
// gap; away for longer, its part of the scan ends with what it recorded and
// the tab names it. Building the window starts discovery, so this runs only
// inside the private network namespace.

#include "app/mainwindow.h"
#include "app/recordingkeepawake.h"
#include "app/tabs/overviewtab.h"
#include "app/tabs/quvixdisplaywidget.h"
#include "app/tabs/timetrendscantab.h"
#include "scans/basescan.h"
#include "scans/parameternames.h"
#include "sensors/quvixsensor.h"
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
#include <QLabel>
#include <QPointer>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>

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

    // The sensor's absence on the steady clock the scan's time axis runs on:
    // the scan took its last sample before between the first two, its
    // first sample after between the last two.
    struct Absence {
        std::chrono::steady_clock::time_point lastServed;  // the last sample served before it went
        std::chrono::steady_clock::time_point lossNoticed; // the handler had noted it lost
        std::chrono::steady_clock::time_point firstServed; // the first sample served once back
        std::chrono::steady_clock::time_point backInScan;  // the scan had a sample after the loss
        // The bounds of the scan's step across the absence, in seconds.
        double shortestStep() const { return seconds(firstServed - lossNoticed); }
        double longestStep() const { return seconds(backInScan - lastServed); }
        static double seconds(std::chrono::steady_clock::duration span)
        {
            return std::chrono::duration<double>(span).count();
        }
    };

    // The sensor stops answering; true once the handler has noted it lost.
    bool takeSensorAway(Absence* absence = nullptr)
    {
        server->stop();
        if (absence)
            absence->lastServed = server->lastSampleServedAt();
        server.reset();
        const bool lost =
            QTest::qWaitFor([] { return !SensorHandler::getInstance()->findSensor(serial); }, 30000);
        if (absence)
            absence->lossNoticed = std::chrono::steady_clock::now();
        return lost;
    }

    // Takes the sensor away, starts it again 5 s after the handler noted the
    // loss and waits until the scan has recorded 10 samples more than at the
    // loss; nothing when it could not go or come back, or the scan did not
    // go on.
    std::optional<Absence> awayAndBackRecording()
    {
        Absence absence;
        if (!takeSensorAway(&absence) || !scan)
            return std::nullopt;
        const int atLoss = scan->sampleCount(0);
        int started = 0; // 1 when it started again, -1 when it could not
        QTimer::singleShot(5000, Qt::PreciseTimer, [&] { started = startSensor() ? 1 : -1; });
        if (!QTest::qWaitFor([&] { return started != 0; }, 15000) || started < 0)
            return std::nullopt;
        const auto goesOnPast = [&](int samples) {
            return QTest::qWaitFor(
                       [&] { return !scan || scan->isFinished() || scan->sampleCount(0) >= samples; },
                       30000) &&
                   scan && !scan->isFinished();
        };
        if (!goesOnPast(atLoss + 1))
            return std::nullopt;
        absence.backInScan = std::chrono::steady_clock::now();
        absence.firstServed = server->firstSampleServedAt();
        if (!goesOnPast(atLoss + 10))
            return std::nullopt;
        return absence;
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
    const std::optional<Absence> absence = awayAndBackRecording();
    ASSERT_TRUE(absence) << "the sensor did not come back to its scan";
    EXPECT_EQ(overview().records().front()->scan, scan);
    // The step across the absence is the time between the samples around it
    // (on a clock of whole milliseconds).
    const double longestStep = longestRisingStep(scan->copySeries(ImpedanceReal, 0, 0, 0).time);
    constexpr double clockResolution = 0.001;
    EXPECT_GE(longestStep, absence->shortestStep() - clockResolution);
    EXPECT_LE(longestStep, absence->longestStep() + clockResolution);
    EXPECT_TRUE(overview().form().startScanButton->isChecked());
    EXPECT_FALSE(overview().findChild<QLabel*>(QStringLiteral("scanNote"))->isVisible());
}

// Marked for auto-start while the overview records on it: its return within
// the delay starts no recording over the scan, nor one that waits for the
// scan's end; the overview's Stop leaves the sensor without a scan.
TEST_F(OverviewNetworkSensorAway, AMarkedSensorBackWithinTheDelayGetsNoRecordingOverItsScan)
{
    SensorHandler::getInstance()->setWatchdogDelay(30000);
    window->timeTrend()->setAutosaveConfig(true, folder.path(), QStringLiteral("event"));
    QSettings().setValue(serial + QStringLiteral("/AutoStart"), true);
    ASSERT_TRUE(awayAndBackRecording()) << "the sensor did not come back to its scan";

    QuvixSensor* sensor = SensorHandler::getInstance()->findSensor(serial);
    ASSERT_NE(sensor, nullptr);
    EXPECT_EQ(sensor->currentScan(), scan.data());
    EXPECT_EQ(sensor->pendingScan(), nullptr);
    EXPECT_EQ(window->timeTrend()->currentScan(), nullptr);

    overview().form().startScanButton->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !scan || scan->isFinished(); }, 30000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return sensor->scanState() == 0; }, 30000));
    EXPECT_EQ(sensor->pendingScan(), nullptr);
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
