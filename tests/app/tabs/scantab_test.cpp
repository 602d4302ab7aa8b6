// The time-trend tab with fake sensors: binding a sensor to the controls,
// the sensor configuration, starting and stopping scans, scan errors and
// saving the current scan.

#include "app/dialogs/displaysettings.h"
#include "app/files/filetaskqueue.h"
#include "app/qstringprinter.h"
#include "app/tabs/pulsetrendscantab.h"
#include "app/tabs/timeresolvedscantab.h"
#include "app/tabs/timetrendscantab.h"

#include "scans/cwscan.h"
#include "scans/processvalues.h"
#include "scans/scanfiletask.h"
#include "scans/scanhandler.h"
#include "support/fakesensor.h"
#include "support/heldfile.h"
#include "support/messageboxanswer.h"
#include "support/sanitizedbuild.h"
#include "support/scanfactory.h"
#include "support/scriptedquestions.h"
#include "ui_scantab.h"
#include "views/sampleratewidget.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace {

class ScanTab : public ::testing::Test
{
protected:
    void TearDown() override
    {
        tab.reset();
        for (FakeSensor* sensor : {&usb, &other}) {
            delete sensor->pendingScan();
            sensor->setCurrentScan(nullptr);
        }
        // A scan replaced in the queue is deleted by a call posted to the
        // application; nothing else runs the event loop after the test.
        QCoreApplication::sendPostedEvents();
    }

    void bind(FakeSensor& sensor)
    {
        QList<QuvixSensor*> sensors{&sensor};
        tab->updateSensorList(sensors);
    }

    // The tab's scan of `samples` samples on `usb`, stopped.
    BaseScan* stoppedScan(int samples)
    {
        bind(usb);
        tab->form().startScan->click();
        BaseScan* scan = tab->currentScan();
        if (scan)
            scantest::fill(*scan, usb, samples);
        tab->form().stopScan->click();
        return scan;
    }

    // The tab's scan of `samples` samples on `usb`, stopped, whose Save File
    // writes through `fileQueue` as through the window's file work.
    BaseScan* stoppedScanSavedInTurn(int samples)
    {
        applicationVersionString = QStringLiteral("Quvix 2.8.0");
        tab->setFileTasks(&fileQueue);
        return stoppedScan(samples);
    }

    int rateEntries() const { return static_cast<QComboBox*>(tab->rateSelector().part(0))->count(); }

    DisplaySettings settings;
    FakeSensor usb{{13.56, 2.0}, {1, 0}};
    FakeSensor other{{13.56}, {1}};
    std::unique_ptr<timeTrendScanTab> tab = std::make_unique<timeTrendScanTab>(&settings);
    QWidget fileQueueWindow;
    FileTaskQueue fileQueue{&fileQueueWindow};
};

TEST_F(ScanTab, AnEmptyListLeavesNoSensorAndTheScanButtonsOff)
{
    bind(usb);
    QList<QuvixSensor*> none;
    tab->updateSensorList(none);
    Ui_scanTab& form = tab->form();
    EXPECT_EQ(tab->activeSensor(), nullptr);
    for (QWidget* button :
         {static_cast<QWidget*>(form.startScan), static_cast<QWidget*>(form.stopScan),
          static_cast<QWidget*>(form.autostartAdvanced), static_cast<QWidget*>(form.resetEnergyBtn)})
        EXPECT_FALSE(button->isEnabled()) << button->objectName().toStdString();
    EXPECT_FALSE(tab->isControlPanelExpanded());
}

TEST_F(ScanTab, FirmwareAndConnectionChooseThePulseSwitchAndTheRateList)
{
    struct Case {
        int kind;
        int major;
        int minor;
        bool pulse;
        int entries;
    };
    const Case cases[] = {{0, 5, 11, false, 6},
                          {0, 5, 12, true, 10},
                          {0, 6, 0, true, 10},
                          {1, 5, 0, false, 5},
                          {1, 5, 12, true, 5}};
    tab->show();
    for (const Case& c : cases) {
        usb.setConnectionKind(c.kind);
        usb.setFirmware(QStringLiteral("v%1.%2").arg(c.major).arg(c.minor), c.major, c.minor);
        bind(usb);
        const QString label = QStringLiteral("kind %1 firmware %2.%3").arg(c.kind).arg(c.major).arg(c.minor);
        EXPECT_EQ(tab->activeSensor(), &usb) << label.toStdString();
        EXPECT_EQ(tab->form().enablePulse->isVisible(), c.pulse) << label.toStdString();
        EXPECT_EQ(rateEntries(), c.entries) << label.toStdString();
    }
}

// Pulse Mode switches the sensor's pulse monitoring, which the sensor needs
// to report the pulse period and on time; the box shows the bound sensor's
// mode, on or off.
TEST_F(ScanTab, PulseModeSwitchesTheSensorsPulseMonitoring)
{
    usb.setFirmware(QStringLiteral("v5.18"), 5, 18);
    tab->show();
    bind(usb);
    QCheckBox* pulseMode = tab->form().enablePulse;
    ASSERT_TRUE(pulseMode->isVisible());
    ASSERT_FALSE(pulseMode->isChecked());
    usb.calls.clear();
    for (const bool on : {true, false}) {
        QTest::mouseClick(pulseMode, Qt::LeftButton, {}, QPoint(6, pulseMode->height() / 2));
        EXPECT_EQ(pulseMode->isChecked(), on);
        EXPECT_EQ(usb.pulseMonitorMode(), on ? 1 : 0);
        EXPECT_EQ(usb.calls.value(0), QStringLiteral("pulse monitor %1").arg(on));
        EXPECT_EQ(tab->form().thresholdSpin->isVisible(), on);
        usb.calls.clear();
    }
    // A sensor bound with its monitoring on shows it; one without, again off.
    usb.setPulseMonitorMode(true);
    bind(usb);
    EXPECT_TRUE(pulseMode->isChecked());
    usb.setPulseMonitorMode(false);
    bind(usb);
    EXPECT_FALSE(pulseMode->isChecked());
}

TEST_F(ScanTab, BindingShowsTheLockFrequenciesAndScanState)
{
    usb.setLockMode(2);
    usb.setMultiFrequency(true);
    usb.setFrequencies({0.5, 13.56, 100.123});
    usb.setAvailableHarmonics({3, 3, 3});
    usb.setSelectionDirectly({1, 2, 0});
    bind(usb);
    EXPECT_TRUE(tab->form().VIAutoLock->isChecked());
    ASSERT_EQ(tab->harmonicLabels().size(), 3);
    EXPECT_EQ(tab->harmonicLabels()[0]->text(), QStringLiteral("500 kHz"));
    EXPECT_EQ(tab->harmonicLabels()[1]->text(), QStringLiteral("13.56 MHz"));
    EXPECT_EQ(tab->harmonicLabels()[2]->text(), QStringLiteral("100.1 MHz"));
    EXPECT_EQ(tab->harmonicCombos()[1]->currentIndex(), 2);
    EXPECT_EQ(tab->form().sensorConfigIdentifierLabel->text(), QStringLiteral("Number Of Harmonics"));
    EXPECT_TRUE(tab->form().startScan->isEnabled());
    EXPECT_FALSE(tab->form().stopScan->isEnabled());

    usb.setFrequencies({});
    usb.setSelectionDirectly({});
    bind(usb);
    ASSERT_EQ(tab->harmonicLabels().size(), 1);
    EXPECT_EQ(tab->harmonicLabels()[0]->text(), QStringLiteral("N/A"));
}

TEST_F(ScanTab, ASingleFrequencySensorWithNothingEnabledSendsNoConfiguration)
{
    usb.setSelectionDirectly({0, 0});
    bind(usb);
    ASSERT_NE(tab->frequencyCombo(), nullptr);
    EXPECT_EQ(tab->frequencyCombo()->currentIndex(), -1);
    EXPECT_EQ(tab->form().sensorConfigIdentifierLabel->text(), QStringLiteral("Frequency"));
    EXPECT_FALSE(usb.calls.contains(QStringLiteral("disable parameters")))
        << usb.calls.join(", ").toStdString();
}

