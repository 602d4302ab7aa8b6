/*
 * Runs the scan tab: choosing a sensor in the list, binding its rates, lock mode and frequency or
 * harmonic controls, starting and stopping this tab's scans on it, and feeding the plot and the
 * bar, Smith, waveform and meter windows. A list choice goes through sensorListSelected to
 * setActiveSensor. That call follows any scan this tab runs on the sensor, rebuilds the frequency
 * controls and connects the sensor's configuration, disconnect and scan signals. startScan checks
 * the entries, builds a scan, records it in m_tabScans and queues it on the sensor, whose
 * ScanComplete returns to scanComplete. The shown scan is held at ScanHandler until another
 * replaces it, and activity reaches listeners through a 300 ms single-shot timer.
 */
#include "app/tabs/scantab.h"

#include "app/dialogs/displaysettings.h"
#include "app/entryvalidator.h"
#include "app/files/filetaskqueue.h"
#include "app/files/windowfilenameprompt.h"
#include "app/numberfield.h"
#include "app/tabs/meterrows.h"
#include "app/tabs/sectionwidthguard.h"
#include "app/tabs/stylesheetonce.h"
#include "app/tabs/taborder.h"
#include "app/tabs/windowclosewatcher.h"
#include "scans/cwscan.h"
#include "scans/processvalues.h"
#include "scans/scanfilenames.h"
#include "scans/scanfiletask.h"
#include "scans/scanhandler.h"
#include "scans/scanhold.h"
#include "scans/scaninuse.h"
#include "scans/scanlog.h"
#include "sensors/quvixsensor.h"
#include "ui_scantab.h"
#include "views/acquisitionplot.h"
#include "views/barchart.h"
#include "views/frequencygrid.h"
#include "views/replotcoalescer.h"
#include "views/sampleratewidget.h"
#include "views/smithchartdialog.h"
#include "views/userquestions.h"
#include "views/waveform.h"

#include <qwt_plot.h>
#include <qwt_plot_curve.h>
#include <qwt_plot_grid.h>
#include <qwt_plot_legenditem.h>
#include <qwt_plot_zoomer.h>

#include <QButtonGroup>
#include <QDebug>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QIcon>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QThread>
#include <QTimer>
#include <algorithm>

namespace {

// Number of meter slots, each a check box and a label reached through meterCheckBox and
// meterLabel.
constexpr int meterCount = 8;
// Length of each per-frequency row of flags in m_harmonicFlags.
constexpr int meterFlagCount = 17;
// Title colours for an expanded and a collapsed section, applied by setSectionStyle.
const QString expandedColour = QStringLiteral("#425563");
const QString collapsedColour = QStringLiteral("#69899E");

} // namespace

QString frequencyText(double megahertz, bool wholeKilohertz)
{
    // Narrowed to float first, so every branch formats the float's value.
    const float value = static_cast<float>(megahertz);
    // From 1 MHz up, 4 significant digits are kept: 13.56 gives "13.56 MHz" and 2.4567 gives
    // "2.457 MHz".
    if (value >= 1.0f)
        return QStringLiteral("%1 MHz").arg(QString::number(value, 'g', 4));
    // The cast truncates, so a fraction of a kilohertz is dropped: 0.4505 gives "450 kHz".
    if (wholeKilohertz)
        return QStringLiteral("%1 kHz").arg(static_cast<int>(value * 1000));
    // Otherwise up to 6 significant digits are kept: 0.4505 gives "450.5 kHz".
    return QStringLiteral("%1 kHz").arg(QString::number(value * 1000.0, 'g', 6));
}

scanTab::scanTab(DisplaySettings* settings, QWidget* parent)
    : QWidget(parent)
    , m_form(new Ui_scanTab)
    , m_displaySettings(settings)
    , m_plot(new AcquisitionPlot)
    , m_frequencyButtons(new QButtonGroup(this))
    , m_meterButtons(new QButtonGroup(this))
    , m_activityTimer(new QTimer(this))
{
    // The form must exist before buildPlot and every later step, which put widgets into its
    // layouts.
    m_form->setupUi(this);
    buildPlot();
    m_replot = new ReplotCoalescer(m_plot, this);
    fixMeterSizes();

    // The pulse threshold and trim controls start hidden. togglePulse shows them only while pulse
    // mode is on and offered.
    m_form->thresholdSpin->hide();
    m_form->thresholdLabel->hide();
    m_form->trimLabel->hide();
    m_form->trimSpin->hide();
    // Non-exclusive, so several meters can be checked at once. Each box's id is its slot index,
    // matching the index meterCheckBox takes.
    m_meterButtons->setExclusive(false);
    for (int i = 0; i < meterCount; ++i) {
        m_meterButtons->addButton(meterCheckBox(i), i);
        meterCheckBox(i)->hide();
    }

    m_rateWidget = new SampleRateWidget(this);
    m_form->verticalLayout_18->addWidget(m_rateWidget);
    placeInTabOrderAfter(m_form->scanDuration, m_rateWidget);
    m_harmonicBox = new QGroupBox(this);
    auto* gridLayout = new QVBoxLayout(m_harmonicBox);
    m_frequencyGrid =
        new FrequencyGrid(static_cast<valueType>(5), m_curveRecords, 0, QString(), m_harmonicBox);
    gridLayout->addWidget(m_frequencyGrid);

    // Duration takes 0 to 3600 s with 2 decimals. The three ion flux factors take ±1,000,000 with
    // 3 decimals.
    m_form->scanDuration->setValidator(new EntryDoubleValidator(0, 3600, 2, this));
    for (QLineEdit* edit : {m_form->ifEArea, m_form->ifResistance, m_form->ifVoltDrop})
        edit->setValidator(new EntryDoubleValidator(-1000000, 1000000, 3, this));

    // Windows of their own, yet the tab's: they must not keep the program
    // running once the main window has closed.
    m_barChart = new barchart(this);
    m_smithDialog = new SmithChartDialog(this);
    connect(m_barChart, &barchart::workDone, this, &scanTab::barClosed);
    connect(m_smithDialog, &SmithChartDialog::workDone, this, &scanTab::smithClosed);
    m_smithDialog->setPointMarkers(true);
    // Single-shot, so reportActivity calls in quick succession restart one countdown instead of
    // queuing several signals.
    m_activityTimer->setSingleShot(true);
    m_activityTimer->setInterval(300);
    connect(m_activityTimer, &QTimer::timeout, this, &scanTab::activityTimer);

    // Starts hidden, and only becomes visible through placeScanEndNote.
    m_scanEndNote = new QLabel(m_form->scanControlBox);
    m_scanEndNote->setObjectName(QStringLiteral("scanEndNote"));
    m_scanEndNote->setWordWrap(true);
    m_scanEndNote->hide();
    m_form->verticalLayout_10->addWidget(m_scanEndNote);

    m_harmonicBox->setTitle(QStringLiteral("Harmonic Selection"));
    m_harmonicBox->hide();

    const Qt::WindowFlags floating = Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                     Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint;
    m_meterWindow = new QWidget(this, floating);
    m_meterWindow->setWindowTitle(QStringLiteral("Meter View"));
    m_meterWindow->setStyleSheet(QStringLiteral("background-color:white;padding : 3 3px;"));
    m_meterRows = new MeterRows(m_meterWindow);
    m_waveWindow = new waveForm(this);
    m_waveWindow->setWindowFlags(floating);
    m_waveWindow->setWindowTitle(QStringLiteral("Waveform"));
    connect(new WindowCloseWatcher(m_meterWindow), &WindowCloseWatcher::closed, this, &scanTab::meterClosed);
    connect(new WindowCloseWatcher(m_waveWindow), &WindowCloseWatcher::closed, this,
            &scanTab::waveformClosed);
    m_harmonicBox->move(450, 250);

    // Zooms on the bottom and left axes. The rubber band is drawn in dark green, and position
    // tracking shows only while a selection is in progress.
    m_zoomer = new QwtPlotZoomer(QwtPlot::xBottom, QwtPlot::yLeft, m_plot->canvas(), true);
    m_zoomer->setRubberBandPen(QPen(Qt::darkGreen, 1, Qt::SolidLine));
    m_zoomer->setTrackerMode(QwtPicker::ActiveOnly);
    m_zoomer->setEnabled(true);
    // Right steps out one zoom, Control+right goes back to the whole data;
    // the middle button does nothing here.
    m_zoomer->setMousePattern(QwtEventPattern::MouseSelect2, Qt::RightButton, Qt::ControlModifier);
    m_zoomer->setMousePattern(QwtEventPattern::MouseSelect3, Qt::RightButton);
    // Must follow the zoomer's creation, because connectForm connects m_zoomer's zoomed signal.
    connectForm();

    loadSettings();
    // click() flips the box and emits toggled, so toggleIF runs once with whatever state results
    // after loadSettings.
    m_form->enableIonFlux->click();
    QList<QuvixSensor*> none;
    // m_activeSensor is still null here, so updateSensorList clears the list, disables Start,
    // Stop, autostart and energy reset, and collapses the panel for an empty list.
    updateSensorList(none);
    updateMeterView();

    m_form->paramViewBox->setMinimumSize(130, 50);
    // No height of their own: the row of sections is as high as its
    // tallest contents need. A fixed low minimum let the plot's row take
    // the height once the parameter view, which held the row up, moved
    // beside the plot, and the controls were drawn over each other.
    m_form->sensorConfigBox->setMinimumSize(160, 0);
    m_form->scanControlBox->setMinimumSize(80, 0);
    m_form->scanConfigurationBox->setMinimumSize(150, 0);
    // The sections are then checked with their signals blocked, so the show slots don't run yet.
    // Their styles are set directly instead.
    setControlPanelExpanded(false);
    for (QGroupBox* box : {m_form->sensorConfigBox, m_form->scanConfigurationBox, m_form->scanControlBox,
                           m_form->paramViewBox}) {
        const QSignalBlocker quiet(box);
        box->setChecked(true);
        setSectionStyle(box, true);
    }
    m_form->paramViewBox->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Watches the four sections, and after each section is fitted the parameter view gets a new
    // share of the width.
    auto* widthGuard = new SectionWidthGuard(this);
    for (QGroupBox* box :
         {m_form->groupBox_66, m_form->sensorConfigBox, m_form->scanConfigurationBox, m_form->scanControlBox})
        widthGuard->watch(box);
    connect(widthGuard, &SectionWidthGuard::sectionFitted, this, [this] { shareWidthWithParameterView(); });

    m_form->scanDuration->setPlaceholderText(QStringLiteral("∞"));
    m_form->scanDuration->setToolTip(
        QStringLiteral("Set the scan duration in seconds.\r\nIf no duration is indicated, the scan will run "
                       "indefinitely until the scan is manually stopped."));
    m_form->trimSpin->setToolTip(QStringLiteral(
        "Sets the amount of microseconds to trim off both sides of the pulse. This is useful when "
        "your pulse has a slow rising edge, causing noise in Pulse Monitor Mode."));
    m_form->thresholdSpin->setToolTip(
        QStringLiteral("Sets a % threshold value for triggering on a pulse, a lower value will be more "
                       "susceptible to noise."));
}

