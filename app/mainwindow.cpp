#include "app/mainwindow.h"

#include "app/dialogs/aboutdialog.h"
#include "app/dialogs/addnetworksensordialog.h"
#include "app/dialogs/displaysettings.h"
#include "app/dialogs/preferencedialog.h"
#include "app/files/autosavefailurenotice.h"
#include "app/files/filetaskqueue.h"
#include "app/files/unsavedrecordings.h"
#include "app/openingplacement.h"
#include "app/scanactivity.h"
#include "app/sensorlistbatch.h"
#include "app/shellvalues.h"
#include "app/tabs/overviewtab.h"
#include "app/tabs/pulsetrendscantab.h"
#include "app/tabs/timeresolvedscantab.h"
#include "app/tabs/timetrendscantab.h"
#include "app/tabs/visibletab.h"
#include "app/treenamewidth.h"
#include "platform/keepawake.h"
#include "platform/terminationsignals.h"
#include "scans/basescan.h"
#include "scans/processvalues.h"
#include "scans/scanhandler.h"
#include "sensors/quvixsensor.h"
#include "sensors/sensorhandler.h"
#include "sensors/websensorapi.h"
#include "ui_mainwindow.h"
#include "ui_overviewtab.h"
#include "views/barchart.h"
#include "views/datadisplayplot.h"
#include "views/smithchartdialog.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QMessageBox>
#include <QProcess>
#include <QScreen>
#include <QSettings>
#include <QShortcut>
#include <QStatusBar>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include <algorithm>

namespace {

const QString softwareDownloadPage = QStringLiteral("https://www.quorvane.com/support/software-downloads");
const QString configToolQuestion = QStringLiteral(
    "To connect in the sensor config tool, you will need to be connected over USB and we must close the "
    "Quvix "
    "software so that it doesn't override the USB connection. If you select yes, we will close the Quvix "
    "software so it's important to make sure you're not running any scans and that all your data is saved. "
    "Once you have changed your Quvix's configuration, make sure to power cycle your Quvix and to close the "
    "sensor config tool!");

// What the desktop could not open is named in the window: Qt gives the
// reason on standard error only. The text can be copied, for the address or
// the path it holds.
void warnWithCopyableText(QWidget* parent, const QString& title, const QString& text)
{
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok, parent);
    box.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    box.exec();
}

// Long enough to be read, short enough not to outlive what it says.
constexpr int statusMessageMilliseconds = 15000;

// Keeps an object that is never destroyed reachable until the process ends
// (a leak checker would otherwise count it as lost).
template <typename T> T* keepForTheWholeRun(T* object)
{
    static auto* const kept = new QList<QObject*>;
    kept->append(object);
    return object;
}

} // namespace

std::unique_ptr<KeepAwake> MainWindow::defaultKeepAwake()
{
    return KeepAwake::createForPlatform();
}

