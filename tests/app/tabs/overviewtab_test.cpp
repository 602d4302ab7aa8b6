// The overview tab with fake sensors: tiles in the row, scans of both kinds
// started on the selected sensors, curves and Smith trails fed from the
// scans, the layout actions and the saved settings.

#include "app/tabs/overviewtab.h"

#include "app/tabs/quvixdisplaywidget.h"
#include "sensors/rememberednetworksensors.h"
#include "support/fakesensor.h"
#include "support/messageboxanswer.h"
#include "support/scanfactory.h"
#include "support/scriptedquestions.h"
#include "ui_overviewtab.h"
#include "ui_quvixdisplaywidget.h"
#include "views/curvepalette.h"
#include "views/livecurve.h"
#include "views/sampleratewidget.h"
#include "views/smithchartv2.h"

#include <gtest/gtest.h>

#include <qwt_plot_legenditem.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <qwt_scale_widget.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <sstream>

namespace {

// Fixture shared by every overview case: each case builds fake sensors, makes one tab, lists the
// sensors and then drives the tab's buttons and update slots. Fakes sit in unique_ptrs, so the
// references addSensor hands out stay valid when the vector grows.
class OverviewTab : public ::testing::Test
{
protected:
    // Runs before each case, so a case that wants kept values must write them after this point, as
    // several do before calling makeTab.
    void SetUp() override
    {
        QSettings settings;
        // Both groups are cleared because the tab reads "Overview" when it is built and "Settings"
        // on a time-resolved start; values from one case would otherwise shape the next.
        settings.remove(QStringLiteral("Overview"));
        settings.remove(QStringLiteral("Settings"));
    }

    // The tab goes before the pending scans, so it no longer holds them when they are deleted.
    void TearDown() override
    {
        // The tab is gone first; then every scan still queued on a fake.
        tab.reset();
        // Delivers what the tab's destruction posted before the scans it referred to are deleted.
        QCoreApplication::processEvents();
        // Every fake's still-queued scan is deleted here. A fake with nothing queued yields
        // nullptr, and deleting nullptr does nothing.
        for (auto& sensor : sensors)
            delete sensor->pendingScan();
    }

    // Adds a fake with its frequency list and per-frequency selection; a zero in the selection
    // leaves that frequency out of the tab's curves.
    FakeSensor& addSensor(const QString& serial, const QVector<double>& frequencies,
                          const QVector<int>& selected)
    {
        sensors.push_back(std::make_unique<FakeSensor>(frequencies, selected));
        sensors.back()->setSerialNumber(serial);
        return *sensors.back();
    }

    // Any earlier tab is destroyed and replaced; construction reads the "Overview" settings, which
    // is how the round-trip case sees values from the previous tab.
    overviewTab& makeTab()
    {
        tab = std::make_unique<overviewTab>();
        return *tab;
    }

    // Hands the list to the tab as the sensor handler would; sensors later in the list end up
    // earlier in the tile row.
    void list(QList<QuvixSensor*> listed) { tab->updateSensorList(listed); }

    // Walks the tile row: a tile adds its serial and a spacer adds "|", so listing A then B reads
    // {"B", "A", "|"}.
    QStringList rowSerials() const
    {
        QStringList serials;
        QLayout* row = tab->form().quvixLayout;
        for (int i = 0; i < row->count(); ++i)
            if (auto* tile = qobject_cast<quvixDisplayWidget*>(row->itemAt(i)->widget()))
                serials << tile->serial();
            else if (row->itemAt(i)->spacerItem())
                serials << QStringLiteral("|");
        return serials;
    }

    // Concatenates the curves record by record, so index i follows record order and matches
    // palette colour i on the first start.
    QList<LiveCurve*> curves() const
    {
        QList<LiveCurve*> all;
        for (const OverviewScanRecord* record : tab->records())
            all += record->curves;
        return all;
    }

