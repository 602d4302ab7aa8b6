/*
 * Turns the scan tab into one for pulse profiles. Two panels are built in code and inserted into
 * the form's sections: a time window and trigger options. At start they are read back as
 * NumberFields, indexed by entry, to make a PulseProfileScan. Under the internal trigger, the
 * pulse frequency's period bounds what the window edits accept. Level and frequency are mirrored
 * with another tab through levelSet, freqSet, setLevel and setFreq. Entries are loaded from
 * QSettings once and stored at each accepted start and on destruction. Every override that can
 * reshow the base controls a profile has no use for hides them again.
 */
#include "app/tabs/timeresolvedscantab.h"

#include "app/dialogs/displaysettings.h"
#include "app/entryvalidator.h"
#include "app/numberfield.h"
#include "app/tabs/editwidth.h"
#include "app/tabs/metertext.h"
#include "app/tabs/stylesheetonce.h"
#include "app/tabs/taborder.h"
#include "scans/pulseprofilescan.h"
#include "sensors/quvixsensor.h"
#include "ui_scantab.h"
#include "views/barchart.h"
#include "views/sampleratewidget.h"
#include "views/smithchartdialog.h"
#include "views/waveform.h"

#include <qwt_plot.h>

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The empty bold tag makes a label or axis title take the text as rich text, so the entity shows
// as the micro sign.
const QString microsecondUnit = QStringLiteral("[&micro;s]<b></b>");
const QString microseconds = QStringLiteral("µs");
// What users stored is read back under these exact names; changing one loses the value kept under
// the old name.
const QString settingsGroup = QStringLiteral("Settings");
const QString startTimeKey = QStringLiteral("m_startTime");
const QString endTimeKey = QStringLiteral("m_endTime");
const QString stepTimeKey = QStringLiteral("m_stepTime");
const QString averagesKey = QStringLiteral("m_averages");
const QString levelKey = QStringLiteral("m_levelValue");
const QString pulseFrequencyKey = QStringLiteral("m_pulseTime");
const QString internalTriggerKey = QStringLiteral("m_internalTrigger");

// Window limits in µs where no pulse period applies. windowLimit bounds the edits as built, and
// also under the internal trigger when no frequency can be used. externalWindowLimit applies under
// the external trigger.
constexpr int windowLimit = 1000000;
constexpr int externalWindowLimit = 2000000;
// Clamping bounds in kHz, applied when the frequency edit finishes: lower entries become 0.005,
// higher ones 100000.
constexpr double lowestPulseFrequency = 0.005; // kHz
constexpr float highestPulseFrequency = 100000.0f;

// The width an edit has where its numbers need no more.
const char* const usualWidthKey = "usualWidth";

void fitToRange(QLineEdit* edit)
{
    // An edit not made by newEdit has no such property and passes a usual width of 0.
    fitEditToRange(*edit, edit->property(usualWidthKey).toInt());
}

// The edit owns its validators; the one it had goes. The edit is as wide as
// the longest number the new one accepts.
void useValidator(QLineEdit* edit, QValidator* validator)
{
    // The old validator is deleted only after the edit has switched to the new one, so the new one
    // must be a different object.
    const QValidator* previous = edit->validator();
    edit->setValidator(validator);
    delete previous;
    fitToRange(edit);
}

void useIntRange(QLineEdit* edit, int bottom, int top)
{
    useValidator(edit, new EntryIntValidator(bottom, top, edit));
}

void useTenthsRange(QLineEdit* edit, double bottom, double top)
{
    useValidator(edit, new EntryDoubleValidator(bottom, top, 1, edit));
}

// Kept only where the field takes it; what was kept before stays otherwise.
void keep(QSettings& settings, const QString& key, const NumberField& field)
{
    if (const std::optional<QString> stored = field.storedText())
        settings.setValue(key, *stored);
}

void showStored(const QSettings& settings, const QString& key, const QString& preset, QLineEdit* edit)
{
    // The preset is used only when the key is absent; the stored text goes through shownText for
    // this edit before it is shown.
    edit->setText(NumberField::shownText(settings.value(key, preset).toString(), *edit));
}

