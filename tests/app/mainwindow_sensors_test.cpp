// The main window with the sensor handler and simulated USB sensors from the
// stand-in driver beside this test. Building the window starts discovery, so
// this runs only inside the private network namespace.

#include "app/dialogs/addnetworksensordialog.h"
#include "app/dialogs/autosaveinputdialog.h"
#include "app/dialogs/autosaveparsegenerator.h"
#include "app/dialogs/autostartdialog.h"
#include "app/dialogs/displaysettings.h"
#include "app/dialogs/ionfluxfactorsdialog.h"
#include "app/dialogs/preferencedialog.h"
#include "app/mainwindow.h"
#include "app/recordingkeepawake.h"
#include "app/sensorloops.h"
#include "app/tabs/overviewtab.h"
#include "app/tabs/pulsetrendscantab.h"
#include "app/tabs/timeresolvedscantab.h"
#include "app/tabs/timetrendscantab.h"
#include "scans/basescan.h"
#include "sensors/quvixsensor.h"
#include "sensors/sensorhandler.h"
#include "sensors/usbsimcontrol.h"
#include "support/fieldnames.h"
#include "support/queuedsignalcount.h"
#include "support/testenvironment.h"
#include "ui_mainwindow.h"
#include "ui_overviewtab.h"
#include "ui_scantab.h"
#include "views/sampleratewidget.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QHash>
#include <QPair>
#include <QPointer>
#include <QTest>
#include <QThread>

namespace {

const char* const serials[] = {"WIN-1", "WIN-2", "WIN-3"};

TEST(MainWindowWithSensors, StatusFollowsConnectedSensors)
{
    QUVIX_REQUIRE_NETLAB();
    UsbSimControl control;
    ASSERT_TRUE(control.isComplete());
    ASSERT_EQ(control.configure("[sensor]\nserial = WIN-1\nfrequency = 13560000 2 50 0\n"
                                "[sensor]\nserial = WIN-2\nfrequency = 2000000 1 30 -5\n"
                                "[sensor]\nserial = WIN-3\nfrequency = 40680000 3 75 20\n"),
              3);

    MainWindow window(nullptr, std::make_unique<RecordingKeepAwake>());
    const QLabel* status = window.form().lbComms;
    const QImage onState = QPixmap(QStringLiteral(":/images/Images/on-state.png")).toImage();
    const QImage offState = QPixmap(QStringLiteral(":/images/Images/off-state.png")).toImage();

    EXPECT_TRUE(QTest::qWaitFor([&] { return status->text() == QStringLiteral("Connected (3)"); }, 30000))
        << status->text().toStdString();
    EXPECT_EQ(window.form().lbStatus->pixmap(Qt::ReturnByValue).toImage(), onState);

    std::vector<QPointer<QThread>> sensorThreads;
    for (QuvixSensor* sensor : SensorHandler::getInstance()->sensors())
        sensorThreads.emplace_back(sensor->thread());

    for (const char* serial : serials)
        control.setAttached(serial, 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return status->text() == QStringLiteral("Disconnected"); }, 30000))
        << status->text().toStdString();
    EXPECT_EQ(window.form().lbStatus->pixmap(Qt::ReturnByValue).toImage(), offState);

    // Every sensor loop ends before the process (and the stand-in) goes away.
    for (const QPointer<QThread>& thread : sensorThreads)
        EXPECT_TRUE(QTest::qWaitFor([&] { return thread.isNull(); }, 30000));
}