MainWindow::MainWindow(QWidget* parent, std::unique_ptr<KeepAwake> keepAwake)
    : QMainWindow(parent)
    , ui_(new Ui_MainWindow)
{
    scanActivity_ = new ScanActivity(std::move(keepAwake), this);
    fileTasks_ = new FileTaskQueue(this);
    connect(fileTasks_, &FileTaskQueue::idle, this, [this] {
        if (closingAfterWrites_)
            close();
    });
    connect(fileTasks_, &FileTaskQueue::fileWritten, this, &MainWindow::forgetReplacedSaves);

    // Hidden until the user asks for it; then it moves into the data
    // display's plot row.
    barChart_ = new barchart(this);
    barChart_->hide();
    // No parent: the tab widget takes it when it is inserted.
    overview_ = new overviewTab;
    // The display options dialog's constructor brings the process-wide
    // ScanHandler into being. The dialog has no parent and is never
    // destroyed: scans keep its pointer to read their CSV columns.
    displaySettings_ = keepForTheWholeRun(new DisplaySettings());
    scanHandler_ = ScanHandler::getInstance();
    fileTasks_->claimNamesIn(&scanHandler_->fileNameClaims());
    // No parent: the tab widget takes it when it is inserted.
    timeTrend_ = new timeTrendScanTab(displaySettings_);
    timeResolved_ = new timeResolvedScanTab(displaySettings_);
    pulseTrend_ = new pulseTrendScanTab(displaySettings_);

    ui_->setupUi(this);
    createRecentFileActions();

    applicationVersionString = softwareIdentification(QStringLiteral("Quvix"), 2, 8, 0);
    // The first file of this run written by a newer version asks about an
    // update; later ones do not.
    newerFileState = NewerFileArmed;

    setAcceptDrops(true);

    // From here on USB polling and network discovery run.
    sensorHandler_ = SensorHandler::getInstance();

    for (scanTab* tab : {static_cast<scanTab*>(timeTrend_), static_cast<scanTab*>(timeResolved_),
                         static_cast<scanTab*>(pulseTrend_)}) {
        // Their saves take their turn with the data display's file work.
        tab->setFileTasks(fileTasks_);
        connect(displaySettings_, &DisplaySettings::simpleSmithChanged, &tab->smithDialog(),
                &SmithChartDialog::simpleSmithChanged);
        connect(displaySettings_, &DisplaySettings::smithPointsChanged, &tab->smithDialog(),
                &SmithChartDialog::smithPointsChanged);
    }
    connect(displaySettings_, &DisplaySettings::simpleSmithChanged, overview_,
            &overviewTab::simpleSmithChanged);
    connect(displaySettings_, &DisplaySettings::smithPointsChanged, overview_,
            &overviewTab::smithPointsChanged);
    scanHandler_->setScanTree(ui_->DisplayListTree);
    connect(scanHandler_, &ScanHandler::autosaveFailed, new AutosaveFailureNotice(this),
            &AutosaveFailureNotice::report);
    scanHandler_->setDisplayOptions(displaySettings_);
    // Each goes in front of the ones before it: Overview, Time Trend, Pulse
    // Trend, Time Resolved, then the form's Data Display.
    ui_->tabWidget->insertTab(0, timeResolved_, QStringLiteral("Time Resolved"));
    ui_->tabWidget->insertTab(0, pulseTrend_, QStringLiteral("Pulse Trend"));
    ui_->tabWidget->insertTab(0, timeTrend_, QStringLiteral("Time Trend"));
    ui_->tabWidget->insertTab(0, overview_, QStringLiteral("Overview"));
    connect(sensorHandler_, &SensorHandler::SpecialMonitoringData, this, &MainWindow::monitorUpdate);
    connect(sensorHandler_, &SensorHandler::NewMonitoringData, this, &MainWindow::scanUpdate);
    connect(ui_->tabWidget, &QTabWidget::currentChanged, this, &MainWindow::tabChanged);
    ui_->tabWidget->setCurrentIndex(0);

    // The two pulse tabs share the trigger choice; the pulse-trend tab's
    // level and frequency reach the time-resolved tab.
    connect(timeResolved_, &timeResolvedScanTab::setTrigger, pulseTrend_, &pulseTrendScanTab::toggleTrigger);
    connect(pulseTrend_, &pulseTrendScanTab::setTrigger, timeResolved_, &timeResolvedScanTab::toggleTrigger);
    connect(pulseTrend_, &pulseTrendScanTab::levelSet, timeResolved_, &timeResolvedScanTab::setLevel);
    connect(pulseTrend_, &pulseTrendScanTab::freqSet, timeResolved_, &timeResolvedScanTab::setFreq);
    connect(overview_, &overviewTab::activity, timeTrend_, &scanTab::checkActivity);
    // A private slot of the overview: reached through its meta-object.
    connect(timeTrend_, SIGNAL(activity(bool)), overview_, SLOT(sensorStopped(bool)));
    connect(timeTrend_, &scanTab::activity, this, &MainWindow::scanActivity);
    connect(this, &MainWindow::scanDeleted, timeTrend_, &scanTab::clearScanInfo);
    connect(overview_, &overviewTab::clearSmithDialog, timeTrend_, &scanTab::clearSmithDialog);
    connect(displaySettings_, &DisplaySettings::legendChanged, timeTrend_, &scanTab::setLegendPosition);
    connect(pulseTrend_, &scanTab::activity, this, &MainWindow::scanActivity);
    connect(this, &MainWindow::scanDeleted, pulseTrend_, &scanTab::clearScanInfo);
    connect(displaySettings_, &DisplaySettings::legendChanged, pulseTrend_, &scanTab::setLegendPosition);
    connect(timeResolved_, &scanTab::activity, this, &MainWindow::scanActivity);
    connect(this, &MainWindow::scanDeleted, timeResolved_, &scanTab::clearScanInfo);
    connect(displaySettings_, &DisplaySettings::legendChanged, timeResolved_, &scanTab::setLegendPosition);
    // Scans beyond the handler's limit leave the tree and memory here.
    connect(scanHandler_, &ScanHandler::getRidOfScan, this,
            qOverload<BaseScan*>(&MainWindow::discardSelectedScan));
    // Straight to the window: it tells the sources of activity apart by sender.
    connect(overview_, &overviewTab::activity, this, &MainWindow::scanActivity);
    connect(displaySettings_, &DisplaySettings::legendChanged, overview_, &overviewTab::setLegendPosition);
    displaySettings_->emitLegendPosition();

    // What an acquisition tab could not do, where it asks nobody, is said
    // in the status line; the line is there from the start, so that the
    // pages keep their height when it speaks.
    statusBar()->setSizeGripEnabled(false);
    for (scanTab* tab : {static_cast<scanTab*>(timeTrend_), static_cast<scanTab*>(timeResolved_),
                         static_cast<scanTab*>(pulseTrend_)})
        connect(tab, &scanTab::statusMessage, this,
                [this](const QString& text) { statusBar()->showMessage(text, statusMessageMilliseconds); });
    for (scanTab* tab : {static_cast<scanTab*>(timeTrend_), static_cast<scanTab*>(timeResolved_),
                         static_cast<scanTab*>(pulseTrend_)})
        connect(tab, &scanTab::activeSensorChanged, this, &MainWindow::showMonitoringOfVisibleTab);

    setMinimumWidth(1200);
    setUpDataDisplay();

    auto* sensorList = new SensorListBatch(sensorHandler_, this);
    connect(sensorList, &SensorListBatch::updateSensorList, this, &MainWindow::updateSensorList);
    connect(sensorList, &SensorListBatch::updateSensorList, timeTrend_, &scanTab::updateSensorList);
    connect(sensorList, &SensorListBatch::updateSensorList, pulseTrend_, &scanTab::updateSensorList);
    connect(sensorList, &SensorListBatch::updateSensorList, timeResolved_, &scanTab::updateSensorList);
    connect(sensorList, &SensorListBatch::updateSensorList, overview_, &overviewTab::updateSensorList);
    // The tab starts the recording on the sensor it lists: the list first.
    connect(sensorHandler_, &SensorHandler::autoScanStart, sensorList, &SensorListBatch::deliverNow);
    timeTrend_->connectAutoScan();
    // After the tabs have taken the new list.
    connect(sensorList, &SensorListBatch::updateSensorList, this, &MainWindow::showMonitoringOfVisibleTab);
    connect(sensorHandler_, &SensorHandler::updateUnavailableSensors, overview_,
            &overviewTab::updateUnavailableWidgets);
    connect(sensorHandler_, &SensorHandler::sensorsWithoutConnectionChanged, this,
            &MainWindow::reportSensorsWithoutConnection);
    // Sensors found before these connections are shown too.
    updateSensorList(sensorHandler_->sensors());
    overview_->updateSensorList(sensorHandler_->sensors());
    timeTrend_->updateSensorList(sensorHandler_->sensors());
    pulseTrend_->updateSensorList(sensorHandler_->sensors());
    timeResolved_->updateSensorList(sensorHandler_->sensors());
    showMonitoringOfVisibleTab();
    overview_->updateUnavailableWidgets(sensorHandler_->unavailableSensors());
    connectForm();
    connectDataDisplay();
    auto* deleteKey = new QShortcut(QKeySequence(Qt::Key_Delete), this);
    deleteKey->setContext(Qt::WindowShortcut);
    connect(deleteKey, &QShortcut::activated, this, &MainWindow::deleteShortcut);
    ui_->actionExport_To_CSV->setVisible(false);

    loadSettings();

    createSmithChart();
    // The stored Smith chart options are announced once.
    emit displaySettings_->simpleSmithChanged(displaySettings_->isSimpleSmith());
    emit displaySettings_->smithPointsChanged(displaySettings_->smithPoints());
}

