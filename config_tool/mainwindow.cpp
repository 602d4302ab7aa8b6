/*
 * Shows a USB sensor's record on the form's pages and hands reads, sends and erases to a
 * SensorWorker that runs on its own thread. Requests reach the worker through
 * ThreadHandOver::post, and its signals (opened, dropped, silent, unusable, listed, send or erase
 * finished) drive the window. Each open carries a generation number, so results that arrive late
 * for a sensor no longer shown are told apart. m_shownSettings keeps what the pages last showed of
 * the sensor, so edits can outlive a reopen or a partial send. Every modal box pauses the worker's
 * poll through a counted pause, and withPollPaused reports whether the same sensor is still open
 * once the box closes.
 */
#include "mainwindow.h"

#include "addresscheck.h"
#include "frequencytext.h"
#include "platform/threadhandover.h"
#include "sendreport.h"
#include "sensor.h"
#include "sensors/ipv4text.h"
#include "stringlistdlg.h"
#include "ui_mainwindow.h"
#include "wholenumbervalidator.h"

#include <QDebug>
#include <QEvent>
#include <QIntValidator>
#include <QLabel>
#include <QMessageBox>
#include <QShortcut>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QThread>

namespace {

const char* const kSendWarning =
    "In order to correctly write the config to the sensor, you must power cycle it once the software has "
    "finished writing the config. When finished, close the software, otherwise the Quvix will stay in "
    "calibration mode!";

// The widest address a field takes.
const char* const kWidestAddress = "255.255.255.255";

// The width that shows text whole in the edit at its font, sized around the
// text as QLineEdit sizes itself: two pixels either side of the text, one
// for the cursor after it, its text margins and its frame.
int widthShowing(const QLineEdit& edit, const QString& text)
{
    QStyleOptionFrame option;
    option.initFrom(&edit);
    // The frame width counts only when the edit draws a frame, as in the style's own sizing of a
    // line edit.
    option.lineWidth =
        edit.hasFrame() ? edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &edit) : 0;
    option.state |= QStyle::State_Sunken;
    const QMargins margins = edit.textMargins();
    // For example, a text advance of 100 px with no text margins gives 100 + 1 + 4 = 105 px of
    // contents.
    const int contents =
        edit.fontMetrics().horizontalAdvance(text) + 1 + 2 * 2 + margins.left() + margins.right();
    // The style adds frame and padding around the contents; the height passed is the edit's own
    // hint, since only the width is used.
    return edit.style()
        ->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(contents, edit.sizeHint().height()), &edit)
        .width();
}

} // namespace