    std::vector<std::unique_ptr<FakeSensor>> sensors;
    std::unique_ptr<overviewTab> tab;
};

// Each selected frequency gets one curve and one Smith line; records follow tile order, and
// colours run on across starts.
TEST_F(OverviewTab, ContinuousWaveStartQueuesAScanPerSelectedSensorWithCurvesAndSmithLines)
{
    {
        // Written before makeTab so the new tab reads the folder and name pattern that every
        // queued scan must carry.
        QSettings settings;
        settings.setValue(QStringLiteral("Overview/autosave"), QStringLiteral("/data/runs"));
        settings.setValue(QStringLiteral("Overview/autosavename"), QStringLiteral("<serial>-<date>"));
    }
    FakeSensor& three = addSensor(QStringLiteral("THREE"), {2.0, 13.56, 27.12}, {1, 2, 1});
    FakeSensor& two = addSensor(QStringLiteral("TWO"), {13.56, 40.68}, {3, 1});
    overviewTab& overview = makeTab();
    // Later sensors of a list go in front of the tile list, which orders the scans.
    list({&three, &two});
    // The rate must reach each sensor as the call "rate 100" when the continuous-wave scan starts.
    overview.sampleRateSelector().setRate(100);

    overview.form().startScanButton->click();

    EXPECT_EQ(overview.form().startScanButton->text(), QStringLiteral("Stop SCAN"));
    ASSERT_EQ(overview.records().size(), 2);
    const QList<LiveCurve*> all = curves();
    // Five curves: TWO gives 2 frequencies and THREE gives 3; selection values above one still
    // count as a single curve.
    ASSERT_EQ(all.size(), 5);
    for (int i = 0; i < all.size(); ++i)
        EXPECT_EQ(all[i]->pen().color(), curvePalette::colour(i)) << i;
    EXPECT_EQ(all[0]->title().text(), QStringLiteral("TWO - 13.56 MHz"));
    EXPECT_EQ(all[1]->title().text(), QStringLiteral("TWO - 40.68 MHz"));
    EXPECT_EQ(all[4]->title().text(), QStringLiteral("THREE - 27.12 MHz"));
    EXPECT_EQ(overview.records()[0]->firstLine, 0);
    EXPECT_EQ(overview.records()[1]->firstLine, 2);
    // One Smith line per curve, 2 + 3 = 5, each coloured like its curve.
    EXPECT_EQ(overview.form().smithChart->lineCount(), 5);
    EXPECT_EQ(overview.form().smithChart->lineColour(3), curvePalette::colour(3));
    EXPECT_TRUE(overview.form().smithChart->holdsPoints());
    EXPECT_TRUE(overview.form().smithChart->showsLine());
    EXPECT_TRUE(overview.form().smithChart->pointMarkers());
    EXPECT_TRUE(overview.form().smithChart->showsAllData());

    // Each sensor gets exactly one queued scan, named after its serial and carrying the autosave
    // values written at the top.
    for (FakeSensor* sensor : {&two, &three}) {
        ASSERT_EQ(sensor->queued.size(), 1);
        const FakeSensor::QueuedScan& queued = sensor->queued.front();
        EXPECT_EQ(queued.typeText, QStringLiteral("Continuous Wave"));
        EXPECT_EQ(queued.measurementName, sensor->serialNumber());
        EXPECT_TRUE(queued.autosaveEnabled);
        EXPECT_EQ(queued.autosaveFolder, QStringLiteral("/data/runs"));
        EXPECT_EQ(queued.autosavePattern, QStringLiteral("<serial>-<date>"));
        EXPECT_EQ(sensor->pendingScan(), queued.scan);
        EXPECT_TRUE(sensor->calls.contains(QStringLiteral("rate 100")));
    }
    // Record 0 belongs to TWO, the sensor listed last, matching the "TWO" titles on curves 0 and
    // 1.
    EXPECT_EQ(overview.records()[0]->scan.data(), two.pendingScan());

    // The next start carries on through the overview's seven colours.
    overview.form().startScanButton->click();
    // This click stops the scan; the button shows the start wording again.
    EXPECT_EQ(overview.form().startScanButton->text(), QStringLiteral("Start SCAN with selected sensors"));
    EXPECT_EQ(curves().size(), 5); // kept on screen after a stop
    overview.form().startScanButton->click();
    const QList<LiveCurve*> next = curves();
    ASSERT_EQ(next.size(), 5);
    // The first start used colours 0 to 4, so the second begins at 5: 5 and 6, then it wraps past
    // the seventh colour to 0, 1, 2.
    const int expected[] = {5, 6, 0, 1, 2};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(next[i]->pen().color(), curvePalette::colour(expected[i])) << i;
}

// Curves take every new sample; the Smith chart gets one point per update, the latest impedance.
TEST_F(OverviewTab, DataUpdatesFillTheCurvesAndPutTheLatestImpedanceOnTheSmithChart)
{
    FakeSensor& second = addSensor(QStringLiteral("S2"), {27.12}, {1});
    FakeSensor& first = addSensor(QStringLiteral("S1"), {13.56, 40.68}, {1, 1});
    overviewTab& overview = makeTab();
    list({&second, &first});
    overview.form().startScanButton->click();

    BaseScan* firstScan = first.pendingScan();
    BaseScan* secondScan = second.pendingScan();
    firstScan->start();
    secondScan->start();
    // The first Load field is the voltage and the second the current that the curves show; a third
    // field of 0 lands on chart point (1, 0), and 90 lands on (0, -1).
    scantest::fill(*firstScan, first, 7, scantest::Load{50.0, 1.0, 0.0});
    scantest::fill(*secondScan, second, 4, scantest::Load{50.0, 1.0, 90.0});
    // The tab pulls samples from the scan it is given; it keeps no copy of its own before this
    // call.
    overview.dataUpdate(firstScan);
    overview.dataUpdate(secondScan);

    const QList<LiveCurve*> all = curves();
    // S1, listed last, comes first with its two curves; S2 adds the third.
    ASSERT_EQ(all.size(), 3);
    EXPECT_EQ(all[0]->dataSize(), 7u);
    EXPECT_EQ(all[1]->dataSize(), 7u);
    EXPECT_EQ(all[2]->dataSize(), 4u);
    EXPECT_DOUBLE_EQ(all[0]->sample(6).y(), 50.0); // voltage

    const SmithChartV2& chart = *overview.form().smithChart;
    const auto near = [](QPointF a, QPointF b) {
        return std::abs(a.x() - b.x()) < 1e-6 && std::abs(a.y() - b.y()) < 1e-6;
    };
    ASSERT_EQ(chart.points(0).size(), 1);
    ASSERT_EQ(chart.points(2).size(), 1);
    EXPECT_TRUE(near(chart.points(0).front(), SmithChartV2::chartPoint(1.0, 0.0)));
    EXPECT_TRUE(near(chart.points(2).front(), SmithChartV2::chartPoint(0.0, -1.0)));

    // Another update appends what is new and one more Smith point.
    scantest::fill(*firstScan, first, 3, scantest::Load{50.0, 1.0, 0.0});
    overview.dataUpdate(firstScan);
    EXPECT_EQ(all[0]->dataSize(), 10u);
    EXPECT_EQ(chart.points(0).size(), 2);
    EXPECT_EQ(chart.points(2).size(), 1);

    // Another quantity is copied in full at once.
    overview.form().valueBox->setCurrentIndex(1);
    // Switching the quantity retitles the axis and refills every curve from its scan; sample 9 now
    // shows the current of 1.0.
    EXPECT_EQ(overview.form().plot->axisTitle(QwtPlot::yLeft).text(), QStringLiteral("Current"));
    EXPECT_EQ(all[0]->dataSize(), 10u);
    EXPECT_DOUBLE_EQ(all[0]->sample(9).y(), 1.0);

    // A scan the tab did not start is not drawn.
    auto stranger = scantest::cwScan(first, 5);
    // The stranger scan belongs to no record, so the update is ignored and the count stays at 10.
    overview.dataUpdate(stranger.get());
    EXPECT_EQ(all[0]->dataSize(), 10u);
}

// A started scan with no samples yet adds no Smith point; the first sample adds exactly one.
TEST_F(OverviewTab, AnUpdateBeforeTheFirstSamplePutsNothingOnTheSmithChart)
{
    FakeSensor& sensor = addSensor(QStringLiteral("S1"), {13.56}, {1});
    overviewTab& overview = makeTab();
    list({&sensor});
    overview.form().startScanButton->click();

    BaseScan* scan = sensor.pendingScan();
    scan->start();
    overview.dataUpdate(scan);
    const SmithChartV2& chart = *overview.form().smithChart;
    EXPECT_TRUE(chart.points(0).isEmpty());

    scantest::fill(*scan, sensor, 1, scantest::Load{50.0, 1.0, 0.0});
    overview.dataUpdate(scan);
    ASSERT_EQ(chart.points(0).size(), 1);
    // Compared exactly here, where the earlier case allows 1e-6; the point for phase 0 is expected
    // to match without rounding.
    EXPECT_EQ(chart.points(0).front(), SmithChartV2::chartPoint(1.0, 0.0));
}

// The tab planned one curve for GROWN, whose selection was {1, 0}; extra frequencies that turn up
// in the scan later must not reach another sensor's Smith line.
TEST_F(OverviewTab, AScanWithMoreFrequenciesThanCurvesAddsNoStrayPoints)
{
    FakeSensor& other = addSensor(QStringLiteral("OTHER"), {27.12}, {1});
    FakeSensor& grown = addSensor(QStringLiteral("GROWN"), {13.56, 40.68}, {1, 0});
    overviewTab& overview = makeTab();
    list({&other, &grown}); // GROWN first: lines 0 (GROWN) and 1 (OTHER)
    overview.form().startScanButton->click();
    ASSERT_EQ(overview.records()[0]->curves.size(), 1);

    BaseScan* scan = grown.pendingScan();
    {
        // The scan's data sets are changed under its mutex, the lock the scan keeps for them.
        std::lock_guard<std::mutex> lock(scan->mutex);
        scan->dataSets.front()->addRecord(40.68, 1);
    }
    // With the selection now {1, 1}, the filled samples cover both frequencies while the record
    // still has one curve.
    grown.setSelectionDirectly({1, 1});
    scan->start();
    scantest::fill(*scan, grown, 3);
    overview.dataUpdate(scan);

    EXPECT_EQ(overview.records()[0]->curves[0]->dataSize(), 3u);
    EXPECT_EQ(overview.form().smithChart->points(0).size(), 1);
    EXPECT_TRUE(overview.form().smithChart->points(1).isEmpty());
}

// The time-resolved start takes its window, averages, step and trigger mode from the "Settings"
// group written here, and sets no sample rate.
TEST_F(OverviewTab, TimeResolvedStartReadsTheTimeResolvedSettings)
{
    {
        QSettings settings;
        settings.beginGroup(QStringLiteral("Settings"));
        settings.setValue(QStringLiteral("m_startTime"), -5.0);
        settings.setValue(QStringLiteral("m_pulseTime"), 100.0);
        settings.setValue(QStringLiteral("m_internalTrigger"), false);
        settings.setValue(QStringLiteral("m_averages"), 64);
        settings.setValue(QStringLiteral("m_stepTime"), 2.5);
    }
    FakeSensor& later = addSensor(QStringLiteral("LATER"), {13.56}, {1});
    FakeSensor& earlier = addSensor(QStringLiteral("EARLIER"), {13.56, 27.12}, {1, 1});
    // EARLIER is first in the tile list; its peak of 4.0 gives the level both sensors get, though
    // LATER's own peak is 8.0.
    earlier.setLastPeak(4.0);
    later.setLastPeak(8.0);
    overviewTab& overview = makeTab();
    list({&later, &earlier});
    // Counts clearSmithDialog emissions; a time-resolved start with sensors to record emits it
    // once.
    QSignalSpy clears(&overview, &overviewTab::clearSmithDialog);

    overview.form().startTRScanButton->click();

    EXPECT_EQ(clears.count(), 1);
    EXPECT_EQ(overview.form().startTRScanButton->text(), QStringLiteral("Stop SCAN"));
    EXPECT_EQ(overview.form().plot->axisTitle(QwtPlot::xBottom).text(),
              QStringLiteral("Time (&micro;s)<b></b>"));
    for (FakeSensor* sensor : {&earlier, &later}) {
        ASSERT_EQ(sensor->queued.size(), 1);
        const FakeSensor::QueuedScan& queued = sensor->queued.front();
        auto* profile = qobject_cast<PulseProfileScan*>(queued.scan);
        ASSERT_NE(profile, nullptr);
        EXPECT_EQ(queued.measurementName, sensor->serialNumber());
        // The window as asked; the sensor sweeps it one period later.
        EXPECT_DOUBLE_EQ(queued.startTime, -5.0);
        EXPECT_DOUBLE_EQ(queued.endTime, 100.0);
        EXPECT_DOUBLE_EQ(profile->pulseTime, 9.0); // the holdoff: 0.9 x 10, within the period
        EXPECT_DOUBLE_EQ(profile->delayOffset, -10.0);
        EXPECT_DOUBLE_EQ(queued.resolution, 2.5);
        EXPECT_EQ(queued.averages, 64);
        // m_internalTrigger was written as false, so each scan gets an external trigger.
        EXPECT_TRUE(queued.externalTrigger);
        // The level found for the first sensor carries over.
        EXPECT_DOUBLE_EQ(queued.triggerLevel, 2.0);
        EXPECT_TRUE(queued.autosaveEnabled);
        // No call of any kind mentioning a rate reached the sensors during this start.
        EXPECT_FALSE(sensor->calls.join(QLatin1Char(' ')).contains(QStringLiteral("rate")));
    }
    // Three Smith lines: two for EARLIER's frequencies and one for LATER's.
    EXPECT_EQ(overview.form().smithChart->lineCount(), 3);
}

// The window the time-resolved tab kept may come from an older version:
// an entry its field would not take reaches no sensor.
TEST_F(OverviewTab, TimeResolvedStartRefusesAKeptWindowTheTabsFieldsWouldNotTake)
{
    // One kept entry: the key under "Settings", the text stored there, and a fragment the refusal
    // message must contain.
    struct Case {
        const char* key;
        const char* text;
        const char* named;
    };
    // Each case breaks one field: out of range, not a number, or a fraction where only whole
    // numbers are taken.
    const Case cases[] = {
        {"m_levelValue", "1e+20", "Level holds \"1e+20\": it takes numbers from 0 to 100 %"},
        {"m_levelValue", "nan", "Level"},
        {"m_startTime", "-123456", "Start Time holds \"-123456\": it takes numbers from -10 to"},
        {"m_endTime", "1e309", "End Time"},
        {"m_averages", "2.5", "Averages holds \"2.5\": it takes whole numbers from 0 to 10000"},
        {"m_pulseTime", "99999", "Pulse Frequency"},
        {"m_stepTime", "-1", "Time Step"}};
    FakeSensor& sensor = addSensor(QStringLiteral("ONLY"), {13.56}, {1});
    overviewTab& overview = makeTab();
    list({&sensor});
    for (const Case& c : cases) {
        QSettings settings;
        // Each case starts from a group holding only m_pulseTime "100" plus the broken key, so
        // that key alone explains the refusal; the m_pulseTime case overwrites the 100.
        settings.remove(QStringLiteral("Settings"));
        settings.setValue(QStringLiteral("Settings/m_pulseTime"), QStringLiteral("100"));
        settings.setValue(QStringLiteral("Settings/") + QLatin1String(c.key), QLatin1String(c.text));
        // Answers the refusal box with Ok and records its title and text; exactly one box is
        // expected per click.
        MessageBoxAnswers answers({QMessageBox::Ok});
        overview.form().startTRScanButton->click();
        EXPECT_TRUE(sensor.queued.isEmpty()) << c.key;
        EXPECT_TRUE(overview.records().isEmpty()) << c.key;
        ASSERT_EQ(answers.seen().size(), 1) << c.key;
        EXPECT_EQ(answers.seen()[0].title, QStringLiteral("Time Resolved"));
        EXPECT_TRUE(answers.seen()[0].text.contains(QString::fromUtf8(c.named)))
            << answers.seen()[0].text.toStdString();
        EXPECT_NE(overview.form().startTRScanButton->text(), QStringLiteral("Stop SCAN"));
        // Waits until the release timer has unchecked the button, so the next case's click starts
        // from the same state.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !overview.form().startTRScanButton->isChecked(); }, 20000));
    }
}

// With the only tile deselected there is nothing to record: no queue, no clearing and no records.
TEST_F(OverviewTab, TimeResolvedStartWithoutSelectedSensorsDoesNothing)
{
    FakeSensor& sensor = addSensor(QStringLiteral("ONLY"), {13.56}, {1});
    overviewTab& overview = makeTab();
    list({&sensor});
    QTest::mouseClick(overview.tiles().front(), Qt::LeftButton); // deselect
    QSignalSpy clears(&overview, &overviewTab::clearSmithDialog);

    overview.form().startTRScanButton->click();

    EXPECT_TRUE(sensor.queued.isEmpty());
    EXPECT_EQ(clears.count(), 0);
    EXPECT_TRUE(overview.records().isEmpty());
    EXPECT_EQ(overview.form().startTRScanButton->text(),
              QStringLiteral("Start Time Resolve Scan With Selected Sensors"));
    // The release timer unchecks the button, as nothing measures.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !overview.form().startTRScanButton->isChecked(); }, 20000));
}

namespace {

// What holds a sensor as the overview starts: another tab's scan recording
// on it, an auto-start armed and waiting for its event, a scan another tab
// queued that the sensor has not begun yet.
enum class Holder { Recording, ArmedAutoStart, Queued };

// Lets gtest print a Holder and gives the instance names below; the array must keep the enum's
// order.
void PrintTo(Holder holder, std::ostream* out)
{
    const char* names[] = {"Recording", "ArmedAutoStart", "Queued"};
    *out << names[static_cast<int>(holder)];
}

// Runs each case once per way another tab can hold a sensor; the base fixture still owns the fakes
// and the tab.
class OverviewBesideAnotherRecording : public OverviewTab, public ::testing::WithParamInterface<Holder>
{
protected:
    // Detaches the recording from every fake before the base teardown; the recording itself is
    // destroyed with the fixture after TearDown returns.
    void TearDown() override
    {
        for (auto& sensor : sensors)
            sensor->setCurrentScan(nullptr);
        OverviewTab::TearDown();
    }