MainWindow::~MainWindow()
{
    // Saves still under way are written to their end, reads are dropped;
    // nothing of the window is reached from the file work after this.
    fileTasks_->finish();
    // The scan handler outlives the window: it must not reach its tree or
    // options afterwards.
    scanHandler_->setScanTree(nullptr);
    scanHandler_->setDisplayOptions(nullptr);
    // The dialog announces its end as it is destroyed, after this window
    // has stopped being one.
    disconnect(smithChart_, &SmithChartDialog::workDone, this, &MainWindow::closeSmithChart);
    delete ui_;
    ui_ = nullptr;
    // The tabs write their own copy of the paths as they are destroyed, with
    // the values they read at start. They go first, together with the central
    // widget that holds them; then the paths this window saved during the run
    // are written last, so that the tabs' stale copies do not replace them.
    // Only the window's own paths: the autosave folder is the tabs'.
    delete takeCentralWidget();
    if (ownPathsWritten_)
        writeOwnPaths();
}

Ui_MainWindow& MainWindow::form() const
{
    return *ui_;
}

const ScanActivity& MainWindow::scanActivityState() const
{
    return *scanActivity_;
}

void MainWindow::createRecentFileActions()
{
    for (int i = 0; i < maxRecentFiles_; ++i) {
        auto* action = new QAction(this);
        action->setVisible(false);
        recentFileActions_.append(action);
        ui_->menuOpen_Recent->addAction(action);
        connect(action, &QAction::triggered, this, &MainWindow::openRecent);
    }
    updateRecentFileActions();
}