// The scan is not this tab's: nothing here may start over it or stop it.
TEST_F(ScanTab, AMeasuringSensorIsBoundWithStartStopAndTheRateSelectorOff)
{
    CWScan running(&usb, QString(), 100);
    usb.setCurrentScan(&running);
    bind(usb);
    EXPECT_FALSE(tab->form().startScan->isEnabled());
    EXPECT_FALSE(tab->rateSelector().isEnabled());
    EXPECT_FALSE(tab->form().stopScan->isEnabled());
    usb.setCurrentScan(nullptr);
}

// A sensor that drops and returns again and again is bound anew at every
// return, and records again: what the tab keeps for it stays as after its
// first binding and scan, its combo boxes the very ones (each new one leaves
// something behind in Qt's style sheet caches).
TEST_F(ScanTab, ASensorThatDropsAndReturnsLeavesNothingBehind)
{
    usb.setMultiFrequency(true);
    bind(usb);
    const int rows = tab->form().left->rowCount();
    ASSERT_EQ(tab->harmonicCombos().size(), 2);
    const QPointer<QComboBox> firstCombo = tab->harmonicCombos().front();
    QList<QuvixSensor*> none;
    for (int visit = 0; visit < 10; ++visit) {
        tab->form().startScan->click();
        tab->form().stopScan->click();
        tab->updateSensorList(none);
        bind(usb);
    }
    EXPECT_EQ(tab->form().left->rowCount(), rows);
    EXPECT_EQ(tab->harmonicCombos().size(), 2);
    EXPECT_TRUE(tab->harmonicCombos().contains(firstCombo.data()));
    EXPECT_EQ(tab->startedSensors(), QList<QuvixSensor*>{&usb});
}

// Other sensors coming and going around the shown one leave its controls
// standing (a burst of them rebuilt them once per sensor); the shown
// sensor's own loss and return binds it again, also when the list hears of
// neither (both in one turn of the window's event loop), so that the tab
// shows what the returned sensor holds.
TEST_F(ScanTab, OnlyTheShownSensorsReturnBindsItAgain)
{
    other.setSerialNumber(QStringLiteral("B456"));
    usb.setMultiFrequency(true);
    QList<QuvixSensor*> both{&usb, &other};
    tab->updateSensorList(both);
    ASSERT_EQ(tab->activeSensor(), &usb);
    ASSERT_EQ(tab->harmonicLabels().size(), 2);
    const QPointer<QLabel> firstLabel = tab->harmonicLabels().front();

    QList<QuvixSensor*> alone{&usb};
    for (int burst = 0; burst < 3; ++burst) {
        tab->updateSensorList(alone);
        tab->updateSensorList(both);
    }
    EXPECT_FALSE(firstLabel.isNull()) << "the shown sensor's controls were built again";
    EXPECT_EQ(tab->activeSensor(), &usb);
    EXPECT_EQ(tab->form().sensorList->currentText(), usb.displayName());
    EXPECT_EQ(tab->form().sensorList->count(), 2);

    emit usb.SensorDisconnected(&usb);
    usb.setFrequencies({13.56, 2.0, 27.12});
    usb.setAvailableHarmonics({1, 1, 1});
    usb.setSelectionDirectly({1, 0, 1});
    tab->updateSensorList(alone);
    EXPECT_EQ(tab->activeSensor(), &usb);
    ASSERT_EQ(tab->harmonicLabels().size(), 3);
    EXPECT_EQ(tab->harmonicLabels()[2]->text(), QStringLiteral("27.12 MHz"));
}

// Counts the style changes of the widgets it watches.
struct RestyleCount : QObject {
    int count = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        count += event->type() == QEvent::StyleChange ? 1 : 0;
        return false;
    }
};

// Sensors coming and going beside the shown one change no section's look:
// a style sheet set again, even the same, restyles the section and all its
// children, which every tab paid at every sensor of a burst.
TEST_F(ScanTab, SensorsComingAndGoingRestyleNoSection)
{
    using MakeTab = std::function<std::unique_ptr<scanTab>()>;
    const std::pair<const char*, MakeTab> tabs[] = {
        {"Time Trend", [this] { return std::make_unique<timeTrendScanTab>(&settings); }},
        {"Pulse Trend", [this] { return std::make_unique<pulseTrendScanTab>(&settings); }},
        {"Time Resolved", [this] { return std::make_unique<timeResolvedScanTab>(&settings); }},
    };
    other.setSerialNumber(QStringLiteral("B456"));
    QList<QuvixSensor*> both{&usb, &other};
    QList<QuvixSensor*> alone{&usb};
    for (const auto& [name, makeTab] : tabs) {
        std::unique_ptr<scanTab> shown = makeTab();
        shown->show();
        shown->updateSensorList(both);
        ASSERT_EQ(shown->activeSensor(), &usb) << name;
        QCoreApplication::sendPostedEvents();

        RestyleCount restyles;
        for (QGroupBox* box : shown->findChildren<QGroupBox*>())
            box->installEventFilter(&restyles);
        for (int burst = 0; burst < 3; ++burst) {
            shown->updateSensorList(alone);
            shown->updateSensorList(both);
        }
        EXPECT_EQ(restyles.count, 0) << name;
        shown.reset();
    }
}

// The tab records on `usb`, which leaves and comes back; `other` stays
// listed all along while another tab records on it.
class SensorAway : public ScanTab
{
protected:
    void SetUp() override
    {
        other.setSerialNumber(QStringLiteral("B456"));
        other.setCurrentScan(&elsewhere);
        tab->updateSensorList(both);
        ASSERT_EQ(tab->activeSensor(), &usb);
        tab->form().startScan->click();
        scan.reset(usb.takePendingScan());
        ASSERT_NE(scan, nullptr);
        usb.setCurrentScan(scan.get());
    }

    void TearDown() override
    {
        tab.reset();
        ScanTab::TearDown();
    }

    void leave()
    {
        usb.setConnected(false);
        QList<QuvixSensor*> rest{&other};
        tab->updateSensorList(rest);
    }

    // As the sensor handler lists a USB sensor that returns: first.
    void comeBack()
    {
        usb.setConnected(true);
        tab->updateSensorList(both);
    }

    void expectRecordingOnUsb()
    {
        Ui_scanTab& form = tab->form();
        EXPECT_EQ(tab->activeSensor(), &usb);
        EXPECT_EQ(tab->currentScan(), scan.get());
        EXPECT_NE(form.sensorList->currentText(), other.displayName());
        EXPECT_TRUE(form.stopScan->isEnabled());
        EXPECT_FALSE(form.startScan->isEnabled());
        EXPECT_FALSE(form.saveScan->isEnabled());
    }

    // Idle: Start, Stop and Save as this tab's ended scan and the shown
    // sensor leave them, whatever another tab records.
    void expectIdleShowing(FakeSensor& shown, bool startOffered)
    {
        Ui_scanTab& form = tab->form();
        EXPECT_EQ(tab->activeSensor(), &shown);
        EXPECT_EQ(form.sensorList->currentText(), shown.displayName());
        EXPECT_EQ(form.startScan->isEnabled(), startOffered);
        EXPECT_FALSE(form.stopScan->isEnabled());
        EXPECT_TRUE(form.saveScan->isEnabled());
    }

    CWScan elsewhere{&other, QString(), 100};
    QList<QuvixSensor*> both{&usb, &other};
    std::unique_ptr<BaseScan> scan;
};

TEST_F(SensorAway, TheTabKeepsTheSensorItsScanRecordsOnAndShowsItWhenItReturns)
{
    leave();
    {
        SCOPED_TRACE("away");
        expectRecordingOnUsb();
    }
    comeBack();
    {
        SCOPED_TRACE("back");
        expectRecordingOnUsb();
        EXPECT_EQ(tab->form().sensorList->currentText(), usb.displayName());
    }
    tab->form().stopScan->click();
    usb.setCurrentScan(nullptr);
    expectIdleShowing(usb, true);

    // Turned by the user to the sensor another tab records on.
    tab->form().sensorList->setCurrentIndex(tab->form().sensorList->findText(other.displayName()));
    expectIdleShowing(other, false);
}

