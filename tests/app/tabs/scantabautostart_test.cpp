// The acquisition tab's threshold-triggered scans: what the tab hands the
// sensor from the auto-start dialog's values, its autosave target, the first
// curves and the controls, started by the user or on the tab's own.

#include "app/dialogs/autosaveinputdialog.h"
#include "app/dialogs/autostartdialog.h"
#include "app/dialogs/displaysettings.h"
#include "app/tabs/timetrendscantab.h"

#include "app/qstringprinter.h"
#include "scans/basescan.h"
#include "scans/cwscan.h"
#include "scans/scanhandler.h"
#include "support/fakesensor.h"
#include "support/messageboxanswer.h"
#include "ui_scantab.h"
#include "views/barchart.h"
#include "views/curverecord.h"
#include "views/smithchartdialog.h"
#include "views/waveform.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>

namespace {

// While it lives, runs `answer` once on the first modal dialog of type T
// that opens; a stand-in for the user.
template <typename T> class AnswerNext
{
public:
    // Polls every 10 ms for the active modal widget; the timer keeps firing inside the modal
    // dialog's own event loop, so the answer runs while the code under test is still blocked in
    // that dialog.
    explicit AnswerNext(std::function<void(T*)> answer)
    {
        // The lambda holds `this`, so the helper must stay at one address while it lives, which is
        // why copying is deleted below.
        QObject::connect(&m_poll, &QTimer::timeout, [this, answer] {
            // qobject_cast yields null when no modal widget is open or it is a dialog of another
            // type, so those are passed over and polling goes on.
            auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            // Polling stops before the answer runs, so a later dialog of the same type is left
            // alone: each helper answers once.
            m_poll.stop();
            seen = true;
            answer(dialog);
        });
        m_poll.start(10);
    }
    AnswerNext(const AnswerNext&) = delete;
    AnswerNext& operator=(const AnswerNext&) = delete;

    // Lets a test tell a dialog that never opened from one that was answered.
    bool seen = false;

private:
    QTimer m_poll;
};

// Stands in for the user accepting the auto-start dialog. It must be built before the click that
// opens the dialog, so its timer is already running when the dialog's modal loop starts.
struct PressOk : AnswerNext<autoStartDialog> {
    // frequency: the entry chosen in the dialog's frequency list, or none.
    explicit PressOk(int frequency = -1)
        : AnswerNext([frequency](autoStartDialog* dialog) {
            // With the default of -1 the dialog keeps the frequency entry it loaded; 0 or more
            // picks that row of frequencyBox.
            if (frequency >= 0)
                dialog->findChild<QComboBox*>(QStringLiteral("frequencyBox"))->setCurrentIndex(frequency);
            dialog->findChild<QPushButton*>(QStringLiteral("okButton"))->click();
        })
    {
    }
};

// Fills the dialog's folder and name fields and then closes it with `result` through done(),
// without pressing a button. The fields are filled even for Rejected, so a test can check that a
// rejected dialog's text is not taken.
struct AnswerAutosave : AnswerNext<autosaveInputDialog> {
    AnswerAutosave(const QString& folder, const QString& name, QDialog::DialogCode result)
        : AnswerNext([=](autosaveInputDialog* dialog) {
            dialog->findChild<QLineEdit*>(QStringLiteral("folder"))->setText(folder);
            dialog->findChild<QLineEdit*>(QStringLiteral("name"))->setText(name);
            dialog->done(result);
        })
    {
    }
};

// The auto-start choices stored for a sensor, as the dialog keeps them.
struct StoredChoices {
    // The defaults give a start on Current above 2.5 and a stop on Power at 7.25. Tests change
    // single fields before storing.
    int startChoice = 1; // "Current"
    QString startThreshold = QStringLiteral("2.500");
    int stopCondition = 1; // "Stop Threshold"
    int stopChoice = 2;    // "Power"
    QString stopThreshold = QStringLiteral("7.250");
    double scanDuration = 12.5;
    QString preDuration = QStringLiteral("3");
    QString postDuration = QStringLiteral("4");
    bool continueMonitoring = false;