void MainWindow::setUpDataDisplay()
{
    ui_->viewer->load(QStringLiteral(":/images/Images/quvix kadro.svg"));
    ui_->viewer->setFixedSize(160, 35);
    ui_->viewer->hide();
    ui_->DisplayListTree->header()->hide();
    // The list keeps the room its names need, up to a third of the window.
    new TreeNameWidth(ui_->DisplayListTree, 1.0 / 3.0);

    plotTools_ = new QButtonGroup(this);
    plotTools_->setExclusive(true);
    plotTools_->addButton(ui_->DisplayZoomButton, DataDisplayPlot::ZoomTool);
    plotTools_->addButton(ui_->DisplayPanButton, DataDisplayPlot::PanTool);
    plotTools_->addButton(ui_->DisplaySelectAreaButton, DataDisplayPlot::ZoneSelectTool);
    plotTools_->addButton(ui_->DisplaySelectPointButton, DataDisplayPlot::PointSelectTool);
    // The plot also changes its own mode (a view that follows the picked
    // time switches it to point selection): the buttons show what is in force.
    const auto showTool = [this](DataDisplayPlot::Tool tool) { plotTools_->button(tool)->setChecked(true); };
    showTool(ui_->DisplayPlot->tool());
    connect(ui_->DisplayPlot, &DataDisplayPlot::toolChanged, this, showTool);
    ui_->DisplayPlot->setMinimumSize(10, 10);
    connect(ui_->DisplayZoomButton, &QPushButton::clicked, ui_->DisplayPlot, &DataDisplayPlot::ActivateZoom);
    connect(ui_->DisplayPanButton, &QPushButton::clicked, ui_->DisplayPlot, &DataDisplayPlot::ActivatePan);
    connect(ui_->DisplaySelectAreaButton, &QPushButton::clicked, ui_->DisplayPlot,
            &DataDisplayPlot::ActivateZoneSelect);
    connect(ui_->DisplaySelectPointButton, &QPushButton::clicked, ui_->DisplayPlot,
            &DataDisplayPlot::ActivatePointSelect);
}

