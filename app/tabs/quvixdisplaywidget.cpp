/*
 * Builds and keeps up one sensor's card in the overview, either from a live sensor, whose signals
 * are then connected, or from a serial and connection kind alone, which starts the card
 * unavailable. The sensor's configUpdated, ScanStarted and ScanComplete signals all go to
 * sensorConfigUpdated, which rebuilds the name, the frequency labels and, through updateStatus,
 * the state text. SensorDisconnected drops every connection and the sensor pointer and greys the
 * card. sensorReconnected binds the new sensor object, hands it the nickname the card showed and
 * restores the look of the selection kept in m_selected.
 */
#include "app/tabs/quvixdisplaywidget.h"

#include "scans/basescan.h"
#include "sensors/quvixsensor.h"
#include "ui_quvixdisplaywidget.h"

#include <QMouseEvent>

namespace {

// Style sheets for the whole card, set by applySelection. Only the deselected one greys every
// QFrame and insets the frame's border.
const QString selectedLook = QStringLiteral(
    "QFrame#frame {background-color:white;border: 1px solid gray ;border-radius: 5px;margin-top: 1ex;}");
const QString deselectedLook =
    QStringLiteral("QFrame{background-color:rgb(163, 163, 163);}QFrame#frame {border: 1px solid gray "
                   ";border-radius: 5px;margin-top: 1ex; border-style:inset;} ");
// Set as the status tip when the card enters the unavailable state.
const QString unavailableTip = QStringLiteral("Unavailable");

} // namespace

quvixDisplayWidget::quvixDisplayWidget(QuvixSensor* sensor, QWidget* parent)
    : QWidget(parent)
    , m_form(new Ui_quvixDisplayWidget)
    , m_sensor(sensor)
    , m_serial(sensor->serialNumber())
{
    // setupUi must run first, because every later step writes into the form's widgets.
    buildForm();
    m_form->type->setText(sensor->variantInfoOf());
    updateStatus();
    // Fills the shown name, the nickname flag and the frequency labels, and calls updateStatus
    // once more at its end.
    sensorConfigUpdated();
    // Connected only after the card already shows the sensor's present state.
    connectSensorSignals();
    showConnectionKind(sensor->connectionKind());
}

quvixDisplayWidget::quvixDisplayWidget(const QString& serial, int connectionKind, QWidget* parent)
    : QWidget(parent)
    , m_form(new Ui_quvixDisplayWidget)
    , m_serial(serial)
{
    buildForm();
    m_form->serialLabel->setText(serial);
    m_form->type->clear();
    showConnectionKind(connectionKind);
    // Also nulls m_sensor, which is null already here, so updateStatus and sensorConfigUpdated
    // return at once until sensorReconnected binds a sensor.
    enterUnavailableState();
}

quvixDisplayWidget::~quvixDisplayWidget()
{
    // Only the form is deleted here. The frequency labels are children of the form's frame and go
    // with the widget tree, and the sensor is not owned.
    delete m_form;
}

void quvixDisplayWidget::buildForm()
{
    m_form->setupUi(this);
}

void quvixDisplayWidget::showConnectionKind(int kind)
{
    // Kind 1 shows the network icon and "Web". Any other value, unknown ones included, shows USB.
    const bool network = kind == 1;
    m_form->lb_connTypeIcon->setPixmap(QPixmap(network ? QStringLiteral(":/images/Images/ethernet_icon.png")
                                                       : QStringLiteral(":/images/Images/usb_icon.png")));
    m_form->lb_connTypeText->setText(network ? QStringLiteral("Web") : QStringLiteral("USB"));
}

void quvixDisplayWidget::connectSensorSignals()
{
    // The sensor emits on its own thread; a reconnect binds the same sensor
    // object again, so each connection is made once only.
    const auto once = static_cast<Qt::ConnectionType>(Qt::AutoConnection | Qt::UniqueConnection);
    connect(m_sensor, &QuvixSensor::SensorDisconnected, this, &quvixDisplayWidget::sensorDisconnected, once);
    connect(m_sensor, &QuvixSensor::configUpdated, this, &quvixDisplayWidget::sensorConfigUpdated, once);
    // Scan start and end also rerun sensorConfigUpdated, so the frequency labels are rebuilt and
    // the state text is refreshed at both points.
    connect(m_sensor, &QuvixSensor::ScanStarted, this, &quvixDisplayWidget::sensorConfigUpdated, once);
    connect(m_sensor, &QuvixSensor::ScanComplete, this, &quvixDisplayWidget::sensorConfigUpdated, once);
}

void quvixDisplayWidget::applySelection(bool on)
{
    // A deselected card disables its fixed texts and each frequency label present now. Labels
    // added later take their enabled state in addFrequencyLabel instead.
    setStyleSheet(on ? selectedLook : deselectedLook);
    const QList<QWidget*> texts = {m_form->label,           m_form->serialLabel,    m_form->type,
                                   m_form->label_3,         m_form->statusLabel,    m_form->lb_connType,
                                   m_form->lb_connTypeIcon, m_form->lb_connTypeText};
    for (QWidget* text : texts)
        text->setEnabled(on);
    for (QLabel* label : m_frequencyLabels)
        label->setEnabled(on);
}