// setupUi must run before the form's maximum size is recorded, and the worker starts last, so that
// its signals find every widget ready.
MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent)
    , m_form(new Ui_MainWindow)
{
    // The images are compiled into a static library: register them here.
    Q_INIT_RESOURCE(quvixserial);
    m_form->setupUi(this);
    // event() keeps the window's greatest size at least this large, but never below the least size
    // the layouts ask for.
    m_usualMaximumSize = maximumSize();
    m_connected = false;

    // Both ends live on the GUI thread, so an emit runs sensorConnected at once; sensorOpened
    // relies on this to read the refreshed m_shownSettings.
    connect(this, &MainWindow::newSensor, this, &MainWindow::sensorConnected);
    connect(m_form->pushButton, &QPushButton::clicked, this, &MainWindow::sendSensorData);
    connect(m_form->useDHCP, &QCheckBox::clicked, this, &MainWindow::dhcpCheck);
    connect(m_form->bntTavi, &QPushButton::clicked, this, &MainWindow::setTavi);
    // A press that leaves the button before its release is a cancelled click:
    // only a completed click may erase anything.
    connect(m_form->b_resetBootMenu, &QPushButton::clicked, this, &MainWindow::resetBootMenu);
    // Ctrl+O only asks the worker for the list of serials; the chooser opens when showChooser
    // receives that list.
    auto* chooser = new QShortcut(QKeySequence("Ctrl+O"), this);
    chooser->setContext(Qt::WindowShortcut);
    connect(chooser, &QShortcut::activated, this, &MainWindow::chooseQuvix);

    // Taking out the highest index first leaves indexes 1 and 0 on the same pages, so three pages
    // are removed.
    m_form->tabWidget->removeTab(4);
    m_form->tabWidget->setCurrentIndex(0);
    m_form->tabWidget->removeTab(1);
    m_form->tabWidget->removeTab(0);
    showWindowTexts();
    // Though hidden, the button is still enabled and disabled by sensorConnected, setTavi and
    // sensorDisconnected.
    m_form->bntTavi->hide();
    // It holds no action: its height goes to the pages, which need all of
    // the smallest window's.
    m_form->mainToolBar->hide();

    // Before any sensor opens, the selector shows 13.56 MHz with a range 1 MHz either side: 12.56
    // to 14.56 MHz.
    m_frequencyTexts = FrequencyText::selectorTexts();
    m_form->cb_freq->addItems(m_frequencyTexts);
    m_form->cb_freq->setCurrentIndex(FrequencyText::selectorIndexOf(m_frequencyTexts, 13560000));
    m_form->lb_freqLowValue->setText(FrequencyText::format(12560000));
    m_form->lb_freqHighValue->setText(FrequencyText::format(14560000));
    // The connection is made after the initial index is set, so that setup does not run
    // updateFrequencyTab.
    connect(m_form->cb_freq, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &MainWindow::updateFrequencyTab);

    m_form->bntTavi->setEnabled(false);
    m_form->temperatureCoeffX->setValidator(new QIntValidator(-5000, 5000, this));
    m_form->temperatureCoeffY->setValidator(new QIntValidator(-5000, 5000, this));
    // 0 to 255 is the range a uint8_t holds, which validateBootDefaults relies on when it casts
    // the number.
    m_form->defaultFreq->setValidator(new WholeNumberValidator(0, 255, this));
    m_form->defaultHarms->setValidator(new WholeNumberValidator(0, 255, this));
    // What the sensor does (silent, cannot be opened) wraps rather than
    // being cut at the narrow window's edge.
    m_sensorNotice = new QLabel(statusBar());
    m_sensorNotice->setObjectName("sensorNotice");
    m_sensorNotice->setAccessibleName("Sensor state");
    m_sensorNotice->setWordWrap(true);
    // A stretch of 1 gives the notice the status bar's spare width; the event filter refits its
    // height whenever that width changes.
    statusBar()->addWidget(m_sensorNotice, 1);
    m_sensorNotice->installEventFilter(this);
    fitAddressFields();
    startWorker();
}

// Runs at construction and again after every font change, because the width of the widest address
// follows the font.
void MainWindow::fitAddressFields()
{
    // The least size of the window follows from its layouts, so that every
    // address shows whole at the font in use.
    for (QLineEdit* edit : {m_form->ipEdit, m_form->nmEdit, m_form->gwEdit, m_form->dnsEdit})
        edit->setMinimumWidth(widthShowing(*edit, kWidestAddress));
}

// Every connection is made before the thread starts, so none of the worker's signals can be lost.
// SensorWorker::start runs on the worker thread once it starts, and the worker has no parent,
// which lets it be moved to that thread.
void MainWindow::startWorker()
{
    m_workerThread = std::make_unique<QThread>();
    m_workerThread->setObjectName("SensorWorker");
    m_worker = new SensorWorker;
    m_worker->moveToThread(m_workerThread.get());
    connect(m_worker, &SensorWorker::sensorOpened, this, &MainWindow::sensorOpened);
    connect(m_worker, &SensorWorker::sensorDropped, this, &MainWindow::sensorDropped);
    connect(m_worker, &SensorWorker::sensorSilent, this, &MainWindow::sensorSilent);
    connect(m_worker, &SensorWorker::sensorUnusable, this, &MainWindow::sensorUnusable);
    connect(m_worker, &SensorWorker::sensorsListed, this, &MainWindow::showChooser);
    connect(m_worker, &SensorWorker::sendFinished, this, &MainWindow::sendFinished);
    connect(m_worker, &SensorWorker::eraseFinished, this, &MainWindow::eraseFinished);
    connect(m_workerThread.get(), &QThread::started, m_worker, &SensorWorker::start);
    m_workerThread->start();
}

// The steps must come in this order: stop the worker on its own thread, end the thread's loop,
// wait for it, and only then delete the worker from this thread.
MainWindow::~MainWindow()
{
    // Waits for a send the worker is making, then has it close the sensor.
    ThreadHandOver::callBlocking(m_worker, [worker = m_worker] { worker->stop(); });
    m_workerThread->quit();
    ThreadHandOver::wait(m_workerThread.get());
    delete m_worker;
    delete m_form;
}