    // The sensor, held by a recording as the parameter says.
    void hold(FakeSensor& sensor)
    {
        // A queued holder is a scan the fake keeps as pending, deleted by the base teardown; the
        // other two use the fixture-owned recording set as the fake's current scan.
        if (GetParam() == Holder::Queued) {
            sensor.queueScan(new CWScan(&sensor, QStringLiteral("trend"), 100));
        } else {
            recording = std::make_unique<CWScan>(&sensor, QStringLiteral("trend"), 100);
            if (GetParam() == Holder::ArmedAutoStart)
                recording->setTriggerRecording(Voltage, 10.0, true, Voltage, 10.0, false, 1.0, 0.0, 0.0, true,
                                               0, nullptr);
            sensor.setCurrentScan(recording.get());
        }
        // Clears what holding the sensor left in the fake's log and queue, so the checks below see
        // only what the tab did.
        sensor.calls.clear();
        sensor.queued.clear();
    }

    // Looked up by object name and dereferenced; every caller expects the label to exist.
    QLabel& scanNote() const { return *tab->findChild<QLabel*>(QStringLiteral("scanNote")); }

    std::unique_ptr<CWScan> recording;
};

} // namespace

// Both kinds of scan record the selected sensors no other recording holds;
// a held one keeps its rate and its queue, and the tab names it.
TEST_P(OverviewBesideAnotherRecording, AStartLeavesTheHeldSensorAloneAndNamesIt)
{
    FakeSensor& held = addSensor(QStringLiteral("HELD"), {13.56}, {1});
    FakeSensor& free = addSensor(QStringLiteral("FREE"), {13.56}, {1});
    hold(held);
    // Held in the Queued case; otherwise whatever the fake has pending, which the start must leave
    // unchanged.
    const BaseScan* heldPending = held.pendingScan();
    overviewTab& overview = makeTab();
    list({&held, &free});
    overview.sampleRateSelector().setRate(2000);

    // Both kinds in turn; the click at the end of the loop stops each one, since a running kind
    // disables the other button.
    for (QPushButton* start : {overview.form().startScanButton, overview.form().startTRScanButton}) {
        const std::string kind = start->objectName().toStdString();
        // Cleared per kind, so the count of one covers only this start.
        free.queued.clear();
        start->click();

        EXPECT_TRUE(start->isChecked()) << kind;
        EXPECT_EQ(start->text(), QStringLiteral("Stop SCAN")) << kind;
        // The held sensor gets no call at all: no rate, no queued scan.
        EXPECT_TRUE(held.calls.isEmpty()) << kind << ": " << held.calls.join(", ").toStdString();
        EXPECT_EQ(held.pendingScan(), heldPending) << kind;
        EXPECT_EQ(free.queued.size(), 1) << kind;
        ASSERT_EQ(overview.records().size(), 1) << kind;
        EXPECT_EQ(overview.records().front()->scan->sensor, &free) << kind;
        // The note names only the held sensor; the free one is recorded and goes unnamed.
        EXPECT_FALSE(scanNote().isHidden()) << kind;
        EXPECT_TRUE(scanNote().text().contains(QStringLiteral("HELD"))) << scanNote().text().toStdString();
        EXPECT_FALSE(scanNote().text().contains(QStringLiteral("FREE"))) << scanNote().text().toStdString();
        start->click();
    }
    // The rate reached the free sensor during the continuous-wave start; the time-resolved start
    // sets none.
    EXPECT_TRUE(free.calls.contains(QStringLiteral("rate 2000")));
    // Only Recording and ArmedAutoStart have a recording; the overview must not have ended it.
    if (recording)
        EXPECT_FALSE(recording->isFinished());
}

// With nothing it may record, a start starts nothing: the button stays up,
// the scan shown last stays, and the tab says why.
TEST_P(OverviewBesideAnotherRecording, AStartWithNothingToRecordStartsNothingAndSaysWhy)
{
    FakeSensor& held = addSensor(QStringLiteral("HELD"), {13.56}, {1});
    FakeSensor& unselected = addSensor(QStringLiteral("UNSELECTED"), {13.56}, {1});
    hold(held);
    overviewTab& overview = makeTab();
    list({&held, &unselected});
    for (quvixDisplayWidget* tile : overview.tiles())
        if (tile->serial() == QStringLiteral("UNSELECTED"))
            QTest::mouseClick(tile, Qt::LeftButton); // deselect
    QSignalSpy clears(&overview, &overviewTab::clearSmithDialog);

    // Only the held sensor is selected, so each kind starts nothing and the note explains why.
    for (QPushButton* start : {overview.form().startScanButton, overview.form().startTRScanButton}) {
        const std::string kind = start->objectName().toStdString();
        const QString text = start->text();
        start->click();
        // The button is left unchecked with its text unchanged, and both start buttons stay
        // usable.
        EXPECT_FALSE(start->isChecked()) << kind;
        EXPECT_EQ(start->text(), text) << kind;
        EXPECT_TRUE(overview.records().isEmpty()) << kind;
        EXPECT_TRUE(held.calls.isEmpty()) << kind << ": " << held.calls.join(", ").toStdString();
        EXPECT_TRUE(unselected.queued.isEmpty()) << kind;
        EXPECT_EQ(clears.count(), 0) << kind;
        EXPECT_TRUE(overview.form().startScanButton->isEnabled()) << kind;
        EXPECT_TRUE(overview.form().startTRScanButton->isEnabled()) << kind;
        EXPECT_FALSE(scanNote().isHidden()) << kind;
        EXPECT_TRUE(scanNote().text().contains(QStringLiteral("HELD"))) << scanNote().text().toStdString();
        EXPECT_TRUE(scanNote().text().contains(QStringLiteral("Nothing was started")))
            << scanNote().text().toStdString();
    }

    // No sensor selected at all.
    for (quvixDisplayWidget* tile : overview.tiles())
        if (tile->serial() == QStringLiteral("HELD"))
            QTest::mouseClick(tile, Qt::LeftButton);
    // With no tile selected the note reads a fixed sentence instead of naming a held sensor.
    overview.form().startScanButton->click();
    EXPECT_FALSE(overview.form().startScanButton->isChecked());
    EXPECT_EQ(scanNote().text(), QStringLiteral("No sensor selected: nothing was started."));
}

// The third argument names each instance after its Holder through PrintTo, such as
// Holders/OverviewBesideAnotherRecording.AStartLeavesTheHeldSensorAloneAndNamesIt/Queued.
INSTANTIATE_TEST_SUITE_P(Holders, OverviewBesideAnotherRecording,
                         ::testing::Values(Holder::Recording, Holder::ArmedAutoStart, Holder::Queued),
                         [](const ::testing::TestParamInfo<Holder>& info) {
                             std::ostringstream name;
                             PrintTo(info.param, &name);
                             return name.str();
                         });

// While one kind runs the other start button is disabled; a stop enables it again.
TEST_F(OverviewTab, ARunningKindDisablesTheOtherStartButton)
{
    FakeSensor& sensor = addSensor(QStringLiteral("ONLY"), {13.56}, {1});
    overviewTab& overview = makeTab();
    list({&sensor});
    QPushButton* cw = overview.form().startScanButton;
    QPushButton* tr = overview.form().startTRScanButton;

    cw->click();
    EXPECT_FALSE(tr->isEnabled());
    cw->click();
    EXPECT_TRUE(tr->isEnabled());

    tr->click();
    EXPECT_FALSE(cw->isEnabled());
    tr->click();
    EXPECT_TRUE(cw->isEnabled());
    // The wording after a stop, with "SCAN" capitalised, differs from the "Scan With Selected
    // Sensors" wording the button shows before any start.
    EXPECT_EQ(tr->text(), QStringLiteral("Start Time Resolve SCAN with selected sensors"));
}

// The buttons follow the tab's own scans: a stop or a scan's own end releases them, and a tile
// click during a scan does not.
TEST_F(OverviewTab, StartButtonsAreReleasedWhenTheTabsOwnScansEnd)
{
    FakeSensor& sensor = addSensor(QStringLiteral("ONLY"), {13.56}, {1});
    overviewTab& overview = makeTab();
    list({&sensor});
    QPushButton* tr = overview.form().startTRScanButton;
    tr->click();
    BaseScan* profile = sensor.pendingScan();
    ASSERT_NE(profile, nullptr);

    // A tile clicked during the scan neither releases the button nor keeps
    // the stop from stopping.
    QTest::mouseClick(overview.tiles().front(), Qt::LeftButton);
    // Gives timer ticks 1.5 s to run; the deselected tile must not uncheck a button whose scan
    // still runs.
    QTest::qWait(1500);
    EXPECT_TRUE(tr->isChecked());
    tr->click();
    // The stop finished the profile although its tile had been deselected since the start.
    EXPECT_TRUE(profile->isFinished());
    EXPECT_TRUE(overview.form().startScanButton->isEnabled());
    EXPECT_EQ(tr->text(), QStringLiteral("Start Time Resolve SCAN with selected sensors"));

    // A scan that ends on its own releases the button at the next tick.
    QTest::mouseClick(overview.tiles().front(), Qt::LeftButton);
    tr->click();
    ASSERT_TRUE(tr->isChecked());
    // Stopped directly rather than through the button; the release timer must notice it on its
    // own.
    sensor.pendingScan()->stop();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !tr->isChecked(); }, 20000));
    EXPECT_TRUE(overview.form().startScanButton->isEnabled());

    // The continuous-wave button goes when the time-trend tab's activity
    // changes and no scan of the tab runs any more.
    QPushButton* cw = overview.form().startScanButton;
    cw->click();
    // Stands in for the time-trend tab's activity signal: while the scan runs the button stays
    // checked, and after the scan stops the same call unchecks it.
    QMetaObject::invokeMethod(&overview, "sensorStopped", Q_ARG(bool, false));
    EXPECT_TRUE(cw->isChecked());
    sensor.pendingScan()->stop();
    QMetaObject::invokeMethod(&overview, "sensorStopped", Q_ARG(bool, false));
    EXPECT_FALSE(cw->isChecked());
    EXPECT_TRUE(tr->isEnabled());
}