scanTab::~scanTab()
{
    // Settings are saved first, while the form they read still exists.
    saveSettings();
    // Releases the scan this tab holds at ScanHandler.
    setCurrentScan(nullptr);
    // The dialogs announce their end when destroyed; nobody is left to hear it.
    disconnect(m_smithDialog, nullptr, this, nullptr);
    disconnect(m_barChart, nullptr, this, nullptr);
    delete m_smithDialog;
    delete m_barChart;
    // Must come before the plot is deleted, because removeAllCurves replots m_plot.
    removeAllCurves();
    delete m_plot;
    // The form goes last, because every step above still reads its widgets.
    delete m_form;
}

void scanTab::buildPlot()
{
    m_form->dispLayout->addWidget(m_plot);
    // As narrow as the window makes it, but never lower than its axis title
    // and legend stay readable in (AcquisitionPlot::minimumSizeHint).
    m_plot->setMinimumSize(10, 0);
    m_plot->setAxisTitle(QwtPlot::xBottom, QStringLiteral("Time (s)"));
    m_plot->setAxisTitle(QwtPlot::yLeft, QStringLiteral("Measurements"));

    // Dotted grey major lines and light minor lines on both axes.
    auto* grid = new QwtPlotGrid;
    grid->enableXMin(true);
    grid->enableYMin(true);
    grid->setMajorPen(QPen(QColor(150, 150, 150), 0, Qt::DotLine, Qt::SquareCap, Qt::BevelJoin));
    grid->setMinorPen(QPen(QColor(230, 230, 230)));
    grid->attach(m_plot);

    // A legend in one column at the plot's bottom right, on a half-transparent grey background.
    auto* legend = new QwtPlotLegendItem;
    legend->setBorderPen(QPen(Qt::black));
    QColor background(Qt::gray);
    background.setAlpha(200);
    legend->setBackgroundBrush(background);
    legend->setAlignment(Qt::AlignBottom | Qt::AlignRight);
    legend->setBorderRadius(8);
    legend->setMargin(4);
    legend->setSpacing(2);
    legend->setItemMargin(0);
    legend->setMaxColumns(1);
    legend->setRenderHint(QwtPlotItem::RenderAntialiased);
    legend->attach(m_plot);
}

// The form's fixed widths cut values and names off; the grid is fitted to
// them instead (fitMeterGrid).
void scanTab::fixMeterSizes()
{
    // Lifts the form's width limits from all eight labels and check boxes.
    for (int i = 0; i < meterCount; ++i) {
        for (QWidget* slot :
             {static_cast<QWidget*>(meterLabel(i)), static_cast<QWidget*>(meterCheckBox(i))}) {
            slot->setMinimumWidth(0);
            slot->setMaximumWidth(QWIDGETSIZE_MAX);
        }
    }
}

void scanTab::connectForm()
{
    // A meter check box click shows the harmonic selection for that slot.
    connect(m_meterButtons, qOverload<int>(&QButtonGroup::buttonClicked), this, &scanTab::viewHarmonicWidget);
    connect(m_form->setSensorNick, &QPushButton::clicked, this, &scanTab::setSensorNickname);
    // This connection is made on the first button group only. clearFrequencyControls replaces the
    // group, and buildFrequencyButtons connects each new one.
    connect(m_frequencyButtons, qOverload<int>(&QButtonGroup::buttonClicked), this,
            &scanTab::dispFrequencyChanged);
    connect(m_zoomer, &QwtPlotZoomer::zoomed, this, &scanTab::CheckZoom);
    connect(m_form->sensorList, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &scanTab::sensorListSelected);
    connect(m_form->startScan, &QPushButton::clicked, this, &scanTab::startScan);
    connect(m_form->stopScan, &QPushButton::clicked, this, &scanTab::stopScan);
    for (QRadioButton* radio : {m_form->iLock, m_form->vLock, m_form->VIAutoLock})
        connect(radio, &QRadioButton::clicked, this, &scanTab::setSignalLock);
    connect(m_form->smithView, &QAbstractButton::toggled, this, &scanTab::toggleSmith);
    connect(m_form->waveView, &QAbstractButton::toggled, this, &scanTab::toggleWaveform);
    connect(m_form->barView, &QAbstractButton::toggled, this, &scanTab::toggleBar);
    connect(m_form->meterView, &QAbstractButton::toggled, this, &scanTab::toggleMonitor);
    connect(m_form->saveScan, &QPushButton::clicked, this, &scanTab::saveScan);
    for (QLineEdit* edit : {m_form->ifEArea, m_form->ifResistance, m_form->ifVoltDrop})
        connect(edit, &QLineEdit::textChanged, this, &scanTab::updateIFFactors);
    // The sensor gets the number once it is whole, not each one on the way
    // ("1,000" was 1 % at the sensor). A refusal waits for the box to have
    // been left: the box keeps a text it does not take until then.
    for (QAbstractSpinBox* box : {static_cast<QAbstractSpinBox*>(m_form->thresholdSpin),
                                  static_cast<QAbstractSpinBox*>(m_form->trimSpin)})
        box->setKeyboardTracking(false);
    connect(m_form->thresholdSpin, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
            &scanTab::updatePulseConfig);
    connect(m_form->trimSpin, qOverload<int>(&QSpinBox::valueChanged), this, &scanTab::updatePulseConfig);
    // Queued, so the refusal runs from the event loop after editingFinished has returned, not
    // inside it.
    connect(
        m_form->thresholdSpin, &QAbstractSpinBox::editingFinished, this,
        [this] { refusePulseEntry(m_form->thresholdSpin, QStringLiteral("Threshold"), QStringLiteral("%")); },
        Qt::QueuedConnection);
    connect(
        m_form->trimSpin, &QAbstractSpinBox::editingFinished, this,
        [this] { refusePulseEntry(m_form->trimSpin, QStringLiteral("Trim"), QStringLiteral("µs")); },
        Qt::QueuedConnection);
    // toggled only shows or hides the controls. clicked comes only from the user, so setChecked in
    // updateSensorCheckState never switches the sensor's mode.
    connect(m_form->enableIonFlux, &QAbstractButton::toggled, this, &scanTab::toggleIF);
    connect(m_form->enablePulse, &QAbstractButton::toggled, this, &scanTab::togglePulse);
    connect(m_form->enablePulse, &QAbstractButton::clicked, this, &scanTab::switchPulseMonitoring);
    connect(m_form->resetEnergyBtn, &QPushButton::clicked, this, &scanTab::resetEnergy);
    connect(m_form->autostartAdvanced, &QPushButton::clicked, this, &scanTab::autoStartConfiguration);
    connect(m_form->autosave, &QAbstractButton::clicked, this, &scanTab::setAutosave);
    connect(m_form->sensorConfigBox, &QGroupBox::toggled, this, &scanTab::showSensorConfig);
    connect(m_form->scanConfigurationBox, &QGroupBox::toggled, this, &scanTab::showScanConfiguration);
    connect(m_form->scanControlBox, &QGroupBox::toggled, this, &scanTab::showScanControl);
    connect(m_form->paramViewBox, &QGroupBox::toggled, this, &scanTab::showParamViewBox);
}