    // Writes under a group named after the sensor's serial number. It must run before the dialog
    // opens, because the dialog reads these keys when it is built.
    void store(const QString& group) const
    {
        QSettings settings;
        settings.beginGroup(group);
        settings.setValue(QStringLiteral("startparameterindex"), startChoice);
        settings.setValue(QStringLiteral("startthresholdvalue"), startThreshold);
        settings.setValue(QStringLiteral("stopcondition"), stopCondition);
        settings.setValue(QStringLiteral("stopparameterindex"), stopChoice);
        settings.setValue(QStringLiteral("stopthresholdvalue"), stopThreshold);
        settings.setValue(QStringLiteral("scanduration"), scanDuration);
        settings.setValue(QStringLiteral("preduration"), preDuration);
        settings.setValue(QStringLiteral("postduration"), postDuration);
        settings.setValue(QStringLiteral("continuemonitoring"), continueMonitoring);
    }
};

// What a triggered scan was configured with, in the order the dialog hands
// its values on.
struct TriggerValues {
    // The members come in the order the auto-start dialog hands its values to the scan, so a brace
    // list in a test reads in that order.
    int startParameter;
    double startLevel;
    bool startAbove;
    int stopParameter;
    double stopLevel;
    bool stopAbove;
    double preDuration;
    double postDuration;
    double eventDuration;
    bool continueMonitoring;
    int frequencyIndex;

    static TriggerValues of(const BaseScan& scan)
    {
        // Reads the values the tab copied into the scan.
        return {scan.startParameter, scan.startLevel,         scan.startAbove,    scan.stopParameter,
                scan.stopLevel,      scan.stopAbove,          scan.preDuration,   scan.postDuration,
                scan.eventDuration,  scan.continueMonitoring, scan.frequencyIndex};
    }
    static TriggerValues of(const autoStartDialog& dialog)
    {
        // Reads the same values from the dialog's getters, in the same order, so a scan and a
        // dialog can be compared member by member.
        return {dialog.startParameterIndex(), dialog.startThreshold(), dialog.startOver(),
                dialog.stopParameterIndex(),  dialog.stopThreshold(),  dialog.stopOver(),
                dialog.preDuration(),         dialog.postDuration(),   dialog.scanDuration(),
                dialog.continueMonitoring(),  dialog.frequencyIndex()};
    }
    bool operator==(const TriggerValues& o) const
    {
        // Every member, the doubles included, is compared exactly.
        return startParameter == o.startParameter && startLevel == o.startLevel &&
               startAbove == o.startAbove && stopParameter == o.stopParameter && stopLevel == o.stopLevel &&
               stopAbove == o.stopAbove && preDuration == o.preDuration && postDuration == o.postDuration &&
               eventDuration == o.eventDuration && continueMonitoring == o.continueMonitoring &&
               frequencyIndex == o.frequencyIndex;
    }
};

// googletest finds this overload through argument-dependent lookup and uses it to print both sides
// of a failed EXPECT_EQ.
void PrintTo(const TriggerValues& v, std::ostream* os)
{
    *os << "{" << v.startParameter << ", " << v.startLevel << ", " << v.startAbove << ", " << v.stopParameter
        << ", " << v.stopLevel << ", " << v.stopAbove << ", " << v.preDuration << ", " << v.postDuration
        << ", " << v.eventDuration << ", " << v.continueMonitoring << ", " << v.frequencyIndex << "}";
}

class ScanTabAutoStart : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Clears the stored choices, so none from an earlier test reach a dialog in this one.
        QSettings().clear();
        tab = std::make_unique<timeTrendScanTab>(&settings);
        // Autosave is on with a folder and pattern from the start, so an automatic start asks
        // nothing about autosave unless a test turns it off again.
        tab->setAutosaveConfig(true, QStringLiteral("/data/events/"), QStringLiteral("event_<serial>"));
    }

    void TearDown() override
    {
        // The tab goes first, before the scans it may still refer to. The current scan is deleted
        // only when it is not also the pending one, so the same object is not deleted twice.
        tab.reset();
        for (FakeSensor* sensor : {&usb, &other}) {
            if (sensor->currentScan() && sensor->currentScan() != sensor->pendingScan())
                delete sensor->currentScan();
            sensor->setCurrentScan(nullptr);
            delete sensor->pendingScan();
        }
    }

    // Hands the tab a sensor list, as the sensor handler does when sensors come or go.
    void show(QList<QuvixSensor*> sensors) { tab->updateSensorList(sensors); }

    void autoStart(QuvixSensor* sensor)
    {
        // Calls the tab's newAutoStart slot by name, as an automatic start would, with no dialog
        // click. DirectConnection makes it finish before the call returns, and the assert fails if
        // no such invokable method takes a sensor pointer.
        ASSERT_TRUE(QMetaObject::invokeMethod(tab.get(), "newAutoStart", Qt::DirectConnection,
                                              Q_ARG(QuvixSensor*, sensor)));
    }

    BaseScan* queuedScan(FakeSensor& sensor) const
    {
        // Returns the scan of the latest queued entry, or null when nothing was queued.
        return sensor.queued.isEmpty() ? nullptr : sensor.queued.last().scan;
    }

    DisplaySettings settings;
    // Two frequencies, both enabled, so the tab shows two frequency buttons for this sensor.
    FakeSensor usb{{13.56, 2.0}, {1, 1}};
    // A single frequency, so the only button this sensor gets is labelled 27.12 MHz.
    FakeSensor other{{27.12}, {1}};
    std::unique_ptr<timeTrendScanTab> tab;
};