QLineEdit* newEdit(QWidget* parent, int usualWidth)
{
    auto* edit = new QLineEdit(parent);
    // Every text change, typed or set from code, refits the width through fitToRange.
    edit->setMaximumWidth(usualWidth);
    edit->setProperty(usualWidthKey, usualWidth);
    QObject::connect(edit, &QLineEdit::textChanged, edit, [edit] { fitToRange(edit); });
    return edit;
}

} // namespace

timeResolvedScanTab::timeResolvedScanTab(DisplaySettings* settings, QWidget* parent)
    : scanTab(settings, parent)
{
    // Both panels exist before hideUnusedBaseControls and the later overrides use them.
    buildWindowPanel();
    buildTriggerPanel();
    hideUnusedBaseControls();
    m_plot->setAxisTitle(QwtPlot::xBottom, QStringLiteral("Time (&micro;s)<b></b>"));
    m_plot->setAxisTitle(QwtPlot::yLeft, QStringLiteral("Measurements"));

    // Neither toggled slot is connected yet, so this and the loaded choice change no enabled
    // states or validators by themselves.
    m_controls.externalTrigger->setChecked(true);
    loadWindowSettings();
    connectControls();
    // Applies the loaded trigger choice to the level and frequency edits, since no toggled signal
    // reached them while loading.
    toggleInternalTrigger(m_controls.internalTrigger->isChecked());

    // Starts collapsed; the override also hides both built panels.
    setControlPanelExpanded(false);
    // Pulse monitoring is the trend tabs' business; its switch stays hidden
    // whatever the sensor's mode.
    disconnect(m_form->enablePulse, &QAbstractButton::toggled, this, nullptr);
    // Repeated last, after the collapse and the disconnect, so these controls end hidden however
    // the base calls left them.
    hideUnusedBaseControls();
}

timeResolvedScanTab::~timeResolvedScanTab()
{
    // Entries are stored here too, not only at each accepted start.
    saveWindowSettings();
}

void timeResolvedScanTab::buildWindowPanel()
{
    auto* panel = new QWidget(m_form->scanConfigurationBox);
    auto* layout = new QVBoxLayout(panel);
    layout->setSpacing(5);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* rows = new QGridLayout;
    layout->addLayout(rows);

    // Appends one row: the label in column 0, buddied so its mnemonic focuses the edit, the edit
    // in column 1 and an optional unit in column 2.
    auto addRow = [&](const QString& name, QLineEdit* edit, const QString& unit) {
        const int row = rows->rowCount();
        auto* label = new QLabel(name, panel);
        label->setBuddy(edit);
        rows->addWidget(label, row, 0);
        rows->addWidget(edit, row, 1);
        if (!unit.isEmpty())
            rows->addWidget(new QLabel(unit, panel), row, 2);
    };
    m_controls.startTime = newEdit(panel, 60);
    m_controls.endTime = newEdit(panel, 60);
    m_controls.stepTime = newEdit(panel, 60);
    m_controls.averages = newEdit(panel, 36);
    addRow(QStringLiteral("Start Time"), m_controls.startTime, microsecondUnit);
    addRow(QStringLiteral("End Time"), m_controls.endTime, microsecondUnit);
    addRow(QStringLiteral("Time Step"), m_controls.stepTime, microsecondUnit);
    addRow(QStringLiteral("Averages"), m_controls.averages, QString());
    // Start and end may be negative, because a window may begin before the trigger.
    for (QLineEdit* edit : {m_controls.startTime, m_controls.endTime})
        useIntRange(edit, -windowLimit, windowLimit);
    // The step's range takes 0; startScan refuses a step that is not above 0.
    useIntRange(m_controls.stepTime, 0, windowLimit);
    useIntRange(m_controls.averages, 0, 10000);

    m_controls.autoset = new QPushButton(QStringLiteral("Autoset"), panel);
    layout->addWidget(m_controls.autoset);
    // Put first in the configuration section, above the duration controls the base tab shows
    // there.
    m_form->verticalLayout_19->insertWidget(0, panel);
    // Without this the new edits would come last in the Tab chain, after the plot and the buttons.
    placeInTabOrderBefore(m_form->scanDuration, panel);
    m_controls.windowPanel = panel;
}