// A two-frequency sensor, so that the acquisition tabs show their harmonic
// lists once it is chosen in each.
class MainWindowWithATwoFrequencySensor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QUVIX_REQUIRE_NETLAB();
        ASSERT_TRUE(control.isComplete());
        ASSERT_EQ(control.configure("[sensor]\nserial = KEYS-1\n"
                                    "capabilities = Pulse=Y;Vi=Y;MultipleFrequency=Y\n"
                                    "frequency = 13560000 3 40 25\nfrequency = 2000000 2 60 -30\n"),
                  1);
        window = std::make_unique<MainWindow>(nullptr, std::make_unique<RecordingKeepAwake>());
        for (scanTab* tab : tabs()) {
            QComboBox& sensors = *tab->form().sensorList;
            ASSERT_TRUE(
                QTest::qWaitFor([&] { return sensors.findText(QStringLiteral("KEYS-1")) >= 0; }, 20000));
            sensors.setCurrentIndex(sensors.findText(QStringLiteral("KEYS-1")));
            ASSERT_EQ(tab->harmonicCombos().size(), 2);
        }
    }
    void TearDown() override
    {
        if (!window)
            return;
        window.reset();
        detachAndAwaitSensorLoops(control, {QStringLiteral("KEYS-1")});
    }

    QList<scanTab*> tabs() const
    {
        return {window->timeTrend(), window->pulseTrend(), window->timeResolved()};
    }

    UsbSimControl control;
    std::unique_ptr<MainWindow> window;
};

// Every field of the window, its tabs and their windows, and of every dialog
// is announced by the label that names it, or by a name of its own where no
// single label does; none by the title of the box around it, by its current
// entry or by nothing. Every button is announced by a name no button beside
// it shares, every field and choice by one no other in its group or page
// shares.
TEST_F(MainWindowWithATwoFrequencySensor, EveryFieldIsAnnouncedByItsLabel)
{
    QuvixSensor* sensor = SensorHandler::getInstance()->sensors().value(0);
    ASSERT_NE(sensor, nullptr);
    addNetworkSensorDialog hub;
    autosaveInputDialog autosave(QStringLiteral("/data"), QStringLiteral("<serial>"));
    autosaveParseGenerator pattern(QStringLiteral("<serial>"), QString());
    autoStartDialog autostart(sensor);
    ionFluxFactorsDialog ionFlux;
    PreferenceDialog preferences;
    QStringList misnamed;
    for (QWidget* root :
         std::initializer_list<QWidget*>{window.get(), window->displaySettings(), &hub, &autosave, &pattern,
                                         &autostart, &ionFlux, &preferences})
        misnamed += fieldnames::misnamedFields(*root) + fieldnames::misnamedButtons(*root) +
                    fieldnames::fieldsAnnouncedAlike(*root);
    EXPECT_TRUE(misnamed.isEmpty()) << misnamed.size() << " fields:\n" << qPrintable(misnamed.join('\n'));
}

// The place of each widget in the window's Tab chain, counted from `start`.
QHash<const QWidget*, int> tabChainFrom(QWidget& start)
{
    QHash<const QWidget*, int> places;
    QWidget* widget = &start;
    do {
        places.insert(widget, places.size());
        widget = widget->nextInFocusChain();
    } while (widget && widget != &start);
    return places;
}

// Whether Tab reaches the widgets in the order given, each named by what
// the test calls it.
void expectTabOrder(QWidget& tab, const QList<QPair<const char*, const QWidget*>>& order)
{
    const QHash<const QWidget*, int> places = tabChainFrom(tab);
    for (int i = 1; i < order.size(); ++i) {
        ASSERT_NE(order[i - 1].second, nullptr) << order[i - 1].first;
        ASSERT_NE(order[i].second, nullptr) << order[i].first;
        EXPECT_LT(places.value(order[i - 1].second, -1), places.value(order[i].second, -1))
            << order[i - 1].first << " comes after " << order[i].first;
    }
}

