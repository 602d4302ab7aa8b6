#pragma once

#include "app/tabs/tabscans.h"
#include "scans/basescan.h"
#include "views/curverecord.h"

#include <QList>
#include <QMargins>
#include <QPointer>
#include <QString>
#include <QVector>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class DisplaySettings;
class FileTaskQueue;
class NumberField;
class autoStartDialog;
class MeterRows;
class FrequencyGrid;
class QAbstractButton;
class QAbstractSpinBox;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLayout;
class QLineEdit;
class QTimer;
class QuvixSensor;
class QwtPlot;
class QwtPlotCurve;
class QwtPlotZoomer;
class ReplotCoalescer;
class SampleRateWidget;
class ScanFileTask;
class SmithChartDialog;
class Ui_scanTab;
class barchart;
class waveForm;

// An acquisition tab: the user picks one connected sensor, chooses its
// frequencies and harmonics, starts and stops scans on it and watches them
// live. Derived tabs replace the virtual operations, in their declared
// order, to record other kinds of scan.
// GUI thread only. Owns its form, plot, button groups, bar chart, Smith
// chart dialog and floating windows; the display settings, the sensors and
// the scans are not owned (scans belong to their sensor, then the scan
// handler, and are only guarded here).
class scanTab : public QWidget
{
    Q_OBJECT

public:
    explicit scanTab(DisplaySettings* settings, QWidget* parent = nullptr);
    ~scanTab() override;

    // Whether the sensor's firmware has Pulse Mode, which the tabs that
    // offer the box (the Time Trend tab) then show.
    static bool offersPulseMode(QuvixSensor& sensor);
    // The main window's file work, where Save File writes the scan's files
    // while the window keeps working; without it (a tab on its own) they are
    // written before saveScan returns. Not owned.
    void setFileTasks(FileTaskQueue* tasks);
    void setAutosaveConfig(bool on, QString folder, QString title);
    QString autosaveTitle() const { return m_autosaveTitle; }
    QString autosaveFolder() const { return m_autosaveFolder; }
    bool isAutosaveOn() const;
    // Writes this tab's autosave name pattern and on/off state as the shared
    // ones (the main window's settings save does, after a save or export).
    void storeAutosaveChoice();
    void updateSensorCheckState();
    void updateMeterView();
    QCheckBox* meterCheckBox(int i) const;
    QLabel* meterLabel(int i) const;

    // State, for the main window and tests.
    Ui_scanTab& form() const { return *m_form; }
    QuvixSensor* activeSensor() const { return m_activeSensor; }
    BaseScan* currentScan() const { return m_currentScan; }
    SampleRateWidget& rateSelector() const { return *m_rateWidget; }
    SmithChartDialog& smithDialog() const { return *m_smithDialog; }
    barchart& barChart() const { return *m_barChart; }
    waveForm& waveWindow() const { return *m_waveWindow; }
    QwtPlot& plot() const { return *m_plot; }
    QComboBox* frequencyCombo() const { return m_frequencyCombo; }
    const QList<QComboBox*>& harmonicCombos() const { return m_harmonicCombos; }
    const QList<QLabel*>& harmonicLabels() const { return m_harmonicLabels; }
    QButtonGroup& frequencyButtons() const { return *m_frequencyButtons; }
    const QList<CurveRecord*>& curves() const { return m_curveRecords; }
    const QVector<int>& meterIds() const { return m_meterIds; }
    MeterRows& meterRows() const { return *m_meterRows; }
    QGroupBox& harmonicBox() const { return *m_harmonicBox; }
    FrequencyGrid* frequencyGrid() const { return m_frequencyGrid; }
    bool isControlPanelExpanded() const { return m_panelExpanded; }
    const QList<QuvixSensor*>& startedSensors() const { return m_startedSensors; }

signals:
    void activity(bool active);
    // A line for the main window's status line, about what the tab could
    // not do where no dialog is asked for.
    void statusMessage(const QString& text);
    // The sensor whose values the tab shows changed (or none is left).
    void activeSensorChanged();

public slots:
    virtual void setActiveSensor(QuvixSensor* sensor);
    virtual void updateSensorList(QList<QuvixSensor*>& sensors);
    virtual void startScan();
    virtual void stopScan();
    virtual void curveDisplayControl(bool drawRemove, valueType type, int harmonic, int frequency);
    virtual void scanUpdate(BaseScan* scan);
    virtual void monitorUpdate(BaseScan* scan, int trend = 0);
    virtual void showScanConfiguration(bool checked);
    virtual void showScanControl(bool checked);
    virtual void showParamViewBox(bool checked);
    virtual BaseScan* createScan();
    virtual void setControlPanelExpanded(bool show);