void timeResolvedScanTab::buildTriggerPanel()
{
    auto* panel = new QGroupBox(m_form->scanConfigurationBox);
    auto* layout = new QVBoxLayout(panel);
    layout->setSpacing(5);
    layout->addWidget(new QLabel(QStringLiteral("Trigger Options"), panel));
    m_controls.internalTrigger = new QRadioButton(QStringLiteral("Internal Trigger"), panel);
    m_controls.externalTrigger = new QRadioButton(QStringLiteral("External Trigger"), panel);
    layout->addWidget(m_controls.internalTrigger);
    layout->addWidget(m_controls.externalTrigger);
    m_controls.triggerButtons = new QButtonGroup(this);
    // Automatic ids (-2 internal, -3 external): the pulse-trend tab numbers
    // its buttons the same way, so the two mirror each other by id.
    m_controls.triggerButtons->addButton(m_controls.internalTrigger);
    m_controls.triggerButtons->addButton(m_controls.externalTrigger);

    auto* rows = new QGridLayout;
    layout->addLayout(rows);
    m_controls.level = newEdit(panel, 70);
    useValidator(m_controls.level, new EntryDoubleValidator(0, 100, 2, m_controls.level));
    // An empty level is allowed and means automatic: createScan then uses half the sensor's last
    // peak.
    m_controls.level->setPlaceholderText(QStringLiteral("Auto"));
    m_controls.level->setToolTip(
        QStringLiteral("Set the trigger level value.\r\nIf no value is indicated, the level will be "
                       "calculated automatically based of the signal peak."));
    auto* levelLabel = new QLabel(QStringLiteral("Level"), panel);
    levelLabel->setBuddy(m_controls.level);
    rows->addWidget(levelLabel, 0, 0);
    rows->addWidget(m_controls.level, 0, 1);
    // Shown until the first monitor update writes the active sensor's peak.
    m_controls.peak = new QLabel(QStringLiteral("--.-%"), panel);
    rows->addWidget(new QLabel(QStringLiteral("Peak"), panel), 1, 0);
    // Held at its widest value's size (setTextKeepingSize), at the left.
    rows->addWidget(m_controls.peak, 1, 1, Qt::AlignLeft);
    // Its name above it: the section is narrow.
    m_controls.pulseFrequency = newEdit(panel, 70);
    useValidator(m_controls.pulseFrequency, new EntryDoubleValidator(0, 5000, 5, m_controls.pulseFrequency));
    auto* pulseFrequencyLabel = new QLabel(QStringLiteral("Pulse Frequency"), panel);
    pulseFrequencyLabel->setBuddy(m_controls.pulseFrequency);
    // The label spans all three columns on its own row; the edit takes two columns below it, with
    // its unit in the third.
    rows->addWidget(pulseFrequencyLabel, 2, 0, 1, 3);
    rows->addWidget(m_controls.pulseFrequency, 3, 0, 1, 2);
    rows->addWidget(new QLabel(QStringLiteral("[kHz]"), panel), 3, 2);

    // Beside the window, between it and the ion-flux column.
    m_form->horizontalLayout_10->insertWidget(1, panel);
    // Tab reaches the trigger options before the ion-flux column, as the layout places them.
    placeInTabOrderBefore(m_form->enableIonFlux, panel);
    m_controls.triggerPanel = panel;
}

void timeResolvedScanTab::connectControls()
{
    connect(m_controls.autoset, &QPushButton::clicked, this, &timeResolvedScanTab::autoSetPulse);
    connect(m_controls.internalTrigger, &QAbstractButton::toggled, this,
            &timeResolvedScanTab::toggleInternalTrigger);
    // Only clicks reach setTrigger. A choice set with setChecked, as when loading or mirroring,
    // emits no click.
    connect(m_controls.triggerButtons, &QButtonGroup::idClicked, this, &timeResolvedScanTab::setTrigger);
    connect(m_controls.level, &QLineEdit::editingFinished, this, &timeResolvedScanTab::levelisSet);
    connect(m_controls.pulseFrequency, &QLineEdit::editingFinished, this,
            &timeResolvedScanTab::pulseTimeChanged);
    // The radio buttons are exclusive, so this button toggles on either trigger change, and each
    // change rebuilds the window validators.
    connect(m_controls.externalTrigger, &QAbstractButton::toggled, this,
            &timeResolvedScanTab::updateTimeValidators);
}