// A record's scan is held through a QPointer; one deleted since the start is skipped when Stop
// runs.
TEST_F(OverviewTab, StopSkipsScansDeletedSinceTheStart)
{
    FakeSensor& kept = addSensor(QStringLiteral("KEPT"), {13.56}, {1});
    FakeSensor& replaced = addSensor(QStringLiteral("REPLACED"), {13.56}, {1});
    overviewTab& overview = makeTab();
    list({&kept, &replaced});
    overview.form().startScanButton->click();
    BaseScan* keptScan = kept.pendingScan();

    // Another tab queues its own scan: the overview's, never started, goes.
    replaced.queueScan(new CWScan(&replaced, QStringLiteral("other tab"), 100));
    QCoreApplication::processEvents();
    ASSERT_EQ(overview.records().size(), 2);
    // Record 0 is REPLACED's, the sensor listed last; its pointer is now null.
    EXPECT_TRUE(overview.records()[0]->scan.isNull());

    // Stop passes over the null record and still finishes KEPT's scan.
    overview.form().startScanButton->click();
    EXPECT_TRUE(keptScan->isFinished());
}

// Tiles are kept one per serial, with placeholders for remembered serials that are not connected,
// and follow sensor objects as they are replaced.
TEST_F(OverviewTab, TilesFollowTheSensorListAndTheRememberedSerials)
{
    FakeSensor& a = addSensor(QStringLiteral("A"), {13.56}, {1});
    FakeSensor& b = addSensor(QStringLiteral("B"), {13.56}, {1});
    overviewTab& overview = makeTab();

    list({&a, &b});
    EXPECT_EQ(rowSerials(), (QStringList{"B", "A", "|"}));
    // A is connected, so only C gets a placeholder; repeating C adds no second tile.
    overview.updateUnavailableWidgets({QStringLiteral("C"), QStringLiteral("A")});
    overview.updateUnavailableWidgets({QStringLiteral("C")});
    EXPECT_EQ(rowSerials(), (QStringList{"B", "A", "C", "|"}));
    EXPECT_FALSE(overview.tiles().last()->isAvailable());

    // A disconnects and comes back as a new sensor object with its nickname.
    auto* oldTile = overview.tiles()[1];
    ASSERT_EQ(oldTile->serial(), QStringLiteral("A"));
    // The nickname is set on the old object, and the events it posted are delivered before the
    // disconnect.
    a.setNickname(QStringLiteral("Etch"));
    QCoreApplication::processEvents();
    oldTile->sensorDisconnected();
    FakeSensor& aAgain = addSensor(QStringLiteral("A"), {13.56}, {1});
    QPointer<quvixDisplayWidget> oldGuard(oldTile);
    // A new object for A replaces the old tile, which is deleted, puts a new tile in front and
    // receives the old nickname "Etch".
    list({&b, &aAgain});
    EXPECT_TRUE(oldGuard.isNull());
    EXPECT_EQ(rowSerials(), (QStringList{"A", "B", "C", "|"}));
    EXPECT_EQ(aAgain.nickname(), QStringLiteral("Etch"));
    EXPECT_EQ(overview.tiles().size(), 3);
    EXPECT_TRUE(overview.tiles().front()->isAvailable());

    // The remembered sensor connects: its placeholder goes.
    FakeSensor& c = addSensor(QStringLiteral("C"), {13.56}, {1});
    // C's placeholder gives way to a live tile at the front, so all three tiles are available.
    list({&c});
    EXPECT_EQ(rowSerials(), (QStringList{"C", "A", "B", "|"}));
    for (const quvixDisplayWidget* tile : overview.tiles())
        EXPECT_TRUE(tile->isAvailable()) << tile->serial().toStdString();

    // A new object for B before its tile heard that the old one went: the
    // tile follows the new object and no longer the old one.
    FakeSensor& bAgain = addSensor(QStringLiteral("B"), {13.56, 27.12}, {1, 1});
    list({&bAgain});
    quvixDisplayWidget* bTile = overview.tiles().last();
    ASSERT_EQ(bTile->serial(), QStringLiteral("B"));
    EXPECT_EQ(bTile->sensor(), &bAgain);
    EXPECT_EQ(bTile->frequencyLabels().size(), 2);
    // A late disconnect from the old B object must leave the tile available, since it now follows
    // bAgain.
    emit b.SensorDisconnected(&b);
    EXPECT_TRUE(bTile->isAvailable());

    // The pruning routine takes out unavailable tiles not listed.
    overview.tiles()[1]->sensorDisconnected();
    overview.removeUnavailableTilesNotIn({QStringLiteral("B")});
    EXPECT_EQ(overview.tiles().size(), 2);
}

