// The time-resolved tab with fake sensors: the sweep window and its limits
// from the pulse frequency, the pulse profile it builds, what it hands the
// sensor, the signals it shares with the pulse-trend tab and the entries it
// keeps between runs.

#include "app/dialogs/displaysettings.h"
#include "app/tabs/timeresolvedscantab.h"

#include "scans/pulseprofilescan.h"
#include "support/editroom.h"
#include "support/fakesensor.h"
#include "support/messageboxanswer.h"
#include "support/scanfactory.h"
#include "ui_scantab.h"
#include "views/sampleratewidget.h"

#include <gtest/gtest.h>

#include <qwt_plot.h>
#include <qwt_plot_curve.h>

#include <QButtonGroup>
#include <QDoubleValidator>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

// The range an edit's validator lets through, whichever kind it is.
struct Range {
    // The validator's accepted limits, kept as doubles so integer and decimal validators can be
    // checked with the same comparisons.
    double bottom;
    double top;
};

// Reads the limits from whichever validator the edit carries, trying QIntValidator before
// QDoubleValidator. Integer bounds are widened to double, so a QIntValidator of -10..10 yields
// {-10.0, 10.0}.
Range rangeOf(const QLineEdit& edit)
{
    if (const auto* whole = qobject_cast<const QIntValidator*>(edit.validator()))
        return {static_cast<double>(whole->bottom()), static_cast<double>(whole->top())};
    if (const auto* real = qobject_cast<const QDoubleValidator*>(edit.validator()))
        return {real->bottom(), real->top()};
    // An edit with neither validator gives {0, 0}. A check against a nonzero limit then fails
    // instead of dereferencing a null validator.
    return {0.0, 0.0};
}

// Each test gets a fresh tab built on one fake sensor. The tab is made in the fixture's
// constructor, so it already exists, and has already read the stored window, by the time SetUp
// runs.
class TimeResolvedTab : public ::testing::Test
{
protected:
    // Clears the stored window group, so the stored-value checks only see what is written during
    // this test.
    void SetUp() override { QSettings().remove(QStringLiteral("Settings")); }
    void TearDown() override
    {
        // The tab goes first because its destruction writes the window entries. The removal at the
        // end of TearDown then erases them, so nothing a test types reaches the next test's tab.
        tab.reset();
        // A Start queues a scan on the sensor, and a test that never takes it leaves it pending;
        // it is deleted here. The sensor's current scan is cleared as well, so the sensor holds no
        // scan past the test.
        delete usb.pendingScan();
        usb.setCurrentScan(nullptr);
        // A scan replaced in the queue is deleted by a call posted to the
        // application; nothing else runs the event loop after the test.
        QCoreApplication::sendPostedEvents();
        QSettings().remove(QStringLiteral("Settings"));
    }

    // Offers the tab a list holding only the fake sensor. Tests call this before Start so the scan
    // goes to this sensor's queue.
    void bind()
    {
        QList<QuvixSensor*> sensors{&usb};
        tab->updateSensorList(sensors);
    }

    // Setting the text alone does not apply it, because setText emits no editingFinished.
    // pulseTimeChanged is therefore called directly; it corrects the text, resizes the window
    // limits and emits freqSet once.
    void setFrequency(const QString& kilohertz)
    {
        controls().pulseFrequency->setText(kilohertz);
        tab->pulseTimeChanged();
    }

    const timeResolvedScanTab::Controls& controls() const { return tab->controls(); }

    // Declared before the tab, so these are destroyed after it. The tab hands a pointer to the
    // settings on to each queued scan, as the Start test checks.
    DisplaySettings settings;
    FakeSensor usb{{13.56}, {1}};
    std::unique_ptr<timeResolvedScanTab> tab = std::make_unique<timeResolvedScanTab>(&settings);
};