// A pulse profile has no report rate, duration or pulse monitoring of its
// own, nor an auto-start: a sweep is no series of samples in which a level
// could start and end an event. The base sections would show their controls
// again whenever they open.
void timeResolvedScanTab::hideUnusedBaseControls()
{
    for (QWidget* widget :
         {static_cast<QWidget*>(m_rateWidget), static_cast<QWidget*>(m_form->label_17),
          static_cast<QWidget*>(m_form->scanDuration), static_cast<QWidget*>(m_form->label_4),
          static_cast<QWidget*>(m_form->autostartAdvanced), static_cast<QWidget*>(m_form->enablePulse),
          static_cast<QWidget*>(m_form->thresholdLabel), static_cast<QWidget*>(m_form->thresholdSpin),
          static_cast<QWidget*>(m_form->trimLabel), static_cast<QWidget*>(m_form->trimSpin)})
        widget->hide();
}

void timeResolvedScanTab::setWindowEditsEnabled(bool enabled)
{
    // Disabled by startScan and enabled again by stopScan.
    for (QLineEdit* edit :
         {m_controls.startTime, m_controls.endTime, m_controls.stepTime, m_controls.averages})
        edit->setEnabled(enabled);
}

void timeResolvedScanTab::setTimeStyle(QGroupBox* box, bool expanded)
{
    // Colours the title by state, expanded or collapsed, and sizes the check indicator to nothing,
    // hiding the group's checkbox. An unchanged state causes no repolish.
    setStyleSheetOnce(*box, QStringLiteral("QGroupBox::title { color: white; background-color: %1 } "
                                           "QGroupBox::indicator { width: 0px; height:0px;} "
                                           "QGroupBox::indicator:unchecked {width: 0px; height:0px;}")
                                .arg(expanded ? QStringLiteral("#425563;") : QStringLiteral("#69899E;")));
}

void timeResolvedScanTab::setSectionStyle(QGroupBox* box, bool expanded)
{
    // Only the configuration and control sections take this style; others keep the base tab's.
    if (box == m_form->scanConfigurationBox || box == m_form->scanControlBox)
        setTimeStyle(box, expanded);
    else
        scanTab::setSectionStyle(box, expanded);
}

double timeResolvedScanTab::pulsePeriod() const
{
    // As typed, in range or not: the window's limits follow what the edit
    // shows, and a start refuses a frequency out of range.
    return 1000.0 / frequencyField().number().value_or(0.0);
}

NumberField timeResolvedScanTab::frequencyField() const
{
    return NumberField(*m_controls.pulseFrequency, QStringLiteral("Pulse Frequency"), QStringLiteral("kHz"));
}

NumberField timeResolvedScanTab::levelField() const
{
    return NumberField(*m_controls.level, QStringLiteral("Level"), QStringLiteral("%"),
                       NumberField::Empty::Allowed);
}

NumberField timeResolvedScanTab::startField() const
{
    // A window that begins before the trigger is swept one period later: a
    // start more than a period early would be a delay before the trigger.
    const double frequency = frequencyField().value(0.0);
    // Example: 100 kHz gives a 10 µs period, so the start may go down to -10 µs. With no frequency
    // the floor is 0.
    const double period = frequency > 0 ? 1000.0 / frequency : 0.0;
    return NumberField(*m_controls.startTime, QStringLiteral("Start Time"), microseconds).atLeast(-period);
}

QList<NumberField> timeResolvedScanTab::windowFields() const
{
    // Read elsewhere by index, FrequencyEntry through LevelEntry, so this order and those indices
    // must agree.
    return {frequencyField(),
            startField(),
            NumberField(*m_controls.endTime, QStringLiteral("End Time"), microseconds),
            NumberField(*m_controls.stepTime, QStringLiteral("Time Step"), microseconds),
            NumberField(*m_controls.averages, QStringLiteral("Averages")),
            levelField()};
}

// --- Overrides ---

void timeResolvedScanTab::setActiveSensor(QuvixSensor* sensor)
{
    scanTab::setActiveSensor(sensor);
    hideUnusedBaseControls();
    // With no sensor, the ion-flux box keeps its last state.
    if (!sensor)
        return;
    // Only a sensor whose type is 3 keeps the ion-flux box enabled; for any other it is also
    // unchecked, so no scan carries it.
    const bool ionFlux = sensor->sensorType() == 3;
    m_form->enableIonFlux->setEnabled(ionFlux);
    if (!ionFlux)
        m_form->enableIonFlux->setChecked(false);
}