// A remembered network sensor that does not answer reads as the network
// sensor it is; a USB sensor that left reads as one.
TEST_F(OverviewTab, PlaceholderTilesReadAsTheKindOfSensorTheyStandFor)
{
    // Remembered before the tab is built, so the placeholder for NET-R is made as a network one.
    RememberedNetworkSensors::remember(QStringLiteral("NET-R"), QStringLiteral("http://192.0.2.9:8080/"));
    overviewTab& overview = makeTab();
    overview.updateUnavailableWidgets({QStringLiteral("NET-R"), QStringLiteral("USB-GONE")});
    // Removes the remembered entry so it does not outlive this case, since SetUp clears only
    // "Overview" and "Settings".
    QSettings().remove(RememberedNetworkSensors::group);

    ASSERT_EQ(overview.tiles().size(), 2);
    QStringList kinds;
    for (const quvixDisplayWidget* tile : overview.tiles()) {
        EXPECT_FALSE(tile->isAvailable());
        EXPECT_TRUE(tile->frequencyLabels().isEmpty()) << tile->serial().toStdString();
        kinds << tile->serial() + QLatin1Char(' ') + tile->form().lb_connTypeText->text();
    }
    // The kind comes from the remembered list: NET-R reads "Web", and an unknown serial reads
    // "USB".
    EXPECT_EQ(kinds, (QStringList{"NET-R Web", "USB-GONE USB"}));
}