void MainWindow::connectForm()
{
    connect(ui_->actionHelp, &QAction::triggered, this, &MainWindow::displayHelp);
    connect(ui_->actionExit, &QAction::triggered, this, &QWidget::close);
    connect(ui_->actionConfigure_Sensor_IP, &QAction::triggered, this, &MainWindow::open_ip_tool);
    connect(ui_->actionUpdate_Software, &QAction::triggered, this, &MainWindow::updateSoftware);
    connect(ui_->displayOptionsMenuButton, &QAction::triggered, this, &MainWindow::openDisplaySettingsMenu);
    connect(ui_->actionSensors, &QAction::triggered, this, &MainWindow::addNewNetworkSensor);
    connect(ui_->actionAbout, &QAction::triggered, this, &MainWindow::aboutWidget);
    connect(ui_->actionPreferences, &QAction::triggered, this, &MainWindow::preferencesDialog);
    connect(ui_->actionOpen_Scan, &QAction::triggered, this, &MainWindow::open);
    connect(ui_->actionSave_Active_Scan, &QAction::triggered, this, &MainWindow::saveSelectedScan);
    connect(ui_->actionExport_To_CSV, &QAction::triggered, this, &MainWindow::exportSelectedScanToCSV);
}

void MainWindow::preferencesDialog()
{
    PreferenceDialog dialog;
    dialog.exec();
}

void MainWindow::aboutWidget()
{
    AboutDialog dialog;
    dialog.exec();
}

void MainWindow::addNewNetworkSensor()
{
    addNetworkSensorDialog dialog;
    // A sensor removed there leaves no grey tile behind.
    connect(&dialog, &addNetworkSensorDialog::removeFromUnavailable, overview_,
            &overviewTab::removeUnavailableTile);
    dialog.exec();
}

void MainWindow::loadSettings()
{
    QSettings settings;
    settings.beginGroup(QStringLiteral("Settings"));
    savePath_ = settings.value(QStringLiteral("savefilename"), QStringLiteral("./")).toString();
    loadPath_ = settings.value(QStringLiteral("loadfilename"), QStringLiteral("./")).toString();
    // The tabs own the autosave folder from here on (the user changes it in
    // them) and store it themselves; the window keeps no copy to go stale.
    const QString autosaveFolder =
        settings.value(QStringLiteral("autosavedir"), QStringLiteral(".")).toString();
    const bool autosaveOn = settings.value(QStringLiteral("autosaveState"), false).toBool();
    const QString autosaveTitle = settings.value(QStringLiteral("autosaveTitle"), QString()).toString();
    settings.endGroup();

    timeTrend_->setAutosaveConfig(autosaveOn, autosaveFolder, autosaveTitle);
    timeResolved_->setAutosaveConfig(autosaveOn, autosaveFolder, autosaveTitle);
    pulseTrend_->setAutosaveConfig(autosaveOn, autosaveFolder, autosaveTitle);

    // The stored size and position are written but deliberately not applied:
    // the window opens at the size of its contents.
    settings.beginGroup(QStringLiteral("MainWindow"));
    settings.endGroup();
    adjustSize();
    // adjustSize keeps a window within two thirds of its screen, which on
    // common screens is below the minimum width: there the acquisition tabs'
    // sections left their parameter view too little room and its meter names
    // overlapped.
    if (const QScreen* shownOn = screen())
        resize(openingWidth(shownOn->availableGeometry()), height());
    builtSize_ = size();
}

int MainWindow::openingWidth(const QRect& availableArea, const QMargins& frame) const
{
    return std::max(minimumWidth(), availableArea.width() - frame.left() - frame.right());
}