void timeResolvedScanTab::showScanConfiguration(bool checked)
{
    scanTab::showScanConfiguration(checked);
    hideUnusedBaseControls();
    // Both panels need the section checked and the whole control panel expanded; the trigger
    // options also need a sensor.
    const bool shown = checked && isControlPanelExpanded();
    m_controls.windowPanel->setVisible(shown);
    m_controls.triggerPanel->setVisible(shown && m_activeSensor);
    // Room for the trigger options beside the window.
    if (checked && m_activeSensor)
        m_form->scanConfigurationBox->setMaximumSize(560, 300);
}

void timeResolvedScanTab::showScanControl(bool checked)
{
    scanTab::showScanControl(checked);
    hideUnusedBaseControls();
}

void timeResolvedScanTab::setControlPanelExpanded(bool show)
{
    scanTab::setControlPanelExpanded(show);
    // Collapsing hides both panels; expanding does not show them here.
    if (!show) {
        m_controls.windowPanel->hide();
        m_controls.triggerPanel->hide();
    }
    hideUnusedBaseControls();
}

BaseScan* timeResolvedScanTab::createScan()
{
    const QList<NumberField> fields = windowFields();
    double level = fields[LevelEntry].value(0.0);
    // A level under 0.01 %, an empty entry included, means automatic: a last peak of 42.0 gives
    // 21.0. Without a sensor the level stays as read.
    if (level < 0.01 && m_activeSensor)
        level = m_activeSensor->lastPeak() / 2.0;

    const double frequency = fields[FrequencyEntry].value(0.0);
    double period = frequency;
    double pulseTime = frequency;
    // In µs: 100 kHz gives a period of 10 and a pulse time of 0.9 × 10 = 9. With no frequency both
    // stay 0.
    if (frequency > 0) {
        period = 1000.0 / frequency;
        pulseTime = 0.9 * period;
    }
    const double start = fields[StartEntry].value(0.0);
    const double end = fields[EndEntry].value(0.0);
    const double step = fields[StepEntry].value(0.0);
    const int averages = static_cast<int>(fields[AveragesEntry].value(0.0));

    // A window that begins before the trigger is swept one period later and
    // shown shifted back; the scan keeps the window as asked.
    const double delayOffset = start < 0 ? -period : 0.0;
    return new PulseProfileScan(m_activeSensor, QString(), level, pulseTime, start, end, step, averages,
                                delayOffset);
}

void timeResolvedScanTab::startScan()
{
    // Returns before anything here is changed, saved or disabled.
    if (!sensorStillThere() || !sensorFreeToStart())
        return;
    const QList<NumberField> fields = windowFields();
    // Without a step the sweep would never reach its end time.
    const std::optional<double> step = fields[StepEntry].number();
    // An empty step and one not above 0 are refused here; a non-empty entry that is no number is
    // left to entriesAccepted.
    if (fields[StepEntry].isEmpty() || (step && *step <= 0)) {
        QMessageBox::warning(this, QStringLiteral("Time Step"),
                             QStringLiteral("The time step must be above 0 µs. The scan was not started."));
        return;
    }
    if (!entriesAccepted(fields))
        return;
    QuvixSensor* sensor = m_activeSensor;

    // Stored only after the entries were accepted, so a refused start keeps what was stored
    // before.
    saveWindowSettings();
    setCurScan(true);
    setScanControlsEnabled(false);
    // These stay disabled until stopScan.
    setWindowEditsEnabled(false);

    BaseScan* scan = createScan();
    // Autosave, error reporting, wafer info and trigger are all set before the scan is queued on
    // the sensor.
    scan->setAutosaveSettings(m_displaySettings);
    connect(scan, &BaseScan::errorOcurred, this, &scanTab::showScanError);
    scan->setWaferInfo(m_form->waferLot->text(), m_form->waferNumber->text());
    scan->externalTrigger = m_controls.externalTrigger->isChecked();
    queueOnSensor(sensor, scan);

    // Each view is cleared first, so it shows only the new scan.
    m_barChart->clear();
    m_barChart->addScan(scan);
    m_waveWindow->clear();
    m_waveWindow->addScan(scan);
    m_smithDialog->clearScans();
    m_smithDialog->addScan(scan);
    setCurrentScan(scan);
    // The live views draw only scans of sensors this tab started.
    noteStartedHere(sensor);
    turnCurvesToActiveSensor();
    if (!hasCurvesOf(sensor))
        curveDisplayControl(true, static_cast<valueType>(0), 0, 0);
    reportActivity(true);
}