// Away beyond the watchdog's delay: the scan ends, and the tab lets go of
// the sensor as after any departure.
TEST_F(SensorAway, AScanEndedWhileItsSensorIsAwayTurnsTheTabToTheListedSensors)
{
    leave();
    scan->stop();
    usb.setCurrentScan(nullptr);
    emit usb.ScanComplete(scan.get());
    expectIdleShowing(other, false);
    EXPECT_EQ(tab->currentScan(), scan.get());
}

TEST_F(ScanTab, AnInvalidHarmonicTotalIsRefusedAndTheComboRestored)
{
    usb.setMultiFrequency(true);
    usb.setAvailableHarmonics({3, 3});
    usb.setSelectionDirectly({1, 0});
    bind(usb);
    usb.calls.clear();
    MessageBoxAnswers answers({QMessageBox::Ok});
    tab->harmonicCombos()[0]->setCurrentIndex(0);
    ASSERT_EQ(answers.seen().size(), 1);
    EXPECT_EQ(answers.seen()[0].title, QStringLiteral("Invalid Configuration"));
    EXPECT_EQ(tab->harmonicCombos()[0]->currentIndex(), 1);
    EXPECT_TRUE(usb.calls.isEmpty()) << usb.calls.join(", ").toStdString();
}

TEST_F(ScanTab, StartSendsTheRateThenAFullyConfiguredScan)
{
    struct Case {
        QString duration;
        bool timed;
        double seconds;
        bool autosave;
    };
    const Case cases[] = {{QStringLiteral("0"), false, 0, false},
                          {QString(), false, 0, true},
                          {QStringLiteral("3600"), true, 3600, false},
                          {QStringLiteral("12.5"), true, 12.5, true}};
    usb.setFirmware(QStringLiteral("v6.0"), 6, 0);
    bind(usb);
    tab->setAutosaveConfig(false, QStringLiteral("/data/runs"), QStringLiteral("<serial>"));
    for (const Case& c : cases) {
        usb.calls.clear();
        usb.queued.clear();
        tab->form().autosave->setChecked(c.autosave);
        tab->form().scanDuration->setText(c.duration);
        tab->form().waferLot->setText(QStringLiteral("L7"));
        tab->form().waferNumber->setText(QStringLiteral("W3"));
        tab->form().ifResistance->setText(QStringLiteral("2"));
        tab->rateSelector().setRate(100);
        tab->form().startScan->click();
        const std::string label = c.duration.toStdString();
        ASSERT_EQ(usb.queued.size(), 1) << label;
        EXPECT_EQ(usb.calls.value(0), QStringLiteral("rate 100")) << label;
        const FakeSensor::QueuedScan& queued = usb.queued.front();
        EXPECT_EQ(queued.typeText, QStringLiteral("Continuous Wave"));
        EXPECT_EQ(queued.timed, c.timed) << label;
        EXPECT_DOUBLE_EQ(queued.duration, c.seconds) << label;
        EXPECT_EQ(queued.autosaveEnabled, c.autosave) << label;
        if (c.autosave)
            EXPECT_EQ(queued.autosavePattern, QStringLiteral("<serial>"));
        EXPECT_EQ(queued.autosaveSettings, &settings);
        EXPECT_EQ(queued.scan->waferLot, QStringLiteral("L7"));
        EXPECT_EQ(queued.scan->waferNumber, QStringLiteral("W3"));
        EXPECT_EQ(tab->currentScan(), queued.scan);
        EXPECT_FALSE(tab->form().startScan->isEnabled());
        EXPECT_TRUE(tab->form().stopScan->isEnabled());
        // Not even the previous scan's Save while this one records.
        EXPECT_FALSE(tab->form().saveScan->isEnabled()) << label;
        tab->form().stopScan->click();
        EXPECT_TRUE(tab->form().startScan->isEnabled());
        EXPECT_TRUE(tab->form().saveScan->isEnabled());
    }
}

// A scan another tab queued on the sensor and the sensor has not begun yet
// holds it as a recording does: neither this tab's rate nor its scan goes
// to it, the status line says why, and Start follows the sensor's state.
// The Time Resolved tab starts through the same rule.
TEST_F(ScanTab, StartLeavesASensorAnotherRecordingHoldsAlone)
{
    using MakeTab = std::function<std::unique_ptr<scanTab>()>;
    const std::pair<const char*, MakeTab> tabs[] = {
        {"Time Trend", [this] { return std::make_unique<timeTrendScanTab>(&settings); }},
        {"Time Resolved", [this] { return std::make_unique<timeResolvedScanTab>(&settings); }},
    };
    for (const auto& [name, makeTab] : tabs) {
        std::unique_ptr<scanTab> shown = makeTab();
        QList<QuvixSensor*> listed{&usb};
        shown->updateSensorList(listed);
        ASSERT_TRUE(shown->form().startScan->isEnabled()) << name;
        auto* held = new CWScan(&usb, QStringLiteral("Overview"), 2000);
        usb.queueScan(held);
        usb.calls.clear();
        usb.queued.clear();
        QSignalSpy said(shown.get(), &scanTab::statusMessage);

        shown->form().startScan->click();

        EXPECT_TRUE(usb.calls.isEmpty()) << name << ": " << usb.calls.join(", ").toStdString();
        EXPECT_EQ(usb.pendingScan(), held) << name;
        EXPECT_FALSE(held->isFinished()) << name;
        EXPECT_EQ(shown->currentScan(), nullptr) << name;
        ASSERT_EQ(said.size(), 1) << name;
        EXPECT_TRUE(said[0][0].toString().contains(QStringLiteral("A123"))) << name;
        EXPECT_FALSE(shown->form().startScan->isEnabled()) << name;
        EXPECT_FALSE(shown->form().stopScan->isEnabled()) << name;

        // Once that scan has ended, the sensor is this tab's to start on.
        delete usb.takePendingScan();
        QMetaObject::invokeMethod(shown.get(), "followSensorScanState");
        shown->form().startScan->click();
        EXPECT_EQ(usb.queued.size(), 1) << name;
        shown->form().stopScan->click();
        shown.reset();
        delete usb.takePendingScan();
    }
}

TEST_F(ScanTab, StartThenStopAtOnceReportsOnlyTheStop)
{
    bind(usb);
    QSignalSpy activity(tab.get(), &scanTab::activity);
    tab->form().startScan->click();
    tab->form().stopScan->click();
    ASSERT_TRUE(activity.wait(20000));
    QTest::qWait(400);
    ASSERT_EQ(activity.size(), 1);
    EXPECT_FALSE(activity[0][0].toBool());
}

TEST_F(ScanTab, StartWithoutASensorDoesNothing)
{
    tab->startScan();
    EXPECT_EQ(tab->currentScan(), nullptr);
    EXPECT_TRUE(usb.calls.isEmpty());
}

TEST_F(ScanTab, ScanErrorsShowTheirTextInABoxThatGoesAway)
{
    struct Case {
        int code;
        bool autosave;
        QString start;
        bool autosaveSentence;
    };
    const Case cases[] = {{5, false, QStringLiteral("Unknown scan error ocurred."), false},
                          {0, false, QStringLiteral("WARNING - scan data size limit reached"), true},
                          {0, true, QStringLiteral("WARNING - scan data size limit reached"), false}};
    for (const Case& c : cases) {
        tab->form().autosave->setChecked(c.autosave);
        tab->showScanError(c.code);
        QMessageBox* box = nullptr;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* candidate = qobject_cast<QMessageBox*>(widget); candidate && candidate->isVisible())
                box = candidate;
        ASSERT_NE(box, nullptr);
        EXPECT_FALSE(box->isModal());
        EXPECT_EQ(box->windowTitle(), QStringLiteral("Scan error"));
        EXPECT_TRUE(box->text().startsWith(c.start)) << box->text().toStdString();
        EXPECT_EQ(box->text().contains(QStringLiteral("Autosave is disabled")), c.autosaveSentence) << c.code;
        if (c.code != 0)
            EXPECT_EQ(box->text(), c.start);
        QPointer<QMessageBox> guard(box);
        box->button(QMessageBox::Close)->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return guard.isNull(); }, 20000));
    }
}