    void checkActivity(bool active);
    void sensorListSelected(int index);
    void setLegendPosition(int pos);
    void dispFrequencyChanged(int index);
    void configureSensor();
    void saveScan();
    void scanComplete(BaseScan* scan);
    void setSignalLock();
    void viewHarmonicWidget(int id);
    void toggleSmith(bool on);
    void toggleBar(bool on);
    void toggleMonitor(bool on);
    void toggleWaveform(bool on);
    void toggleIF(bool on);
    void setSensorNickname();
    void barClosed();
    void smithClosed();
    void meterClosed();
    void waveformClosed();
    void updateIFFactors();
    void CheckZoom(QRectF rect);
    void harmonicSelected(bool checked, valueType type, int harmonic, int frequency);
    void sensorReconfigured();
    void thAcquisitionStarted();
    void thAcquisitionStopped();
    void showScanError(int errorCode);
    void autoStartConfiguration();
    void setAutosave(bool on);
    void showSensorConfig(bool checked);
    void setCurScan(bool running);
    bool getCurScan() const;
    void disableScanButtons(bool scanInProgress);
    void clearScanInfo(BaseScan* scan);
    void clearSmithDialog();
    void connectAutoScan();

private slots:
    void activityTimer();
    void newAutoStart(QuvixSensor* sensor);
    void togglePulse(bool on);
    // The user's click on Pulse Mode switches the sensor's pulse monitoring;
    // the box then shows what the sensor confirmed.
    void switchPulseMonitoring(bool on);
    void resetEnergy();
    // Hands the sensor the Threshold and Trim the boxes hold; each box
    // changes its number only when left or on Return, with a whole text.
    void updatePulseConfig();
    // A box of Pulse Mode left with a text it does not take: the refusal,
    // and the box shows again what the sensor holds.
    void refusePulseEntry(QAbstractSpinBox* box, const QString& name, const QString& unit);
    // A scan of another tab began or ended on the sensor shown here.
    void followSensorScanState();
    // The sensor shown was lost (it may return before the list hears).
    void activeSensorLeft();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    // The look of a section's title, folded or unfolded.
    virtual void setSectionStyle(QGroupBox* box, bool expanded);
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