TEST_F(ScanTabAutoStart, AcceptedDialogQueuesATriggeredScanWithItsValuesInOrder)
{
    StoredChoices stored;
    stored.store(QStringLiteral("A123"));
    show({&usb});
    tab->form().waferLot->setText(QStringLiteral("LOT-7"));
    tab->form().waferNumber->setText(QStringLiteral("W12"));
    tab->form().ifResistance->setText(QStringLiteral("2.5"));
    tab->form().ifVoltDrop->setText(QStringLiteral("0.75"));
    tab->form().ifEArea->setText(QStringLiteral("4"));

    // Nothing is passed, so the dialog keeps frequency entry 0.
    PressOk ok;
    tab->form().autostartAdvanced->click();
    EXPECT_TRUE(ok.seen);

    ASSERT_EQ(usb.queued.size(), 1);
    BaseScan* scan = queuedScan(usb);
    ASSERT_TRUE(usb.queued.last().triggerRecording);
    // The stored values traced through: start index 1, "2.500" read as 2.5 and crossed upwards;
    // stop index 5 at "7.250", that is 7.25, crossed downwards. Pre and post durations 3 and 4
    // come from "3" and "4". The event duration is 0 because the stop condition is a threshold,
    // not a duration.
    const TriggerValues expected{1, 2.5, true, 5, 7.25, false, 3.0, 4.0, 0.0, false, 0};
    EXPECT_EQ(TriggerValues::of(*scan), expected);
    // A fresh dialog loads the same stored choices, so its getters must report exactly what the
    // scan was given.
    autoStartDialog again(&usb);
    EXPECT_EQ(TriggerValues::of(*scan), TriggerValues::of(again));
    EXPECT_EQ(usb.queued.last().autosaveSettings, &settings);
    EXPECT_NE(qobject_cast<CWScan*>(scan), nullptr);
    // No report rate, duration or energy reset of the sensor: the trigger
    // decides when the scan records.
    EXPECT_FALSE(usb.calls.join(',').contains(QStringLiteral("rate")));
    // The queued entry is not a timed scan.
    EXPECT_FALSE(usb.queued.last().timed);

    EXPECT_TRUE(usb.queued.last().autosaveEnabled);
    EXPECT_EQ(usb.queued.last().autosaveFolder, QStringLiteral("/data/events/"));
    EXPECT_EQ(usb.queued.last().autosavePattern, QStringLiteral("event_<serial>"));
    EXPECT_EQ(scan->waferLot, QStringLiteral("LOT-7"));
    EXPECT_EQ(scan->waferNumber, QStringLiteral("W12"));
    EXPECT_EQ(scan->seriesResistance, 2.5);
    EXPECT_EQ(scan->voltageDrop, 0.75);
    EXPECT_EQ(scan->electrodeArea, 4.0);

    // From here on the tab treats the triggered scan as its running scan and locks every control
    // that could start or change a scan, leaving only Stop.
    EXPECT_EQ(tab->currentScan(), scan);
    EXPECT_TRUE(tab->getCurScan());
    EXPECT_FALSE(tab->form().startScan->isEnabled());
    EXPECT_FALSE(tab->form().autostartAdvanced->isEnabled());
    EXPECT_FALSE(tab->form().resetEnergyBtn->isEnabled());
    EXPECT_TRUE(tab->form().stopScan->isEnabled());
    // The harmonic selectors are locked too. The frequency selector is checked only when the tab
    // has one.
    for (QComboBox* combo : tab->harmonicCombos())
        EXPECT_FALSE(combo->isEnabled());
    if (tab->frequencyCombo()) {
        EXPECT_FALSE(tab->frequencyCombo()->isEnabled());
    }

    // The scan's recording signals and errors reach the tab.
    emit scan->acquisitionStarted();
    EXPECT_EQ(tab->barChart().scans(), QList<BaseScan*>{scan});
    // Only after the scan itself is stopped does the stopped signal give the controls back.
    scan->stop();
    emit scan->acquisitionStopped();
    EXPECT_TRUE(tab->form().startScan->isEnabled());
    EXPECT_FALSE(tab->form().stopScan->isEnabled());
}