TEST_F(ScanTab, SaveWritesTheScanAndItsCsvBesideIt)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // The window sets it at start; the files carry it.
    applicationVersionString = QStringLiteral("Quvix 2.8.0");
    bind(usb);
    tab->form().startScan->click();
    BaseScan* scan = tab->currentScan();
    ASSERT_NE(scan, nullptr);
    scantest::fill(*scan, usb, 5);
    tab->form().stopScan->click();

    struct Case {
        QString answer;
        QString dat;
        QString csv;
    };
    const Case cases[] = {
        {QStringLiteral("run1"), QStringLiteral("run1.dat"), QStringLiteral("run1.csv")},
        {QStringLiteral("run2.csv"), QStringLiteral("run2.csv.dat"), QStringLiteral("run2.csv")}};
    for (const Case& c : cases) {
        ScriptedQuestions questions;
        questions.choose(folder.filePath(c.answer));
        tab->form().saveScan->click();
        ASSERT_EQ(questions.asked.size(), 1);
        EXPECT_EQ(questions.asked[0].caption, QStringLiteral("Save File As"));
        const QString dat = folder.filePath(c.dat);
        ASSERT_TRUE(QFile::exists(dat)) << c.dat.toStdString();
        ASSERT_TRUE(QFile::exists(folder.filePath(c.csv))) << c.csv.toStdString();
        auto loaded = BaseScan::loadDat(dat);
        ASSERT_TRUE(loaded) << c.dat.toStdString();
        EXPECT_EQ(loaded->sampleCount(0), 5);
        QFile csv(folder.filePath(c.csv));
        QFile datFile(dat);
        ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
        ASSERT_TRUE(datFile.open(QIODevice::ReadOnly));
        EXPECT_NE(csv.readAll(), datFile.readAll()) << "one file written over the other";
    }

    CWScan stranger(&usb, QString(), 100);
    tab->clearScanInfo(&stranger);
    EXPECT_EQ(tab->currentScan(), scan);
    tab->clearScanInfo(scan);
    EXPECT_EQ(tab->currentScan(), nullptr);
    ScriptedQuestions questions;
    questions.choose(folder.filePath(QStringLiteral("run3")));
    tab->saveScan();
    EXPECT_TRUE(questions.asked.isEmpty());
    EXPECT_FALSE(tab->form().saveScan->isEnabled());
    EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("run3.dat"))));
}

// Save File asks before it replaces a file a queued write will produce, or
// one on disk that the dialog did not ask about (the ending added to the
// name, or the companion beside it), with No as the default; declined, the
// dialog comes again, and the file keeps what it held.
TEST_F(ScanTab, SaveAsksBeforeReplacingAQueuedOrUnaskedFile)
{
    const auto contents = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    struct Case {
        const char* name;
        bool queued;        // another scan's save to gap.dat is queued
        QStringList onDisk; // files there before
        QString typed;
        QMessageBox::StandardButton answer; // NoButton: no question
        QString asked;                      // the file the question names
        const char* question;
    };
    const QString busy = QStringLiteral("%1 is being written.\nDo you want to replace it?");
    const QString there = QStringLiteral("%1 already exists.\nDo you want to replace it?");
    const Case cases[] = {
        {"QueuedReplaced", true, {}, "gap", QMessageBox::Yes, "gap.dat", "busy"},
        {"QueuedDeclined", true, {}, "gap.dat", QMessageBox::No, "gap.dat", "busy"},
        {"EndingAddedReplaced", false, {"gap.dat", "gap.csv"}, "gap", QMessageBox::Yes, "gap.dat", "there"},
        {"EndingAddedDeclined", false, {"gap.dat"}, "gap", QMessageBox::No, "gap.dat", "there"},
        {"CompanionDeclined", false, {"gap.csv"}, "gap.dat", QMessageBox::No, "gap.csv", "there"},
        {"ChosenFileAskedByTheDialog",
         false,
         {"gap.dat", "gap.csv"},
         "gap.dat",
         QMessageBox::NoButton,
         "",
         ""},
    };
    BaseScan* scan = stoppedScanSavedInTurn(5);
    ASSERT_NE(scan, nullptr);
    FileTaskQueue& queue = fileQueue;
    const std::unique_ptr<BaseScan> other = scantest::recordedScan(QStringLiteral("other"), 7, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        const QString gap = folder.filePath(QStringLiteral("gap.dat"));
        for (const QString& file : c.onDisk) {
            QString path = folder.filePath(file);
            ASSERT_TRUE(other->exportCsv(path, "Quvix 2.8.0", nullptr));
        }
        const QByteArray before = contents(gap);
        if (c.queued)
            queue.add(ScanFileTask::write(*other,
                                          {{ScanFileTask::WriteDat, gap},
                                           {ScanFileTask::WriteCsv, folder.filePath("gap.csv")}},
                                          applicationVersionString),
                      [](ScanFileTask&) {});
        scan->unsavedData = true;
        ScriptedQuestions questions; // declined: the dialog again, then cancelled
        questions.choose(folder.filePath(c.typed));
        const bool asks = c.answer != QMessageBox::NoButton;
        MessageBoxAnswers boxes(asks ? QList<QMessageBox::StandardButton>{c.answer}
                                     : QList<QMessageBox::StandardButton>{});
        tab->form().saveScan->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return queue.isIdle(); }, 20000));
        ASSERT_EQ(boxes.seen().size(), asks ? 1 : 0);
        if (asks) {
            const QString text = QString(c.question) == "busy" ? busy : there;
            EXPECT_EQ(boxes.seen()[0].title, QStringLiteral("Save File As"));
            EXPECT_EQ(boxes.seen()[0].text, text.arg(folder.filePath(c.asked)));
            EXPECT_EQ(boxes.seen()[0].defaultButton, QMessageBox::No);
        }
        const bool declined = c.answer == QMessageBox::No;
        EXPECT_EQ(questions.asked.size(), declined ? 2 : 1);
        EXPECT_EQ(scan->unsavedData, declined);
        if (declined && !c.queued) {
            EXPECT_EQ(contents(gap), before);
            continue;
        }
        std::unique_ptr<BaseScan> reread;
        ASSERT_NO_THROW(reread = BaseScan::loadDat(gap));
        EXPECT_EQ(reread->sampleCount(0), declined ? 7 : 5);
    }
}

// A name typed at the retry prompt, after the first could not be written,
// is saved as a scan file too, beside a companion of its own; alike whether
// the files are written at once or by the window's file work.
TEST_F(ScanTab, ARetriedNameIsSavedAsAScanFileBesideItsCompanion)
{
    applicationVersionString = QStringLiteral("Quvix 2.8.0");
    bind(usb);
    tab->form().startScan->click();
    BaseScan* scan = tab->currentScan();
    ASSERT_NE(scan, nullptr);
    scantest::fill(*scan, usb, 5);
    tab->form().stopScan->click();

    QWidget window;
    FileTaskQueue queue(&window);
    for (FileTaskQueue* tasks : {static_cast<FileTaskQueue*>(nullptr), &queue}) {
        SCOPED_TRACE(tasks ? "queued" : "at once");
        tab->setFileTasks(tasks);
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        for (const QString& typed : {QStringLiteral("y.csv"), QStringLiteral("z")}) {
            SCOPED_TRACE(typed.toStdString());
            ScriptedQuestions questions;
            questions.choose(folder.filePath(QStringLiteral("gone/run")));
            questions.choose(folder.filePath(typed));
            MessageBoxAnswers boxes({QMessageBox::Ok}); // "Unable to create file"
            tab->form().saveScan->click();
            ASSERT_TRUE(QTest::qWaitFor([&] { return queue.isIdle(); }, 20000));
            ASSERT_EQ(questions.asked.size(), 2);
            const QString dat = folder.filePath(typed + QStringLiteral(".dat"));
            std::unique_ptr<BaseScan> loaded;
            ASSERT_NO_THROW(loaded = BaseScan::loadDat(dat));
            EXPECT_EQ(loaded->sampleCount(0), 5);
        }
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files),
                  QStringList({QStringLiteral("y.csv"), QStringLiteral("y.csv.dat"), QStringLiteral("z.csv"),
                               QStringLiteral("z.dat")}));
    }
}

