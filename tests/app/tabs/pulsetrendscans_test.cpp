// The pulse-trend tab's scans with fake sensors: what a start hands to the
// sensor, the curve pairs of the two trends, live updates while the sensor's
// thread fills the scan, and what the trigger box and trend buttons show.

#include "app/dialogs/displaysettings.h"
#include "app/tabs/pulsetrendscantab.h"
#include "app/tabs/timetrendscantab.h"

#include "scans/parameternames.h"
#include "scans/pulsetrendscan.h"
#include "support/fakesensor.h"
#include "support/scanfactory.h"
#include "ui_scantab.h"
#include "views/curvepalette.h"
#include "views/curverecord.h"
#include "views/livecurve.h"
#include "views/reducedseriesdata.h"

#include <qwt_plot.h>

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QRadioButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>

#include <memory>

namespace {

// Long name of Voltage followed by the one frequency and harmonic the fixture's sensor offers;
// pair titles add ". Trend 1" or ". Trend 2" to it.
const QString voltageTitle =
    QStringLiteral("%1 : 13.56 MHz, Harmonic 1, A123").arg(ParameterNames::shared().longName(Voltage));

// Each test gets a fresh tab bound to one connected fake sensor. Settings are cleared before and
// after, so entries one test stores never reach the next.
class PulseTrendScans : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Cleared before the tab is built, so every tab starts from the same empty Settings and
        // TrendSettings groups.
        clearSettings();
        tab = std::make_unique<pulseTrendScanTab>(&displaySettings);
        // Firmware 6.0 is the case the refusal test treats as having Pulse Mode. It is set before
        // the list is handed over, so the tab sees it when it binds the sensor.
        usb.setFirmware(QStringLiteral("v6.0"), 6, 0);
        usb.setConnected(true);
        QList<QuvixSensor*> sensors{&usb};
        // With one connected sensor in the list the tab makes it the active one; later tests
        // expect activeSensor() to be this sensor.
        tab->updateSensorList(sensors);
    }

    void TearDown() override
    {
        // The tab goes first, while the scans and the sensor it may still point at are alive.
        tab.reset();
        // A scan queued but never taken by startedScan has no other owner here.
        delete usb.pendingScan();
        // The test's own scan pointers are already freed, so the fake sensor must not keep one.
        usb.setCurrentScan(nullptr);
        // A scan replaced in the queue is deleted by a call posted to the
        // application; nothing else runs the event loop after the test.
        QCoreApplication::sendPostedEvents();
        clearSettings();
    }

    static void clearSettings()
    {
        // Only these two groups are removed; any other keys stay as they are.
        QSettings settings;
        settings.remove(QStringLiteral("Settings"));
        settings.remove(QStringLiteral("TrendSettings"));
    }

    // The tab's newest scan, taken off the sensor as its loop would take it.
    std::unique_ptr<PulseTrendScan> startedScan()
    {
        tab->form().startScan->click();
        // Taking the scan empties the sensor's queue, so the returned pointer is its only owner.
        // qobject_cast gives null for any other scan type; the caller then gets an empty pointer
        // and stops on ASSERT_TRUE.
        auto* scan = qobject_cast<PulseTrendScan*>(usb.takePendingScan());
        EXPECT_NE(scan, nullptr);
        return std::unique_ptr<PulseTrendScan>(scan);
    }

    static const LiveCurve& curve(const CurveRecord& record, int trend)
    {
        // Trend 0 picks firstCurve and any other value picks secondCurve. The cast is not checked,
        // so both curves of a pair must be LiveCurves.
        return *dynamic_cast<const LiveCurve*>(trend == 0 ? record.firstCurve : record.secondCurve);
    }

    DisplaySettings displaySettings;
    // Its 13.56 and 1 match the "13.56 MHz, Harmonic 1" in voltageTitle.
    FakeSensor usb{{13.56}, {1}};
    std::unique_ptr<pulseTrendScanTab> tab;
};

