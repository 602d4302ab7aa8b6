// The main window with twenty simulated USB sensors from the stand-in
// driver beside this test, lost and found in bursts: all departures of a
// burst reach the window in one turn of its event loop, and so do arrivals
// the handler takes in one turn, also with departures among them. Every
// acquisition tab's list and the overview's tiles end up naming exactly the
// connected sensors, a tab keeps the sensor it shows, and a recording on a
// sensor that comes back goes on. Building the window starts discovery, so
// this runs only inside the private network namespace.

#include "app/mainwindow.h"
#include "app/qstringprinter.h"
#include "app/recordingkeepawake.h"
#include "app/sensorloops.h"
#include "app/tabs/overviewtab.h"
#include "app/tabs/pulsetrendscantab.h"
#include "app/tabs/quvixdisplaywidget.h"
#include "app/tabs/timeresolvedscantab.h"
#include "app/tabs/timetrendscantab.h"
#include "scans/basescan.h"
#include "sensors/quvixsensor.h"
#include "sensors/sensorhandler.h"
#include "sensors/usbsimcontrol.h"
#include "support/testenvironment.h"
#include "ui_scantab.h"
#include "views/sampleratewidget.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDeadlineTimer>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <memory>

namespace {

constexpr int sensorCount = 20;
constexpr int waitLimitMs = 60000;

QString serialOf(int i)
{
    return QStringLiteral("BURST-%1").arg(100 + i);
}

QStringList serialsOf(int first, int last)
{
    QStringList serials;
    for (int i = first; i <= last; ++i)
        serials.append(serialOf(i));
    return serials;
}

QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

class SensorBursts : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QUVIX_REQUIRE_NETLAB();
        ASSERT_TRUE(control.isComplete());
        QByteArray configuration;
        for (int i = 0; i < sensorCount; ++i)
            configuration +=
                "[sensor]\nserial = " + serialOf(i).toLatin1() + "\nfrequency = 13560000 1 50 0\n";
        ASSERT_EQ(control.configure(configuration.constData()), sensorCount);
        setAttached(serialsOf(0, sensorCount - 1), false);
        // Back well within the watchdog's delay, however slow the machine.
        handler()->setWatchdogDelay(waitLimitMs);
        window = std::make_unique<MainWindow>(nullptr, std::make_unique<RecordingKeepAwake>());
        window->show();
    }

    void TearDown() override
    {
        handler()->setWatchdogDelay(10000);
        if (!window)
            return;
        window.reset();
        detachAndAwaitSensorLoops(control, serialsOf(0, sensorCount - 1));
    }

    static SensorHandler* handler() { return SensorHandler::getInstance(); }

    QList<scanTab*> tabs() const
    {
        return {window->timeTrend(), window->pulseTrend(), window->timeResolved()};
    }

    void setAttached(const QStringList& serials, bool attached)
    {
        for (const QString& serial : serials)
            control.setAttached(serial.toLatin1().constData(), attached ? 1 : 0);
    }

    // In one turn of the event loop: the sensors `leaving` are pulled and
    // their loops end, so that all their departures wait for this thread
    // together; then those `arriving` are plugged in and the handler polls
    // once for each. Nothing of it reaches the views before the next turn.
    bool burst(const QStringList& leaving, const QStringList& arriving)
    {
        QList<QuvixSensor*> objects;
        for (const QString& serial : leaving)
            objects.append(handler()->findSensor(serial));
        if (objects.contains(nullptr))
            return false;
        setAttached(leaving, false);
        const QDeadlineTimer limit(waitLimitMs);
        for (QuvixSensor* sensor : objects)
            while (sensor->thread() != QThread::currentThread())
                if (limit.hasExpired())
                    return false;
                else
                    QThread::msleep(1);
        setAttached(arriving, true);
        for (int poll = 0; poll < arriving.size(); ++poll)
            QMetaObject::invokeMethod(handler(), "TimeoutCallback", Qt::DirectConnection);
        return true;
    }

    QStringList listedBy(const scanTab& tab) const
    {
        QStringList names;
        const QComboBox& list = *tab.form().sensorList;
        for (int i = 0; i < list.count(); ++i)
            names.append(list.itemText(i));
        return sorted(names);
    }

    QStringList tileSerials(bool available) const
    {
        QStringList serials;
        for (const quvixDisplayWidget* tile : window->overview()->tiles())
            if (tile->isAvailable() == available)
                serials.append(tile->serial());
        return sorted(serials);
    }

    // Every view names exactly these sensors as connected.
    bool viewsName(const QStringList& connected) const
    {
        const QStringList expected = sorted(connected);
        for (const scanTab* tab : tabs())
            if (listedBy(*tab) != expected)
                return false;
        return tileSerials(true) == expected;
    }

    void expectViewsName(const QStringList& connected)
    {
        EXPECT_TRUE(QTest::qWaitFor([&] { return viewsName(connected); }, waitLimitMs));
        const QStringList expected = sorted(connected);
        for (const scanTab* tab : tabs())
            EXPECT_EQ(listedBy(*tab), expected) << tab->objectName().toStdString();
        EXPECT_EQ(tileSerials(true), expected);
        // One tile per sensor ever seen: those not connected are grey.
        QStringList all = tileSerials(true) + tileSerials(false);
        EXPECT_EQ(all.size(), all.toSet().size()) << all.join(' ').toStdString();
    }

    void show(scanTab& tab, const QString& serial)
    {
        QComboBox& list = *tab.form().sensorList;
        list.setCurrentIndex(list.findText(serial));
        ASSERT_EQ(tab.activeSensor(), handler()->findSensor(serial));
    }

    void expectShowing(const scanTab& tab, const QString& serial)
    {
        ASSERT_NE(tab.activeSensor(), nullptr);
        EXPECT_EQ(tab.activeSensor()->serialNumber(), serial);
        EXPECT_EQ(tab.form().sensorList->currentText(), serial);
    }

    // The time-trend tab records on that sensor until stopped.
    QPointer<BaseScan> record(const QString& serial)
    {
        timeTrendScanTab& tab = *window->timeTrend();
        show(tab, serial);
        tab.form().scanDuration->clear();
        tab.rateSelector().setRate(100);
        tab.form().startScan->click();
        return tab.currentScan();
    }

    static bool grows(const QPointer<BaseScan>& scan)
    {
        const int before = scan ? scan->sampleCount(0) : 0;
        return QTest::qWaitFor([&] { return scan && scan->sampleCount(0) > before + 3; }, waitLimitMs);
    }

    void expectRecordingOn(const QString& serial, const QPointer<BaseScan>& scan)
    {
        const timeTrendScanTab& tab = *window->timeTrend();
        EXPECT_EQ(tab.activeSensor(), handler()->findSensor(serial));
        EXPECT_EQ(tab.currentScan(), scan.data());
        EXPECT_TRUE(tab.form().stopScan->isEnabled());
        EXPECT_FALSE(scan.isNull() || scan->isFinished());
        EXPECT_TRUE(grows(scan)) << "the recording did not go on";
    }

    UsbSimControl control;
    std::unique_ptr<MainWindow> window;
};