int MainWindow::openingHeight(const QRect& availableArea, const QMargins& frame) const
{
    // The tab widget is as low as its tallest page allows; the overview's
    // page scrolls by the amount its contents need beyond that.
    int tallestPage = 0;
    for (int page = 0; page < ui_->tabWidget->count(); ++page) {
        const QWidget* shown = ui_->tabWidget->widget(page);
        tallestPage = std::max({tallestPage, shown->minimumSizeHint().height(), shown->minimumHeight()});
    }
    const int overviewContents = overview_->form().pageContents->minimumSizeHint().height();
    const int unscrolled = minimumSizeHint().height() + std::max(0, overviewContents - tallestPage);
    const int lowest = std::max(minimumHeight(), minimumSizeHint().height());
    const int room = availableArea.height() - frame.top() - frame.bottom();
    return std::max(lowest, std::min(std::max(height(), unscrolled), room));
}

void MainWindow::saveSettings()
{
    writeOwnPaths();
    // The tab keeps track of what is stored, so that a choice it reverts
    // later in the run is stored at shut-down too.
    timeTrend_->storeAutosaveChoice();
    QSettings settings;
    settings.beginGroup(QStringLiteral("MainWindow"));
    settings.setValue(QStringLiteral("size"), size());
    settings.setValue(QStringLiteral("pos"), pos());
    settings.endGroup();
    ownPathsWritten_ = true;
}

void MainWindow::writeOwnPaths()
{
    QSettings settings;
    settings.beginGroup(QStringLiteral("Settings"));
    settings.setValue(QStringLiteral("savefilename"), savePath_);
    settings.setValue(QStringLiteral("loadfilename"), loadPath_);
    settings.endGroup();
}

void MainWindow::updateSensorList(QList<QuvixSensor*>& sensors)
{
    showConnectionState(sensors.size());
}

void MainWindow::reportSensorsWithoutConnection(const QStringList& serials)
{
    if (serials.isEmpty())
        return;
    const QString who = serials.size() == 1 ? serials.front() + QStringLiteral(" is")
                                            : QString::number(serials.size()) +
                                                  QStringLiteral(" remembered network sensors are");
    statusBar()->showMessage(who + QStringLiteral(" not connected. ") +
                                 addNetworkSensorDialog::connectionResultText(WebSensorApi::noFreeHandle),
                             statusMessageMilliseconds);
}

void MainWindow::showConnectionState(int sensorCount)
{
    connectedSensorCount_ = sensorCount;
    if (sensorCount > 0) {
        ui_->lbStatus->setPixmap(QPixmap(QStringLiteral(":/images/Images/on-state.png")));
        ui_->lbComms->setText(QStringLiteral("Connected (%1)").arg(sensorCount));
    } else {
        ui_->lbStatus->setPixmap(QPixmap(QStringLiteral(":/images/Images/off-state.png")));
        ui_->lbComms->setText(QStringLiteral("Disconnected"));
    }
}

void MainWindow::updateSoftware()
{
    if (QDesktopServices::openUrl(QUrl(softwareDownloadPage)))
        return;
    warnWithCopyableText(
        this, QStringLiteral("Update Software"),
        QStringLiteral("No web browser could be started to show the software download page:\n%1\n"
                       "Open it in a browser to get the latest version.")
            .arg(softwareDownloadPage));
}

void MainWindow::displayHelp()
{
    const QString guide = QCoreApplication::applicationDirPath() + QStringLiteral("/") + userGuideFileName;
    if (QFile::exists(guide)) {
        if (!QDesktopServices::openUrl(QUrl::fromLocalFile(guide)))
            warnWithCopyableText(this, QStringLiteral("Opening Manual"),
                                 QStringLiteral("No program could be started to open the user guide:\n%1\n"
                                                "Open this file with a PDF reader.")
                                     .arg(QDir::toNativeSeparators(guide)));
        return;
    }
    QMessageBox::warning(this, QStringLiteral("Opening Manual"),
                         QStringLiteral("Unable to find help file\nPlease check install folder."),
                         QMessageBox::Ok);
}

void MainWindow::scanActivity(bool active)
{
    scanActivity_->report(sender(), active);
}