// --- Plain members of the main window ---

void scanTab::setAutosaveConfig(bool on, QString folder, QString title)
{
    // The folder and title are used only when a scan is queued with autosave checked.
    m_form->autosave->setChecked(on);
    m_autosaveFolder = std::move(folder);
    m_autosaveTitle = std::move(title);
}

bool scanTab::isAutosaveOn() const
{
    return m_form->autosave->isChecked();
}

void scanTab::updateSensorCheckState()
{
    // The box switches the sensor's pulse monitoring, so it shows the bound
    // sensor's mode, on or off.
    auto* sensor = m_form->sensorList->currentData().value<QuvixSensor*>();
    // With no sensor behind the current entry, the box keeps whatever state it had.
    if (sensor)
        m_form->enablePulse->setChecked(sensor->pulseMonitorMode() > 0);
}

QCheckBox* scanTab::meterCheckBox(int i) const
{
    const QList<QCheckBox*> boxes = {m_form->cbmeter_1, m_form->cbmeter_2, m_form->cbmeter_3,
                                     m_form->cbmeter_4, m_form->cbmeter_5, m_form->cbmeter_6,
                                     m_form->cbmeter_7, m_form->cbmeter_8};
    // value() gives null for an index outside 0 to 7.
    return boxes.value(i);
}

QLabel* scanTab::meterLabel(int i) const
{
    const QList<QLabel*> labels = {m_form->lbmeter_1, m_form->lbmeter_2, m_form->lbmeter_3,
                                   m_form->lbmeter_4, m_form->lbmeter_5, m_form->lbmeter_6,
                                   m_form->lbmeter_7, m_form->lbmeter_8};
    return labels.value(i);
}

// --- Sensor choice ---

void scanTab::updateSensorList(QList<QuvixSensor*>& sensors)
{
    // A sensor coming or going elsewhere must not turn the tab away from
    // the one it shows, least of all from the one its own scan records on.
    if (m_activeSensor && sensors.contains(m_activeSensor)) {
        // Bound again when it was away, or when told of the very list shown:
        // the sensor may come back with other frequencies or firmware. Others
        // coming or going leave the shown sensor's controls as they are; a
        // burst of them would rebuild those once per sensor.
        const bool bindAgain = m_activeSensorLeft || listsAsShown(sensors);
        // Refilled with signals blocked and the active sensor kept current, so sensorListSelected
        // does not run from the refill itself.
        refillSensorListKeeping(sensors, m_activeSensor);
        setControlPanelExpanded(true);
        // Rebinding is done explicitly, since the refill above was silent.
        if (bindAgain)
            sensorListSelected(m_form->sensorList->currentIndex());
        return;
    }
    // The sensor this tab's scan records on stays the tab's while it is away:
    // returning within the watchdog's delay, it goes on with that scan. The
    // list offers the others meanwhile, none of them chosen.
    if (recordsOnActiveSensor()) {
        // The active sensor is not in the list here, so indexOf gives -1 in the refill and no
        // entry is chosen.
        refillSensorListKeeping(sensors, m_activeSensor);
        setControlPanelExpanded(true);
        return;
    }
    // Clearing a filled list emits currentIndexChanged(-1), so sensorListSelected disconnects the
    // old active sensor and clears the frequency controls before the pointer is dropped below.
    m_form->sensorList->clear();
    if (m_activeSensor) {
        m_activeSensor = nullptr;
        emit activeSensorChanged();
    }
    for (QWidget* button :
         {static_cast<QWidget*>(m_form->stopScan), static_cast<QWidget*>(m_form->startScan),
          static_cast<QWidget*>(m_form->autostartAdvanced), static_cast<QWidget*>(m_form->resetEnergyBtn)})
        button->setEnabled(false);
    // Adding the first entry makes it current and emits currentIndexChanged. sensorListSelected
    // then binds that sensor, and setActiveSensor enables again the controls disabled just above.
    for (QuvixSensor* sensor : sensors)
        m_form->sensorList->addItem(sensor->displayName(), QVariant::fromValue(sensor));
    // An empty list collapses the panel, and any sensor expands it.
    setControlPanelExpanded(!sensors.isEmpty());
}

bool scanTab::recordsOnActiveSensor() const
{
    // True only while a scan of this tab runs and records on the sensor the tab shows.
    return m_activeSensor && m_scanRunning && m_currentScan && m_currentScan->sensor == m_activeSensor;
}

QList<QuvixSensor*> scanTab::listedSensors() const
{
    QList<QuvixSensor*> listed;
    for (int i = 0; i < m_form->sensorList->count(); ++i)
        listed.append(m_form->sensorList->itemData(i).value<QuvixSensor*>());
    return listed;
}

void scanTab::letGoOfAbsentSensor()
{
    // A sensor its own running scan records on is kept, as in updateSensorList.
    if (!m_activeSensor || recordsOnActiveSensor())
        return;
    QList<QuvixSensor*> listed = listedSensors();
    // Passing the list as shown, without the active sensor, sends updateSensorList to its last
    // branch. That branch drops the sensor and rebuilds the same entries, and the first of them is
    // then bound.
    if (!listed.contains(m_activeSensor))
        updateSensorList(listed);
}

bool scanTab::listsAsShown(const QList<QuvixSensor*>& sensors) const
{
    const QComboBox& list = *m_form->sensorList;
    // Entries must match in count, in order, by pointer and by shown name. Changing a nickname
    // alone makes a list differ.
    if (list.count() != sensors.size())
        return false;
    for (int i = 0; i < sensors.size(); ++i)
        if (list.itemData(i).value<QuvixSensor*>() != sensors[i] ||
            list.itemText(i) != sensors[i]->displayName())
            return false;
    return true;
}

void scanTab::refillSensorListKeeping(const QList<QuvixSensor*>& sensors, QuvixSensor* kept)
{
    // Blocks currentIndexChanged through the clear, the adds and the index change, so nothing is
    // bound from here.
    const QSignalBlocker quiet(m_form->sensorList);
    if (listsAsShown(sensors)) {
        // indexOf gives -1 when the kept sensor is not listed, and that leaves no entry chosen.
        m_form->sensorList->setCurrentIndex(sensors.indexOf(kept));
        return;
    }
    m_form->sensorList->clear();
    for (QuvixSensor* sensor : sensors)
        m_form->sensorList->addItem(sensor->displayName(), QVariant::fromValue(sensor));
    m_form->sensorList->setCurrentIndex(sensors.indexOf(kept));
}

void scanTab::sensorListSelected(int index)
{
    // -1 comes from clearing the list or from a silent refill that chose nothing. m_activeSensor
    // itself stays set.
    if (index < 0) {
        if (m_activeSensor) {
            // Cuts every connection from the sensor to this tab, so a ScanComplete needed by a
            // running scan is connected again below.
            disconnect(m_activeSensor, nullptr, this, nullptr);
            // A scan this tab runs there still ends here, however it ends:
            // the sensor may leave the list long before its scan finishes.
            if (m_scanRunning && m_currentScan && m_currentScan->sensor == m_activeSensor)
                connect(m_activeSensor, &QuvixSensor::ScanComplete, this, &scanTab::scanComplete,
                        Qt::UniqueConnection);
        }
        clearFrequencyControls();
        return;
    }
    // An entry with no sensor in its data binds nothing and leaves the controls as they are.
    auto* sensor = m_form->sensorList->itemData(index).value<QuvixSensor*>();
    if (!sensor)
        return;
    setActiveSensor(sensor);
    updateSensorCheckState();
    refreshMeterChecks();
}

void scanTab::checkActivity(bool active)
{
    // The argument is ignored, and the current entry is bound again whatever it says.
    Q_UNUSED(active);
    sensorListSelected(m_form->sensorList->currentIndex());
}