bool MainWindow::event(QEvent* event)
{
    // The base class is run first, so the least size checked below is the one the layouts have
    // just set.
    const bool handled = QMainWindow::event(event);
    // The layouts have just set the least size for the font in use; a larger
    // font must not leave the window's greatest size below it.
    if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Show)
        setMaximumSize(m_usualMaximumSize.expandedTo(minimumSize()));
    return handled;
}

void MainWindow::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        fitAddressFields();
    if (event->type() == QEvent::LanguageChange) {
        // retranslateUi sets the form's texts again, so the texts this code sets must be put back
        // afterwards.
        m_form->retranslateUi(this);
        showWindowTexts();
    }
}

// The title, build number and open serial are set by code, not by the form, and must survive a
// retranslation.
void MainWindow::showWindowTexts()
{
    setWindowTitle("Sensor Configuration Tool");
    m_form->lbBuild->setText(QString("Build %1").arg(kBuildNumber));
    m_form->selectedSerial->setText(m_openSerial);
}

void MainWindow::pausePoll()
{
    // The pauses are counted: only the first pause and the last resume reach the worker. A box
    // opened while a send already holds a pause lifts the count from 1 to 2 and back to 1, and the
    // poll stays paused.
    if (m_pollPauses++ == 0)
        m_worker->setPollPaused(true);
}

void MainWindow::resumePoll()
{
    if (--m_pollPauses == 0)
        m_worker->setPollPaused(false);
}

// show usually runs a modal box whose event loop lets worker signals through. The result is true
// only if a sensor is still connected and it is the same open (the same generation) as before show
// ran.
template <typename Show> bool MainWindow::withPollPaused(Show show)
{
    const quint64 shown = m_generation;
    pausePoll();
    show();
    resumePoll();
    return m_connected && m_sensor && m_generation == shown;
}

void MainWindow::sensorOpened(quint64 generation, const QString& usbSerial, const Sensor& record)
{
    // The user's edits and what the pages showed must be read before newSensor replaces both with
    // the new record.
    const EditableSettings edited = formSettings();
    const EditableSettings shownBefore = m_shownSettings;
    m_generation = generation;
    m_openSerial = usbSerial;
    m_form->selectedSerial->setText(usbSerial);
    m_record = std::make_unique<Sensor>(record);
    m_connected = true;
    setNotice(QString());
    // The last send's result was about the sensor it went to.
    if (usbSerial != m_lastSerial)
        statusBar()->clearMessage();
    // This holds only when the last send left the sensor unread after the worker dropped it, and
    // the sensor now reopened is the one the send went to.
    const bool readAfterSend = m_lastSendUnread && usbSerial == m_lastSend.serial;
    m_lastSendUnread = false;
    emit newSensor(m_record.get());
    // When the sensor holds some of the send, or its writes went unverified, the pages keep what
    // it holds and the notice lists the sent settings it lacks; otherwise the pending edits come
    // back.
    if (readAfterSend && !keepsEditsAfterSend(m_shownSettings)) {
        showSensorNotice(
            SendReport::heldAfterSend("Sensor " + usbSerial, m_shownSettings.differences(m_lastSend.sent)) +
            " The window shows what it holds.");
    } else {
        restoreEdits(usbSerial, edited, shownBefore);
        if (readAfterSend)
            showSensorNotice(QString("Sensor %1 holds none of the changes sent; they are shown as edits not "
                                     "yet sent.")
                                 .arg(usbSerial));
    }
    // Updated only after restoreEdits, which compares the opened serial with the sensor shown
    // before.
    m_lastSerial = usbSerial;
}

// True only when the sensor still holds exactly what it held before the send, meaning none of the
// send landed, and the writes were verified.
bool MainWindow::keepsEditsAfterSend(const EditableSettings& held) const
{
    return held == m_lastSend.before && !m_lastSend.unverified;
}

void MainWindow::restoreEdits(const QString& openedSerial, const EditableSettings& edited,
                              const EditableSettings& shownBefore)
{
    // Nothing is restored on the first open (no earlier serial) or when the pages held no edits.
    if (m_lastSerial.isEmpty() || edited == shownBefore)
        return;
    if (openedSerial == m_lastSerial) {
        // For example, if harmonics was shown as 3, edited to 5, and the sensor now holds 4, the
        // pages show 5. If debug info was left unedited and the sensor now holds it set, it shows
        // set.
        showSettings(EditableSettings::merged(shownBefore, edited, m_shownSettings));
        return;
    }
    showSensorNotice(QString("The edits not sent to sensor %1 were replaced by what sensor %2 holds.")
                         .arg(m_lastSerial, openedSerial));
}