// Start and Stop in the same turn of the event loop report a single activity change, and it is
// false.
TEST_F(OverviewTab, StartAndStopBeforeTheLoopRunsReportOneInactivity)
{
    FakeSensor& sensor = addSensor(QStringLiteral("ONLY"), {13.56}, {1});
    overviewTab& overview = makeTab();
    list({&sensor});
    QSignalSpy activity(&overview, &overviewTab::activity);

    overview.form().startScanButton->click();
    overview.form().startScanButton->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return activity.count() > 0; }, 20000));
    // Waits a further 0.4 s so that a late second signal would be counted.
    QTest::qWait(400);
    ASSERT_EQ(activity.count(), 1);
    EXPECT_FALSE(activity.front().front().toBool());
}

// Each maximise action hides the other panes; triggering it again, or switching to the other
// action, gives back the exact sizes from before.
TEST_F(OverviewTab, MaximiseAndRestoreGiveBackTheSizesBefore)
{
    overviewTab& overview = makeTab();
    overview.resize(1200, 900);
    overview.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&overview, 10000));
    Ui_overviewTab& form = overview.form();
    // Six widgets whose sizes must all come back; comparing all of them catches a splitter left
    // off by a pixel.
    const auto sizes = [&form] {
        return QVector<QSize>{form.quvixViewArea->size(), form.frame->size(),      form.plot->size(),
                              form.frame_2->size(),       form.smithChart->size(), form.frame_4->size()};
    };
    const QVector<QSize> before = sizes();
    ASSERT_GT(form.plot->height(), 50);
    // The Smith chart starts at 400 x 400, the maximum size it gets back on restore.
    EXPECT_EQ(form.smithChart->size(), QSize(400, 400));

    overview.maximisePlotAction()->trigger();
    EXPECT_FALSE(form.smithChart->isVisibleTo(&overview));
    EXPECT_FALSE(form.quvixViewArea->isVisibleTo(&overview));
    // Layout settles asynchronously, so the plot's growth of more than 150 pixels is polled for.
    EXPECT_TRUE(QTest::qWaitFor([&] { return form.plot->height() > before[2].height() + 150; }, 10000))
        << form.plot->height();
    overview.maximisePlotAction()->trigger();
    EXPECT_TRUE(form.smithChart->isVisibleTo(&overview));
    EXPECT_TRUE(QTest::qWaitFor([&] { return sizes() == before; }, 10000));
    EXPECT_EQ(sizes(), before);

    overview.maximiseSmithAction()->trigger();
    EXPECT_FALSE(form.plot->isVisibleTo(&overview));
    EXPECT_FALSE(form.valueBox->isVisibleTo(&overview));
    // The chart takes the page, drawn on its largest square.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return std::min(form.smithChart->width(), form.smithChart->height()) > 400 + 150; }, 10000))
        << form.smithChart->width() << "x" << form.smithChart->height();
    // Maximised, the chart is wider than 1000 pixels, taking the page at 1200 x 900.
    EXPECT_GT(form.smithChart->width(), 1000);

    // Maximising the plot now restores the Smith layout first.
    overview.maximisePlotAction()->trigger();
    EXPECT_FALSE(overview.maximiseSmithAction()->isChecked());
    EXPECT_TRUE(form.plot->isVisibleTo(&overview));
    EXPECT_FALSE(form.smithChart->isVisibleTo(&overview));
    // Leaving the Smith maximise restores the chart's 400 x 400 limit even while the plot maximise
    // hides it.
    EXPECT_EQ(form.smithChart->maximumSize(), QSize(400, 400));
    overview.maximisePlotAction()->trigger();
    EXPECT_TRUE(QTest::qWaitFor([&] { return sizes() == before; }, 10000));
    EXPECT_EQ(sizes(), before);
}