// The name given at the retry prompt is asked about as Save File's own:
// declined, the prompt comes again; given up, the file keeps what it held.
TEST_F(ScanTab, ARetriedNameAsksBeforeReplacingAFileTheDialogDidNotAskAbout)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    applicationVersionString = QStringLiteral("Quvix 2.8.0");
    QWidget window;
    FileTaskQueue queue(&window);
    tab->setFileTasks(&queue);
    ASSERT_NE(stoppedScan(5), nullptr);
    const QString onDisk = folder.filePath(QStringLiteral("gap.dat"));
    {
        QFile file(onDisk);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("kept");
    }

    ScriptedQuestions questions; // the prompt's second dialog is cancelled
    questions.choose(folder.filePath(QStringLiteral("gone/run")));
    questions.choose(folder.filePath(QStringLiteral("gap")));
    // "Unable to create file", the question, "could not be written".
    MessageBoxAnswers boxes({QMessageBox::Ok, QMessageBox::No, QMessageBox::Ok});
    tab->form().saveScan->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return queue.isIdle() && boxes.seen().size() == 3; }, 20000))
        << boxes.seen().size() << " message boxes";
    EXPECT_EQ(boxes.seen()[1].text,
              QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(onDisk));
    EXPECT_EQ(boxes.seen()[1].defaultButton, QMessageBox::No);
    EXPECT_EQ(questions.asked.size(), 3);
    QFile file(onDisk);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("kept"));
}

// Through the window's file work: a scan file that cannot be created, with
// no other name given, or a companion that cannot be, is said in a warning;
// the scan stays unsaved and Save File is offered again.
TEST_F(ScanTab, AFileThatCannotBeWrittenIsSaidAndTheScanStaysUnsaved)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    applicationVersionString = QStringLiteral("Quvix 2.8.0");
    QWidget window;
    FileTaskQueue queue(&window);
    tab->setFileTasks(&queue);
    bind(usb);
    tab->form().startScan->click();
    BaseScan* scan = tab->currentScan();
    ASSERT_NE(scan, nullptr);
    scantest::fill(*scan, usb, 5);
    tab->form().stopScan->click();
    // A folder where the companion would go.
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("run.csv")));

    struct Case {
        QString answer;
        QList<QMessageBox::StandardButton> boxes;
        QString warning;
        bool datWritten;
    };
    const Case cases[] = {
        {QStringLiteral("gone/run"),
         {QMessageBox::Ok, QMessageBox::Ok},
         QStringLiteral("The scan could not be written to %1.")
             .arg(folder.filePath(QStringLiteral("gone/run.dat"))),
         false},
        {QStringLiteral("run"),
         {QMessageBox::Ok},
         QStringLiteral("The CSV export could not be written to %1.")
             .arg(folder.filePath(QStringLiteral("run.csv"))),
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer.toStdString());
        ScriptedQuestions questions; // the retry's name is not given
        questions.choose(folder.filePath(c.answer));
        MessageBoxAnswers boxes(c.boxes);
        tab->form().saveScan->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return queue.isIdle(); }, 20000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return boxes.seen().size() == c.boxes.size(); }, 20000))
            << boxes.seen().size();
        EXPECT_EQ(boxes.seen().last().title, QStringLiteral("Save File As"));
        EXPECT_EQ(boxes.seen().last().text, c.warning);
        EXPECT_EQ(QFile::exists(folder.filePath(QStringLiteral("run.dat"))), c.datWritten);
        EXPECT_TRUE(scan->unsavedData);
        EXPECT_TRUE(tab->form().saveScan->isEnabled());
    }
}

// A name with nothing before ".dat" would be a hidden file that Load does
// not list, one of blanks a file no one can tell by its name: Save File asks for the name again at the
// re-enter prompt, as for one that cannot be written (its retry prompt too), and writes nothing under the
// bare ending.
TEST_F(ScanTab, AScanFileNameWithoutBaseIsAskedForAgain)
{
    BaseScan* scan = stoppedScanSavedInTurn(5);
    ASSERT_NE(scan, nullptr);
    struct Case {
        QStringList answers; // an empty one is cancelled
        QStringList written;
    };
    const Case cases[] = {
        {{".dat", "named"}, {"named.csv", "named.dat"}},
        {{".DAT", ""}, {}},
        {{"gone/run", ".dat", "again"}, {"again.csv", "again.dat"}},
        {{" ", "named"}, {"named.csv", "named.dat"}},
        {{"  .dat", ""}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answers.join(" then ").toStdString());
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        ScriptedQuestions questions;
        for (const QString& answer : c.answers) {
            if (answer.isEmpty())
                questions.cancelNext();
            else
                questions.choose(folder.filePath(answer));
        }
        // "Unable to create file" before each new name.
        const QVector<QMessageBox::StandardButton> oks(c.answers.size() - 1, QMessageBox::Ok);
        MessageBoxAnswers boxes(oks.toList());
        scan->unsavedData = true;
        tab->form().saveScan->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return fileQueue.isIdle(); }, 20000));
        ASSERT_EQ(questions.asked.size(), c.answers.size());
        for (int i = 1; i < questions.asked.size(); ++i)
            EXPECT_EQ(questions.asked[i].caption, QStringLiteral("Re-enter File name"));
        ASSERT_EQ(boxes.seen().size(), c.answers.size() - 1);
        for (const auto& box : boxes.seen())
            EXPECT_EQ(box.title, QStringLiteral("Unable to create file"));
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name), c.written);
        EXPECT_EQ(scan->unsavedData, c.written.isEmpty());
    }
}

// A long scan saved through the window's file work: the event loop keeps
// turning while the test holds the scan file's write, both files are
// written whole, and Save File is not offered
// again meanwhile. A scan the handler does not keep, which the tab lets go
// of while it is written, stays until then and goes afterwards.
TEST_F(ScanTab, ALongScanIsSavedWhileTheEventLoopKeepsTurning)
{
#ifdef QUVIX_SANITIZED
    // The sanitizers write several times slower: a quarter of the scan keeps
    // the file work going as long.
    constexpr int samples = 250000;
#else
    constexpr int samples = 1000000;
#endif
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    applicationVersionString = QStringLiteral("Quvix 2.8.0");
    QWidget window;
    FileTaskQueue queue(&window);
    tab->setFileTasks(&queue);
    bind(usb);
    QPointer<BaseScan> scan = scantest::recordedScan(QStringLiteral("long"), samples, 1).release();
    // Completed, as the loop completes a scan once it has finished.
    scan->stop();
    tab->scanComplete(scan);
    ASSERT_EQ(tab->currentScan(), scan);
    scan->dataLimitReached = true;
    ScanHandler::getInstance()->scanComplete(scan);
    ASSERT_FALSE(ScanHandler::getInstance()->keptScans().contains(scan));

    ScriptedQuestions questions;
    questions.choose(folder.filePath(QStringLiteral("long")));
    // The test holds the scan file's write: a tab that waited for it would
    // not come back until the pipe let go by itself.
    HeldFile held(folder.filePath(QStringLiteral("long.dat")));
    ASSERT_TRUE(held.isMade());
    // The pipe is a file of that name: replacing it is asked and agreed to.
    MessageBoxAnswers replacing({QMessageBox::Yes});
    tab->form().saveScan->click();
    ASSERT_FALSE(held.releasedByItself()) << "the tab waited for the file";
    EXPECT_FALSE(tab->form().saveScan->isEnabled());
    tab->saveScan();
    EXPECT_EQ(questions.asked.size(), 1) << "asked again while written";
    tab->clearScanInfo(scan);
    // The queue's own timer names the file held: the event loop turns.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            auto* dialog = window.findChild<QProgressDialog*>();
            return dialog && dialog->isVisible() && dialog->labelText() == QStringLiteral("Saving long.dat");
        },
        120000))
        << "no progress named the file held";
    EXPECT_FALSE(held.releasedByItself()) << "the tab waited for the file";
    held.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return queue.isIdle(); }, 120000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return scan.isNull(); }, 20000));

    const QString copy = folder.filePath(QStringLiteral("copy.dat"));
    {
        QFile file(copy);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.write(held.contents()) > 0);
    }
    std::unique_ptr<BaseScan> loaded;
    ASSERT_NO_THROW(loaded = BaseScan::loadDat(copy));
    EXPECT_EQ(loaded->sampleCount(0), samples);
    QFile csv(folder.filePath(QStringLiteral("long.csv")));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    // Six lines of header and headings, then a line per sample.
    EXPECT_EQ(csv.readAll().count('\n'), 6 + samples);
}