// Twenty go at once, then come back at once: each tab rebuilds its list
// once per burst, not once per sensor.
TEST_F(SensorBursts, AllLostAndAllBackAtOnceLeaveEveryListAndTileRight)
{
    const QStringList all = serialsOf(0, sensorCount - 1);
    ASSERT_TRUE(burst({}, all));
    expectViewsName(all);
    const QPointer<BaseScan> scan = record(serialOf(0));
    ASSERT_FALSE(scan.isNull());
    ASSERT_TRUE(grows(scan));

    std::vector<std::unique_ptr<QSignalSpy>> rebuilds;
    for (const scanTab* tab : tabs())
        rebuilds.push_back(
            std::make_unique<QSignalSpy>(tab->form().sensorList->model(), &QAbstractItemModel::rowsRemoved));
    ASSERT_TRUE(burst(all, {}));
    {
        SCOPED_TRACE("all lost");
        expectViewsName({});
        EXPECT_EQ(tileSerials(false), sorted(all));
        for (const auto& removals : rebuilds)
            EXPECT_EQ(removals->count(), 1);
        // The tab keeps the sensor its scan records on while it is away.
        EXPECT_EQ(window->timeTrend()->activeSensor()->serialNumber(), serialOf(0));
    }

    ASSERT_TRUE(burst({}, all));
    {
        SCOPED_TRACE("all back");
        expectViewsName(all);
        expectShowing(*window->timeTrend(), serialOf(0));
        expectRecordingOn(serialOf(0), scan);
    }
    window->timeTrend()->form().stopScan->click();
}

// Sensors lost while others arrive, in the same turn, twice over: the tabs
// keep the sensors they show, and the recording whose sensor went with the
// first burst and came back with the second goes on.
TEST_F(SensorBursts, DeparturesAmongArrivalsLeaveEveryListAndTileRight)
{
    ASSERT_TRUE(burst({}, serialsOf(0, 9)));
    expectViewsName(serialsOf(0, 9));
    show(*window->pulseTrend(), serialOf(7));
    show(*window->timeResolved(), serialOf(8));
    const QPointer<BaseScan> scan = record(serialOf(2));
    ASSERT_FALSE(scan.isNull());
    ASSERT_TRUE(grows(scan));

    ASSERT_TRUE(burst(serialsOf(0, 4), serialsOf(10, 14)));
    {
        SCOPED_TRACE("0-4 lost, 10-14 arrived");
        expectViewsName(serialsOf(5, 14));
        EXPECT_EQ(tileSerials(false), serialsOf(0, 4));
        expectShowing(*window->pulseTrend(), serialOf(7));
        expectShowing(*window->timeResolved(), serialOf(8));
        EXPECT_EQ(window->timeTrend()->activeSensor()->serialNumber(), serialOf(2));
    }

    ASSERT_TRUE(burst(serialsOf(10, 14), serialsOf(0, 4)));
    {
        SCOPED_TRACE("10-14 lost, 0-4 back");
        expectViewsName(serialsOf(0, 9));
        EXPECT_EQ(tileSerials(false), serialsOf(10, 14));
        expectShowing(*window->pulseTrend(), serialOf(7));
        expectShowing(*window->timeResolved(), serialOf(8));
        expectShowing(*window->timeTrend(), serialOf(2));
        expectRecordingOn(serialOf(2), scan);
    }
    window->timeTrend()->form().stopScan->click();
}

} // namespace