// Legend position index 4 puts the legend top centre; after 6 and then -1 it is still where 4 put
// it.
TEST_F(OverviewTab, LegendAndDisplayOptions)
{
    overviewTab& overview = makeTab();
    EXPECT_EQ(overview.legend().alignment(), Qt::AlignBottom | Qt::AlignRight);
    // The default is the last legend action, bottom right.
    EXPECT_TRUE(overview.legendActions().last()->isChecked());

    overview.setLegendPosition(4);
    EXPECT_EQ(overview.legend().alignment(), Qt::AlignTop | Qt::AlignHCenter);
    overview.setLegendPosition(6);
    overview.setLegendPosition(-1);
    EXPECT_EQ(overview.legend().alignment(), Qt::AlignTop | Qt::AlignHCenter);

    overview.legendActions()[1]->trigger();
    EXPECT_EQ(overview.legend().alignment(), Qt::AlignVCenter | Qt::AlignRight);

    // Both slots pass their value straight to the Smith chart.
    overview.simpleSmithChanged(true);
    EXPECT_TRUE(overview.form().smithChart->isSimpleChart());
    overview.smithPointsChanged(25);
    EXPECT_EQ(overview.form().smithChart->pointLimit(), 25);
}

TEST_F(OverviewTab, ContextMenuOffersTheLayoutAndLegendActions)
{
    overviewTab& overview = makeTab();
    overview.show();
    QStringList offered;
    // The menu runs its own loop inside the emit below, so this timer reads and closes it from
    // within; without a popup, offered stays empty and the comparison fails.
    QTimer::singleShot(50, [&offered] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        for (const QAction* action : menu->actions())
            offered << (action->isSeparator() ? QStringLiteral("-") : action->text());
        menu->close();
    });
    // The tab answers its own customContextMenuRequested signal by opening the menu.
    emit overview.customContextMenuRequested(QPoint(10, 10));
    EXPECT_EQ(offered, (QStringList{"Maximise Plot", "Maximise Smithchart", "-", "Legend to Top",
                                    "Legend to Center", "Legend to Bottom"}));
}