EditableSettings MainWindow::formSettings() const
{
    const Ui_MainWindow& f = *m_form;
    EditableSettings settings;
    settings.httpWatchdog = f.useHTTPwatchdog->isChecked();
    settings.dhcp = f.useDHCP->isChecked();
    settings.debugInfo = f.cbDebugInfo->isChecked();
    settings.pulseMonitor = f.cbPulseMonitor->isChecked();
    // Addresses stay empty while DHCP is checked, matching EditableSettings::of, so text left in
    // the disabled fields does not count as an edit.
    if (!settings.dhcp) {
        settings.ipAddress = f.ipEdit->text();
        settings.netMask = f.nmEdit->text();
        settings.gateway = f.gwEdit->text();
        settings.dnsServer = f.dnsEdit->text();
    }
    settings.frequencyIndex = f.defaultFreq->text();
    settings.harmonics = f.defaultHarms->text();
    return settings;
}

void MainWindow::showSettings(const EditableSettings& settings)
{
    Ui_MainWindow& f = *m_form;
    f.useHTTPwatchdog->setChecked(settings.httpWatchdog);
    f.cbDebugInfo->setChecked(settings.debugInfo);
    f.cbPulseMonitor->setChecked(settings.pulseMonitor);
    f.defaultFreq->setText(settings.frequencyIndex);
    f.defaultHarms->setText(settings.harmonics);
    // setChecked does not emit clicked, so dhcpCheck does not run; the loop below enables the
    // address fields itself.
    f.useDHCP->setChecked(settings.dhcp);
    const std::pair<QLineEdit*, const QString*> addresses[] = {{f.ipEdit, &settings.ipAddress},
                                                               {f.gwEdit, &settings.gateway},
                                                               {f.dnsEdit, &settings.dnsServer},
                                                               {f.nmEdit, &settings.netMask}};
    // With DHCP nothing of an earlier sensor's addresses stays on show.
    for (const auto& [edit, text] : addresses) {
        edit->setEnabled(!settings.dhcp);
        edit->setText(*text);
    }
}

void MainWindow::sensorDropped(quint64 generation)
{
    // Drops with an older generation, and drops of a sensor already closed by the chooser, are
    // ignored.
    if (generation == m_generation && m_connected)
        sensorDisconnected();
}

void MainWindow::setNotice(const QString& text)
{
    m_sensorNotice->setText(text);
    fitNoticeHeight();
}