TEST_F(PulseTrendScans, AStartHandsTheSensorAScanOfBothTrends)
{
    tab->trendModeBox(0)->setCurrentIndex(0);
    tab->trendValueBox(0)->setValue(20.0);
    // Index 2 places trend 2 by on time in %; the refusal test names this mode "On Time 75 %".
    tab->trendModeBox(1)->setCurrentIndex(2);
    tab->trendValueBox(1)->setValue(75.0);
    // 20 kHz gives the 50 µs pulsePeriod checked below (1000 / 20). Trend 1's 20 µs lies inside
    // it.
    tab->pulseFrequency().setValue(20.0);
    tab->averages().setValue(64);
    tab->externalTrigger().click();
    tab->form().waferLot->setText(QStringLiteral("L7"));
    tab->form().scanDuration->setText(QStringLiteral("12.5"));
    // With no level entered, the trigger level is half this peak: 80 gives 40.
    usb.setLastPeak(80.0);

    std::unique_ptr<PulseTrendScan> scan = startedScan();
    ASSERT_TRUE(scan);
    ASSERT_EQ(usb.queued.size(), 1);
    const FakeSensor::QueuedScan& queued = usb.queued.first();
    EXPECT_EQ(queued.typeText, QStringLiteral("Pulse Trend"));
    EXPECT_EQ(queued.averages, 64);
    EXPECT_TRUE(queued.externalTrigger);
    EXPECT_TRUE(queued.timed);
    EXPECT_DOUBLE_EQ(queued.duration, 12.5);
    EXPECT_DOUBLE_EQ(queued.triggerLevel, 40.0); // empty level: half the peak
    EXPECT_EQ(scan->trendValues, (QVector<double>{20.0, 75.0}));
    EXPECT_EQ(scan->trendModes, (QVector<int>{0, 2}));
    EXPECT_DOUBLE_EQ(scan->pulsePeriod, 50.0);
    EXPECT_EQ(scan->waferLot, QStringLiteral("L7"));
    EXPECT_EQ(tab->currentScan(), scan.get());

    // While running, the trends and averages are locked, but the trigger box stays open.
    EXPECT_FALSE(tab->form().startScan->isEnabled());
    EXPECT_TRUE(tab->form().stopScan->isEnabled());
    EXPECT_FALSE(tab->trendsConfigBox().isEnabled());
    EXPECT_FALSE(tab->averages().isEnabled());
    EXPECT_TRUE(tab->triggerConfigBox().isEnabled());
    EXPECT_TRUE(tab->trendButton(1)->isEnabled());
    EXPECT_TRUE(tab->getCurScan());

    // The text is set by hand so that Stop's reset to the bare "Trend 2" can be seen.
    tab->trendButton(1)->setText(QStringLiteral("Trend 2: 30 \u00b5s"));
    tab->form().stopScan->click();
    EXPECT_TRUE(tab->form().startScan->isEnabled());
    EXPECT_TRUE(tab->trendsConfigBox().isEnabled());
    EXPECT_TRUE(tab->averages().isEnabled());
    EXPECT_FALSE(tab->trendButton(1)->isEnabled());
    EXPECT_EQ(tab->trendButton(1)->text(), QStringLiteral("Trend 2"));
    EXPECT_FALSE(tab->getCurScan());
}

TEST_F(PulseTrendScans, AnEnteredLevelIsTakenAsItStands)
{
    // Each case below halves this 80 unless a nonzero level is entered.
    usb.setLastPeak(80.0);
    const struct {
        const char* text;
        double level;
    } cases[] = {{"12.5", 12.5}, {"0", 40.0}, {"", 40.0}};
    for (const auto& c : cases) {
        tab->levelEdit().setText(QString::fromLatin1(c.text));
        // createScan builds a scan without queueing it, so only the level is tested.
        std::unique_ptr<BaseScan> scan(tab->createScan());
        EXPECT_DOUBLE_EQ(scan->triggerLevel, c.level) << c.text;
    }
}