void scanTab::clearFrequencyControls()
{
    // Each label's row goes with it: a form layout keeps the row of a
    // widget deleted on its own, and the rows would pile up with every
    // binding of a sensor.
    for (QLabel* label : qAsConst(m_harmonicLabels)) {
        const QFormLayout::TakeRowResult row = m_form->left->takeRow(label);
        delete row.labelItem;
        delete row.fieldItem;
        delete label;
    }
    m_harmonicLabels.clear();
    // The combos are parked for reuse by takeCombo, not deleted.
    for (QComboBox* combo : qAsConst(m_harmonicCombos))
        spareCombo(combo);
    m_harmonicCombos.clear();
    m_form->sensorConfigIdentifierLabel->setBuddy(nullptr);
    if (m_frequencyCombo) {
        m_form->freqSelectLayout->removeWidget(m_frequencyCombo);
        spareCombo(m_frequencyCombo);
        m_frequencyCombo = nullptr;
    }
    // Deleting the group also drops its connection to dispFrequencyChanged. buildFrequencyButtons
    // connects the new group again.
    qDeleteAll(m_frequencyButtons->buttons());
    delete m_frequencyButtons;
    m_frequencyButtons = new QButtonGroup(this);
    m_frequencyButtons->setExclusive(true);
}

void scanTab::setActiveSensor(QuvixSensor* sensor)
{
    if (!sensor)
        return;
    // Runs first, so that m_scanRunning and the current scan already suit this sensor when
    // applyScanState reads them at the end.
    followScanOf(*sensor);
    m_harmonicBox->hide();
    clearFrequencyControls();
    // Start and energy reset are enabled here, and applyScanState at the end may turn them off
    // again.
    m_form->startScan->setEnabled(true);
    m_form->resetEnergyBtn->setEnabled(true);

    // The old sensor's signals are cut only when another sensor is bound. Rebinding the same
    // sensor keeps them, and UniqueConnection prevents doubles below.
    if (m_activeSensor && m_activeSensor != sensor) {
        disconnect(m_activeSensor, &QuvixSensor::configUpdated, this, &scanTab::sensorReconfigured);
        disconnect(m_activeSensor, &QuvixSensor::SensorDisconnected, this, &scanTab::activeSensorLeft);
        disconnect(m_activeSensor, &QuvixSensor::ScanStarted, this, &scanTab::followSensorScanState);
        disconnect(m_activeSensor, &QuvixSensor::ScanComplete, this, &scanTab::followSensorScanState);
    }
    connect(sensor, &QuvixSensor::configUpdated, this, &scanTab::sensorReconfigured, Qt::UniqueConnection);
    connect(sensor, &QuvixSensor::SensorDisconnected, this, &scanTab::activeSensorLeft, Qt::UniqueConnection);
    // Cleared on each bind. activeSensorLeft sets it when the sensor disconnects, and
    // updateSensorList rebinds on its return.
    m_activeSensorLeft = false;
    connect(sensor, &QuvixSensor::ScanStarted, this, &scanTab::followSensorScanState, Qt::UniqueConnection);
    connect(sensor, &QuvixSensor::ScanComplete, this, &scanTab::followSensorScanState, Qt::UniqueConnection);
    m_activeSensor = sensor;

    // The rate cannot be changed while the sensor is measuring.
    m_rateWidget->setEnabled(!sensor->isMeasuring());
    bindRates(*sensor);
    // One row of flags per frequency of the sensor, all false.
    m_harmonicFlags.assign(sensor->frequencies().size(), std::vector<bool>(meterFlagCount, false));
    bindLock(*sensor);
    // The entry's text is refreshed, since the sensor's display name may have changed since the
    // list was filled.
    m_form->sensorList->setItemText(m_form->sensorList->currentIndex(), sensor->displayName());
    buildFrequencyControls(*sensor);
    buildFrequencyButtons(*sensor, false);
    applyScanState(*sensor);

    // Sensor type 3 enables the waveform view, and types 1 to 3 enable the bar view.
    const int type = sensor->sensorType();
    m_form->waveView->setEnabled(type == 3);
    m_form->barView->setEnabled(type >= 1 && type <= 3);
    feedViewsAgain(*sensor);
    // The section sizes and the ion flux switch depend on the active sensor, so every section is
    // laid out again.
    applySections();
    emit activeSensorChanged();
}

bool scanTab::offersPulseMode(QuvixSensor& sensor)
{
    // Firmware 5.12 or later: 5.11 gives false, 5.12 gives true and 6.0 gives true.
    const int major = sensor.firmwareMajor();
    return major > 5 || (major == 5 && sensor.firmwareMinor() >= 12);
}

void scanTab::bindRates(QuvixSensor& sensor)
{
    const bool pulse = offersPulseMode(sensor);
    // Hidden for older firmware, and also for every sensor once withdrawPulseMode has run.
    m_form->enablePulse->setVisible(pulse && m_pulseModeOffered);
    // A network connection takes its rate list first, whatever the firmware.
    if (sensor.connectionKind() == 1)
        m_rateWidget->loadNetworkRates();
    else if (pulse)
        m_rateWidget->loadFullRates();
    else
        m_rateWidget->loadShortRates();
    // The rate is set only after the matching list is loaded.
    m_rateWidget->setRate(sensor.reportRate());
}

void scanTab::bindLock(QuvixSensor& sensor)
{
    // Lock 1 checks iLock, 2 checks VIAutoLock and any other value checks vLock. setSignalLock
    // writes the same mapping back.
    const int mode = sensor.voltageLock();
    if (mode == 1)
        m_form->iLock->setChecked(true);
    else if (mode == 2)
        m_form->VIAutoLock->setChecked(true);
    else
        m_form->vLock->setChecked(true);
    m_form->VIAutoLock->setEnabled(sensor.hasRecentFirmware());
}

QComboBox* scanTab::takeCombo()
{
    if (m_spareCombos.isEmpty())
        return new QComboBox(this);
    // The limits and enabled state a previous use left behind are reset: a fixed width of 45, a
    // maximum of 200, or the disabled "N/A" combo.
    QComboBox* combo = m_spareCombos.takeFirst();
    combo->setMinimumWidth(0);
    combo->setMaximumWidth(QWIDGETSIZE_MAX);
    combo->setEnabled(true);
    combo->show();
    return combo;
}

void scanTab::spareCombo(QComboBox* combo)
{
    // The disconnect must come before clear(), which emits currentIndexChanged(-1) and would
    // otherwise reach configureSensor.
    disconnect(combo, nullptr, this, nullptr);
    combo->hide();
    combo->clear();
    m_spareCombos.append(combo);
}

void scanTab::buildFrequencyControls(QuvixSensor& sensor)
{
    const QVector<double>& frequencies = sensor.frequencies();
    if (sensor.isMultiFrequency()) {
        m_form->sensorConfigIdentifierLabel->setText(QStringLiteral("Number Of Harmonics"));
        // A multi-frequency sensor with no frequencies gets a single "N/A" row and no combos.
        if (frequencies.isEmpty()) {
            auto* label = new QLabel(QStringLiteral("N/A"), this);
            m_form->left->addRow(label);
            m_harmonicLabels.append(label);
            return;
        }
        for (int i = 0; i < frequencies.size(); ++i) {
            auto* label = new QLabel(frequencyText(frequencies[i]), this);
            QComboBox* combo = takeCombo();
            combo->setFixedWidth(45);
            // Items 0 to n, where each item's index equals its harmonic count: 3 available
            // harmonics give the items 0, 1, 2 and 3.
            for (int n = 0; n <= sensor.availableHarmonics().value(i); ++n)
                combo->addItem(QString::number(n), n);
            // Set before the connect below, so binding sends nothing to the sensor.
            combo->setCurrentIndex(sensor.selectedHarmonics().value(i));
            connect(combo, qOverload<int>(&QComboBox::currentIndexChanged), this, &scanTab::configureSensor);
            m_form->left->addRow(label, combo);
            label->setBuddy(combo);
            // The combos follow the nickname button in tab order, each after the one before.
            QWidget* previous = m_harmonicCombos.isEmpty() ? static_cast<QWidget*>(m_form->setSensorNick)
                                                           : m_harmonicCombos.last();
            placeInTabOrderAfter(previous, combo);
            m_harmonicLabels.append(label);
            m_harmonicCombos.append(combo);
        }
        return;
    }
    m_form->sensorConfigIdentifierLabel->setText(QStringLiteral("Frequency"));
    m_frequencyCombo = takeCombo();
    m_frequencyCombo->setMaximumWidth(200);
    m_form->freqSelectLayout->addWidget(m_frequencyCombo, 0, Qt::AlignHCenter);
    m_form->sensorConfigIdentifierLabel->setBuddy(m_frequencyCombo);
    placeInTabOrderAfter(m_form->setSensorNick, m_frequencyCombo);
    // With no frequencies the single combo shows "N/A" and stays disabled. setScanControlsEnabled
    // leaves it that way too.
    if (frequencies.isEmpty()) {
        m_frequencyCombo->addItem(QStringLiteral("N/A"));
        m_frequencyCombo->setEnabled(false);
        return;
    }
    // The current item is the last frequency with a non-zero selection, or -1 if none: {0,1,0}
    // gives 1 and {1,0,1} gives 2.
    int current = -1;
    for (int i = 0; i < frequencies.size(); ++i) {
        m_frequencyCombo->addItem(frequencyText(frequencies[i]));
        if (sensor.selectedHarmonics().value(i) != 0)
            current = i;
    }
    // Connected only once filled and set, so that binding sends nothing.
    m_frequencyCombo->setCurrentIndex(current);
    connect(m_frequencyCombo, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &scanTab::configureSensor);
}