void MainWindow::fitNoticeHeight()
{
    // The window's layout takes the status bar at one line: a notice
    // wrapped over more would squeeze the pages below their least height.
    // As its least height it makes the window's least size grow with it.
    m_sensorNotice->setMinimumHeight(
        m_sensorNotice->text().isEmpty() ? 0 : m_sensorNotice->heightForWidth(m_sensorNotice->width()));
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    // A change of width changes how many lines the notice wraps to, so its height is fitted again.
    if (watched == m_sensorNotice && event->type() == QEvent::Resize)
        fitNoticeHeight();
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::showSensorNotice(const QString& text)
{
    // A passing message would hide the notice: what the sensor does now
    // matters more than how the last send went, which its box has told.
    statusBar()->clearMessage();
    setNotice(text);
}

void MainWindow::sensorSilent(const QString& usbSerial, bool stoppedAnswering)
{
    showSensorNotice(stoppedAnswering ? QString("Sensor %1 stopped answering.").arg(usbSerial)
                                      : QString("Sensor %1 does not answer.").arg(usbSerial));
}

// Fills every page from the record and enables each widget that sensorDisconnected disables,
// except the address fields, which showSettings enables only without DHCP. m_sensor is set last
// and points into m_record, which the window owns.
void MainWindow::sensorConnected(Sensor* record)
{
    Ui_MainWindow& f = *m_form;
    const QString product = record->productId();
    // An empty product is shown as RE201, the same value sendSensorData writes when the record
    // holds none.
    f.productEdit->setText(product.isEmpty() ? "RE201" : product);
    f.productEdit->setEnabled(true);
    f.revEdit->setText(record->revision());
    f.revEdit->setEnabled(true);
    f.dateEdit->setText(record->date());
    f.dateEdit->setEnabled(true);
    f.serialEdit->setText(record->serial());
    f.serialEdit->setEnabled(true);
    f.pushButton->setEnabled(true);
    f.chanASpin->setValue(record->adcGainA());
    f.chanASpin->setEnabled(true);
    f.chanBSpin->setValue(record->adcGainB());
    f.chanBSpin->setEnabled(true);
    f.variantEdit->setText(record->variant());
    f.variantEdit->setEnabled(true);
    f.cbLVDS->setChecked(record->usesLvds());
    f.cbLVDS->setEnabled(true);
    f.cbdisableOutput->setChecked(record->adcOutputsDisabled());
    f.cbdisableOutput->setEnabled(true);
    // A type outside the list shows the first entry: with 3 entries, type 5 shows index 0.
    f.quvixType->setCurrentIndex(record->sensorType() < f.quvixType->count() ? record->sensorType() : 0);
    f.quvixType->setEnabled(true);
    f.gainChan1->setValue(record->pgaGainA());
    f.gainChan1->setEnabled(true);
    f.gainChan2->setValue(record->pgaGainB());
    f.gainChan2->setEnabled(true);

    f.cb_freq->setEnabled(true);
    f.cb_freq->setCurrentIndex(FrequencyText::selectorIndexOf(m_frequencyTexts, record->frequencies().base));
    f.lb_freqLowValue->setText(FrequencyText::format(record->frequencies().low));
    f.lb_freqHighValue->setText(FrequencyText::format(record->frequencies().high));

    f.cbDebugInfo->setEnabled(true);
    f.cbPulseMonitor->setEnabled(true);
    // Only enabled here, never disabled: a button disabled by setTavi stays so until a record with
    // a non-zero type arrives.
    if (record->sensorType() != 0)
        f.bntTavi->setEnabled(true);

    f.temperatureCoeffY->setText(QString::number(record->temperatureCoefficientY()));
    f.temperatureCoeffY->setEnabled(true);
    f.temperatureCoeffX->setText(QString::number(record->temperatureCoefficientX()));
    f.temperatureCoeffX->setEnabled(true);
    f.defaultFreq->setEnabled(true);
    f.defaultHarms->setEnabled(true);
    f.useDHCP->setEnabled(true);
    f.useHTTPwatchdog->setEnabled(true);
    f.b_resetBootMenu->setEnabled(true);
    // The snapshot that edits are measured against, both on reopen and after a send.
    m_shownSettings = EditableSettings::of(*record);
    showSettings(m_shownSettings);
    m_sensor = record;
}

void MainWindow::sensorDisconnected()
{
    // Nothing is edited for a sensor that is not open: the texts stay, and
    // come back enabled, edits kept, when the same sensor opens again.
    Ui_MainWindow& f = *m_form;
    for (QWidget* widget : std::initializer_list<QWidget*>{f.productEdit,
                                                           f.dateEdit,
                                                           f.revEdit,
                                                           f.serialEdit,
                                                           f.pushButton,
                                                           f.chanASpin,
                                                           f.chanBSpin,
                                                           f.cbLVDS,
                                                           f.gainChan1,
                                                           f.gainChan2,
                                                           f.cbdisableOutput,
                                                           f.quvixType,
                                                           f.bntTavi,
                                                           f.temperatureCoeffY,
                                                           f.temperatureCoeffX,
                                                           f.cb_freq,
                                                           f.cbDebugInfo,
                                                           f.cbPulseMonitor,
                                                           f.b_resetBootMenu,
                                                           f.variantEdit,
                                                           f.useHTTPwatchdog,
                                                           f.useDHCP,
                                                           f.ipEdit,
                                                           f.nmEdit,
                                                           f.gwEdit,
                                                           f.dnsEdit,
                                                           f.defaultFreq,
                                                           f.defaultHarms})
        widget->setEnabled(false);
    m_connected = false;
    m_sensor = nullptr;
    m_record.reset();
    m_openSerial.clear();
    f.selectedSerial->clear();
    // A question about the sensor left (the chooser opened over it) would
    // name a sensor that nothing can reach any more.
    if (m_openSensorQuestion)
        m_openSensorQuestion->reject();
}

void MainWindow::sensorUnusable(const OpenProblem& problem)
{
    showSensorNotice(problem.text());
}

void MainWindow::dhcpCheck(bool checked)
{
    // Runs only on a click by the user; showSettings enables the fields itself when it loads a
    // record.
    for (QLineEdit* edit : {m_form->nmEdit, m_form->ipEdit, m_form->gwEdit, m_form->dnsEdit})
        edit->setEnabled(!checked);
}

void MainWindow::setTavi(bool)
{
    // Index 0 is chosen on the type list, and the button stays disabled until sensorConnected
    // enables it again.
    m_form->quvixType->setCurrentIndex(0);
    m_form->bntTavi->setEnabled(false);
}

void MainWindow::updateFrequencyTab(int row)
{
    SensorFrequency range;
    // Row -1 (an empty selector), or a row that setFromRange refuses, shows the default range.
    if (row < 0 || !range.setFromRange(static_cast<unsigned>(row)))
        range.setDefault();
    m_form->cb_freq->setToolTip(
        row == int(SensorFrequency::kUnlockedRow) ? "Unlocked mode base frequency = 13.56 MHz" : QString());
    m_form->lb_freqLowValue->setText(FrequencyText::format(range.low));
    m_form->lb_freqHighValue->setText(FrequencyText::format(range.high));
}

// Checks in two stages. Each text must first parse as IPv4, and the first field that fails gives
// its own message. Then AddressCheck judges the four addresses together, and the field it refuses
// receives the cursor.
bool MainWindow::validateAddresses()
{
    using Field = AddressCheck::Field;
    struct Check {
        QLineEdit* edit;
        Field field;
        const char* invalid;
    };
    const Check checks[] = {
        {m_form->ipEdit, Field::Ip, "Ip provided is invalid"},
        {m_form->nmEdit, Field::NetMask, "Net Mask provided is invalid"},
        {m_form->gwEdit, Field::Gateway, "Gateway address provided is invalid"},
        {m_form->dnsEdit, Field::Dns, "Dns address provided is invalid"},
    };
    for (const Check& check : checks) {
        if (!parseIpv4(check.edit->text())) {
            // Whether the sensor stays open during the box does not matter here: validation fails
            // either way.
            withPollPaused([this, &check] { QMessageBox::warning(this, "invalid IP", check.invalid); });
            return false;
        }
    }
    // The dereference is only reached after the loop above has shown that every field parses.
    const auto address = [](const QLineEdit* edit) { return *parseIpv4(edit->text()); };
    const AddressCheck::Refusal refusal = AddressCheck::refusal(
        address(m_form->ipEdit), address(m_form->nmEdit), address(m_form->gwEdit), address(m_form->dnsEdit));
    if (refusal.field == Field::None)
        return true;
    withPollPaused([this, &refusal] { QMessageBox::warning(this, "invalid IP", refusal.reason); });
    // The address to change gets the cursor, its text selected.
    for (const Check& check : checks) {
        if (check.field == refusal.field) {
            check.edit->setFocus();
            check.edit->selectAll();
        }
    }
    return false;
}

bool MainWindow::validateBootDefaults(uint8_t* frequencyRow, uint8_t* harmonics)
{
    struct Field {
        QLineEdit* edit;
        const QLabel* label;
        uint8_t* value;
    };
    const Field fields[] = {{m_form->defaultFreq, m_form->label_18, frequencyRow},
                            {m_form->defaultHarms, m_form->label_19, harmonics}};
    // Writes through the pointer only a value that passes; the first field that fails stops the
    // loop, and later fields are left unread.
    for (const auto& [edit, label, value] : fields) {
        // The cast relies on the constructor having given both fields a WholeNumberValidator.
        const auto* validator = static_cast<const WholeNumberValidator*>(edit->validator());
        if (const std::optional<int> number = validator->number(edit->text())) {
            *value = static_cast<uint8_t>(*number);
            continue;
        }
        // An empty field is no number either: nothing the user did not type
        // is written as 0.
        const QString refusal = validator->refusal(label->text(), edit->text());
        withPollPaused([this, &refusal] { QMessageBox::warning(this, "Invalid boot settings", refusal); });
        edit->setFocus();
        edit->selectAll();
        return false;
    }
    return true;
}

void MainWindow::storeFrequencySelection()
{
    const int index = m_form->cb_freq->currentIndex();
    // Index 0, or an index outside the list, leaves the frequencies the record holds untouched.
    if (index <= 0 || index >= m_frequencyTexts.size())
        return;
    // Low and high are parsed back from the labels that updateFrequencyTab formatted for the
    // selected row.
    const uint32_t low = FrequencyText::parse(m_form->lb_freqLowValue->text());
    const uint32_t base = FrequencyText::parse(m_frequencyTexts.at(index));
    const uint32_t high = FrequencyText::parse(m_form->lb_freqHighValue->text());
    qDebug().noquote()
        << QString("Frequencies sent: Low: %1, Base: %2, High: %3").arg(low).arg(base).arg(high);
    m_sensor->setFrequencies(low, base, high);
}

// The order matters: confirm first, then validate, then write the pages into the record, and only
// then post a copy to the worker.
void MainWindow::sendSensorData()
{
    if (!m_sensor)
        return;
    // An earlier send's result must not stand for this one, refused or not.
    statusBar()->clearMessage();
    if (!confirmSend())
        return;
    const bool dhcp = m_form->useDHCP->isChecked();
    if (!dhcp && !validateAddresses())
        return;
    uint8_t frequencyRow = 0;
    uint8_t harmonics = 0;
    if (!validateBootDefaults(&frequencyRow, &harmonics))
        return;
    // The boxes above run event loops during which the sensor can drop and m_sensor be cleared.
    if (!m_sensor)
        return;

    // Only what the visible pages offer is taken from the widgets; the
    // identity and analog fields keep the bytes the sensor holds, since the
    // hidden widgets could only hold them cut or clamped.
    if (m_sensor->productId().isEmpty())
        m_sensor->setProductId("RE201");
    m_sensor->setDebugInfo(m_form->cbDebugInfo->isChecked());
    m_sensor->setPulseMonitor(m_form->cbPulseMonitor->isChecked());
    const auto address = [](const QLineEdit* edit) { return parseIpv4(edit->text()).value_or(0); };
    m_sensor->setNetwork(dhcp, m_form->useHTTPwatchdog->isChecked() ? 1 : 0, address(m_form->ipEdit),
                         address(m_form->nmEdit), address(m_form->gwEdit), address(m_form->dnsEdit));
    m_sensor->setBootDefaults(frequencyRow, harmonics);
    storeFrequencySelection();
    // The record of this send: the serial it goes to, the settings it sends, and what the pages
    // showed of the sensor before it. It counts as verified until the result says otherwise.
    m_lastSend = {m_openSerial, EditableSettings::of(*m_sensor), m_shownSettings, false};
    m_lastSendUnread = false;
    beginDeviceWork();
    // The worker receives a copy of the edited record together with the generation, so its result
    // can be matched to this open.
    ThreadHandOver::post(m_worker, [worker = m_worker, generation = m_generation, edited = *m_sensor] {
        worker->send(generation, edited);
    });
}

bool MainWindow::confirmSend()
{
    QMessageBox box(QMessageBox::Warning, "Sending Configuration", kSendWarning, QMessageBox::NoButton, this);
    box.setInformativeText(QString("The settings shown go to sensor %1.").arg(m_openSerial));
    QPushButton* send = box.addButton("&Send", QMessageBox::AcceptRole);
    QPushButton* cancel = box.addButton(QMessageBox::Cancel);
    // Enter sends and Escape cancels.
    box.setDefaultButton(send);
    box.setEscapeButton(cancel);
    return askAboutOpenSensor(box, send);
}

// Registers the box so that sensorDisconnected can close it. The answer is true only if the yes
// button was clicked and the same sensor is still open.
bool MainWindow::askAboutOpenSensor(QMessageBox& box, const QAbstractButton* yes)
{
    m_openSensorQuestion = &box;
    bool confirmed = false;
    const bool stillShown = withPollPaused([&box, &confirmed, yes] {
        box.exec();
        confirmed = box.clickedButton() == yes;
    });
    m_openSensorQuestion = nullptr;
    return stillShown && confirmed;
}

// Must be paired with endDeviceWork, which gives the pause back; the buttons stay disabled so no
// second request is posted meanwhile.
void MainWindow::beginDeviceWork()
{
    pausePoll();
    statusBar()->showMessage("Sending..");
    m_form->pushButton->setEnabled(false);
    m_form->b_resetBootMenu->setEnabled(false);
}

void MainWindow::endDeviceWork()
{
    resumePoll();
    statusBar()->clearMessage();
    // The buttons come back only if a sensor is still connected.
    m_form->pushButton->setEnabled(m_connected);
    m_form->b_resetBootMenu->setEnabled(m_connected);
}

void MainWindow::sendFinished(quint64 generation, const SensorWorker::SendResult& result)
{
    // Runs first, so the poll resumes and the buttons come back even on the early return below.
    endDeviceWork();
    m_lastSend.unverified = result.writes.unverified();
    const bool shown = generation == m_generation && m_connected;
    if (!result.sensorOpen) {
        report(MemoryWrite::Failed, SendReport::lostSensorMessage());
        return;
    }
    QString message = SendReport::sendMessage(result.writes, false);
    // A complete send to the sensor still shown replaces the record, and the snapshot becomes what
    // was sent, so the pages' values no longer count as edits.
    if (shown && result.writes.complete()) {
        *m_record = result.record;
        m_shownSettings = EditableSettings::of(*m_record);
    } else if (shown && result.readBack) {
        *m_record = result.record;
        const EditableSettings held = EditableSettings::of(*m_record);
        // Unless it holds none of the send, the pages show what the sensor
        // holds, and the message says what of the send it does not hold.
        if (!keepsEditsAfterSend(held)) {
            sensorConnected(m_record.get());
            message = SendReport::sendMessage(result.writes, true) + " " +
                      SendReport::heldAfterSend("It", held.differences(m_lastSend.sent));
        }
    } else if (!result.writes.complete()) {
        // The worker dropped the sensor: the poll reads it anew.
        m_lastSendUnread = true;
    }
    report(SendReport::overall(result.writes), message);
}

void MainWindow::report(MemoryWrite result, const QString& message)
{
    // The status line always shows the outcome for a limited time; a box follows only when there
    // is a message.
    statusBar()->showMessage(SendReport::status(result), kStatusTimeoutMs);
    if (message.isEmpty())
        return;
    withPollPaused([result, &message] {
        QMessageBox box(QMessageBox::Warning, SendReport::title(result), message, QMessageBox::Ok);
        box.exec();
    });
}

bool MainWindow::confirmBootMenuReset()
{
    const QString text = QString("Reset the boot menu of sensor %1?\n\n"
                                 "This erases the 64 bytes of boot menu stored on the sensor; "
                                 "they cannot be restored.")
                             .arg(m_openSerial);
    QMessageBox box(QMessageBox::Question, "Reset Boot Menu", text, QMessageBox::Yes | QMessageBox::Cancel,
                    this);
    // Cancel is the default, so pressing Enter alone never erases anything.
    box.setDefaultButton(QMessageBox::Cancel);
    return askAboutOpenSensor(box, box.button(QMessageBox::Yes));
}

void MainWindow::resetBootMenu()
{
    // Nothing is posted without a sensor or a confirmed question.
    if (!m_sensor || !confirmBootMenuReset())
        return;
    beginDeviceWork();
    ThreadHandOver::post(
        m_worker, [worker = m_worker, generation = m_generation] { worker->eraseBootMenu(generation); });
}

// The generation is not checked: the buttons come back and the outcome is reported whichever
// sensor is open.
void MainWindow::eraseFinished(quint64, MemoryWrite erase)
{
    endDeviceWork();
    report(erase, SendReport::eraseMessage(erase));
}

void MainWindow::chooseQuvix()
{
    ThreadHandOver::post(m_worker, [worker = m_worker] { worker->listSerials(); });
}

void MainWindow::showChooser(const QStringList& serials)
{
    // The dialog runs with the poll paused. If it is cancelled, the sensor now open stays as it
    // was.
    StringListDlg chooser(nullptr);
    chooser.setList(serials);
    chooser.setWindowTitle("Select Quvix");
    bool accepted = false;
    withPollPaused([&chooser, &accepted] { accepted = chooser.exec() == QDialog::Accepted; });
    if (!accepted)
        return;
    // Nothing shown of the sensor being left may be edited or sent: the
    // worker drops it before any later request reaches it.
    if (m_connected)
        sensorDisconnected();
    // Clears the notice of the sensor being left.
    setNotice(QString());
    const QString serial = chooser.selectedText();
    ThreadHandOver::post(m_worker, [worker = m_worker, serial] { worker->chooseSensor(serial); });
}