// A right press on the chart opens the page's menu, which takes the
// release: the read-out must not stay behind, nor stand over another point
// of the chart once the menu has maximised it.
TEST_F(OverviewTab, TheSmithReadOutShowsOnlyWhileItsButtonIsHeldOverTheChart)
{
    // The read-out must follow the held button: the menu that swallows the release, a maximise and
    // a hide all have to clear it.
    overviewTab& overview = makeTab();
    overview.resize(1200, 900);
    overview.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&overview, 10000));
    SmithChartV2& chart = *overview.form().smithChart;
    const QPoint centre = chart.rect().center();

    QTest::mousePress(&chart, Qt::RightButton, {}, centre);
    ASSERT_TRUE(chart.isReadOutShown());
    bool menuOpened = false;
    // Zero delay runs inside the menu's loop: it records that the menu opened and closes it.
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        menuOpened = menu != nullptr;
        if (menu)
            menu->close();
    });
    // As the platform sends it after the press: to the chart, then up to
    // the page that offers the menu.
    QContextMenuEvent request(QContextMenuEvent::Mouse, centre, chart.mapToGlobal(centre));
    QApplication::sendEvent(&chart, &request);
    EXPECT_TRUE(menuOpened);
    EXPECT_FALSE(chart.isReadOutShown());
    // The release goes to the plot, as after a menu closes: the chart never sees its button come
    // up.
    QTest::mouseRelease(overview.form().plot, Qt::RightButton);
    EXPECT_FALSE(chart.isReadOutShown());

    // A move with no button held shows nothing.
    QMouseEvent hover(QEvent::MouseMove, centre, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&chart, &hover);
    EXPECT_FALSE(chart.isReadOutShown());

    // Held while the chart is maximised under it, or hidden.
    const struct {
        const char* what;
        std::function<void()> interrupt;
    } interruptions[] = {
        {"maximise", [&] { overview.maximiseSmithAction()->trigger(); }},
        {"restore", [&] { overview.maximiseSmithAction()->trigger(); }},
        {"hide", [&] { overview.maximisePlotAction()->trigger(); }},
    };
    for (const auto& interruption : interruptions) {
        // Brings the chart back if an earlier case left it hidden.
        if (!chart.isVisible())
            overview.maximisePlotAction()->trigger();
        const QSize before = chart.size();
        QTest::mousePress(&chart, Qt::LeftButton, {}, chart.rect().center());
        ASSERT_TRUE(chart.isReadOutShown()) << interruption.what;
        interruption.interrupt();
        // Waits until the change took effect, so the read-out is checked on the new layout.
        EXPECT_TRUE(QTest::qWaitFor([&] { return chart.size() != before || !chart.isVisible(); }, 10000))
            << interruption.what;
        EXPECT_FALSE(chart.isReadOutShown()) << interruption.what;
        QTest::mouseRelease(&chart, Qt::LeftButton, {}, chart.rect().center());
    }
}

TEST_F(OverviewTab, ConstructionDefaultsAndTheSettingsRoundTrip)
{
    {
        overviewTab& overview = makeTab();
        Ui_overviewTab& form = overview.form();
        // Zero size hint, so the tab takes only the size its container gives it.
        EXPECT_EQ(overview.sizeHint(), QSize(0, 0));
        EXPECT_EQ(form.saveFolder->text(), QStringLiteral("./"));
        EXPECT_EQ(form.saveName->text(), QStringLiteral("<scantype>-<fulldate>"));
        EXPECT_EQ(overview.sampleRateSelector().partValue(0), 0);
        EXPECT_FALSE(overview.sampleRateSelector().part(2)->isVisibleTo(&overview));
        // Four quantities with data ids 0, 1, 2 and 5; index 1 is "Current", as an earlier case
        // shows.
        ASSERT_EQ(form.valueBox->count(), 4);
        const int ids[] = {0, 1, 2, 5};
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(form.valueBox->itemData(i).toInt(), ids[i]);
        EXPECT_EQ(form.plot->axisTitle(QwtPlot::yLeft).text(), QStringLiteral("Voltage"));
        EXPECT_EQ(form.plot->axisTitle(QwtPlot::xBottom).text(), QStringLiteral("Time (s)"));
        EXPECT_EQ(form.quvixViewArea->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        EXPECT_GE(form.quvixViewArea->minimumHeight(), 180);
        EXPECT_EQ(overview.contextMenuPolicy(), Qt::CustomContextMenu);
        EXPECT_EQ(overview.objectName(), QStringLiteral("overviewTab"));
        EXPECT_EQ(form.smithChart->lineCount(), 1);
        EXPECT_GE(form.plot->axisWidget(QwtPlot::yLeft)->minimumWidth(), 10);
        EXPECT_GE(form.plot->axisWidget(QwtPlot::yLeft)->minimumHeight(), 10);
        EXPECT_TRUE(form.startScanButton->isCheckable());
        EXPECT_TRUE(form.startTRScanButton->isCheckable());
        EXPECT_EQ(form.startScanButton->text(), QStringLiteral("Start Scan With Selected Sensors"));
        QLayout* row = form.quvixLayout;
        ASSERT_GT(row->count(), 0);
        // The tile row always ends in a spacer, which rowSerials shows as "|".
        EXPECT_NE(row->itemAt(row->count() - 1)->spacerItem(), nullptr);
        EXPECT_TRUE(form.saveFolder->isReadOnly());
        EXPECT_TRUE(form.saveName->isReadOnly());

        ScriptedQuestions answers;
        // The first folder question returns /srv/scans and the second is cancelled; a cancel
        // leaves the folder as it was.
        answers.choose(QStringLiteral("/srv/scans")).cancelNext();
        form.setAutosaveFolderButton->click();
        EXPECT_EQ(form.saveFolder->text(), QStringLiteral("/srv/scans"));
        form.setAutosaveFolderButton->click();
        EXPECT_EQ(form.saveFolder->text(), QStringLiteral("/srv/scans"));
        ASSERT_EQ(answers.asked.size(), 2);
        EXPECT_EQ(answers.asked[0].caption, QStringLiteral("Select auto save folder"));
        // The second question opens at the folder chosen the first time.
        EXPECT_EQ(answers.asked[1].start, QStringLiteral("/srv/scans"));
        // Together with the chosen folder, this reaches the next tab only through QSettings.
        overview.sampleRateSelector().setPartValue(0, 3);
        tab.reset();
    }
    {
        QSettings settings;
        // Written between the two tabs; the new tab must show it, so the pattern is read at
        // construction.
        settings.setValue(QStringLiteral("Overview/autosavename"), QStringLiteral("<serial>"));
    }
    overviewTab& again = makeTab();
    EXPECT_EQ(again.form().saveFolder->text(), QStringLiteral("/srv/scans"));
    EXPECT_EQ(again.form().saveName->text(), QStringLiteral("<serial>"));
    EXPECT_EQ(again.sampleRateSelector().partValue(0), 3);
}

// The selector's "Set" entry is hidden on this tab; an index of it kept by
// an earlier version comes back as the default rate, not as "Set".
TEST_F(OverviewTab, AKeptIndexOfTheHiddenSetEntryComesBackAsTheDefaultRate)
{
    // Index 9 is a kept value for the hidden "Set" entry.
    QSettings().setValue(QStringLiteral("Overview/samplerate"), 9);
    overviewTab& overview = makeTab();
    EXPECT_EQ(overview.sampleRateSelector().partValue(0), 0);
    // Index 0 is the default, and it gives a rate of 2000.
    EXPECT_EQ(overview.sampleRateSelector().rate(), 2000);
}

} // namespace