// A time in whole µs never lies past the pulse period, whether the box was
// in time mode when the frequency changed or turned to it afterwards: the
// box takes no more than the scan may send.
TEST_F(PulseTrendScans, ATimeIsNeverTakenPastThePulsePeriod)
{
    const struct {
        double kilohertz;
        double longestTime;
    } cases[] = {{1.5, 666}, {3.0, 333}, {0.7, 1428}, {20.0, 50}, {0.01, 100000}};
    for (const auto& c : cases) {
        const std::string label = std::to_string(c.kilohertz) + " kHz";
        tab->trendModeBox(0)->setCurrentIndex(0);
        // Trend 2 sits in share mode while the frequency changes and returns to time mode
        // afterwards. This covers a box that was not in time mode at the change.
        tab->trendModeBox(1)->setCurrentIndex(1);
        tab->pulseFrequency().setValue(c.kilohertz);
        tab->trendValueBox(1)->setValue(100.0);
        tab->trendModeBox(1)->setCurrentIndex(0);
        for (int trend = 0; trend < 2; ++trend) {
            QDoubleSpinBox& box = *tab->trendValueBox(trend);
            EXPECT_EQ(box.maximum(), c.longestTime) << label << ", trend " << trend;
            // One µs past the period is clamped to it, and the box shows a whole number.
            box.setValue(c.longestTime + 1.0);
            EXPECT_EQ(box.value(), c.longestTime) << label << ", trend " << trend;
            EXPECT_EQ(box.text(), QString::number(c.longestTime)) << label << ", trend " << trend;
        }
        std::unique_ptr<PulseTrendScan> scan(qobject_cast<PulseTrendScan*>(tab->createScan()));
        ASSERT_TRUE(scan) << label;
        for (double time : qAsConst(scan->trendValues))
            EXPECT_LE(time, scan->pulsePeriod) << label;
    }
}

TEST_F(PulseTrendScans, NothingStartsOnASensorThatHasGoneSinceItWasBound)
{
    // The sensor drops after it was bound in SetUp; startScan is called directly, not through the
    // button.
    usb.setConnected(false);
    QSignalSpy activity(tab.get(), &scanTab::activity);
    tab->startScan();
    EXPECT_TRUE(usb.queued.isEmpty());
    EXPECT_EQ(usb.pendingScan(), nullptr);
    EXPECT_TRUE(tab->form().startScan->isEnabled());
    EXPECT_FALSE(tab->form().stopScan->isEnabled());
    EXPECT_TRUE(tab->trendsConfigBox().isEnabled());
    EXPECT_TRUE(tab->averages().isEnabled());
    EXPECT_FALSE(tab->getCurScan());
    EXPECT_TRUE(tab->curves().isEmpty());
    // A refused start must not report activity, or listeners would treat the tab as recording.
    EXPECT_EQ(activity.count(), 0);
}

TEST_F(PulseTrendScans, AStartWithoutCurvesDrawsTheFundamentalVoltageOfBothTrends)
{
    QSignalSpy activity(tab.get(), &scanTab::activity);
    std::unique_ptr<PulseTrendScan> scan = startedScan();
    ASSERT_EQ(tab->curves().size(), 1);
    const CurveRecord& pair = *tab->curves().first();
    // With no curves chosen, the start adds one pair: Voltage at harmonic 0 and frequency index 0.
    EXPECT_EQ(pair.type, Voltage);
    EXPECT_EQ(pair.harmonic, 0);
    EXPECT_EQ(pair.frequency, 0);
    EXPECT_EQ(pair.sensor, &usb);
    EXPECT_EQ(pair.firstCurve->title().text(), voltageTitle + QStringLiteral(". Trend 1"));
    EXPECT_EQ(pair.secondCurve->title().text(), voltageTitle + QStringLiteral(". Trend 2"));
    // Data set 0 feeds trend 1 and data set 1 feeds trend 2.
    EXPECT_EQ(curve(pair, 0).feed().source().dataSet, 0);
    EXPECT_EQ(curve(pair, 1).feed().source().dataSet, 1);
    ASSERT_EQ(activity.count(), 1);
    // The single activity signal carries true for a start.
    EXPECT_TRUE(activity.first().at(0).toBool());
}