TEST_F(ScanTabAutoStart, StopByDurationHandsTheDurationOn)
{
    StoredChoices stored;
    // Stopping by duration hands the stored 12.5 on as the event duration, in place of the 0 seen
    // with a stop threshold.
    stored.stopCondition = 0; // "Duration"
    stored.continueMonitoring = true;
    stored.store(QStringLiteral("A123"));
    show({&usb});
    PressOk ok;
    tab->form().autostartAdvanced->click();
    ASSERT_EQ(usb.queued.size(), 1);
    const TriggerValues expected{1, 2.5, true, 5, 7.25, false, 3.0, 4.0, 12.5, true, 0};
    EXPECT_EQ(TriggerValues::of(*queuedScan(usb)), expected);
}

TEST_F(ScanTabAutoStart, CancelledDialogStartsNothing)
{
    show({&usb});
    // Cancel is answered through the dialog's own button, so the tab sees a rejected dialog.
    AnswerNext<autoStartDialog> cancel([](autoStartDialog* dialog) {
        dialog->findChild<QPushButton*>(QStringLiteral("cancelButton"))->click();
    });
    tab->form().autostartAdvanced->click();
    EXPECT_TRUE(cancel.seen);
    EXPECT_TRUE(usb.queued.isEmpty());
    EXPECT_TRUE(tab->form().startScan->isEnabled());
    EXPECT_FALSE(tab->getCurScan());
}