void scanTab::buildFrequencyButtons(QuvixSensor& sensor, bool wholeKilohertz)
{
    // Binding passes false, and sensorReconfigured passes true, so below 1 MHz the texts differ
    // between the two.
    for (int i = 0; i < sensor.enabledFrequencyCount(); ++i) {
        auto* button = new QPushButton(frequencyText(sensor.enabledFrequency(i), wholeKilohertz), this);
        button->setCheckable(true);
        m_frequencyButtons->addButton(button, i);
        m_form->frequencyLayout->addWidget(button);
        if (i == 0)
            button->setChecked(true);
    }
    // The checked button is the one new curves and the meters follow.
    m_displayedFrequency = 0;
    // UniqueConnection, because sensorReconfigured rebuilds the buttons in the same group, which
    // is still connected.
    connect(m_frequencyButtons, qOverload<int>(&QButtonGroup::buttonClicked), this,
            &scanTab::dispFrequencyChanged, Qt::UniqueConnection);
}

void scanTab::applyScanState(QuvixSensor& sensor)
{
    // Stop follows this tab's own scan on the sensor. Any scan on the
    // sensor keeps Start off (queued here, it would end that scan) and the
    // sensor's selection as it is, this tab's own from its start on, before
    // the sensor's loop takes it up.
    const bool idle = sensor.scanState() == 0 && !sensor.holdsRunningScan() && !m_scanRunning;
    m_form->startScan->setEnabled(idle);
    m_form->autostartAdvanced->setEnabled(idle);
    m_form->resetEnergyBtn->setEnabled(idle);
    m_form->stopScan->setEnabled(m_scanRunning);
    // The harmonic combos are only disabled here. setScanControlsEnabled turns them back on.
    if (!idle) {
        for (QComboBox* combo : m_harmonicCombos)
            combo->setEnabled(false);
    }
}

void scanTab::followScanOf(QuvixSensor& sensor)
{
    // A scan of this tab still recording on the sensor becomes the shown one again, with Stop
    // enabled and its completion heard.
    if (BaseScan* own = m_tabScans.on(&sensor)) {
        if (own != m_currentScan)
            setCurrentScan(own);
        setCurScan(true);
        setScanControlsEnabled(false);
        connect(&sensor, &QuvixSensor::ScanComplete, this, &scanTab::scanComplete, Qt::UniqueConnection);
        return;
    }
    // Goes on only when a scan of this tab runs on another sensor than the one now shown.
    if (!m_scanRunning || !m_tabScans.contains(m_currentScan) || m_currentScan->sensor == &sensor)
        return;
    // Neither stopped, saved nor reset from here while another sensor is
    // shown; what the tab last recorded on this one is under Save File again.
    setCurScan(false);
    // Holds the scan this tab last finished on this sensor, or none.
    setCurrentScan(m_tabScans.lastEndedOn(&sensor));
    setScanControlsEnabled(true);
}

void scanTab::showSensorQuietly(QuvixSensor* sensor)
{
    {
        const QSignalBlocker quiet(m_form->sensorList);
        // Blocked, so the index change does not bind the sensor a second time through
        // sensorListSelected. A sensor that isn't listed leaves no entry chosen.
        m_form->sensorList->setCurrentIndex(listedSensors().indexOf(sensor));
    }
    setActiveSensor(sensor);
    updateSensorCheckState();
    refreshMeterChecks();
}

// Start stays off while another tab records on the sensor, as when the
// sensor is chosen during such a scan: a scan queued behind a measurement
// would never begin. This tab's own scan sets the controls itself.
void scanTab::followSensorScanState()
{
    // While this tab's own scan runs, its start and end set the controls themselves.
    if (!m_activeSensor || m_scanRunning)
        return;
    QuvixSensor& sensor = *m_activeSensor;
    // State 0 enables every scan control. Any other state lets applyScanState decide.
    if (sensor.scanState() == 0)
        setScanControlsEnabled(true);
    else
        applyScanState(sensor);
}

void scanTab::feedViewsAgain(QuvixSensor& sensor)
{
    m_smithDialog->clearScans();
    m_waveWindow->clear();
    m_barChart->clear();
    // The sensor's current scan, whichever tab started it, feeds the views for each curve record
    // of this sensor.
    BaseScan* scan = sensor.currentScan();
    for (CurveRecord* record : qAsConst(m_curveRecords)) {
        if (record->sensor != &sensor)
            continue;
        if (scan) {
            m_smithDialog->addScan(scan);
            m_waveWindow->addScan(scan);
            m_barChart->addScan(scan);
        }
        // Only this sensor's records get their first curve attached to the plot again.
        if (record->firstCurve)
            record->firstCurve->attach(m_plot);
        // The shown meter slot whose quantity the record draws, if any.
        for (int slot = 0; slot < m_meterIds.size(); ++slot) {
            if (curveShowsParameter(record->type, m_meterIds.at(slot))) {
                meterCheckBox(slot)->setChecked(true);
                break;
            }
        }
    }
}

void scanTab::activeSensorLeft()
{
    // Only noted here. updateSensorList binds the sensor again when it comes back.
    m_activeSensorLeft = true;
}

void scanTab::sensorReconfigured()
{
    if (!m_activeSensor)
        return;
    QuvixSensor& sensor = *m_activeSensor;
    m_form->sensorList->setItemText(m_form->sensorList->currentIndex(), sensor.displayName());
    for (int i = 0; i < m_harmonicCombos.size(); ++i) {
        // Blocked, so setting the sensor's own values does not call configureSensor back.
        const QSignalBlocker quiet(m_harmonicCombos[i]);
        m_harmonicCombos[i]->setCurrentIndex(sensor.selectedHarmonics().value(i));
    }
    // A disabled combo is the "N/A" one of a sensor without frequencies, and it stays as it is.
    if (m_frequencyCombo && m_frequencyCombo->isEnabled()) {
        int current = -1;
        for (int i = 0; i < sensor.selectedHarmonics().size(); ++i)
            if (sensor.selectedHarmonics()[i] != 0)
                current = i;
        const QSignalBlocker quiet(m_frequencyCombo);
        m_frequencyCombo->setCurrentIndex(current);
    }
    // Only the buttons are deleted. The group and its connection stay for buildFrequencyButtons to
    // reuse.
    qDeleteAll(m_frequencyButtons->buttons());
    buildFrequencyButtons(sensor, true);
    refreshMeterChecks();
    refitMeterGrid();
}

void scanTab::restoreCombo(QComboBox* combo)
{
    if (!combo || !m_activeSensor)
        return;
    const QSignalBlocker quiet(combo);
    if (combo == m_frequencyCombo) {
        int current = -1;
        for (int i = 0; i < m_activeSensor->selectedHarmonics().size(); ++i)
            if (m_activeSensor->selectedHarmonics()[i] != 0)
                current = i;
        combo->setCurrentIndex(current);
        return;
    }
    // A combo not in the list gives index -1, and value(-1) gives 0.
    combo->setCurrentIndex(m_activeSensor->selectedHarmonics().value(m_harmonicCombos.indexOf(combo)));
}

void scanTab::configureSensor()
{
    if (!m_activeSensor)
        return;
    // Null when the slot is called directly. restoreCombo then does nothing.
    auto* sender = qobject_cast<QComboBox*>(QObject::sender());
    const int count = m_activeSensor->frequencies().size();
    QVector<int> selection(count, 0);
    if (!m_activeSensor->isMultiFrequency()) {
        // Single frequency: one frequency gets a count of 1 and the rest 0. With 3 frequencies and
        // item 1 chosen, the selection is {0,1,0}.
        const int chosen = m_frequencyCombo ? m_frequencyCombo->currentIndex() : -1;
        if (chosen < 0 || chosen >= count)
            return;
        selection[chosen] = 1;
    } else {
        int total = 0;
        // Multi-frequency: each combo's index is its harmonic count, and the counts are summed.
        for (int i = 0; i < m_harmonicCombos.size() && i < count; ++i) {
            selection[i] = m_harmonicCombos[i]->currentIndex();
            total += selection[i];
        }
        const int allowed = m_activeSensor->allowedHarmonics();
        // With 2 allowed, the counts 2, 1 and 0 give a total of 3 and are refused, as is all
        // zeros. Only the combo that changed is set back.
        if (total == 0 || total > allowed) {
            QMessageBox::warning(this, QStringLiteral("Invalid Configuration"),
                                 QStringLiteral("Invalid configuration selected\nSensor can only activate "
                                                "between 1 and %1 frequencies at the same time")
                                     .arg(allowed));
            restoreCombo(sender);
            return;
        }
    }
    // A selection the sensor refuses also sets the changed combo back to the sensor's values.
    if (!m_activeSensor->setSelectedHarmonics(selection)) {
        QMessageBox::warning(
            this, QStringLiteral("Configuration failed"),
            QStringLiteral("Configuration was not successful, please check and or try again."));
        restoreCombo(sender);
    }
    // The plot is replotted after every attempt that got this far, refused or not.
    m_plot->replot();
}