// A start builds every pair again: each keeps the name of its own record's
// frequency, whichever frequency button is checked then.
TEST_F(PulseTrendScans, AStartNamesEachPairAfterItsOwnFrequency)
{
    usb.setFrequencies({13.56, 27.12});
    usb.setAvailableHarmonics({1, 1});
    usb.setSelectionDirectly({1, 1});
    usb.setMultiFrequency(true);
    // Binding again after the changes gives one frequency button per frequency.
    tab->setActiveSensor(&usb);
    ASSERT_EQ(tab->frequencyButtons().buttons().size(), 2);
    tab->frequencyButtons().button(1)->click();
    // The last argument is the frequency index, so this pair belongs to 27.12 MHz even though
    // button 0 is checked when the start rebuilds the pairs.
    tab->curveDisplayControl(true, Voltage, 0, 1);
    tab->frequencyButtons().button(0)->click();
    tab->curveDisplayControl(true, Current, 0, 0);

    std::unique_ptr<PulseTrendScan> scan = startedScan();
    const ParameterNames& names = ParameterNames::shared();
    const struct {
        valueType type;
        int frequency;
        QString title;
    } pairs[] = {
        {Voltage, 1, QStringLiteral("%1 : 27.12 MHz, Harmonic 1, A123").arg(names.longName(Voltage))},
        {Current, 0, QStringLiteral("%1 : 13.56 MHz, Harmonic 1, A123").arg(names.longName(Current))}};
    ASSERT_EQ(tab->curves().size(), 2);
    for (int i = 0; i < 2; ++i) {
        const CurveRecord& pair = *tab->curves()[i];
        EXPECT_EQ(pair.type, pairs[i].type);
        EXPECT_EQ(pair.frequency, pairs[i].frequency);
        EXPECT_EQ(pair.firstCurve->title().text(), pairs[i].title + QStringLiteral(". Trend 1"));
        EXPECT_EQ(pair.secondCurve->title().text(), pairs[i].title + QStringLiteral(". Trend 2"));
    }

    // Without a checked button (the group emptied while the sensor is
    // configured again) the pairs are still built, under their own names.
    tab->form().stopScan->click();
    // An exclusive group will not let its checked button be unchecked, so exclusivity is dropped
    // first.
    tab->frequencyButtons().setExclusive(false);
    tab->frequencyButtons().checkedButton()->setChecked(false);
    ASSERT_EQ(tab->frequencyButtons().checkedButton(), nullptr);
    // Assigning the new scan frees the one from the first start.
    scan = startedScan();
    ASSERT_EQ(tab->curves().size(), 2);
    EXPECT_EQ(tab->curves()[0]->firstCurve->title().text(), pairs[0].title + QStringLiteral(". Trend 1"));
}

TEST_F(PulseTrendScans, PairsTakeTheFirstTenColoursAndRemovalTakesTheFirstOfAKey)
{
    // Six pairs with the same key: Current, harmonic 0, frequency 0.
    for (int i = 0; i < 6; ++i)
        tab->curveDisplayControl(true, Current, 0, 0);
    ASSERT_EQ(tab->curves().size(), 6);
    for (int i = 0; i < 6; ++i) {
        // Pair i takes palette entries 2i and 2i+1 modulo 10. Pair 5 gets 10 % 10 = 0 and 11 % 10
        // = 1, the same as pair 0.
        EXPECT_EQ(tab->curves()[i]->firstCurve->pen().color(), curvePalette::colour((2 * i) % 10)) << i;
        EXPECT_EQ(tab->curves()[i]->secondCurve->pen().color(), curvePalette::colour((2 * i + 1) % 10)) << i;
    }
    // Two plot curves per pair: 6 × 2.
    EXPECT_EQ(tab->plot().itemList(QwtPlotItem::Rtti_PlotCurve).size(), 12);

    const CurveRecord* second = tab->curves()[1];
    // Removal takes the first pair with the key, so the former second pair moves to the front.
    tab->curveDisplayControl(false, Current, 0, 0);
    ASSERT_EQ(tab->curves().size(), 5);
    EXPECT_EQ(tab->curves().first(), second);
    tab->curveDisplayControl(false, Voltage, 0, 0); // no such pair
    EXPECT_EQ(tab->curves().size(), 5);
    // The removed pair's two curves leave the plot as well: 12 − 2.
    EXPECT_EQ(tab->plot().itemList(QwtPlotItem::Rtti_PlotCurve).size(), 10);
}