void timeResolvedScanTab::stopScan()
{
    // The scan may be gone already (discarded through clearScanInfo).
    if (m_currentScan)
        scanUpdate(m_currentScan);
    setCurScan(false);
    setWindowEditsEnabled(true);
    scanTab::stopScan();
}

void timeResolvedScanTab::scanUpdate(BaseScan* scan)
{
    // Updates for null or for any scan other than the current one are dropped.
    if (scan && scan == m_currentScan)
        scanTab::scanUpdate(scan);
}

void timeResolvedScanTab::monitorUpdate(BaseScan* scan, int trend)
{
    // Shows the peak with one decimal, so 12.345 becomes "12.3 %"; the label keeps its width while
    // the number changes.
    if (m_activeSensor)
        setTextKeepingSize(*m_controls.peak,
                           QStringLiteral("%1 %").arg(QString::number(m_activeSensor->lastPeak(), 'f', 1)));
    scanTab::monitorUpdate(scan, trend);
}

// --- Own slots ---

void timeResolvedScanTab::toggleTrigger(int id)
{
    // An unknown id changes nothing but still reapplies the current choice. setChecked emits no
    // click, so the choice is not sent back through setTrigger.
    if (QAbstractButton* button = m_controls.triggerButtons->button(id))
        button->setChecked(true);
    toggleInternalTrigger(m_controls.internalTrigger->isChecked());
}

void timeResolvedScanTab::toggleInternalTrigger(bool on)
{
    // Level and frequency apply only to the internal trigger; under the external trigger they are
    // disabled but keep their text.
    m_controls.level->setEnabled(on);
    m_controls.pulseFrequency->setEnabled(on);
}

void timeResolvedScanTab::disableScanButtons(bool scanInProgress)
{
    m_form->startScan->setEnabled(!scanInProgress);
    // autostartAdvanced stays hidden; only its enabled state follows the scan.
    m_form->autostartAdvanced->setEnabled(!scanInProgress);
}

void timeResolvedScanTab::levelisSet()
{
    // Sends the text as it stands, empty included, once editing finishes.
    emit levelSet(m_controls.level->text());
}

void timeResolvedScanTab::setLevel(QString level)
{
    // setText raises no editingFinished, so a mirrored level is not sent back.
    m_controls.level->setText(level);
}

void timeResolvedScanTab::setFreq(QString frequency)
{
    m_controls.pulseFrequency->setText(frequency);
    // The window's limits follow the mirrored period, as they do when the
    // frequency is typed here; nothing is sent back.
    const double limit = pulsePeriod();
    // An empty frequency, which gives an infinite period, leaves the ranges as they are, and so
    // does the external trigger. Example: "50" kHz gives 20 µs, so start and end take -20 to 20
    // and the step 0 to 20.
    if (std::isfinite(limit) && limit > 0 && !m_controls.externalTrigger->isChecked()) {
        useIntRange(m_controls.startTime, static_cast<int>(-limit), static_cast<int>(limit));
        useIntRange(m_controls.endTime, static_cast<int>(-limit), static_cast<int>(limit));
        useIntRange(m_controls.stepTime, 0, static_cast<int>(limit));
    }
}

void timeResolvedScanTab::pulseTimeChanged()
{
    QLineEdit* edit = m_controls.pulseFrequency;
    // Empty entries are clamped too: an empty one counts as 0 and becomes 0.005, a period of 1000
    // / 0.005 = 200000 µs.
    const double typed = frequencyField().number().value_or(0.0);
    const QLocale locale = NumberField::localeOf(*edit);
    if (typed < lowestPulseFrequency)
        edit->setText(NumberField::text(lowestPulseFrequency, 'g', 6, locale));
    else if (static_cast<float>(typed) > highestPulseFrequency)
        edit->setText(NumberField::text(highestPulseFrequency, 'g', 6, locale));
    // Read after clamping, so the ranges and the mirrored text follow the value now shown.
    const double limit = pulsePeriod();
    emit freqSet(edit->text());
    // Unlike setFreq, this sets the ranges whatever the trigger, in whole microseconds.
    useIntRange(m_controls.startTime, static_cast<int>(-limit), static_cast<int>(limit));
    useIntRange(m_controls.endTime, static_cast<int>(-limit), static_cast<int>(limit));
    useIntRange(m_controls.stepTime, 0, static_cast<int>(limit));
}