// A first scan long enough that its save is still being written while the
// next scan starts.
#ifdef QUVIX_SANITIZED
constexpr int longScanSamples = 50000;
#else
constexpr int longScanSamples = 200000;
#endif

// Save File is offered only for the tab's scan once it has ended: a save of
// the scan before ending while the next one records leaves it off, and it
// comes on as that one stops.
TEST_F(ScanTab, SaveStaysOffWhileTheNextScanRecordsWhateverEndsMeanwhile)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    applicationVersionString = QStringLiteral("Quvix 2.8.0");
    QWidget window;
    FileTaskQueue queue(&window);
    tab->setFileTasks(&queue);
    bind(usb);
    tab->form().startScan->click();
    // The loop takes it and records it.
    QPointer<BaseScan> first = usb.takePendingScan();
    ASSERT_EQ(first, tab->currentScan());
    usb.setCurrentScan(first);
    scantest::fill(*first, usb, longScanSamples);
    tab->form().stopScan->click();
    ASSERT_TRUE(tab->form().saveScan->isEnabled());

    ScriptedQuestions questions;
    questions.choose(folder.filePath(QStringLiteral("first")));
    tab->form().saveScan->click();
    tab->form().startScan->click();
    ASSERT_NE(tab->currentScan(), first);
    EXPECT_FALSE(tab->form().saveScan->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return queue.isIdle(); }, 120000));
    EXPECT_TRUE(tab->form().stopScan->isEnabled());
    EXPECT_FALSE(tab->form().saveScan->isEnabled()) << "offered while the next scan records";
    tab->saveScan();
    EXPECT_EQ(questions.asked.size(), 1) << "asked for a file of the recording scan";

    tab->form().stopScan->click();
    EXPECT_TRUE(tab->form().saveScan->isEnabled());
    std::unique_ptr<BaseScan> loaded;
    ASSERT_NO_THROW(loaded = BaseScan::loadDat(folder.filePath(QStringLiteral("first.dat"))));
    EXPECT_EQ(loaded->sampleCount(0), longScanSamples);
    usb.setCurrentScan(nullptr);
    tab.reset();
    delete first;
}

// A sensor that starts its queued scans late: the scan it never started is
// stopped, saved, and dropped by the sensor as the next one is started; it
// stays whole until its files are written, and goes then.
TEST_F(ScanTab, AScanItsSensorNeverStartedStaysUntilItsSaveIsWritten)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    applicationVersionString = QStringLiteral("Quvix 2.8.0");
    QWidget window;
    FileTaskQueue queue(&window);
    tab->setFileTasks(&queue);
    bind(usb);
    tab->form().startScan->click();
    QPointer<BaseScan> unstarted = tab->currentScan();
    ASSERT_FALSE(unstarted.isNull());
    ASSERT_EQ(usb.pendingScan(), unstarted);
    scantest::fill(*unstarted, usb, longScanSamples);
    tab->form().stopScan->click();

    ScriptedQuestions questions;
    questions.choose(folder.filePath(QStringLiteral("unstarted")));
    tab->form().saveScan->click();
    tab->form().startScan->click();
    // The sensor's dropping of the scan is posted.
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(unstarted.isNull()) << "freed while its save is queued or written";
    ASSERT_TRUE(QTest::qWaitFor([&] { return queue.isIdle(); }, 120000));
    std::unique_ptr<BaseScan> loaded;
    ASSERT_NO_THROW(loaded = BaseScan::loadDat(folder.filePath(QStringLiteral("unstarted.dat"))));
    EXPECT_EQ(loaded->sampleCount(0), longScanSamples);
    ASSERT_TRUE(QTest::qWaitFor([&] { return unstarted.isNull(); }, 20000));
}

// A scan that ends is said to have ended by its sensor's silence only when
// the sensor no longer answers: one stalled without new samples still
// answers, so the scan ended by the user's word.
TEST_F(ScanTab, AScanEndIsBlamedOnTheSensorOnlyWhenItStoppedAnswering)
{
    struct Case {
        const char* name;
        bool reachable;
        bool stalled;
        bool blamed;
    };
    const Case cases[] = {
        {"answering", true, false, false},
        {"stalled", true, true, false},
        {"gone", false, false, true},
    };
    bind(usb);
    const auto* note = tab->findChild<QLabel*>(QStringLiteral("scanEndNote"));
    ASSERT_NE(note, nullptr);
    // The tab may refer to each ended scan until it goes.
    std::vector<std::unique_ptr<BaseScan>> ended;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        usb.setConnected(true);
        usb.setStalled(false);
        tab->form().startScan->click();
        ended.emplace_back(usb.takePendingScan());
        BaseScan* scan = ended.back().get();
        ASSERT_NE(scan, nullptr);
        usb.setConnected(c.reachable);
        usb.setStalled(c.stalled);
        QSignalSpy said(tab.get(), &scanTab::statusMessage);
        scan->stop();
        tab->scanComplete(scan);
        // The status line's word follows the scan handler's turn.
        QCoreApplication::sendPostedEvents();
        const bool statusBlames = std::any_of(said.cbegin(), said.cend(), [](const QList<QVariant>& message) {
            return message[0].toString().contains(QStringLiteral("stopped answering"));
        });
        EXPECT_EQ(statusBlames, c.blamed);
        EXPECT_EQ(note->text().contains(QStringLiteral("stopped answering")), c.blamed)
            << note->text().toStdString();
    }
    usb.setConnected(true);
    usb.setStalled(false);
    tab.reset();
}

// The watchdog ends the scan of a USB sensor away too long on this thread;
// the scan handler, tied to the sensor first and through a queued call as
// in the program, autosaves it after the tab has heard of the end. The
// words follow what became of the file.
TEST_F(ScanTab, TheEndOfALostSensorsScanSaysWhereItsFileWent)
{
    struct Case {
        const char* name;
        bool autosave;
        bool folderWritable;
        bool saved;
    };
    const Case cases[] = {
        {"autosaved", true, true, true},
        {"no autosave", false, true, false},
        {"autosave failed", true, false, false},
    };
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QFile notAFolder(folder.filePath(QStringLiteral("occupied")));
    ASSERT_TRUE(notAFolder.open(QIODevice::WriteOnly));
    notAFolder.close();
    applicationVersionString = QStringLiteral("Quvix 2.8.0");
    const QMetaObject::Connection registry =
        QObject::connect(&usb, &QuvixSensor::ScanComplete, ScanHandler::getInstance(),
                         &ScanHandler::scanComplete, Qt::QueuedConnection);
    bind(usb);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        usb.setConnected(true);
        tab->setAutosaveConfig(c.autosave, c.folderWritable ? folder.path() : notAFolder.fileName(),
                               QStringLiteral("lost"));
        tab->form().startScan->click();
        // The registry keeps a scan with data, or the tab until its next one.
        const QPointer<BaseScan> scan = usb.takePendingScan();
        ASSERT_FALSE(scan.isNull());
        scan->start();
        scantest::fill(*scan, usb, 20);
        usb.setConnected(false);
        scan->stop();
        QSignalSpy said(tab.get(), &scanTab::statusMessage);
        emit usb.ScanComplete(scan);
        ASSERT_TRUE(!said.isEmpty() || said.wait(20000));
        const QString text = said.last()[0].toString();
        // The scan handler's turn, if it has not come yet.
        QCoreApplication::sendPostedEvents();
        ASSERT_FALSE(scan.isNull());
        const QString where =
            c.saved ? QStringLiteral("It was saved to %1.").arg(QDir::toNativeSeparators(scan->autosavePath))
                    : QStringLiteral("It is not saved yet: Save File keeps it.");
        EXPECT_EQ(text,
                  QStringLiteral("The scan on A123 ended because the sensor stopped answering. ") + where);
        EXPECT_EQ(scan->unsavedData, !c.saved);
        EXPECT_EQ(QFileInfo::exists(scan->autosavePath), c.saved);
    }
    QObject::disconnect(registry);
    usb.setConnected(true);
}