    // The entries of the base form a start reads: the duration (empty: no
    // end) and the ion-flux factors, in the order setIonFluxFactors takes them.
    NumberField durationField() const;
    QList<NumberField> ionFluxFields() const;
    // The spin boxes of the base form a start reads, where they are in use:
    // the rate typed under "Set" and the pulse monitor's threshold and trim
    // while they are shown.
    QList<NumberField> boxFields() const;
    // Whether every field holds a number it takes. Otherwise the first that
    // does not is shown, said with its range in a message, and given the
    // cursor: nothing is to start.
    bool entriesAccepted(const QList<NumberField>& fields);
    // Makes a field of a hidden row or a folded section visible.
    void revealEntry(QLineEdit& edit);
    // Whether the bound sensor is still there to start on; a sensor gone
    // since it was bound, or one that answers but sends no new samples, is
    // named in the status line with that cause.
    bool sensorStillThere();
    // Whether no recording but this tab's own holds the bound sensor (a scan
    // of another tab, current or queued, or an auto-start): a start would change the
    // settings that recording runs with and take the sensor from it. One
    // held is named in the status line, and Start follows its state again.
    bool sensorFreeToStart();
    // The factors, where all three hold numbers their fields take.
    void applyIonFluxFactors(BaseScan& scan) const;
    // Gives the started scan the tab's autosave target and duration, hands
    // it to the sensor's loop and listens for its end.
    void queueOnSensor(QuvixSensor* sensor, BaseScan* scan);
    // The scan this tab started or completed last; guarded, as the scan
    // handler may delete it at any time. The tab holds it at the handler, so
    // that a scan the handler does not keep can still be saved, until
    // another becomes current or releaseCurrentScan.
    void setCurrentScan(BaseScan* scan);
    void releaseCurrentScan();
    void removeAllCurves();
    void removeCurve(valueType type, int harmonic, int frequency);
    // Each quantity drawn takes `curves` curves, each with its legend entry;
    // the plot keeps room for them.
    void setCurvesPerQuantity(int curves);
    bool hasCurvesOf(const QuvixSensor* sensor) const;
    // The plot follows a scan starting on the active sensor: where that
    // sensor has no curve yet, the curves of sensors no scan of this tab
    // records on any more give way to the same quantities of this one (those
    // it measures). Curves of scans still recording stay.
    void turnCurvesToActiveSensor();
    // The title of a curve of the active sensor showing `quantity` at its
    // enabled frequency `frequency`; empty without an active sensor or
    // without that frequency, when there is nothing the curve could be
    // named after or follow.
    QString newCurveTitle(const QString& quantity, int harmonic, int frequency) const;
    // Records the curves drawn for the active sensor (the tab owns the
    // record and its curves from then on) and replots.
    void keepCurveRecord(valueType type, int harmonic, int frequency, QwtPlotCurve* firstCurve,
                         QwtPlotCurve* secondCurve);
    void loadSettings();
    void saveSettings() const;
    void reportActivity(bool active);
    void setScanControlsEnabled(bool idle);
    // Builds and queues the triggered scan of the dialog's values on the
    // active sensor; false when nothing started (no frequency to watch, or
    // the tab turned to another sensor while it asked for the target).
    bool startAutoScan(autoStartDialog* dialog);
    // Live views: the curves of the scan's sensor take its new samples, the
    // Smith chart the newest impedance of each frequency.
    void feedLiveCurves(BaseScan& scan);
    void addSmithPoints(BaseScan& scan);
    bool wasStartedHere(const QString& serialNumber) const;
    // Lets the live views draw the sensor's scans; each sensor is listed
    // once, however often its scans start here.
    void noteStartedHere(QuvixSensor* sensor);
    // Each shown meter box is ticked while a curve of the active sensor
    // draws its quantity at the displayed frequency.
    void refreshMeterChecks();
    void rebuildFrequencyGrid(valueType type);
    void placeHarmonicBox();
    void removeCurvesBelongingTo(int parameter);
    // The meter grid again in the width last given to the parameter view, as
    // what the section holds changed.
    void refitMeterGrid();
    // The parameter view's largest size while expanded: wider and taller
    // than usual where the meter grid needs it.
    QSize expandedParameterViewSize() const;
    // The sensor's pulse monitoring, its switch and its threshold and trim
    // rows, is not offered here: they stay hidden whatever the sensor's
    // firmware or state. For the tabs of pulse scans.
    void withdrawPulseMode();
    // The non-modal scan error box, with this text.
    void showScanMessage(const QString& text);