TEST_F(TimeResolvedTab, TheFrequencySetsTheWindowLimitsAndAutoset)
{
    struct Case {
        QString typed;
        QString corrected;
        QString end;
        QString step;
        double limit;
    };
    // Frequencies are typed in kHz and the window is in µs, so the limit is 1000 / f cut to a
    // whole number: 100 kHz gives 10 and 3 kHz gives 333. Out-of-range entries are corrected
    // first. 0 becomes 0.005, giving 200000, and 250000 becomes 100000, whose 0.01 µs period shows
    // as a limit of 0.
    const Case cases[] = {
        {QStringLiteral("100"), QStringLiteral("100"), QStringLiteral("10"), QStringLiteral("1"), 10},
        {QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1000"), QStringLiteral("25"), 1000},
        {QStringLiteral("3"), QStringLiteral("3"), QStringLiteral("333"), QStringLiteral("8"), 333},
        {QStringLiteral("0"), QStringLiteral("0.005"), QStringLiteral("200000"), QStringLiteral("5000"),
         200000},
        {QStringLiteral("250000"), QStringLiteral("100000"), QStringLiteral("0"), QStringLiteral("1"), 0},
    };
    // The limits follow the frequency only with the internal trigger, which a new tab has chosen.
    // The external trigger gives fixed limits instead.
    ASSERT_TRUE(controls().internalTrigger->isChecked());
    for (const Case& c : cases) {
        const std::string label = c.typed.toStdString();
        // A new spy each pass, so exactly one freqSet per setFrequency can be asserted; it carries
        // the corrected text, not the typed one.
        QSignalSpy sent(tab.get(), &timeResolvedScanTab::freqSet);
        setFrequency(c.typed);
        EXPECT_EQ(controls().pulseFrequency->text(), c.corrected) << label;
        ASSERT_EQ(sent.size(), 1) << label;
        EXPECT_EQ(sent[0][0].toString(), c.corrected) << label;
        for (QLineEdit* edit : {controls().startTime, controls().endTime}) {
            EXPECT_EQ(rangeOf(*edit).bottom, -c.limit) << label;
            EXPECT_EQ(rangeOf(*edit).top, c.limit) << label;
        }
        EXPECT_EQ(rangeOf(*controls().stepTime).bottom, 0) << label;
        EXPECT_EQ(rangeOf(*controls().stepTime).top, c.limit) << label;

        // A value other than 100, so the reset made by autoset is visible.
        controls().averages->setText(QStringLiteral("7"));
        // Autoset starts at 0, ends at the limit and picks a step the cases match as one fortieth
        // of the end, whole and at least 1. For example, 1000 gives 25, 333 gives 8 and 10 gives
        // 1.
        controls().autoset->click();
        EXPECT_EQ(controls().startTime->text(), QStringLiteral("0")) << label;
        EXPECT_EQ(controls().endTime->text(), c.end) << label;
        EXPECT_EQ(controls().stepTime->text(), c.step) << label;
        EXPECT_EQ(controls().averages->text(), QStringLiteral("100")) << label;
    }
}

TEST_F(TimeResolvedTab, TheTriggerChoiceSetsTheLimitsAndWhatCanBeEdited)
{
    setFrequency(QStringLiteral("100"));
    // External triggering locks the level and frequency and sets the window to ±2000000, whatever
    // frequency was set before.
    controls().externalTrigger->click();
    EXPECT_FALSE(controls().level->isEnabled());
    EXPECT_FALSE(controls().pulseFrequency->isEnabled());
    for (QLineEdit* edit : {controls().startTime, controls().endTime}) {
        EXPECT_EQ(rangeOf(*edit).bottom, -2000000);
        EXPECT_EQ(rangeOf(*edit).top, 2000000);
    }
    EXPECT_EQ(rangeOf(*controls().stepTime).top, 2000000);
    EXPECT_NE(qobject_cast<const QIntValidator*>(controls().stepTime->validator()), nullptr);

    // Back on internal, the limits come again from the 100 kHz set before the switch, so ±10.
    controls().internalTrigger->click();
    EXPECT_TRUE(controls().level->isEnabled());
    EXPECT_TRUE(controls().pulseFrequency->isEnabled());
    for (QLineEdit* edit : {controls().startTime, controls().endTime}) {
        EXPECT_EQ(rangeOf(*edit).bottom, -10);
        EXPECT_EQ(rangeOf(*edit).top, 10);
    }
}

TEST_F(TimeResolvedTab, TheProfileTakesTheWindowLevelAndPeriod)
{
    struct Case {
        QString level;
        QString start;
        QString end;
        double triggerLevel;
        double startTime;
        double endTime;
        double pulseTime;
        double delayOffset;
    };
    // Every case runs at 100 kHz, a 10 µs period. With the sensor's last peak at 80, an empty
    // level gives a trigger level of 40, and a start below 0 gives a delay offset of minus one
    // period.
    const Case cases[] = {
        {QString(), QStringLiteral("0"), QStringLiteral("8"), 40, 0, 8, 9, 0},
        {QStringLiteral("12.5"), QStringLiteral("2"), QStringLiteral("8"), 12.5, 2, 8, 9, 0},
        // Before the trigger: the window as asked, swept one period later.
        {QString(), QStringLiteral("-5"), QStringLiteral("5"), 40, -5, 5, 9, -10},
    };
    usb.setLastPeak(80);
    bind();
    setFrequency(QStringLiteral("100"));
    controls().stepTime->setText(QStringLiteral("2"));
    controls().averages->setText(QStringLiteral("64"));
    for (const Case& c : cases) {
        const std::string label = (c.level + QStringLiteral(" ") + c.start).toStdString();
        controls().level->setText(c.level);
        controls().startTime->setText(c.start);
        controls().endTime->setText(c.end);
        // The scan is held by a unique_ptr, so each pass deletes its own; qobject_cast below gives
        // null for any other scan type.
        std::unique_ptr<BaseScan> created(tab->createScan());
        auto* scan = qobject_cast<PulseProfileScan*>(created.get());
        ASSERT_NE(scan, nullptr) << label;
        EXPECT_EQ(scan->sensor, &usb);
        EXPECT_DOUBLE_EQ(scan->triggerLevel, c.triggerLevel) << label;
        EXPECT_DOUBLE_EQ(scan->startTime, c.startTime) << label;
        EXPECT_DOUBLE_EQ(scan->endTime, c.endTime) << label;
        EXPECT_DOUBLE_EQ(scan->resolution, 2) << label;
        EXPECT_EQ(scan->averages, 64) << label;
        EXPECT_DOUBLE_EQ(scan->pulseTime, c.pulseTime) << label;
        EXPECT_DOUBLE_EQ(scan->delayOffset, c.delayOffset) << label;
    }
}

TEST_F(TimeResolvedTab, StartHandsOverAFullyConfiguredScanWithoutRateOrIonFlux)
{
    struct Case {
        bool autosave;
        bool external;
    };
    const Case cases[] = {{false, false}, {true, true}};
    bind();
    // The tab's own autosave flag is off. The queued scan's autosave follows the form's checkbox
    // in each case, and the pattern is passed only when that box is checked.
    tab->setAutosaveConfig(false, QStringLiteral("/data/profiles"), QStringLiteral("<serial>"));
    // Hidden on this tab, but a duration there still times the scan.
    tab->form().scanDuration->setText(QStringLiteral("2.5"));
    tab->form().waferLot->setText(QStringLiteral("L7"));
    tab->form().waferNumber->setText(QStringLiteral("W3"));
    // Ion-flux factors typed into the form. The queued scan must still carry 1.0 for each of them.
    tab->form().ifResistance->setText(QStringLiteral("2"));
    tab->form().ifVoltDrop->setText(QStringLiteral("3"));
    tab->form().ifEArea->setText(QStringLiteral("4"));
    for (const Case& c : cases) {
        const std::string label = c.autosave ? "autosave, external" : "plain";
        // Both records are cleared so the checks see only what this pass's Start sent and queued.
        usb.calls.clear();
        usb.queued.clear();
        tab->form().autosave->setChecked(c.autosave);
        (c.external ? controls().externalTrigger : controls().internalTrigger)->click();
        tab->form().startScan->click();

        ASSERT_EQ(usb.queued.size(), 1) << label;
        const FakeSensor::QueuedScan& queued = usb.queued.front();
        EXPECT_EQ(queued.typeText, QStringLiteral("Pulse Profile")) << label;
        EXPECT_TRUE(queued.timed) << label;
        EXPECT_DOUBLE_EQ(queued.duration, 2.5) << label;
        EXPECT_EQ(queued.externalTrigger, c.external) << label;
        EXPECT_EQ(queued.autosaveEnabled, c.autosave) << label;
        EXPECT_EQ(queued.autosavePattern, c.autosave ? QStringLiteral("<serial>") : QString()) << label;
        EXPECT_EQ(queued.autosaveSettings, &settings) << label;
        EXPECT_EQ(queued.scan->waferLot, QStringLiteral("L7")) << label;
        EXPECT_EQ(queued.scan->waferNumber, QStringLiteral("W3")) << label;
        for (double factor :
             {queued.scan->seriesResistance, queued.scan->voltageDrop, queued.scan->electrodeArea})
            EXPECT_DOUBLE_EQ(factor, 1.0) << label;
        // No call beginning with rate may reach the sensor from this tab.
        for (const QString& call : qAsConst(usb.calls))
            EXPECT_FALSE(call.startsWith(QStringLiteral("rate"))) << call.toStdString();

        // While running, the tab points at the queued scan, draws one curve, and locks Start and
        // the four window fields. Stop below reverses each of these.
        EXPECT_EQ(tab->currentScan(), queued.scan) << label;
        EXPECT_EQ(tab->curves().size(), 1) << label;
        EXPECT_FALSE(tab->form().startScan->isEnabled()) << label;
        EXPECT_TRUE(tab->form().stopScan->isEnabled()) << label;
        for (QLineEdit* edit :
             {controls().startTime, controls().endTime, controls().stepTime, controls().averages})
            EXPECT_FALSE(edit->isEnabled()) << label;

        tab->form().stopScan->click();
        EXPECT_TRUE(tab->form().startScan->isEnabled()) << label;
        EXPECT_FALSE(tab->form().stopScan->isEnabled()) << label;
        EXPECT_FALSE(tab->getCurScan()) << label;
        for (QLineEdit* edit :
             {controls().startTime, controls().endTime, controls().stepTime, controls().averages})
            EXPECT_TRUE(edit->isEnabled()) << label;
    }
}

// What the sensor is sent for a window: it never gets a delay before its
// trigger; a window that begins before 0 is swept one period later and drawn
// where it was asked for, and the hold-off never covers a whole period.
TEST_F(TimeResolvedTab, TheSensorSweepsTheWindowAskedForAtDelaysAfterItsTrigger)
{
    struct Case {
        const char* label;
        bool external;
        double start;
        double end;
        int firstDelay; // µs after the trigger, one delay step a µs
    };
    // With a 10 µs period, a window starting before 0 is swept one period later, so -5 becomes a
    // first delay of 5 and -10 becomes 0. A start at or after 0 is itself the first delay, as 2
    // and 3 show, with either trigger.
    const Case cases[] = {
        {"a whole period before", false, -10, 0, 0},   {"across the trigger", false, -5, 5, 5},
        {"after the trigger", false, 2, 8, 2},         {"external, across the trigger", true, -5, 5, 5},
        {"external, past the period", true, 3, 40, 3}, {"external, a whole period before", true, -10, -5, 0},
    };
    const double period = 10.0;
    const double step = 5.0;
    bind();
    setFrequency(QStringLiteral("100"));
    controls().stepTime->setText(QString::number(step));
    for (const Case& c : cases) {
        (c.external ? controls().externalTrigger : controls().internalTrigger)->click();
        controls().startTime->setText(QString::number(c.start));
        controls().endTime->setText(QString::number(c.end));
        tab->form().startScan->click();
        std::unique_ptr<BaseScan> scan(usb.takePendingScan());
        ASSERT_NE(scan, nullptr) << c.label;
        // Detaches the scan from the tab, whose current scan then becomes null. The Stop below
        // therefore leaves the test's scan to run by itself.
        tab->clearScanInfo(scan.get());
        tab->form().stopScan->click();
        // Only calls made while the scan runs are parsed; the Start's own calls are dropped.
        usb.calls.clear();
        scan->start();
        // A hundred samples is more than any window here needs, so the sweep must have finished.
        scantest::fill(*scan, usb, 100);
        ASSERT_TRUE(scan->isFinished()) << c.label;

        QVector<int> delays;
        for (const QString& call : qAsConst(usb.calls)) {
            // Each recorded fpga call is space-separated: field 1 is the trigger choice as 0 or 1,
            // field 4 the delay and field 5 the hold-off.
            const QStringList fpga = call.split(QLatin1Char(' '));
            if (fpga.front() != QLatin1String("fpga"))
                continue;
            EXPECT_EQ(fpga[1], QString::number(c.external)) << c.label;
            const int holdoff = fpga[5].toInt();
            EXPECT_GT(holdoff, 0) << c.label;
            EXPECT_LT(holdoff, period) << c.label;
            delays.append(fpga[4].toInt());
        }
        ASSERT_FALSE(delays.isEmpty()) << c.label;
        EXPECT_EQ(*std::min_element(delays.begin(), delays.end()), c.firstDelay) << c.label;

        // The scan keeps the window as asked. Its time axis starts at the asked start, reaches at
        // least the end and steps by exactly 5, so -5..5 gives -5, 0, 5 even though the first
        // delay sent was 5.
        EXPECT_DOUBLE_EQ(scan->startTime, c.start) << c.label;
        EXPECT_DOUBLE_EQ(scan->endTime, c.end) << c.label;
        const Series& axis = scan->dataSets.front()->time;
        ASSERT_GE(axis.size(), 2u) << c.label;
        EXPECT_DOUBLE_EQ(axis.front(), c.start) << c.label;
        EXPECT_GE(axis.back(), c.end) << c.label;
        for (size_t i = 1; i < axis.size(); ++i)
            EXPECT_DOUBLE_EQ(axis[i] - axis[i - 1], step) << c.label << " at " << i;
    }
}

// The step's range, which a refusal names, starts at 0 in every state of
// the window: before a period is known, bound to a sensor, with the external
// trigger, and with the internal trigger chosen again.
TEST_F(TimeResolvedTab, TheStepsRangeStartsAtZeroInEveryState)
{
    const QLineEdit& step = *controls().stepTime;
    EXPECT_EQ(rangeOf(step).bottom, 0.0) << "before a period is known";
    bind();
    EXPECT_EQ(rangeOf(step).bottom, 0.0) << "bound";
    // Checking the radio button directly, without a click, must leave the step's lower limit at 0
    // as well.
    controls().externalTrigger->setChecked(true);
    EXPECT_EQ(rangeOf(step).bottom, 0.0) << "external trigger";
    controls().externalTrigger->setChecked(false);
    EXPECT_EQ(rangeOf(step).bottom, 0.0) << "internal trigger again";
    EXPECT_GT(rangeOf(step).top, 0.0);
}

TEST_F(TimeResolvedTab, AStepOfZeroIsRefusedAndNothingQueued)
{
    bind();
    // Zero, a negative step and an empty step are each refused by a Time Step box before anything
    // is queued, and the tab stays idle.
    for (const QString& step : {QStringLiteral("0"), QStringLiteral("-3"), QString()}) {
        controls().stepTime->setText(step);
        // Made anew each pass, so seen() holds only the boxes this Start raised, each answered
        // with Ok.
        MessageBoxAnswers answers({QMessageBox::Ok});
        tab->form().startScan->click();
        ASSERT_EQ(answers.seen().size(), 1) << step.toStdString();
        EXPECT_EQ(answers.seen()[0].title, QStringLiteral("Time Step"));
        EXPECT_TRUE(answers.seen()[0].text.startsWith(QStringLiteral("The time step must be above 0")));
        EXPECT_TRUE(usb.queued.isEmpty());
        EXPECT_EQ(tab->currentScan(), nullptr);
        EXPECT_TRUE(tab->form().startScan->isEnabled());
        EXPECT_TRUE(controls().stepTime->isEnabled());
    }
}

TEST_F(TimeResolvedTab, StopAfterTheScanWasDiscardedRunsClean)
{
    bind();
    tab->form().startScan->click();
    std::unique_ptr<BaseScan> scan(usb.takePendingScan());
    ASSERT_NE(scan, nullptr);
    // With the scan discarded, Stop must still return the tab to idle with nothing to save.
    tab->clearScanInfo(scan.get());
    ASSERT_EQ(tab->currentScan(), nullptr);
    tab->form().stopScan->click();
    EXPECT_TRUE(tab->form().startScan->isEnabled());
    EXPECT_FALSE(tab->form().saveScan->isEnabled());
}

TEST_F(TimeResolvedTab, OnlyItsOwnScanIsDrawnAndThePeakIsShown)
{
    usb.setLastPeak(80);
    bind();
    tab->form().startScan->click();
    std::unique_ptr<BaseScan> mine(usb.takePendingScan());
    ASSERT_NE(mine, nullptr);
    ASSERT_EQ(tab->curves().size(), 1);
    // A profile with samples on the same sensor that this tab did not start; updating with it
    // leaves the tab's curve empty.
    auto other = scantest::pulseProfileScan(usb);
    ASSERT_GT(other->sampleCount(0), 0);
    tab->scanUpdate(other.get());
    EXPECT_EQ(tab->curves().front()->firstCurve->dataSize(), 0u);
    mine->start();
    ASSERT_GT(scantest::fill(*mine, usb, 4), 0);
    tab->scanUpdate(mine.get());
    EXPECT_GT(tab->curves().front()->firstCurve->dataSize(), 0u);

    // The peak shows a placeholder until a monitor update. An update with the other scan still
    // sets it from the sensor's last peak of 80.
    EXPECT_EQ(controls().peak->text(), QStringLiteral("--.-%"));
    tab->monitorUpdate(other.get(), 0);
    EXPECT_EQ(controls().peak->text(), QStringLiteral("80.0 %"));
    tab->form().stopScan->click();
}

TEST_F(TimeResolvedTab, TriggerLevelAndFrequencyAreSharedBySignalsOnlyWhenEditedHere)
{
    QSignalSpy trigger(tab.get(), &timeResolvedScanTab::setTrigger);
    QSignalSpy level(tab.get(), &timeResolvedScanTab::levelSet);
    QSignalSpy frequency(tab.get(), &timeResolvedScanTab::freqSet);

    // The trigger signal carries -3 for external and -2 for internal, the same values
    // toggleTrigger takes below.
    controls().externalTrigger->click();
    controls().internalTrigger->click();
    ASSERT_EQ(trigger.size(), 2);
    EXPECT_EQ(trigger[0][0].toInt(), -3);
    EXPECT_EQ(trigger[1][0].toInt(), -2);

    controls().level->clear();
    QTest::keyClicks(controls().level, QStringLiteral("12.5"));
    QTest::keyClick(controls().level, Qt::Key_Return);
    ASSERT_EQ(level.size(), 1);
    EXPECT_EQ(level[0][0].toString(), QStringLiteral("12.5"));

    // These three slots set the controls without emitting anything, so the signal counts
    // afterwards stay as they were.
    tab->setLevel(QStringLiteral("30"));
    tab->setFreq(QStringLiteral("1"));
    tab->toggleTrigger(-3);
    EXPECT_EQ(controls().level->text(), QStringLiteral("30"));
    EXPECT_EQ(controls().pulseFrequency->text(), QStringLiteral("1"));
    EXPECT_TRUE(controls().externalTrigger->isChecked());
    EXPECT_FALSE(controls().level->isEnabled());
    tab->toggleTrigger(-2);
    EXPECT_TRUE(controls().internalTrigger->isChecked());
    EXPECT_TRUE(controls().pulseFrequency->isEnabled());
    // The window follows the period it was given.
    EXPECT_EQ(rangeOf(*controls().endTime).top, 1000);
    EXPECT_EQ(trigger.size(), 2);
    EXPECT_EQ(level.size(), 1);
    EXPECT_TRUE(frequency.isEmpty());
}

TEST_F(TimeResolvedTab, BindingHidesWhatAPulseProfileDoesNotUse)
{
    // The tab is shown so that isVisible reports what binding hides.
    tab->resize(1400, 900);
    tab->show();
    // The sensor reports firmware 6.0 in pulse monitor mode. Binding must still hide the rate
    // selector, duration and pulse controls while showing the window and trigger panels.
    usb.setFirmware(QStringLiteral("v6.0"), 6, 0);
    usb.setPulseMonitorMode(true);
    bind();
    Ui_scanTab& form = tab->form();
    EXPECT_TRUE(tab->isControlPanelExpanded());
    for (QWidget* widget : {static_cast<QWidget*>(&tab->rateSelector()),
                            static_cast<QWidget*>(form.scanDuration), static_cast<QWidget*>(form.label_17),
                            static_cast<QWidget*>(form.label_4), static_cast<QWidget*>(form.enablePulse),
                            static_cast<QWidget*>(form.thresholdSpin), static_cast<QWidget*>(form.trimSpin)})
        EXPECT_FALSE(widget->isVisible()) << widget->objectName().toStdString();
    EXPECT_TRUE(controls().windowPanel->isVisible());
    EXPECT_TRUE(controls().triggerPanel->isVisible());
    EXPECT_FALSE(form.enableIonFlux->isEnabled());
    EXPECT_EQ(tab->plot().axisTitle(QwtPlot::xBottom).text(), QStringLiteral("Time (&micro;s)<b></b>"));

    // Collapsing the configuration box hides both panels and puts the collapsed colour in its
    // style sheet; checking it again restores them.
    form.scanConfigurationBox->setChecked(false);
    EXPECT_FALSE(controls().windowPanel->isVisible());
    EXPECT_FALSE(controls().triggerPanel->isVisible());
    EXPECT_TRUE(form.scanConfigurationBox->styleSheet().contains(QStringLiteral("#69899E;")));
    form.scanConfigurationBox->setChecked(true);
    EXPECT_TRUE(controls().windowPanel->isVisible());
    EXPECT_TRUE(controls().triggerPanel->isVisible());
    form.scanControlBox->setChecked(false);
    EXPECT_TRUE(form.scanControlBox->styleSheet().contains(QStringLiteral("#69899E;")));
    form.scanControlBox->setChecked(true);

    // With no sensor left, both panels hide again.
    QList<QuvixSensor*> none;
    tab->updateSensorList(none);
    EXPECT_FALSE(controls().windowPanel->isVisible());
    EXPECT_FALSE(controls().triggerPanel->isVisible());
}

// A profile sweep has no events a level could start and end: the tab
// offers no auto-start that would leave it running with nothing recording.
TEST_F(TimeResolvedTab, OffersNoAutoStart)
{
    tab->resize(1400, 900);
    tab->show();
    bind();
    QPushButton& autoStart = *tab->form().autostartAdvanced;
    // The auto-start button stays hidden after binding, after the control box is collapsed and
    // reopened, and after a Start and Stop through the tab's own slots.
    EXPECT_FALSE(autoStart.isVisible());
    tab->form().scanControlBox->setChecked(false);
    tab->form().scanControlBox->setChecked(true);
    EXPECT_FALSE(autoStart.isVisible());
    tab->startScan();
    tab->stopScan();
    EXPECT_FALSE(autoStart.isVisible());
}

TEST_F(TimeResolvedTab, TheWindowIsKeptAtEveryStartAndOnDestruction)
{
    const auto stored = [](const char* key) {
        QSettings store;
        store.beginGroup(QStringLiteral("Settings"));
        return store.value(QLatin1String(key));
    };
    // With the stored group cleared, a fresh tab shows these defaults: 0 to 100 in steps of 10,
    // 100 averages, no level, 100 kHz and the internal trigger.
    EXPECT_EQ(controls().startTime->text(), QStringLiteral("0"));
    EXPECT_EQ(controls().endTime->text(), QStringLiteral("100"));
    EXPECT_EQ(controls().stepTime->text(), QStringLiteral("10"));
    EXPECT_EQ(controls().averages->text(), QStringLiteral("100"));
    EXPECT_EQ(controls().level->text(), QString());
    EXPECT_EQ(controls().pulseFrequency->text(), QStringLiteral("100"));
    EXPECT_TRUE(controls().internalTrigger->isChecked());

    bind();
    controls().startTime->setText(QStringLiteral("-4"));
    controls().level->setText(QStringLiteral("22"));
    tab->form().startScan->click();
    // A Start writes the window at once, so these entries are stored before any destruction.
    EXPECT_EQ(stored("m_startTime").toString(), QStringLiteral("-4"));
    EXPECT_EQ(stored("m_levelValue").toString(), QStringLiteral("22"));
    tab->form().stopScan->click();

    // These edits come after the last Start, so only the destructor at the reset below can store
    // them.
    controls().endTime->setText(QStringLiteral("40"));
    controls().stepTime->setText(QStringLiteral("3"));
    controls().averages->setText(QStringLiteral("50"));
    controls().pulseFrequency->setText(QStringLiteral("2.5"));
    controls().externalTrigger->click();
    // Destroying the tab writes every entry. The frequency text goes under m_pulseTime, and the
    // trigger choice is stored as a bool and compared as text.
    tab.reset();
    const struct {
        const char* key;
        QVariant value;
    } written[] = {{"m_startTime", QStringLiteral("-4")},
                   {"m_endTime", QStringLiteral("40")},
                   {"m_stepTime", QStringLiteral("3")},
                   {"m_averages", QStringLiteral("50")},
                   {"m_levelValue", QStringLiteral("22")},
                   {"m_pulseTime", QStringLiteral("2.5")},
                   {"m_internalTrigger", false}};
    for (const auto& entry : written)
        EXPECT_EQ(stored(entry.key).toString(), entry.value.toString()) << entry.key;

    // A new tab reads the stored entries back, including the external trigger, which again
    // disables the level.
    tab = std::make_unique<timeResolvedScanTab>(&settings);
    EXPECT_EQ(controls().startTime->text(), QStringLiteral("-4"));
    EXPECT_EQ(controls().endTime->text(), QStringLiteral("40"));
    EXPECT_EQ(controls().pulseFrequency->text(), QStringLiteral("2.5"));
    EXPECT_TRUE(controls().externalTrigger->isChecked());
    EXPECT_FALSE(controls().level->isEnabled());
}

TEST_F(TimeResolvedTab, EveryEditShowsTheLongestNumberItsRangeAllows)
{
    tab->resize(1400, 900);
    tab->show();
    bind();
    // The setups run in order on one tab, each starting from the state the last one left. The
    // final setup types 0 kHz, which is corrected to the lowest frequency and gives the largest
    // internal limit, 200000.
    const struct {
        const char* setUp;
        std::function<void()> run;
    } ranges[] = {
        {"as built", [] {}},
        {"the external trigger", [&] { controls().externalTrigger->click(); }},
        {"the internal trigger at the lowest pulse frequency",
         [&] {
             controls().internalTrigger->click();
             setFrequency(QStringLiteral("0"));
         }},
    };
    const QList<QLineEdit*> edits{controls().startTime, controls().endTime, controls().stepTime,
                                  controls().averages,  controls().level,   controls().pulseFrequency};
    for (const auto& range : ranges) {
        range.run();
        for (QLineEdit* edit : edits) {
            const Range accepted = rangeOf(*edit);
            const auto* decimal = qobject_cast<const QDoubleValidator*>(edit->validator());
            // Integer validators have no decimals. Decimal ones pad the text to their allowed
            // places, so a top of 200000 with two decimals is written as 200000.00, the longest
            // text that end allows.
            const int decimals = decimal ? decimal->decimals() : 0;
            for (double end : {accepted.bottom, accepted.top}) {
                const QString longest = QString::number(end, 'f', decimals);
                edit->setText(longest);
                EXPECT_TRUE(QTest::qWaitFor([&] { return editroom::showsWhole(*edit); }, 5000))
                    << longest.toStdString() << " in " << edit->width() << " px with " << range.setUp;
            }
        }
    }
}

} // namespace