void quvixDisplayWidget::updateStatus()
{
    if (!m_sensor)
        return;
    // States 1 and default set their text directly. Only state 2 reads the current scan.
    switch (m_sensor->scanState()) {
    case 1:
        m_form->statusLabel->setText(QStringLiteral("Scanning"));
        break;
    case 2:
        // Every scan without a triggered recording counts as waiting for a
        // trigger it never gets; only a triggered recording waits to start.
        m_form->statusLabel->setText(waitsForItsTrigger() ? QStringLiteral("AutoStart")
                                                          : QStringLiteral("Scanning"));
        break;
    default:
        m_form->statusLabel->setText(QStringLiteral("Monitoring"));
        break;
    }
}

bool quvixDisplayWidget::waitsForItsTrigger() const
{
    // Scans are deleted on this (the GUI) thread only, so the current scan
    // stays valid while it is read here.
    const BaseScan* scan = m_sensor->currentScan();
    // A sensor with no current scan counts as not waiting, so state 2 then reads "Scanning".
    return scan != nullptr && scan->triggerRecording;
}

void quvixDisplayWidget::sensorConfigUpdated()
{
    if (!m_sensor)
        return;
    m_form->serialLabel->setText(m_sensor->displayName());
    // Kept so that passNicknameTo can later hand the shown name to a replacement sensor object.
    m_hasNickname = !m_sensor->nickname().isEmpty();
    clearFrequencyLabels();
    const QVector<double>& frequencies = m_sensor->frequencies();
    const QVector<int>& harmonics = m_sensor->selectedHarmonics();
    // harmonics.value(i) yields 0 past the end of the selection, so a frequency with no entry is
    // skipped like one with 0 harmonics. For example, frequencies {13.56, 27.12} with harmonics
    // {3} give one label, "13.56 MHz", with the tooltip "3 h".
    for (int i = 0; i < frequencies.size(); ++i) {
        const int count = harmonics.value(i);
        if (count == 0)
            continue;
        addFrequencyLabel(QStringLiteral("%1 MHz").arg(frequencies[i], 0, 'g', 6),
                          QStringLiteral("%1 h").arg(count));
    }
    // Shown when no frequency has a harmonic selected, and also when the sensor has no
    // frequencies.
    if (m_frequencyLabels.isEmpty())
        addFrequencyLabel(QStringLiteral("NO CAL"));
    updateStatus();
}

void quvixDisplayWidget::clearFrequencyLabels()
{
    // Deleting a label also takes it out of frequencyLayout. Clearing the list keeps it from
    // holding deleted pointers.
    qDeleteAll(m_frequencyLabels);
    m_frequencyLabels.clear();
}

void quvixDisplayWidget::addFrequencyLabel(const QString& text, const QString& toolTip)
{
    auto* label = new QLabel(text, m_form->frame);
    label->setToolTip(toolTip);
    // A deselected or unavailable card shows its new labels disabled too.
    label->setEnabled(m_available && m_selected);
    m_form->frequencyLayout->addWidget(label);
    m_frequencyLabels.append(label);
}

void quvixDisplayWidget::sensorDisconnected()
{
    // Drops every connection from this sensor object to the card, so no signal from it reaches the
    // card later.
    if (m_sensor)
        disconnect(m_sensor, nullptr, this, nullptr);
    enterUnavailableState();
}

void quvixDisplayWidget::enterUnavailableState()
{
    m_form->statusLabel->setText(QStringLiteral("Disconnected"));
    m_available = false;
    applySelection(false);
    setStatusTip(unavailableTip);
    m_form->frame->setFrameShadow(QFrame::Sunken);
    // Cleared last, since nothing above needs it. A null sensor makes updateStatus and
    // sensorConfigUpdated return early, and it makes sensorDisconnected and sensorReconnected skip
    // their disconnect.
    m_sensor = nullptr;
}

void quvixDisplayWidget::sensorReconnected(QuvixSensor* sensor)
{
    if (!sensor)
        return;
    // The object it replaces no longer speaks for this sensor.
    if (m_sensor && m_sensor != sensor)
        disconnect(m_sensor, nullptr, this, nullptr);
    m_available = true;
    m_sensor = sensor;
    // Must run before sensorConfigUpdated, which overwrites serialLabel with the new object's
    // displayName and recomputes m_hasNickname.
    passNicknameTo(*sensor);
    updateStatus();
    sensorConfigUpdated();
    connectSensorSignals();
    // m_selected survived the unavailable state, because enterUnavailableState only applied the
    // deselected look and never changed the flag.
    applySelection(m_selected);
}

void quvixDisplayWidget::passNicknameTo(QuvixSensor& sensor) const
{
    // serialLabel holds the text last set from displayName, and that text goes back to the sensor
    // as its nickname.
    if (m_hasNickname)
        sensor.setNickname(m_form->serialLabel->text());
}

void quvixDisplayWidget::mousePressEvent(QMouseEvent* event)
{
    // An unavailable card swallows every click, and even the base class never sees it.
    if (!m_available)
        return;
    // A right click leaves the selection alone but still reaches the base class below.
    if (event->button() != Qt::RightButton) {
        m_selected = !m_selected;
        applySelection(m_selected);
    }
    QWidget::mousePressEvent(event);
}