    Ui_scanTab* m_form;
    DisplaySettings* m_displaySettings;
    QwtPlot* m_plot;
    QuvixSensor* m_activeSensor = nullptr;
    // The sensor shown was lost since it was bound: bound again on its return.
    bool m_activeSensorLeft = false;
    QList<QuvixSensor*> m_startedSensors;
    QButtonGroup* m_frequencyButtons;
    QButtonGroup* m_meterButtons;
    QList<QLabel*> m_harmonicLabels;
    QList<QComboBox*> m_harmonicCombos;
    QComboBox* m_frequencyCombo = nullptr;
    QList<QComboBox*> m_spareCombos; // hidden, children of the form
    QList<CurveRecord*> m_curveRecords;
    std::vector<std::vector<bool>> m_harmonicFlags;
    int m_displayedFrequency = 0;
    QPointer<BaseScan> m_currentScan;
    QPointer<BaseScan> m_heldScan;
    // True while the scan of the sensor shown is this tab's and records:
    // m_currentScan then. The tab's other recordings are in m_tabScans too.
    bool m_scanRunning = false;
    TabScans m_tabScans;
    // True while a scan of a sensor no longer chosen in the list ends.
    bool m_otherSensorFinished = false;
    bool m_activityValue = false;
    QTimer* m_activityTimer;
    int m_lockMode = 0;
    QString m_autosaveFolder;
    QString m_autosaveTitle;
    QString m_savePath;
    // The shared settings as this tab last read or wrote them: a value still
    // equal to them was not changed here and is not written back over a
    // newer choice made in another tab (saveSettings).
    QString m_loadedAutosaveFolder;
    QString m_loadedAutosaveTitle;
    bool m_loadedAutosaveState = false;
    int m_colourIndex = 0;
    QGroupBox* m_harmonicBox = nullptr;
    FrequencyGrid* m_frequencyGrid = nullptr;
    SampleRateWidget* m_rateWidget = nullptr;
    barchart* m_barChart = nullptr;
    SmithChartDialog* m_smithDialog = nullptr;
    QWidget* m_meterWindow = nullptr;
    MeterRows* m_meterRows = nullptr;
    QVector<int> m_meterIds;
    QPointer<BaseScan> m_meterScan;
    waveForm* m_waveWindow = nullptr;
    QwtPlotZoomer* m_zoomer = nullptr;
    ReplotCoalescer* m_replot = nullptr;
    bool m_panelExpanded = false;
    // Why the last scan ended, where the user did not end it; empty otherwise.
    QLabel* m_scanEndNote = nullptr;

private:
    void buildPlot();
    void fixMeterSizes();
    // How the parameter view sets its meter slots out: in `columns`
    // columns, each slot's value under its name or beside it, and the view
    // buttons in a column beside the slots or in one or two rows under them.
    struct MeterArrangement {
        int columns = 4;
        bool valuesBeside = false;
        int buttonRowsBelow = 0;
        bool operator==(const MeterArrangement& other) const;
    };
    // Lays the meter slots out in the width the parameter view may take:
    // as many columns as show every slot's text whole, at most four rows of
    // slots, the view buttons beside them; where that does not fit, the
    // buttons under them, then each value beside its name, so that the
    // section stays as low as the sections beside it. Where nothing does,
    // the slots stand in one column, and where even that is too wide, a
    // text that does not fit is cut short with an ellipsis and shown whole
    // in its tool tip. Whether every text shows whole in an arrangement
    // meant for its place; the single column the row of sections falls
    // back to is none, as it makes that row taller than the others.
    bool fitMeterGrid(int room);
    // The parameter view in the row of the other sections, or beside the
    // plot under them, where the room they leave in the row would cut its
    // values short; there its slots stand in one column (tallArrangements).
    void placeParameterView(bool byPlot);
    // A slot's new text; the grid is laid out again only when it is wider
    // than any the slot has shown since its quantity was chosen: otherwise
    // the slot's label keeps its fixed size and only it repaints.
    void showMeterText(int slot, const QString& text);
    void arrangeMeters(const MeterArrangement& arrangement);
    void placeViewButtons(int rowsBelow);
    void setMeterLabelWidth(int slot, int width);
    bool meterArrangementFits(const MeterArrangement& arrangement, int room);
    std::vector<MeterArrangement> lowArrangements(int fewest, int most) const;
    std::vector<MeterArrangement> tallArrangements() const;
    void squeezeMeterColumns(int columns, int room);
    int meterRowWidth() const;
    void applyMeterText(int slot);
    void connectForm();
    void clearFrequencyControls();
    // The controls' combo boxes are kept for the next binding rather than
    // deleted: a combo box made under the tab's style sheets leaves entries
    // in Qt's style sheet caches that its deletion does not take away, and
    // new ones at every return of a sensor would make the caches grow.
    QComboBox* takeCombo();
    void spareCombo(QComboBox* combo);
    void bindRates(QuvixSensor& sensor);
    void bindLock(QuvixSensor& sensor);
    void buildFrequencyControls(QuvixSensor& sensor);
    void buildFrequencyButtons(QuvixSensor& sensor, bool wholeKilohertz);
    void applyScanState(QuvixSensor& sensor);
    void feedViewsAgain(QuvixSensor& sensor);
    void restoreCombo(QComboBox* combo);
    void applySections();
    void shareWidthWithParameterView();
    static void forgetCachedSizes(QLayout& layout);
    void saveDataLimitScan(BaseScan& scan);
    void finishDataLimitSave(BaseScan& scan, const ScanFileTask& task);
    // A scan whose files were written: its data are freed and the tab lets
    // go of it.
    void freeWrittenScan(BaseScan& scan);
    // Writes the scan's ".dat" file, then its companion CSV file; `finish`
    // takes the result. The scan is held until they have ended, and so are
    // the files `reserved` made for them: those not written go then.
    using FinishWriting = void (scanTab::*)(BaseScan&, const ScanFileTask&);
    void writeFiles(BaseScan& scan, const QString& datName, FinishWriting finish,
                    std::shared_ptr<FileReservation> reserved = nullptr);
    void runFileTask(std::unique_ptr<ScanFileTask> task, std::function<void(ScanFileTask&)> finished);
    // Save File's result: the scan marked saved once its ".dat" file is
    // written; a name that cannot be created is asked again.
    void finishSaving(BaseScan& scan, const ScanFileTask& task);
    void retryOrWarn(BaseScan& scan, const ScanFileTask& task);
    bool isBeingSaved(const BaseScan* scan) const;
    // The one rule for Save File: offered for a current scan that has ended
    // (the tab records nothing and the scan has finished) and whose files
    // are not being written already. Every change of those refreshes the
    // button, whatever else ends meanwhile.
    bool isSaveOffered() const;
    void refreshSaveButton();
    void finishOtherSensorsScan(BaseScan* scan);
    // Whether the scan ended because its sensor stopped answering.
    static bool endedBySilence(const BaseScan& scan);
    // Such a scan is said in the status line, with where its file went, and
    // in the tab until its next start; a user watching another tab learns
    // of it too. Called once the tab has handled the scan's end.
    void reportScanOfLostSensor(const BaseScan& scan);
    // The status line's word on such a scan, `scan` null once it has gone,
    // and the words on its file: where it was written, where it is being
    // written, or that only Save File keeps it.
    void sayWhereScanWent(const BaseScan* scan, const QString& sensorName);
    QString whereScanWent(const BaseScan& scan) const;
    void clearScanEndNote();
    void placeScanEndNote(bool sectionShown);
    // The list again, with `kept` still the chosen sensor (none chosen when
    // it is not listed); the list's own signals stay quiet meanwhile, so
    // nothing else is bound on the way.
    void refillSensorListKeeping(const QList<QuvixSensor*>& sensors, QuvixSensor* kept);
    // Whether the list shows exactly these sensors, in this order, by their
    // present names.
    bool listsAsShown(const QList<QuvixSensor*>& sensors) const;
    // Whether this tab's running scan records on the active sensor: the tab
    // keeps that sensor while it is away.
    bool recordsOnActiveSensor() const;
    QList<QuvixSensor*> listedSensors() const;
    // Once its scan no longer records, a sensor kept while away turns the
    // tab to the listed sensors as any departure does.
    void letGoOfAbsentSensor();
    void stopOwnScan();
    QList<QWidget*> panelWidgets() const;
    // The controls take up this tab's scan on `sensor`, the sensor about to
    // be shown, or the last one that ended there; a scan of the tab on the
    // sensor shown until now records on out of their way until its sensor
    // is chosen again.
    void followScanOf(QuvixSensor& sensor);
    // What a scan of this tab that ended on a sensor not shown leaves: the
    // computer kept awake only for the user's scans still recording.
    void forgetEndedScan(const BaseScan* scan);
    // Binds `sensor` as the list's choice would, without the list's own
    // signals (they would bind it a second time).
    void showSensorQuietly(QuvixSensor* sensor);
    // The automatic start on the sensor shown, unless nobody could be asked
    // what it lacks.
    void startAutomatically(QuvixSensor& sensor);
    int watchedFrequency(int requested) const;
    void askTriggerAutosaveTarget();
    void showTriggerCurves(valueType startId, valueType stopId);
    void lockControlsForTrigger();