TEST_F(PulseTrendScans, AScanOfOneTrendFillsOnlyTheFirstCurveOfEachPair)
{
    tab->curveDisplayControl(true, Voltage, 0, 0);
    tab->curveDisplayControl(true, Current, 0, 0);
    // One trend value means the scan records only trend 1.
    std::unique_ptr<PulseTrendScan> scan = scantest::pulseTrendScan(usb, 8, {10.0});
    tab->scanComplete(scan.get()); // the completed scan becomes the tab's
    tab->scanUpdate(scan.get());
    for (const CurveRecord* pair : tab->curves()) {
        EXPECT_EQ(pair->firstCurve->dataSize(), static_cast<size_t>(scan->sampleCount(0)));
        EXPECT_GT(pair->firstCurve->dataSize(), 0u);
        // The second curve of each pair stays empty when the scan has no second trend.
        EXPECT_EQ(pair->secondCurve->dataSize(), 0u);
    }
}

TEST_F(PulseTrendScans, OnlyTheCurrentScanOfTheActiveSensorIsDrawn)
{
    tab->curveDisplayControl(true, Voltage, 0, 0);
    std::unique_ptr<PulseTrendScan> current = scantest::pulseTrendScan(usb, 8, {10.0, 30.0});
    tab->scanComplete(current.get());
    std::unique_ptr<PulseTrendScan> other = scantest::pulseTrendScan(usb, 4, {10.0, 30.0});
    // The scan is from the same sensor but is not the tab's current scan, so it draws nothing.
    tab->scanUpdate(other.get());
    EXPECT_EQ(tab->curves().first()->firstCurve->dataSize(), 0u);
    tab->scanUpdate(current.get());
    EXPECT_EQ(tab->curves().first()->firstCurve->dataSize(), static_cast<size_t>(current->sampleCount(0)));
    // Each curve of the pair takes its own trend's sample count.
    EXPECT_EQ(tab->curves().first()->secondCurve->dataSize(), static_cast<size_t>(current->sampleCount(1)));
}

// Its only sensor leaves while the tab records on it and comes back: the tab
// keeps it all along, with its panel and Stop at hand, and its curves go on
// following its own scan.
TEST_F(PulseTrendScans, TheSensorOfTheRunningScanStaysTheTabsWhileItIsAway)
{
    // Shown so that isVisible reports the real state of the panel.
    tab->show();
    std::unique_ptr<PulseTrendScan> scan = startedScan();
    ASSERT_TRUE(scan);
    ASSERT_FALSE(tab->curves().isEmpty());
    // The sensor reports the running scan, as it would while recording.
    usb.setCurrentScan(scan.get());

    usb.setConnected(false);
    QList<QuvixSensor*> none;
    // An empty list does not unbind the sensor, because its scan is still running.
    tab->updateSensorList(none);
    EXPECT_EQ(tab->activeSensor(), &usb);
    EXPECT_TRUE(tab->form().stopScan->isVisible());
    EXPECT_TRUE(tab->form().stopScan->isEnabled());
    EXPECT_TRUE(tab->trendsConfigBox().isVisible());

    usb.setConnected(true);
    QList<QuvixSensor*> back{&usb};
    tab->updateSensorList(back);
    EXPECT_EQ(tab->activeSensor(), &usb);
    // When the sensor comes back it is selected in the list again under its display name.
    EXPECT_EQ(tab->form().sensorList->currentText(), usb.displayName());
    EXPECT_TRUE(tab->form().stopScan->isEnabled());
    EXPECT_FALSE(tab->form().startScan->isEnabled());
    scan->start();
    scantest::fill(*scan, usb, 6);
    tab->scanUpdate(scan.get());
    EXPECT_EQ(tab->curves().first()->firstCurve->dataSize(), static_cast<size_t>(scan->sampleCount(0)));
    // Cleared before the test's pointer frees the scan.
    usb.setCurrentScan(nullptr);
}