// A Start the sensor cannot take names its true cause in the status line
// and hands nothing over: a sensor that answers without new samples is
// still connected, one that has gone is not.
TEST_F(ScanTab, AStartTheSensorCannotTakeSaysWhy)
{
    struct Case {
        const char* name;
        bool connected;
        bool stalled;
        QString said;
    };
    const Case cases[] = {
        {"stalled", true, true,
         QStringLiteral("A123 answers but sends no new samples: the scan was not started.")},
        {"gone", false, false, QStringLiteral("A123 is no longer connected: the scan was not started.")},
        {"gone while stalled", false, true,
         QStringLiteral("A123 is no longer connected: the scan was not started.")},
    };
    bind(usb);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        usb.setConnected(c.connected);
        usb.setStalled(c.stalled);
        usb.queued.clear();
        QSignalSpy said(tab.get(), &scanTab::statusMessage);
        tab->form().startScan->click();
        EXPECT_TRUE(usb.queued.isEmpty());
        ASSERT_EQ(said.size(), 1);
        EXPECT_EQ(said[0][0].toString().toStdString(), c.said.toStdString());
        EXPECT_TRUE(tab->form().startScan->isEnabled());
    }
    usb.setConnected(true);
    usb.setStalled(false);
}

} // namespace

namespace {

// A scan started from the tab that reaches its storage limit, as the loop
// would fill it, and completes through the scan handler (connected first,
// as in the program) and then the tab.
class DataLimit : public ScanTab
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        previousFolder = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(folder.path()));
        applicationVersionString = QStringLiteral("Quvix 2.8.0");
        connect = QObject::connect(&usb, &QuvixSensor::ScanComplete, ScanHandler::getInstance(),
                                   &ScanHandler::scanComplete);
        bind(usb);
    }
    void TearDown() override
    {
        QObject::disconnect(connect);
        QDir::setCurrent(previousFolder);
        // The scan's own non-modal report of its limit.
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (qobject_cast<QMessageBox*>(widget))
                delete widget;
        ScanTab::TearDown();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Starts, fills to the limit and completes; the answers close the
    // warnings on the way.
    BaseScan* runToTheLimit(MessageBoxAnswers& answers)
    {
        Q_UNUSED(answers);
        tab->form().startScan->click();
        BaseScan* scan = usb.takePendingScan();
        EXPECT_EQ(scan, tab->currentScan());
        if (!scan)
            return nullptr;
        scan->setStorageLimit(2000);
        scan->start();
        scantest::fill(*scan, usb, 1000);
        EXPECT_TRUE(scan->dataLimitReached);
        scan->stop();
        emit usb.ScanComplete(scan);
        return scan;
    }

    QStringList limitFiles() const
    {
        return QDir(folder.path()).entryList({QStringLiteral("data_limit_file*")}, QDir::Files, QDir::Name);
    }

    QTemporaryDir folder;
    QString previousFolder;
    QMetaObject::Connection connect;
};

TEST_F(DataLimit, WithoutAutosaveTheScanIsWrittenAtOnceThenFreed)
{
    MessageBoxAnswers answers({QMessageBox::Ok});
    QPointer<BaseScan> scan = runToTheLimit(answers);
    ASSERT_FALSE(scan.isNull());
    ASSERT_EQ(answers.seen().size(), 1);
    EXPECT_EQ(answers.seen()[0].title, QStringLiteral("Data Size Limit Reached"));
    const QStringList files = limitFiles();
    EXPECT_EQ(files.filter(QStringLiteral(".dat")).size(), 1) << files.join(", ").toStdString();
    EXPECT_EQ(files.filter(QStringLiteral(".csv")).size(), 1) << files.join(", ").toStdString();
    EXPECT_TRUE(tab->curves().isEmpty());
    EXPECT_TRUE(tab->form().startScan->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return scan.isNull(); }, 20000));
}

// Through the window's file work the scan keeps its data until its files
// are written; then they are freed and the scan goes.
TEST_F(DataLimit, ThroughTheFileWorkTheDataAreFreedOnlyOnceWritten)
{
    QWidget window;
    FileTaskQueue queue(&window);
    tab->setFileTasks(&queue);
    MessageBoxAnswers answers({QMessageBox::Ok});
    QPointer<BaseScan> scan = runToTheLimit(answers);
    ASSERT_FALSE(scan.isNull());
    EXPECT_GT(scan->sampleCount(0), 0) << "freed before it was written";
    EXPECT_FALSE(tab->form().saveScan->isEnabled()) << "offered while written";
    ASSERT_TRUE(QTest::qWaitFor([&] { return queue.isIdle(); }, 20000));
    const QStringList files = limitFiles();
    EXPECT_EQ(files.filter(QStringLiteral(".dat")).size(), 1) << files.join(", ").toStdString();
    EXPECT_EQ(files.filter(QStringLiteral(".csv")).size(), 1) << files.join(", ").toStdString();
    EXPECT_TRUE(tab->curves().isEmpty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return scan.isNull(); }, 20000));
}

// The sensor stopped answering as the scan reached its limit, without
// autosave: the words name the file the tab writes it to, being written or
// written by the time they are said.
TEST_F(DataLimit, ALostSensorsScanWrittenThroughTheFileWorkIsSaidToGoToItsFile)
{
    QWidget window;
    FileTaskQueue queue(&window);
    tab->setFileTasks(&queue);
    MessageBoxAnswers answers({QMessageBox::Ok});
    tab->form().startScan->click();
    const QPointer<BaseScan> scan = usb.takePendingScan();
    ASSERT_FALSE(scan.isNull());
    scan->setStorageLimit(2000);
    scan->start();
    scantest::fill(*scan, usb, 1000);
    ASSERT_TRUE(scan->dataLimitReached);
    usb.setConnected(false);
    QSignalSpy said(tab.get(), &scanTab::statusMessage);
    emit usb.ScanComplete(scan);
    ASSERT_TRUE(!said.isEmpty() || said.wait(20000));
    ASSERT_FALSE(scan.isNull());
    const QString file = QDir::toNativeSeparators(scan->autosavePath);
    EXPECT_TRUE(file.contains(QStringLiteral("data_limit_file"))) << file.toStdString();
    const QString text = said.last()[0].toString();
    const QString ended = QStringLiteral("The scan on A123 ended because the sensor stopped answering. ");
    EXPECT_TRUE(text == ended + QStringLiteral("It is being saved to %1.").arg(file) ||
                text == ended + QStringLiteral("It was saved to %1.").arg(file))
        << text.toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return queue.isIdle(); }, 20000));
    usb.setConnected(true);
}

// A CSV export of another scan stands alone under the first name's
// companion: the scan goes under the next name, and the export stays.
TEST_F(DataLimit, AnExportUnderTheCompanionsNameIsLeftAlone)
{
    QWidget window;
    FileTaskQueue queue(&window);
    tab->setFileTasks(&queue);
    QFile exported(folder.filePath(QStringLiteral("data_limit_file.csv")));
    ASSERT_TRUE(exported.open(QIODevice::WriteOnly));
    exported.write("the user's export");
    exported.close();
    MessageBoxAnswers answers({QMessageBox::Ok});
    QPointer<BaseScan> scan = runToTheLimit(answers);
    ASSERT_TRUE(QTest::qWaitFor([&] { return queue.isIdle(); }, 20000));
    EXPECT_EQ(limitFiles(),
              (QStringList{QStringLiteral("data_limit_file.csv"), QStringLiteral("data_limit_file_1.csv"),
                           QStringLiteral("data_limit_file_1.dat")}));
    ASSERT_TRUE(exported.open(QIODevice::ReadOnly));
    EXPECT_EQ(exported.readAll(), QByteArray("the user's export"));
}