TEST_F(ScanTabAutoStart, AutomaticStartOnAnotherSensorSwitchesTheTab)
{
    other.setSerialNumber(QStringLiteral("B-2"));
    StoredChoices stored;
    stored.store(QStringLiteral("B-2"));
    show({&usb, &other});
    // usb is listed first and becomes the active sensor.
    ASSERT_EQ(tab->activeSensor(), &usb);

    autoStart(&other);

    EXPECT_EQ(tab->activeSensor(), &other);
    EXPECT_EQ(tab->form().sensorList->currentText(), QStringLiteral("B-2"));
    EXPECT_EQ(tab->form().sensorList->currentData().value<QuvixSensor*>(), &other);
    EXPECT_TRUE(usb.queued.isEmpty());
    ASSERT_EQ(other.queued.size(), 1);
    EXPECT_TRUE(other.queued.last().triggerRecording);
    const TriggerValues expected{1, 2.5, true, 5, 7.25, false, 3.0, 4.0, 0.0, false, 0};
    EXPECT_EQ(TriggerValues::of(*queuedScan(other)), expected);
    // The tab has switched to the other sensor's single button, id 0, whose label comes from that
    // sensor's 27.12 frequency.
    EXPECT_EQ(tab->frequencyButtons().checkedId(), 0);
    EXPECT_EQ(tab->frequencyButtons().checkedButton()->text(), QStringLiteral("27.12 MHz"));
}

struct AutosaveCase {
    const char* name;
    QDialog::DialogCode answer;
    const char* folder;
    const char* title;
};

// Each case starts with autosave off and checks what an automatic start makes of it.
class AutosaveOff : public ScanTabAutoStart, public ::testing::WithParamInterface<AutosaveCase>
{
};

TEST_P(AutosaveOff, TheBoxIsCheckedAndTheScanAutosaves)
{
    // Autosave off, with a preset folder and title that a rejected dialog leaves in place.
    tab->setAutosaveConfig(false, QStringLiteral("/data/preset/"), QStringLiteral("preset_<date>"));
    show({&usb});
    AnswerAutosave answer(QStringLiteral("/data/chosen/"), QStringLiteral("chosen_<serial>"),
                          GetParam().answer);
    // An automatic start with autosave off asks for a target. Either answer leaves the box
    // checked; only an accepted answer replaces the preset folder and title.
    autoStart(&usb);

    EXPECT_TRUE(answer.seen);
    EXPECT_TRUE(tab->form().autosave->isChecked());
    EXPECT_EQ(tab->autosaveFolder(), QString::fromLatin1(GetParam().folder));
    EXPECT_EQ(tab->autosaveTitle(), QString::fromLatin1(GetParam().title));
    ASSERT_EQ(usb.queued.size(), 1);
    EXPECT_TRUE(usb.queued.last().autosaveEnabled);
    EXPECT_EQ(usb.queued.last().autosaveFolder, QString::fromLatin1(GetParam().folder));
    EXPECT_EQ(usb.queued.last().autosavePattern, QString::fromLatin1(GetParam().title));
}

// Each case is named after its `name` member.
INSTANTIATE_TEST_SUITE_P(
    ScanTabAutoStart, AutosaveOff,
    ::testing::Values(AutosaveCase{"Accepted", QDialog::Accepted, "/data/chosen/", "chosen_<serial>"},
                      AutosaveCase{"Cancelled", QDialog::Rejected, "/data/preset/", "preset_<date>"}),
    [](const ::testing::TestParamInfo<AutosaveCase>& info) { return std::string(info.param.name); });

TEST_F(ScanTabAutoStart, AutosaveAlreadyOnAsksNothing)
{
    show({&usb});
    // If the dialog opened, this answer would reject it; `seen` staying false shows it never
    // opened.
    AnswerAutosave answer(QString(), QString(), QDialog::Rejected);
    autoStart(&usb);
    EXPECT_FALSE(answer.seen);
    EXPECT_TRUE(tab->form().autosave->isChecked());
    ASSERT_EQ(usb.queued.size(), 1);
}

struct CurveCase {
    const char* name;
    int startChoice;
    int stopChoice;
    bool curveBefore;
    // The curve types the tab is expected to show after the start, in order.
    QList<valueType> expected;
};

class FirstCurves : public ScanTabAutoStart, public ::testing::WithParamInterface<CurveCase>
{
};