void MainWindow::openDisplaySettingsMenu()
{
    if (displaySettings_->exec() != QDialog::Accepted)
        return;
    timeTrend_->updateMeterView();
    timeResolved_->updateMeterView();
    pulseTrend_->updateMeterView();
}

DisplaySettings* MainWindow::displaySettings() const
{
    return displaySettings_;
}

void MainWindow::tabChanged(int index)
{
    if (index == 1)
        timeTrend_->updateSensorCheckState();
    showMonitoringOfVisibleTab();
}

void MainWindow::showMonitoringOfVisibleTab()
{
    // Monitoring updates reach the visible acquisition tab only, which shows
    // those of its own sensor.
    const scanTab* tab = visibleTabOf<scanTab>(*ui_->tabWidget);
    const QuvixSensor* shown = tab ? tab->activeSensor() : nullptr;
    for (QuvixSensor* sensor : sensorHandler_->sensors())
        sensor->setMonitoringShown(sensor == shown);
}

void MainWindow::monitorUpdate(BaseScan* scan)
{
    if (auto* tab = visibleTabOf<scanTab>(*ui_->tabWidget))
        tab->monitorUpdate(scan, 0);
}

void MainWindow::scanUpdate(BaseScan* scan)
{
    if (auto* tab = visibleTabOf<scanTab>(*ui_->tabWidget))
        tab->scanUpdate(scan);
}