void timeResolvedScanTab::updateTimeValidators()
{
    // With the external trigger no period bounds the window, so start and end take ±2000000 µs.
    if (m_controls.externalTrigger->isChecked()) {
        useTenthsRange(m_controls.startTime, -externalWindowLimit, externalWindowLimit);
        useTenthsRange(m_controls.endTime, -externalWindowLimit, externalWindowLimit);
        useIntRange(m_controls.stepTime, 0, externalWindowLimit);
        return;
    }
    double limit = pulsePeriod();
    if (!std::isfinite(limit) || limit <= 0)
        limit = windowLimit;
    // Start and end keep the period's fraction while the step is cut to whole µs: at 30 kHz the
    // ranges are ±33.33 and 0 to 33.
    useTenthsRange(m_controls.startTime, -limit, limit);
    useTenthsRange(m_controls.endTime, -limit, limit);
    useIntRange(m_controls.stepTime, 0, static_cast<int>(limit));
}

void timeResolvedScanTab::autoSetPulse()
{
    const double period = pulsePeriod();
    if (!std::isfinite(period) || period <= 0)
        return;
    // Forty steps per period, at least 1 µs: 1 kHz gives 1000 µs and a step of 25; 100 kHz gives
    // 10 µs and max(1, 0) = 1.
    const int step = std::max(1, static_cast<int>(std::floor(period / 40.0)));
    m_controls.startTime->setText(QStringLiteral("0"));
    // The window runs from 0 to the whole period, floored: 30 kHz gives an end of 33. Nothing is
    // stored here.
    m_controls.endTime->setText(
        NumberField::text(std::floor(period), 'f', 0, NumberField::localeOf(*m_controls.endTime)));
    m_controls.stepTime->setText(
        NumberField::text(step, 'f', 0, NumberField::localeOf(*m_controls.stepTime)));
    m_controls.averages->setText(QStringLiteral("100"));
}

// --- Saved settings; the overview builds its pulse profiles from them ---

void timeResolvedScanTab::loadWindowSettings()
{
    // Called only from the constructor, before connectControls, so setting these edits and buttons
    // reaches none of the tab's slots or mirroring signals.
    QSettings settings;
    settings.beginGroup(settingsGroup);
    showStored(settings, startTimeKey, QStringLiteral("0"), m_controls.startTime);
    showStored(settings, endTimeKey, QStringLiteral("100"), m_controls.endTime);
    showStored(settings, stepTimeKey, QStringLiteral("10"), m_controls.stepTime);
    showStored(settings, averagesKey, QStringLiteral("100"), m_controls.averages);
    showStored(settings, levelKey, QString(), m_controls.level);
    // Presets apply only to keys never stored; the level's preset is empty, which means automatic.
    showStored(settings, pulseFrequencyKey, QStringLiteral("100"), m_controls.pulseFrequency);
    // With no stored choice, the internal trigger is checked.
    if (settings.value(internalTriggerKey, true).toBool())
        m_controls.internalTrigger->setChecked(true);
    else
        m_controls.externalTrigger->setChecked(true);
}

void timeResolvedScanTab::saveWindowSettings() const
{
    QSettings settings;
    settings.beginGroup(settingsGroup);
    const QList<NumberField> fields = windowFields();
    // Each entry is written only where its field allows; the trigger choice is always written.
    keep(settings, pulseFrequencyKey, fields[FrequencyEntry]);
    keep(settings, startTimeKey, fields[StartEntry]);
    keep(settings, endTimeKey, fields[EndEntry]);
    keep(settings, stepTimeKey, fields[StepEntry]);
    keep(settings, averagesKey, fields[AveragesEntry]);
    keep(settings, levelKey, fields[LevelEntry]);
    settings.setValue(internalTriggerKey, m_controls.internalTrigger->isChecked());
}