TEST_P(FirstCurves, ShowWhatTheTriggerWatches)
{
    StoredChoices stored;
    stored.startChoice = GetParam().startChoice;
    stored.stopChoice = GetParam().stopChoice;
    stored.store(QStringLiteral("A123"));
    show({&usb});
    // A curve already chosen by the user before the start.
    if (GetParam().curveBefore)
        tab->curveDisplayControl(true, StandingWaveRatio, 0, 0);
    autoStart(&usb);
    ASSERT_EQ(usb.queued.size(), 1);

    QList<valueType> types;
    // Every first curve is drawn for harmonic 0 and frequency 0 of the started sensor.
    for (const CurveRecord* record : tab->curves()) {
        types.append(record->type);
        EXPECT_EQ(record->harmonic, 0);
        EXPECT_EQ(record->frequency, 0);
        EXPECT_EQ(record->sensor, &usb);
    }
    EXPECT_EQ(types, GetParam().expected);
}

// Choices 2 and 2 both watch Power, so one curve is shown. Choices 0 and 1 give a Voltage and a
// Current curve. An earlier Standing Wave Ratio curve is kept, and no trigger curves are added.
INSTANTIATE_TEST_SUITE_P(
    ScanTabAutoStart, FirstCurves,
    ::testing::Values(CurveCase{"EqualParametersOneCurve", 2, 2, false, {Power}},
                      CurveCase{"DifferentParametersTwoCurves", 0, 1, false, {Voltage, Current}},
                      CurveCase{"ChosenCurvesStay", 0, 1, true, {StandingWaveRatio}}),
    [](const ::testing::TestParamInfo<CurveCase>& info) { return std::string(info.param.name); });

TEST_F(ScanTabAutoStart, AFrequencyChoiceTheButtonsLackWatchesTheFirst)
{
    // Bound with one enabled frequency; a second one is enabled elsewhere
    // before the dialog opens, so it offers a choice the tab has no button
    // for.
    usb.setSelectionDirectly({1, 0});
    // The tab builds its buttons from the selection at this point: one button.
    show({&usb});
    ASSERT_EQ(tab->frequencyButtons().buttons().size(), 1);
    // The second frequency is switched on in the sensor only, so the tab still has one button.
    usb.setSelectionDirectly({1, 1});
    tab->dispFrequencyChanged(5);

    // Picks entry 1, the frequency that has no button in the tab.
    PressOk ok(1);
    tab->form().autostartAdvanced->click();
    ASSERT_TRUE(ok.seen);

    ASSERT_EQ(usb.queued.size(), 1);
    // The scan, the checked button and the first curve all fall back to entry 0.
    EXPECT_EQ(queuedScan(usb)->frequencyIndex, 0);
    EXPECT_EQ(tab->frequencyButtons().checkedId(), 0);
    ASSERT_FALSE(tab->curves().isEmpty());
    EXPECT_EQ(tab->curves().first()->frequency, 0);
}

TEST_F(ScanTabAutoStart, ASecondFrequencyChoiceIsWatchedAndShown)
{
    show({&usb});
    // Both frequencies are enabled, so entry 1 has a button and is kept as chosen.
    ASSERT_EQ(tab->frequencyButtons().buttons().size(), 2);
    PressOk ok(1);
    tab->form().autostartAdvanced->click();
    ASSERT_TRUE(ok.seen);
    ASSERT_EQ(usb.queued.size(), 1);
    EXPECT_EQ(queuedScan(usb)->frequencyIndex, 1);
    EXPECT_EQ(tab->frequencyButtons().checkedId(), 1);
    ASSERT_FALSE(tab->curves().isEmpty());
    EXPECT_EQ(tab->curves().first()->frequency, 1);
}