void MainWindow::open_ip_tool()
{
    const auto answer = QMessageBox::question(this, QStringLiteral("Open Sensor Config Tool."),
                                              configToolQuestion, QMessageBox::Yes | QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return;
    const QString tool = QCoreApplication::applicationDirPath() + QStringLiteral("/QuvixIPConfig");
    if (!QProcess::startDetached(tool, {})) {
        // Closing anyway would leave the user with neither program.
        QMessageBox::warning(
            this, QStringLiteral("Open Sensor Config Tool."),
            QStringLiteral("Unable to start the sensor config tool:\n%1\nPlease check install "
                           "folder.")
                .arg(tool),
            QMessageBox::Ok);
        return;
    }
    close();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (!closingAfterWrites_ && !endRequested_ && !userAgreesToClose()) {
        event->ignore();
        return;
    }
    // Ended while the window stands, so that a failed autosave has someone
    // to tell: the window then stays, and the recording can be saved
    // elsewhere. Once the program is gone, it would be lost unsaid.
    if (endRecordings() && !endRequested_) {
        closingAfterWrites_ = false;
        event->ignore();
        return;
    }
    // Saves under way are written before the window goes: it stays, showing
    // their progress, and closes once they are done. Files still to be read
    // are not waited for.
    fileTasks_->dropReads();
    if (fileTasks_->isWriting()) {
        closingAfterWrites_ = true;
        event->ignore();
        return;
    }
    // Only once the writes have ended is it known which scans they left
    // without a file.
    if (endRequested_) {
        keepRecordingsNotSaved();
    } else if (!userAgreesToLoseRecordings() || !userAgreesToLoseScans()) {
        closingAfterWrites_ = false;
        event->ignore();
        return;
    }
    event->accept();
    closeOtherWindows();
}

bool MainWindow::endRecordings()
{
    bool autosaveFailed = false;
    for (const QPointer<BaseScan>& scan : sensorHandler_->finishRunningScans()) {
        // What the scan handler autosaves: a scan with data that was not
        // left waiting for a triggered event.
        if (scan && scan->autosaveEnabled && scan->unsavedData && ScanHandler::hasData(scan) &&
            !scan->endedWaitingForTrigger()) {
            recordingsNotSaved_.append(scan);
            autosaveFailed = true;
        }
    }
    if (autosaveFailed && !endRequested_) {
        ui_->tabWidget->setCurrentWidget(ui_->tab_2);
        statusBar()->showMessage(QStringLiteral("Quvix did not close: a recording could not be autosaved. "
                                                "Save it from the scan list, or Exit again to close "
                                                "without it."),
                                 statusMessageMilliseconds);
    }
    return autosaveFailed;
}

QList<BaseScan*> MainWindow::recordingsNotSaved() const
{
    QList<BaseScan*> unsaved;
    for (const QPointer<BaseScan>& scan : recordingsNotSaved_) {
        // Saved since, or removed from the list (Remove asked).
        if (scan && scan->unsavedData && !unsaved.contains(scan.data()))
            unsaved.append(scan);
    }
    return unsaved;
}

bool MainWindow::userAgreesToLoseRecordings()
{
    QStringList names;
    for (const BaseScan* scan : recordingsNotSaved())
        names.append(scan->listedName());
    return userAgreesToLose(
        QStringLiteral("These recordings could not be autosaved; their data are in no file:"), names);
}

void MainWindow::keepRecordingsNotSaved()
{
    UnsavedRecordings::keep(recordingsNotSaved(), displaySettings_, &scanHandler_->fileNameClaims());
}

void MainWindow::tellOfRecordingsKeptAtLastEnd()
{
    const QStringList kept = UnsavedRecordings::takeKeptAtLastEnd();
    if (kept.isEmpty())
        return;
    QStringList shown;
    for (const QString& file : kept)
        shown.append(QDir::toNativeSeparators(file));
    auto* box = new QMessageBox(
        QMessageBox::Warning, QStringLiteral("Recordings kept"),
        QStringLiteral("When Quvix was last ended by the system (a log-out or shut-down), these recordings "
                       "could not be autosaved. They were saved here instead:\n%1\n\nOpen them with File > "
                       "Load... and save them where they belong.")
            .arg(shown.join(QLatin1Char('\n'))),
        QMessageBox::Ok, this);
    box->setObjectName(QStringLiteral("recordingsKeptNotice"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    // The paths can be copied.
    box->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    box->show();
}

void MainWindow::closeOtherWindows()
{
    // Windows with a parent count too: a hidden main window leaves them up.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window != this && window->isVisible())
            window->close();
    }
}

void MainWindow::endProgram()
{
    endRequested_ = true;
    close();
}

void MainWindow::endForLogOut()
{
    endProgram();
    sensorHandler_->stopSensors();
}

void MainWindow::followSystemEndRequests(TerminationSignals& requests)
{
    connect(&requests, &TerminationSignals::received, this, &MainWindow::endProgram);
    if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(application, &QGuiApplication::commitDataRequest, this, &MainWindow::endForLogOut);
}

bool MainWindow::userAgreesToClose()
{
    QSettings settings;
    settings.beginGroup(QStringLiteral("Settings"));
    const bool ask = settings.value(QStringLiteral("askBeforeYouClose"), false).toBool();
    const QString question =
        settings.value(QStringLiteral("warningQueryAsked"), closeQuestionText).toString();
    settings.endGroup();
    if (!ask)
        return true;
    const auto answer = QMessageBox::question(this, QStringLiteral("Quvix"), question,
                                              QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    return answer == QMessageBox::Yes;
}

void MainWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // The overview's page scrolls rather than make the window taller than a
    // laptop screen; where the screen has room, the window opens without
    // that scrolling. Its children are shown by now, so their minimum
    // heights are final, and the window is not yet on screen.
    if (openingHeightApplied_)
        return;
    openingHeightApplied_ = true;
    // Over the window, once it is up.
    QTimer::singleShot(0, this, &MainWindow::tellOfRecordingsKeptAtLastEnd);
    if (size() != builtSize_)
        return;
    // The frame is known where the window was framed before; otherwise once
    // the window manager has framed it, when it is placed again.
    const QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    if (const QScreen* shownOn = screen())
        resize(openingWidth(shownOn->availableGeometry(), frame),
               openingHeight(shownOn->availableGeometry(), frame));
    new OpeningPlacement(*this, [this](const QRect& area, const QMargins& frame) {
        return QSize(openingWidth(area, frame), openingHeight(area, frame));
    });
}

void MainWindow::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::LanguageChange && ui_ != nullptr) {
        ui_->retranslateUi(this);
        // The form's texts include the status label; keep what it shows.
        showConnectionState(connectedSensorCount_);
    }
}