// The sensor's thread fills both trends while the tab draws them: every
// update leaves each curve with as many times as values.
TEST_F(PulseTrendScans, CurvesStayWholeWhileTheSensorThreadFillsBothTrends)
{
    tab->trendValueBox(0)->setValue(10.0);
    tab->trendValueBox(1)->setValue(30.0);
    tab->curveDisplayControl(true, Current, 0, 0);
    tab->curveDisplayControl(true, Power, 0, 0);
    std::unique_ptr<PulseTrendScan> scan = startedScan();
    ASSERT_TRUE(scan);
    ASSERT_EQ(tab->curves().size(), 2);
    scan->start();
    constexpr int samples = 4000;
    {
        // The feeder lives in this block; the final checks rely on its scope having ended and the
        // counts no longer changing.
        scantest::ScanFeeder feeder(*scan, usb, samples, {}, {}, 0.01);
        for (int i = 0; i < 2000; ++i) {
            tab->scanUpdate(scan.get());
            for (const CurveRecord* pair : tab->curves())
                for (int trend = 0; trend < 2; ++trend) {
                    // A look counts the times and the values it finds alike.
                    const LiveCurve& live = curve(*pair, trend);
                    // The reduced data must cover exactly the sample numbers the feed has read. A
                    // mismatch would mean times and values were read at different fill levels.
                    const size_t drawable = live.reducedData()->fullSize();
                    const SeriesFeed& feed = live.feed();
                    ASSERT_EQ(drawable,
                              static_cast<size_t>(feed.nextSampleNumber() - feed.firstSampleNumber()));
                }
        }
    }
    tab->scanUpdate(scan.get());
    ASSERT_GT(scan->sampleCount(1), 0);
    EXPECT_EQ(scan->sampleCount(0) + scan->sampleCount(1), samples - 2); // two settle
    for (const CurveRecord* pair : tab->curves())
        for (int trend = 0; trend < 2; ++trend) {
            const LiveCurve& live = curve(*pair, trend);
            const SeriesFeed& feed = live.feed();
            // After the last update each curve holds every sample of its trend, none dropped.
            EXPECT_EQ(feed.nextSampleNumber() - feed.firstSampleNumber(), scan->sampleCount(trend));
            EXPECT_EQ(live.reducedData()->fullSize(), static_cast<size_t>(scan->sampleCount(trend)));
        }
}

TEST_F(PulseTrendScans, MonitoringShowsTheTrendTimesPeakAndMeasuredPulseFrequency)
{
    // A period of 1000000 / 12345.6 gives 12.3456 kHz, which the box shows with two decimals as
    // 12.35.
    std::unique_ptr<PulseTrendScan> scan =
        scantest::pulseTrendScan(usb, 6, {10.0, 30.0}, {}, {1000000.0 / 12345.6, 20.0});
    // The peak label shows one decimal: 80.04 becomes "80.0 %".
    usb.setLastPeak(80.04);
    tab->autoPulseFrequency().setChecked(true);
    QSignalSpy frequency(tab.get(), &pulseTrendScanTab::freqSet);
    tab->monitorUpdate(scan.get(), 0);
    EXPECT_EQ(tab->pulseFrequency().text(), QStringLiteral("12.35"));
    // The measured frequency goes into the box without emitting freqSet.
    EXPECT_EQ(frequency.count(), 0);
    EXPECT_EQ(tab->trendButton(0)->text(), QStringLiteral("Trend 1: 10 \u00b5s"));
    EXPECT_EQ(tab->trendButton(1)->text(), QStringLiteral("Trend 2: 30 \u00b5s"));
    EXPECT_EQ(tab->peakLabel().text(), QStringLiteral("80.0 %"));

    // Without "Auto" the entered frequency stays; another sensor's scan
    // changes nothing.
    tab->autoPulseFrequency().setChecked(false);
    tab->pulseFrequency().setValue(5.0);
    tab->monitorUpdate(scan.get(), 0);
    EXPECT_EQ(tab->pulseFrequency().value(), 5.0);
    FakeSensor other{{13.56}, {1}};
    std::unique_ptr<PulseTrendScan> foreign = scantest::pulseTrendScan(other, 6, {50.0, 60.0});
    // A scan of another sensor must not overwrite the buttons with its 50 and 60.
    tab->monitorUpdate(foreign.get(), 0);
    EXPECT_EQ(tab->trendButton(1)->text(), QStringLiteral("Trend 2: 30 \u00b5s"));
}