TEST_F(DataLimit, AFailedWriteKeepsTheDataAndSaveCanStillWriteIt)
{
    // A working folder that is gone refuses every new file, even to root.
    const QString gone = folder.filePath(QStringLiteral("gone"));
    ASSERT_TRUE(QDir().mkdir(gone));
    ASSERT_TRUE(QDir::setCurrent(gone));
    ASSERT_TRUE(QDir().rmdir(gone));
    MessageBoxAnswers answers({QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Ok});
    QPointer<BaseScan> scan = runToTheLimit(answers);
    QDir::setCurrent(folder.path());
    ASSERT_FALSE(scan.isNull());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(scan.isNull()) << "the only copy was deleted";
    EXPECT_GT(scan->sampleCount(0), 0);
    ASSERT_GE(answers.seen().size(), 2);
    EXPECT_TRUE(answers.seen().last().text.contains(QStringLiteral("kept")))
        << answers.seen().last().text.toStdString();

    QTemporaryDir elsewhere;
    ScriptedQuestions questions;
    questions.choose(elsewhere.filePath(QStringLiteral("rescued")));
    tab->form().saveScan->click();
    EXPECT_TRUE(QFile::exists(elsewhere.filePath(QStringLiteral("rescued.dat"))));
    EXPECT_TRUE(QFile::exists(elsewhere.filePath(QStringLiteral("rescued.csv"))));
    ASSERT_TRUE(QTest::qWaitFor([&] { return scan.isNull(); }, 20000));
}

TEST_F(DataLimit, AnAutosavingScanWritesNoDataLimitFile)
{
    tab->setAutosaveConfig(true, folder.path(), QStringLiteral("auto"));
    MessageBoxAnswers answers({QMessageBox::Ok});
    QPointer<BaseScan> scan = runToTheLimit(answers);
    ASSERT_FALSE(scan.isNull());
    EXPECT_TRUE(limitFiles().isEmpty()) << limitFiles().join(", ").toStdString();
}

// Its autosave failed (the folder is gone): the scan keeps its data and is
// listed unsaved, as the failure's notice says, and Save File still writes it.
TEST_F(DataLimit, AScanWhoseAutosaveFailedKeepsItsDataListedUntilSaved)
{
    tab->setAutosaveConfig(true, folder.filePath(QStringLiteral("gone")), QStringLiteral("auto"));
    QSignalSpy failed(ScanHandler::getInstance(), &ScanHandler::autosaveFailed);
    MessageBoxAnswers answers({QMessageBox::Ok});
    QPointer<BaseScan> scan = runToTheLimit(answers);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(scan.isNull()) << "the only copy was deleted";
    EXPECT_EQ(failed.size(), 1);
    const int samples = scan->sampleCount(0);
    EXPECT_GT(samples, 0) << "its data were freed";
    EXPECT_TRUE(scan->unsavedData);
    EXPECT_TRUE(ScanHandler::getInstance()->keptScans().contains(scan)) << "not in the scan list";
    EXPECT_TRUE(tab->form().saveScan->isEnabled());

    QTemporaryDir elsewhere;
    ScriptedQuestions questions;
    questions.choose(elsewhere.filePath(QStringLiteral("rescued")));
    tab->form().saveScan->click();
    std::unique_ptr<BaseScan> rescued;
    ASSERT_NO_THROW(rescued = BaseScan::loadDat(elsewhere.filePath(QStringLiteral("rescued.dat"))));
    EXPECT_EQ(rescued->sampleCount(0), samples);
    EXPECT_FALSE(scan->unsavedData);
    tab.reset();
    delete scan.data();
}

TEST_F(ScanTab, AScanThatEndsWithoutTheTabReturnsItToIdle)
{
    bind(usb);
    QSignalSpy activity(tab.get(), &scanTab::activity);
    tab->form().startScan->click();
    BaseScan* scan = usb.takePendingScan();
    ASSERT_NE(scan, nullptr);
    EXPECT_FALSE(tab->form().startScan->isEnabled());
    emit usb.ScanComplete(scan);
    EXPECT_TRUE(tab->form().startScan->isEnabled());
    EXPECT_FALSE(tab->form().stopScan->isEnabled());
    EXPECT_FALSE(tab->getCurScan());
    ASSERT_TRUE(QTest::qWaitFor([&] { return activity.size() == 1; }, 20000)) << activity.size();
    EXPECT_FALSE(activity[0][0].toBool());
    tab.reset();
    delete scan;
}

// Where the style draws a section's title, as the box itself asks for it.
QRect titleArea(const QGroupBox& section)
{
    QStyleOptionGroupBox option;
    option.initFrom(&section);
    // Unbounded: the style keeps a title inside the box it is given.
    option.rect.setWidth(10000);
    option.text = section.title();
    option.lineWidth = 1;
    option.textAlignment = section.alignment();
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxCheckBox;
    return section.style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, &section);
}

TEST_F(ScanTab, ACollapsedSectionShowsItsWholeTitle)
{
    bind(usb);
    tab->resize(1600, 600);
    tab->show();
    // Around the text, inside the title's frame: the form's style sheet.
    constexpr int titlePaddingAndBorder = 5 + 1;
    const Ui_scanTab& form = tab->form();
    for (QGroupBox* section :
         {form.sensorConfigBox, form.scanConfigurationBox, form.scanControlBox, form.paramViewBox}) {
        section->setChecked(false);
        QCoreApplication::sendPostedEvents();
        QApplication::processEvents();
        const QRect title = titleArea(*section);
        EXPECT_GE(title.width(), section->fontMetrics().horizontalAdvance(section->title()))
            << section->objectName().toStdString();
        EXPECT_LE(title.right() + titlePaddingAndBorder, section->rect().right())
            << section->objectName().toStdString() << " is " << section->width() << " px wide";
    }
}

} // namespace

namespace {

// A sensor whose library refuses every new selection.
class RefusingSensor : public FakeSensor
{
public:
    using FakeSensor::FakeSensor;
    bool parameterReload() override
    {
        calls << QStringLiteral("reload refused");
        return false;
    }
};

TEST_F(ScanTab, AHarmonicChangeIsSentOrItsRefusalShownAndTheComboRestored)
{
    usb.setMultiFrequency(true);
    usb.setAvailableHarmonics({3, 3});
    usb.setSelectionDirectly({1, 0});
    bind(usb);
    usb.calls.clear();
    tab->harmonicCombos()[1]->setCurrentIndex(2);
    EXPECT_EQ(usb.selectedHarmonics(), QVector<int>({1, 2}));
    EXPECT_TRUE(usb.calls.contains(QStringLiteral("enable 1 2"))) << usb.calls.join(", ").toStdString();

    RefusingSensor refusing({13.56, 2.0}, {1, 0});
    refusing.setMultiFrequency(true);
    refusing.setAvailableHarmonics({3, 3});
    QList<QuvixSensor*> sensors{&refusing};
    tab->updateSensorList(sensors);
    MessageBoxAnswers answers({QMessageBox::Ok});
    tab->harmonicCombos()[1]->setCurrentIndex(1);
    ASSERT_EQ(answers.seen().size(), 1);
    EXPECT_EQ(answers.seen()[0].title, QStringLiteral("Configuration failed"));
    EXPECT_EQ(answers.seen()[0].text,
              QStringLiteral("Configuration was not successful, please check and or try again."));
    EXPECT_EQ(tab->harmonicCombos()[1]->currentIndex(), 0);
    EXPECT_EQ(refusing.selectedHarmonics(), QVector<int>({1, 0}));
    QList<QuvixSensor*> none;
    tab->updateSensorList(none);
}

} // namespace