    // Per meter slot: its whole text, the widest label width a text of its
    // quantity has needed, the width its text must be cut to (0: none) and
    // the height its label keeps.
    QVector<QString> m_meterTexts;
    QVector<int> m_meterTextWidths;
    QVector<int> m_meterTextRooms;
    QVector<int> m_meterTextHeights;
    // The parameter view stands beside the plot (placeParameterView).
    bool m_parameterViewByPlot = false;
    // The width the parameter view was last given; 0 before the tab is laid
    // out.
    int m_meterRoom = 0;
    // The form's arrangement at first.
    MeterArrangement m_meterArrangement;
    // The view buttons' rows under the meter slots; empty while they stand
    // beside them. Owned by the parameter view's layout.
    QGridLayout* m_viewButtonsBelow = nullptr;
    // The form's margins of the column the view buttons stand in beside the
    // slots.
    QMargins m_viewButtonMargins;
    bool m_pulseModeOffered = true;
    QPointer<FileTaskQueue> m_fileTasks;
    // Scans whose writes are queued or running, once per write;
    // compared only, each taken out when its write's result is taken.
    std::vector<const BaseScan*> m_scansBeingSaved;
};

// The frequency text of the sensor controls: MHz from 1 MHz up, else kHz.
QString frequencyText(double megahertz, bool wholeKilohertz = false);
// Harmonics the sensor measures at its n-th enabled frequency.
int harmonicsOfEnabledFrequency(const QuvixSensor& sensor, int n);
// The two-component quantity a component curve belongs to (a gamma, impedance,
// current or voltage part to its polar or complex quantity); any other id
// stands for itself.
int compositeParameterOf(int id);
// Whether a curve of that quantity shows the meter quantity `parameter`.
bool curveShowsParameter(int curveType, int parameter);