TEST_F(PulseTrendScans, TheMetersShowTheCheckedTrendOrTheFirstWhereTheScanHasOnlyOne)
{
    ASSERT_FALSE(tab->meterIds().isEmpty());
    // Meter 0 shows Voltage, so its text is compared with the voltages below.
    ASSERT_EQ(tab->meterIds().first(), Voltage);
    tab->trendValueBox(0)->setValue(10.0);
    tab->trendValueBox(1)->setValue(30.0);
    std::unique_ptr<PulseTrendScan> trends = startedScan();
    trends->start();
    // The trends take turns, and so do the voltages.
    for (int i = 0; i < 6; ++i)
        scantest::runPass(*trends, usb, scantest::sampleFor(usb, 100.0, 20.0, i % 2 ? 10.0 : 30.0),
                          scantest::ticksPerMs);
    const double trendOneVoltage = trends->latestValue(Voltage, 0, 0, 0);
    const double trendTwoVoltage = trends->latestValue(Voltage, 0, 0, 1);
    // The two trends must differ, or the check below could not tell which one the meter shows.
    ASSERT_NE(trendOneVoltage, trendTwoVoltage);
    tab->trendButton(1)->click();
    tab->monitorUpdate(trends.get(), 0);
    // With Trend 2 checked, meter 0 starts with trend 2's latest voltage at two decimals.
    EXPECT_TRUE(tab->meterLabel(0)->text().startsWith(QString::number(trendTwoVoltage, 'f', 2)))
        << tab->meterLabel(0)->text().toStdString();

    // The passive scan after it records one trend.
    tab->form().stopScan->click();
    std::unique_ptr<CWScan> passive = scantest::cwScan(usb, 3, {42.0});
    tab->monitorUpdate(passive.get(), 0);
    // With only one trend, the meter falls back to it: 42 becomes "42.00".
    EXPECT_TRUE(tab->meterLabel(0)->text().startsWith(QStringLiteral("42.00")))
        << tab->meterLabel(0)->text().toStdString();
}

// A start refused because the sensor reports no pulse timing says where
// its Pulse Mode is switched on: the Time Trend tab's box, shown there for
// a sensor whose firmware has it; for one whose firmware has none, that a
// time in µs is the way.
TEST_F(PulseTrendScans, ARefusalForWantOfPulseTimingSaysWhereItsPulseModeIs)
{
    const struct {
        int major;
        int minor;
        const char* remedy;
    } cases[] = {
        {6, 0, "Switch on Pulse Mode on the Time Trend tab, or place the trend by a time in \u00b5s."},
        {5, 8, "The sensor's firmware has no Pulse Mode: place the trend by a time in \u00b5s."},
    };
    // The Time Trend tab is shown so that the visibility of its Pulse Mode box can be checked.
    timeTrendScanTab timeTrend(&displaySettings);
    timeTrend.show();
    for (const auto& c : cases) {
        // Failures are labelled 600 for firmware 6.0 and 508 for 5.8.
        SCOPED_TRACE(c.major * 100 + c.minor);
        usb.setFirmware(QStringLiteral("v%1.%2").arg(c.major).arg(c.minor), c.major, c.minor);
        QList<QuvixSensor*> sensors{&usb};
        tab->updateSensorList(sensors);
        timeTrend.updateSensorList(sensors);
        tab->trendModeBox(0)->setCurrentIndex(0);
        tab->trendModeBox(1)->setCurrentIndex(2);
        tab->trendValueBox(1)->setValue(75.0);
        std::unique_ptr<PulseTrendScan> scan = startedScan();
        ASSERT_TRUE(scan);
        scan->start();
        // Zero samples carry no pulse timing. The on-time trend cannot be placed, and the scan
        // must finish within four passes.
        for (int pass = 0; pass < 4 && !scan->isFinished(); ++pass)
            scantest::runPass(*scan, usb, scantest::sampleFor(usb, 0.0, 0.0), scantest::ticksPerMs);
        ASSERT_TRUE(scan->isFinished());
        QMessageBox* shown = nullptr;
        // The message box is searched among top-level widgets; if several are visible, the last
        // one found is kept.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                for (QWidget* widget : QApplication::topLevelWidgets())
                    if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
                        shown = box;
                return shown != nullptr;
            },
            20000));
        const QString expected =
            QStringLiteral(
                "Trend 2 (On Time 75 %) needs the pulse on time, which the sensor does not report. ") +
            QString::fromUtf8(c.remedy);
        EXPECT_EQ(shown->text().toStdString(), expected.toStdString());
        // Where the message sends the user, the box is.
        EXPECT_EQ(timeTrend.form().enablePulse->isVisible(), c.major >= 6);
        // Deleted so the next case cannot find this box again.
        delete shown;
        tab->form().stopScan->click();
    }
}

} // namespace