void scanTab::setSignalLock()
{
    if (!m_activeSensor)
        return;
    // iLock is the fallback, as mode 1. Auto gives 2 and vLock gives 0, matching bindLock.
    int mode = 1;
    if (m_form->VIAutoLock->isChecked())
        mode = 2;
    else if (m_form->vLock->isChecked())
        mode = 0;
    m_activeSensor->setVoltageLock(mode);
    m_lockMode = mode;
}

void scanTab::updatePulseConfig()
{
    // Both values are sent whichever one changed. Because keyboard tracking is off, this happens
    // only on a committed entry.
    if (m_activeSensor)
        m_activeSensor->setPMMConfig(m_form->thresholdSpin->value(), m_form->trimSpin->value());
}

void scanTab::refusePulseEntry(QAbstractSpinBox* box, const QString& name, const QString& unit)
{
    const NumberField field(*box, name, unit);
    // Hidden boxes and acceptable entries pass silently.
    if (box->isHidden() || field.isAcceptable())
        return;
    // The refusal is taken before the box is reset, because it describes the typed text.
    const QString refusal = field.refusal();
    // The number it holds is the last one the sensor was given.
    if (auto* decimal = qobject_cast<QDoubleSpinBox*>(box))
        decimal->setValue(decimal->value());
    else if (auto* whole = qobject_cast<QSpinBox*>(box))
        whole->setValue(whole->value());
    // The message quotes the box's text after the reset, which is the value the sensor kept.
    QMessageBox::warning(
        this, name,
        refusal + QStringLiteral("\nThe sensor keeps %1.").arg(box->text() + QLatin1Char(' ') + unit));
    // Focus returns to the box with its text selected, so it can be typed over.
    box->setFocus();
    box->selectAll();
}

void scanTab::togglePulse(bool on)
{
    for (QWidget* widget :
         {static_cast<QWidget*>(m_form->thresholdSpin), static_cast<QWidget*>(m_form->thresholdLabel),
          static_cast<QWidget*>(m_form->trimLabel), static_cast<QWidget*>(m_form->trimSpin)})
        widget->setVisible(on && m_pulseModeOffered);
}

void scanTab::switchPulseMonitoring(bool on)
{
    if (!m_activeSensor)
        return;
    m_activeSensor->setPulseMonitorMode(on);
    // The box is read back from the sensor, so it shows the mode the sensor took up, not the
    // click.
    m_form->enablePulse->setChecked(m_activeSensor->pulseMonitorMode() > 0);
}

void scanTab::withdrawPulseMode()
{
    // Once cleared, bindRates and togglePulse keep the pulse controls hidden for each sensor bound
    // later.
    m_pulseModeOffered = false;
    m_form->enablePulse->hide();
    togglePulse(false);
}

void scanTab::toggleIF(bool on)
{
    // Each row: its name, its edit and its unit.
    const QList<QWidget*> rows = {m_form->label_7, m_form->ifVoltDrop,   m_form->label_6,
                                  m_form->label_8, m_form->ifResistance, m_form->label_10,
                                  m_form->label_9, m_form->ifEArea,      m_form->label_11};
    for (QWidget* widget : rows)
        widget->setVisible(on);
}

void scanTab::disableScanButtons(bool scanInProgress)
{
    // Start, autostart and energy reset share one state, the opposite of the argument. Stop is
    // untouched.
    m_form->startScan->setEnabled(!scanInProgress);
    m_form->autostartAdvanced->setEnabled(!scanInProgress);
    m_form->resetEnergyBtn->setEnabled(!scanInProgress);
}

void scanTab::setSensorNickname()
{
    if (!m_activeSensor)
        return;
    bool ok = false;
    const QString nickname = UserQuestions::text(
        this, QStringLiteral("Enter sensor Nickname"),
        QStringLiteral("Input sensor nickname, leave blank for default."), QString(), &ok);
    // Cancel leaves the nickname alone. An empty text accepted with OK is sent as it is.
    if (ok)
        m_activeSensor->setNickname(nickname);
}

// --- Collapsible sections ---

void scanTab::setSectionStyle(QGroupBox* box, bool expanded)
{
    // A 0×0 indicator hides the group box's check box. The title colour alone tells an expanded
    // section from a collapsed one.
    setStyleSheetOnce(*box, QStringLiteral("QGroupBox::title { color: white; background-color: %1; } "
                                           "QGroupBox::indicator { width: 0px; height: 0px; }")
                                .arg(expanded ? expandedColour : collapsedColour));
}