TEST_F(ScanTabAutoStart, NoEnabledFrequencyStartsNothing)
{
    // No frequency is enabled, so the tab has no buttons at all.
    usb.setSelectionDirectly({0, 0});
    show({&usb});
    ASSERT_TRUE(tab->frequencyButtons().buttons().isEmpty());

    {
        // Answers exactly one message box with Ok and records it. The block ends its life before
        // the automatic start below.
        MessageBoxAnswers answers({QMessageBox::Ok});
        tab->form().autostartAdvanced->click();
        ASSERT_EQ(answers.seen().size(), 1);
        EXPECT_EQ(answers.seen().first().icon, QMessageBox::Warning);
    }
    // An automatic start must open no box, since nobody is there to answer it.
    autoStart(&usb); // no one to ask: a log line only
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    EXPECT_TRUE(usb.queued.isEmpty());
    EXPECT_FALSE(tab->getCurScan());
    EXPECT_EQ(tab->currentScan(), nullptr);
    // A refused start leaves the tab idle: Start enabled, Stop disabled, no curves.
    EXPECT_TRUE(tab->form().startScan->isEnabled());
    EXPECT_FALSE(tab->form().stopScan->isEnabled());
    EXPECT_TRUE(tab->curves().isEmpty());
}

TEST_F(ScanTabAutoStart, AFinishedRecordingStopsTheTabAndOneGoingOnDoesNot)
{
    show({&usb});
    autoStart(&usb);
    // The test takes the scan and makes it current itself, as the acquisition loop would.
    BaseScan* scan = usb.takePendingScan();
    ASSERT_NE(scan, nullptr);
    usb.setCurrentScan(scan);
    // Counts configUpdated from here on. The recording start and the two stop signals below add up
    // to three.
    QSignalSpy updates(&usb, &QuvixSensor::configUpdated);

    emit scan->acquisitionStarted();
    // The started recording is handed to the Smith chart and the waveform views as well.
    EXPECT_EQ(tab->smithDialog().scans(), QList<BaseScan*>{scan});
    EXPECT_EQ(tab->waveWindow().scans(), QList<BaseScan*>{scan});
    // The scan is not stopped, so the tab keeps it running and Stop stays enabled.
    emit scan->acquisitionStopped(); // waits for the next event
    EXPECT_TRUE(tab->form().stopScan->isEnabled());
    EXPECT_FALSE(tab->form().startScan->isEnabled());

    // Once the scan is stopped, the same signal ends the tab's scan.
    scan->stop();
    emit scan->acquisitionStopped();
    EXPECT_FALSE(tab->form().stopScan->isEnabled());
    EXPECT_TRUE(tab->form().startScan->isEnabled());
    EXPECT_FALSE(tab->getCurScan());
    EXPECT_EQ(updates.size(), 3);
}

// Stop while the recording waits for its next event ends the waiting and
// leaves nothing to save; Stop during an event leaves that event.
TEST_F(ScanTabAutoStart, SaveIsOfferedOnlyForAnEventTheStopCutShort)
{
    struct Case {
        const char* name;
        bool inEvent;
    };
    show({&usb});
    for (const Case& c : {Case{"waiting", false}, Case{"recording", true}}) {
        SCOPED_TRACE(c.name);
        autoStart(&usb);
        // The unique_ptr deletes each round's scan at the end of that round.
        std::unique_ptr<BaseScan> scan(usb.takePendingScan());
        ASSERT_NE(scan, nullptr);
        usb.setCurrentScan(scan.get());
        // True means the recording is between events, false that an event is being recorded.
        scan->waitingForTrigger = !c.inEvent;
        tab->form().stopScan->click();
        // The current scan is cleared before the unique_ptr deletes the scan, so TearDown does not
        // delete it a second time.
        usb.setCurrentScan(nullptr);
        EXPECT_TRUE(scan->isFinished());
        EXPECT_TRUE(tab->form().startScan->isEnabled());
        // Save is enabled only when Stop cut an event short.
        EXPECT_EQ(tab->form().saveScan->isEnabled(), c.inEvent);
    }
}