// Fields the tabs add to their forms' layouts come where the layout shows
// them, not after the plot and the start buttons.
TEST_F(MainWindowWithATwoFrequencySensor, TabFollowsTheLayoutOfEachTab)
{
    for (scanTab* tab : tabs()) {
        SCOPED_TRACE(tab->metaObject()->className());
        const Ui_scanTab& form = tab->form();
        expectTabOrder(*tab, {{"Active Sensor", form.sensorList},
                              {"first harmonics", tab->harmonicCombos().value(0)},
                              {"second harmonics", tab->harmonicCombos().value(1)},
                              {"V lock", form.vLock},
                              {"Scan Duration", form.scanDuration},
                              {"Sample Rate", fieldnames::fieldNamed(*tab, QStringLiteral("Sample Rate"))},
                              {"Ion Flux", form.enableIonFlux},
                              {"Start Scan", form.startScan},
                              {"Wafer Lot", form.waferLot}});
    }
    expectTabOrder(
        *window->pulseTrend(),
        {{"Sample Rate", fieldnames::fieldNamed(*window->pulseTrend(), QStringLiteral("Sample Rate"))},
         {"Trend 1", fieldnames::fieldNamed(*window->pulseTrend(), QStringLiteral("Trend 1 Value"))},
         {"Averages", fieldnames::fieldNamed(*window->pulseTrend(), QStringLiteral("Averages"))},
         {"Level", fieldnames::fieldNamed(*window->pulseTrend(), QStringLiteral("Level"))},
         {"Ion Flux", window->pulseTrend()->form().enableIonFlux},
         {"Start Scan", window->pulseTrend()->form().startScan}});
    expectTabOrder(
        *window->timeResolved(),
        {{"Start Time", fieldnames::fieldNamed(*window->timeResolved(), QStringLiteral("Start Time"))},
         {"Averages", fieldnames::fieldNamed(*window->timeResolved(), QStringLiteral("Averages"))},
         {"Scan Duration", window->timeResolved()->form().scanDuration},
         {"Level", fieldnames::fieldNamed(*window->timeResolved(), QStringLiteral("Level"))},
         {"Ion Flux", window->timeResolved()->form().enableIonFlux},
         {"Start Scan", window->timeResolved()->form().startScan}});
    overviewTab& overview = *window->overview();
    expectTabOrder(overview,
                   {{"Plot", overview.form().valueBox},
                    {"Sample Rate", fieldnames::fieldNamed(overview, QStringLiteral("Sample Rate"))},
                    {"Save Folder", overview.form().saveFolder},
                    {"Start", overview.form().startScanButton}});
}

// Monitoring updates of the sensor's passive scan wake the GUI thread only
// while the visible tab shows that sensor: not behind the overview, at once
// in the time-trend tab, and no longer once the overview is back.
TEST_F(MainWindowWithATwoFrequencySensor, OnlyTheVisibleTabsSensorSendsMonitoringUpdates)
{
    QuvixSensor* sensor = SensorHandler::getInstance()->findSensor(QStringLiteral("KEYS-1"));
    ASSERT_NE(sensor, nullptr);
    QTabWidget& pages = *window->form().tabWidget;
    QueuedSignalCount updates(sensor, &QuvixSensor::MonitoringUpdate);
    // Waits for `count` more samples in the passive scan, which trims its
    // oldest ones now and then.
    const auto samplesTaken = [&](int count) {
        int last = -1;
        int gained = 0;
        return QTest::qWaitFor(
            [&] {
                const BaseScan* scan = sensor->currentScan();
                const int now = scan ? scan->sampleCount(0) : -1;
                if (last >= 0 && now > last)
                    gained += now - last;
                last = now;
                return gained >= count;
            },
            30000);
    };

    pages.setCurrentWidget(window->overview());
    // Updates posted before the switch may still arrive.
    ASSERT_TRUE(samplesTaken(5));
    const int behindOverview = updates.count();
    ASSERT_TRUE(samplesTaken(20));
    EXPECT_EQ(updates.count(), behindOverview);

    pages.setCurrentWidget(window->timeTrend());
    ASSERT_EQ(window->timeTrend()->activeSensor(), sensor);
    EXPECT_TRUE(updates.waitFor(behindOverview + 3));

    pages.setCurrentWidget(window->overview());
    ASSERT_TRUE(samplesTaken(5));
    const int backBehindOverview = updates.count();
    ASSERT_TRUE(samplesTaken(20));
    EXPECT_EQ(updates.count(), backBehindOverview);
}

} // namespace