static void showContents(QGroupBox* box, bool show)
{
    // Direct children only, so a widget nested deeper keeps its own visibility.
    for (QWidget* child : box->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        child->setVisible(show);
}

void scanTab::showSensorConfig(bool checked)
{
    // Contents show only when the section is checked and the whole panel is expanded.
    showContents(m_form->sensorConfigBox, checked && m_panelExpanded);
    m_form->sensorConfigBox->setMaximumSize(checked ? QSize(300, 300) : QSize(150, 50));
    setSectionStyle(m_form->sensorConfigBox, checked);
}

void scanTab::showScanConfiguration(bool checked)
{
    showContents(m_form->scanConfigurationBox, checked && m_panelExpanded);
    if (checked) {
        // Without a sensor, the section stays at its small size even when checked.
        m_form->scanConfigurationBox->setMaximumSize(m_activeSensor ? QSize(350, 300) : QSize(160, 50));
        // Only sensor type 3 may switch ion flux on. For any other type the switch is unchecked,
        // which hides the rows through toggleIF.
        const bool ionFlux = m_activeSensor && m_activeSensor->sensorType() == 3;
        m_form->enableIonFlux->setEnabled(ionFlux);
        if (!ionFlux)
            m_form->enableIonFlux->setChecked(false);
    } else {
        m_form->scanConfigurationBox->setMaximumSize(150, 50);
    }
    // Only in an expanded panel, since showing these rows would place widgets in a hidden panel.
    if (m_panelExpanded) {
        togglePulse(m_form->enablePulse->isChecked() && checked);
        toggleIF(m_form->enableIonFlux->isChecked() && checked);
    }
    setSectionStyle(m_form->scanConfigurationBox, checked);
}

void scanTab::showScanControl(bool checked)
{
    showContents(m_form->scanControlBox, checked && m_panelExpanded);
    placeScanEndNote(checked && m_panelExpanded);
    m_form->scanControlBox->setMaximumSize(checked ? QSize(250, 300) : QSize(130, 50));
    setSectionStyle(m_form->scanControlBox, checked);
}

void scanTab::showParamViewBox(bool checked)
{
    showContents(m_form->paramViewBox, checked && m_panelExpanded);
    // Showing the section's contents showed the unused meter slots too.
    if (checked && m_panelExpanded)
        updateMeterView();
    // An expanded view takes its size from expandedParameterViewSize. A collapsed one is limited
    // to 130×50.
    m_form->paramViewBox->setMaximumSize(checked ? expandedParameterViewSize() : QSize(130, 50));
    setSectionStyle(m_form->paramViewBox, checked);
}

void scanTab::applySections()
{
    // Each section is reapplied from its own checked state.
    showParamViewBox(m_form->paramViewBox->isChecked());
    showScanConfiguration(m_form->scanConfigurationBox->isChecked());
    showScanControl(m_form->scanControlBox->isChecked());
    showSensorConfig(m_form->sensorConfigBox->isChecked());
}

void scanTab::setControlPanelExpanded(bool show)
{
    m_panelExpanded = show;
    for (QGroupBox* box : {m_form->sensorConfigBox, m_form->scanConfigurationBox, m_form->scanControlBox,
                           m_form->paramViewBox})
        showContents(box, show);
    // Applied once only, as setStyleSheetOnce's name gives.
    setStyleSheetOnce(*m_form->groupBox_8, QStringLiteral("background-color:#F1F1F0;"));
    // showContents has just shown every direct child, including those of collapsed sections and
    // the hidden pulse and ion flux rows. The show slots hide them again.
    if (show)
        applySections();
}

// --- Scan control ---

BaseScan* scanTab::createScan()
{
    // The scan gets the active sensor, an empty name and the rate chosen now.
    return new CWScan(m_activeSensor, QString(), m_rateWidget->rate());
}

void scanTab::setScanControlsEnabled(bool idle)
{
    for (QWidget* control :
         {static_cast<QWidget*>(m_form->startScan), static_cast<QWidget*>(m_form->autostartAdvanced),
          static_cast<QWidget*>(m_form->resetEnergyBtn), static_cast<QWidget*>(m_rateWidget),
          static_cast<QWidget*>(m_form->autosave), static_cast<QWidget*>(m_form->scanDuration)})
        control->setEnabled(idle);
    for (QComboBox* combo : qAsConst(m_harmonicCombos))
        combo->setEnabled(idle);
    // The frequency combo is touched only when the sensor has frequencies, so the "N/A" combo
    // stays disabled.
    if (m_frequencyCombo && m_activeSensor && !m_activeSensor->frequencies().isEmpty())
        m_frequencyCombo->setEnabled(idle);
    // Stop always takes the opposite state of the other controls.
    m_form->stopScan->setEnabled(!idle);
}

void scanTab::startScan()
{
    // The checks run in order and stop at the first that fails, so only one refusal shows: the
    // sensor first, then a scan it already holds, then the duration, box fields and ion flux
    // entries.
    if (!sensorStillThere() || !sensorFreeToStart() ||
        !entriesAccepted(QList<NumberField>{durationField()} + boxFields() + ionFluxFields()))
        return;
    QuvixSensor* sensor = m_activeSensor;
    const int rate = m_rateWidget->rate();
    sensor->setReportRate(rate);
    // A non-zero rate is followed by a 30 ms pause on the GUI thread before the scan is built. A
    // rate of 0 skips it.
    if (rate != 0)
        QThread::msleep(30);

    // The tab counts as running before the scan exists, and the scan controls are locked.
    setCurScan(true);
    setScanControlsEnabled(false);

    BaseScan* scan = createScan();
    scan->setAutosaveSettings(m_displaySettings);
    connect(scan, &BaseScan::errorOcurred, this, &scanTab::showScanError);
    applyIonFluxFactors(*scan);
    scan->setWaferInfo(m_form->waferLot->text(), m_form->waferNumber->text());
    // The sensor's energy is reset before the scan is queued on it.
    sensor->resetEnergy();
    queueOnSensor(sensor, scan);
    // Held at ScanHandler as the shown scan, after it has been handed to the sensor.
    setCurrentScan(scan);

    m_barChart->clear();
    m_barChart->addScan(scan);
    m_smithDialog->clearScans();
    m_smithDialog->addScan(scan);
    m_waveWindow->clear();
    m_waveWindow->addScan(scan);

    reportActivity(true);
    sensor->saveSettings();
    noteStartedHere(sensor);

    turnCurvesToActiveSensor();
    // With no curve of this sensor, the first meter is checked and its quantity selected, and the
    // harmonic box that viewHarmonicWidget shows is hidden again.
    if (!hasCurvesOf(sensor)) {
        meterCheckBox(0)->setChecked(true);
        viewHarmonicWidget(0);
        m_harmonicBox->hide();
    }
}

void scanTab::scanComplete(BaseScan* scan)
{
    // Decides whether the scan is one of the scans this tab queued and has not yet removed.
    const bool ownScan = m_tabScans.contains(scan);
    // The completion of a scan a triggered one replaced must not stop it,
    // and a triggered scan whose last event ended it has been taken already.
    if (!ownScan && m_currentScan && m_currentScan->triggerRecording &&
        (scan != m_currentScan || !m_scanRunning))
        return;
    // Falls back to the active sensor when the scan or its sensor is unknown.
    QuvixSensor* finished = scan && scan->sensor ? scan->sensor : m_activeSensor;
    // Still heard where a scan of this tab records on that sensor now.
    const BaseScan* listedThere = m_tabScans.on(finished);
    // Kept connected only while another scan of this tab still records on that sensor.
    if (finished && (!listedThere || listedThere == scan))
        disconnect(finished, &QuvixSensor::ScanComplete, this, &scanTab::scanComplete);
    // Decided now: handling the end may take long enough (a question, a
    // write) for the sensor to answer again.
    const bool silenced = scan && endedBySilence(*scan);
    // A guarded pointer, so the report below is skipped if handling the end deleted the scan.
    const QPointer<BaseScan> ended = scan;
    // When another sensor is shown by now, the scan ends without disturbing that sensor's
    // controls.
    if (finished && finished != m_activeSensor) {
        finishOtherSensorsScan(scan);
    } else {
        setCurrentScan(scan);
        stopScan();
    }
    // After the tab's own write of it has started.
    if (silenced && ended)
        reportScanOfLostSensor(*ended);
}

// The list shows another sensor by now (the scan's sensor went away): what
// that one records goes on, and the controls follow it again.
void scanTab::finishOtherSensorsScan(BaseScan* scan)
{
    // A scan of the sensor shown stays the current one.
    if (m_scanRunning && m_currentScan && m_currentScan != scan) {
        // Only removed from this tab's scans. The shown scan and controls stay as they are.
        forgetEndedScan(scan);
        return;
    }
    setCurrentScan(scan);
    // The flag keeps stopScan from stopping the scan at its sensor, which has finished it already.
    // It is set only for this one call.
    m_otherSensorFinished = true;
    stopScan();
    m_otherSensorFinished = false;
    // The shown sensor's controls are set again from its own state.
    if (m_activeSensor)
        applyScanState(*m_activeSensor);
}

void scanTab::stopScan()
{
    qDebug() << "ScanTab::stopScan. Start of Function";
    BaseScan* scan = m_currentScan;
    // Read before the scan may be released, and then used both for the warning and for the save
    // below.
    const bool dataLimit = scan && scan->dataLimitReached;
    if (dataLimit)
        QMessageBox::warning(
            nullptr, QStringLiteral("Data Size Limit Reached"),
            QStringLiteral("Data Limit Reached. If autosave is on, the scan will be saved to your "
                           "autosave location, else data will be saved to where you installed "
                           "the Quvix Software."));
    setCurScan(false);
    if (!m_otherSensorFinished)
        stopOwnScan();
    // Removed from this tab's scans, whether the scan ended here or at the sensor.
    m_tabScans.remove(scan);
    m_form->startScan->setEnabled(true);

    if (dataLimit)
        saveDataLimitScan(*scan);

    setScanControlsEnabled(true);
    // The sensor has finished the scan by now.
    refreshSaveButton();
    // Activity stays true only while another scan of this tab without a trigger remains.
    reportActivity(m_tabScans.hasUntriggered());
    // A sensor that was kept only because this scan recorded on it is now let go if it has left
    // the list.
    letGoOfAbsentSensor();
}

void scanTab::forgetEndedScan(const BaseScan* scan)
{
    const bool keptAwake = m_tabScans.hasUntriggered();
    m_tabScans.remove(scan);
    // Reports false only on the change from having such a scan to having none, and never when
    // there were none before.
    if (keptAwake && !m_tabScans.hasUntriggered())
        reportActivity(false);
}

// The list may show another sensor by now (the scan's sensor went away for
// a while), whose scan may be another tab's: only this tab's scan is stopped.
void scanTab::stopOwnScan()
{
    // Stopped through the scan's own sensor, which need not be the one the list shows.
    if (m_currentScan && m_currentScan->sensor)
        m_currentScan->sensor->stopScan(m_currentScan);
}

void scanTab::showScanError(int errorCode)
{
    QString text = QStringLiteral("Unknown scan error ocurred.");
    // Code 0 is the data size limit. Every other code gets the generic text.
    if (errorCode == 0) {
        text = QStringLiteral(
            "WARNING - scan data size limit reached: Scan has been stopped.\r\n\r\nIf running a scan for "
            "longer "
            "periods of time is needed, please make sure to use the scan autostart feature with a fixed scan "
            "duration.\r\nAdditionally, reducing the data rate and the number of frequencies and active "
            "harmonics will reduce the scan size, allowing longer scans to be created.");
        // Without autosave, the text adds a reminder to save by hand.
        if (!m_form->autosave->isChecked())
            text +=
                QStringLiteral("\r\n\r\nAutosave is disabled, so make sure to save this scan before starting "
                               "a new one in order to preserve it's data.");
    }
    showScanMessage(text);
}

void scanTab::showScanMessage(const QString& text)
{
    // Parentless and non-modal, so several can be open at once. Each deletes itself once closed.
    auto* box = new QMessageBox;
    box->setWindowTitle(QStringLiteral("Scan error"));
    box->setIcon(QMessageBox::Warning);
    box->setWindowIcon(QIcon(QStringLiteral(":/images/Images/quorvane.ico")));
    box->setText(text);
    box->setStandardButtons(QMessageBox::Close);
    box->button(QMessageBox::Close)->setText(QStringLiteral("Ok"));
    box->setModal(false);
    connect(box, &QMessageBox::finished, box, &QObject::deleteLater);
    box->show();
}

void scanTab::reportActivity(bool active)
{
    m_activityValue = active;
    // Restarting the timer keeps only the last value. For example, true then false 100 ms later
    // gives one activity(false), 300 ms after the second call.
    m_activityTimer->start(300);
}

void scanTab::activityTimer()
{
    // Emits the value stored by the most recent reportActivity call.
    emit activity(m_activityValue);
}

NumberField scanTab::durationField() const
{
    // An empty duration is accepted. queueOnSensor then reads it as 0, an untimed scan.
    return NumberField(*m_form->scanDuration, QStringLiteral("Scan Duration"), QStringLiteral("s"),
                       NumberField::Empty::Allowed);
}

QList<NumberField> scanTab::ionFluxFields() const
{
    // applyIonFluxFactors reads the three by position, so this order must stay.
    return {NumberField(*m_form->ifResistance, QStringLiteral("Resistance"), QStringLiteral("Ohm")),
            NumberField(*m_form->ifVoltDrop, QStringLiteral("Voltage Drop"), QStringLiteral("V")),
            NumberField(*m_form->ifEArea, QStringLiteral("Electrode Area"), QStringLiteral("m²"))};
}

QList<NumberField> scanTab::boxFields() const
{
    QList<NumberField> fields;
    auto* rate = qobject_cast<QAbstractSpinBox*>(m_rateWidget->part(2));
    // The rate field is checked only while it is enabled.
    if (rate && rate->isEnabled())
        fields.append(NumberField(*rate, QStringLiteral("Sample Rate"), QStringLiteral("ms")));
    // Threshold and trim are checked only while visible, that is, with pulse mode on and offered.
    if (!m_form->thresholdSpin->isHidden())
        fields += {NumberField(*m_form->thresholdSpin, QStringLiteral("Threshold"), QStringLiteral("%")),
                   NumberField(*m_form->trimSpin, QStringLiteral("Trim"), QStringLiteral("µs"))};
    return fields;
}

bool scanTab::entriesAccepted(const QList<NumberField>& fields)
{
    // Stops at the first refused field, so only one message shows.
    for (const NumberField& field : fields) {
        if (field.isAcceptable())
            continue;
        // Revealed before the message, so the field that gets the focus is visible.
        revealEntry(field.edit());
        QMessageBox::warning(this, field.name(),
                             field.refusal() + QStringLiteral("\nThe scan was not started."));
        field.edit().setFocus();
        field.edit().selectAll();
        return false;
    }
    return true;
}

void scanTab::revealEntry(QLineEdit& edit)
{
    // Checking the section box shows its contents through showScanConfiguration.
    if (!m_form->scanConfigurationBox->isChecked())
        m_form->scanConfigurationBox->setChecked(true);
    const bool ionFluxEntry =
        &edit == m_form->ifResistance || &edit == m_form->ifVoltDrop || &edit == m_form->ifEArea;
    if (!ionFluxEntry || m_form->enableIonFlux->isChecked())
        return;
    // Sensors that measure no ion flux keep the switch off, yet their scans
    // carry the factors into their files.
    if (m_form->enableIonFlux->isEnabled())
        m_form->enableIonFlux->setChecked(true);
    else
        toggleIF(true);
}

// Only a connected sensor passes. The refusal names the sensor and tells a stalled one from a lost
// one.
bool scanTab::sensorStillThere()
{
    if (!m_activeSensor)
        return false;
    if (m_activeSensor->isConnected())
        return true;
    // A stalled sensor is still there and listed as connected: the cause is
    // its samples, not the connection.
    const QString refusal =
        m_activeSensor->isReachable()
            ? QStringLiteral("%1 answers but sends no new samples: the scan was not started.")
            : QStringLiteral("%1 is no longer connected: the scan was not started.");
    emit statusMessage(refusal.arg(m_activeSensor->displayName()));
    return false;
}

bool scanTab::sensorFreeToStart()
{
    // This tab's own scan on the sensor is passed, or null if there is none.
    if (!m_activeSensor || !m_activeSensor->holdsRunningScan(m_tabScans.on(m_activeSensor)))
        return true;
    emit statusMessage(QStringLiteral("%1 records for another scan: the scan was not started.")
                           .arg(m_activeSensor->displayName()));
    // The sensor's present state sets Start and the other controls off again.
    applyScanState(*m_activeSensor);
    return false;
}

void scanTab::applyIonFluxFactors(BaseScan& scan) const
{
    const QList<NumberField> factors = ionFluxFields();
    // All three factors or none: a single refused entry leaves the scan's factors unchanged.
    if (!std::all_of(factors.cbegin(), factors.cend(),
                     [](const NumberField& factor) { return factor.isAcceptable(); }))
        return;
    scan.setIonFluxFactors(factors[0].value(), factors[1].value(), factors[2].value());
}

void scanTab::queueOnSensor(QuvixSensor* sensor, BaseScan* scan)
{
    if (m_form->autosave->isChecked())
        scan->setAutosaveTarget(m_autosaveFolder, m_autosaveTitle);
    // Settled before the hand-over: from then on the sensor's thread runs it.
    const double duration = durationField().value(0.0);
    if (duration != 0.0) {
        scan->timed = true;
        scan->duration = duration;
    }
    clearScanEndNote();
    // Recorded before it reaches the sensor, so that scanComplete already counts it as this tab's
    // own.
    m_tabScans.add(*scan);
    sensor->queueScan(scan);
    // UniqueConnection, so a second scan on the same sensor does not deliver each completion
    // twice.
    connect(sensor, &QuvixSensor::ScanComplete, this, &scanTab::scanComplete, Qt::UniqueConnection);
}

void scanTab::setCurrentScan(BaseScan* scan)
{
    // At most one scan is held at a time. With A held, setting B releases A and holds B, setting A
    // again releases nothing, and setting null releases A.
    if (m_heldScan != scan)
        releaseCurrentScan();
    m_currentScan = scan;
    if (scan && !m_heldScan) {
        ScanHandler::getInstance()->holdScan(scan);
        m_heldScan = scan;
    }
    // The Save button follows the shown scan after each change.
    refreshSaveButton();
}

void scanTab::releaseCurrentScan()
{
    // The release clears the pointer as well, so it never happens twice for one scan.
    if (m_heldScan)
        ScanHandler::getInstance()->releaseScan(m_heldScan);
    m_heldScan = nullptr;
}

void scanTab::setCurScan(bool running)
{
    // The Save button follows the running state as well.
    m_scanRunning = running;
    refreshSaveButton();
}

bool scanTab::getCurScan() const
{
    return m_scanRunning;
}

void scanTab::clearScanInfo(BaseScan* scan)
{
    // Only the shown scan clears the views. Any other scan is ignored.
    if (!scan || scan != m_currentScan)
        return;
    m_barChart->clear();
    m_smithDialog->clearScans();
    m_waveWindow->clear();
    setCurrentScan(nullptr);
}

void scanTab::clearSmithDialog()
{
    m_smithDialog->clearScans();
}

void scanTab::updateIFFactors()
{
    if (!m_currentScan)
        return;
    // A factor being typed, or one out of range, leaves the scan's as they are.
    applyIonFluxFactors(*m_currentScan);
    // The scan is updated whether or not the factors were taken.
    scanUpdate(m_currentScan);
}

void scanTab::resetEnergy()
{
    // Both the sensor's energy and the shown scan's energy are reset, each only if present.
    if (m_activeSensor)
        m_activeSensor->resetEnergy();
    if (m_currentScan)
        m_currentScan->resetEnergy();
}

void scanTab::setCurvesPerQuantity(int curves)
{
    // Built as the tab's own plot in the constructor.
    static_cast<AcquisitionPlot*>(m_plot)->setCurvesPerQuantity(curves);
}

void scanTab::removeAllCurves()
{
    // Each record owns both of its curves, and they are deleted with it.
    for (CurveRecord* record : qAsConst(m_curveRecords)) {
        delete record->firstCurve;
        delete record->secondCurve;
        delete record;
    }
    m_curveRecords.clear();
    // Replotted at once, so the deleted curves disappear from the plot.
    m_plot->replot();
}

// --- Events ---

void scanTab::mousePressEvent(QMouseEvent* event)
{
    // A click anywhere else on the tab closes the harmonic box.
    if (m_harmonicBox->isVisible())
        m_harmonicBox->hide();
    QWidget::mousePressEvent(event);
}

void scanTab::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The base class resizes first, so the parameter view is shared from the new width.
    shareWidthWithParameterView();
}

// New limits and spacings reach the sizes a layout keeps of its items only
// at its next activation; measured before that, they were those of before.
void scanTab::forgetCachedSizes(QLayout& layout)
{
    // Nested layouts are invalidated before their parent, and through them every level down.
    for (int i = 0; i < layout.count(); ++i)
        if (QLayout* inner = layout.itemAt(i)->layout())
            forgetCachedSizes(*inner);
    layout.invalidate();
}

void scanTab::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        // Resets every form text to the form's own, including the meter labels.
        m_form->retranslateUi(this);
        // The form's own texts would stand over the displayed quantities.
        updateMeterView();
    }
}