TEST_F(ScanTabAutoStart, TheCompletionOfAReplacedScanLeavesTheTriggeredScanRunning)
{
    show({&usb});
    // The user's own scan on the same sensor, made current as if it were running.
    tab->form().startScan->click();
    BaseScan* plain = usb.takePendingScan();
    ASSERT_NE(plain, nullptr);
    usb.setCurrentScan(plain);

    autoStart(&usb);
    BaseScan* triggered = usb.takePendingScan();
    ASSERT_NE(triggered, nullptr);
    ASSERT_TRUE(triggered->triggerRecording);
    // The loop ends the preempted scan and starts the triggered one. The
    // test keeps the scans, so the registry does not hear of it.
    usb.setCurrentScan(triggered);
    // With ScanHandler cut off from the signal, only the tab reacts to the completion; the test
    // deletes the plain scan itself at the end.
    QObject::disconnect(&usb, &QuvixSensor::ScanComplete, ScanHandler::getInstance(), nullptr);
    emit usb.ScanComplete(plain);

    // The completion of the replaced scan must not end or displace the triggered one.
    EXPECT_FALSE(triggered->isFinished());
    EXPECT_EQ(tab->currentScan(), triggered);
    EXPECT_TRUE(tab->form().stopScan->isEnabled());
    delete plain;
}

// The tab records the user's scan on one sensor when a sensor marked for
// auto-start comes back: the tab stays with the user's scan, and the new
// recording is drawn and has its own Stop once its sensor is chosen.
TEST_F(ScanTabAutoStart, AReturningSensorRecordsBesideTheUsersScanWithoutTakingTheTab)
{
    other.setSerialNumber(QStringLiteral("B-2"));
    // Stored choices for the returning sensor, so its auto-start has values to use.
    StoredChoices().store(QStringLiteral("B-2"));
    show({&usb});
    tab->form().startScan->click();
    std::unique_ptr<BaseScan> ownScan(usb.takePendingScan());
    ASSERT_NE(ownScan, nullptr);
    usb.setCurrentScan(ownScan.get());

    // As the sensor handler announces a sensor that returns: listed first,
    // then its auto-start.
    show({&other, &usb});
    autoStart(&other);

    Ui_scanTab& form = tab->form();
    // The automatic start did not switch the tab, because the user's scan is running on usb.
    EXPECT_EQ(tab->activeSensor(), &usb);
    EXPECT_EQ(form.sensorList->currentData().value<QuvixSensor*>(), &usb);
    EXPECT_EQ(tab->currentScan(), ownScan.get());
    EXPECT_TRUE(form.stopScan->isEnabled());
    EXPECT_FALSE(form.startScan->isEnabled());
    BaseScan* triggered = other.takePendingScan();
    ASSERT_NE(triggered, nullptr);
    ASSERT_TRUE(triggered->triggerRecording);
    other.setCurrentScan(triggered);
    // The new recording still gets a curve of its own.
    EXPECT_TRUE(std::any_of(tab->curves().cbegin(), tab->curves().cend(),
                            [&](const CurveRecord* record) { return record->sensor == &other; }));

    // Each sensor chosen shows its own recording's Stop, which ends that one.
    for (auto [sensor, scan] : {std::pair<QuvixSensor*, BaseScan*>{&other, triggered},
                                std::pair<QuvixSensor*, BaseScan*>{&usb, ownScan.get()}}) {
        SCOPED_TRACE(sensor->serialNumber().toStdString());
        // The sensor is chosen in the list by its stored pointer, as a user's pick would do.
        form.sensorList->setCurrentIndex(form.sensorList->findData(QVariant::fromValue(sensor)));
        ASSERT_EQ(tab->activeSensor(), sensor);
        EXPECT_EQ(tab->currentScan(), scan);
        EXPECT_TRUE(form.stopScan->isEnabled());
        EXPECT_FALSE(form.startScan->isEnabled());
        // Stop ends only the chosen sensor's recording, and that sensor's Stop then goes grey.
        form.stopScan->click();
        EXPECT_TRUE(scan->isFinished());
        EXPECT_FALSE(form.stopScan->isEnabled());
    }
    // usb's current scan is cleared, so TearDown leaves ownScan to its unique_ptr.
    usb.setCurrentScan(nullptr);
}

} // namespace
