#include "app/dialogs/addnetworksensordialog.h"

#include "sensors/ipv4text.h"
#include "sensors/quvixsensor.h"
#include "sensors/rememberednetworksensors.h"
#include "sensors/sensorhandler.h"
#include "sensors/websensorapi.h"
#include "sensors/websensordetails.h"
#include "sensors/websensordetailsreader.h"
#include "ui_addnetworksensordialog.h"

#include <QColor>
#include <QCoreApplication>
#include <QHostAddress>
#include <QMessageBox>
#include <QSettings>
#include <QShortcut>
#include <QSignalMapper>
#include <QTableWidgetItem>
#include <QThread>
#include <QtDebug>

#include <algorithm>

namespace {

const QString localSensorText = QStringLiteral("Local Sensor");
// A USB sensor the user disconnected that is still plugged in, or one back
// that connects once its last reading has ended.
const QString disconnectedLocalText = QStringLiteral("Local Sensor, disconnected");
const QString unavailableText = QStringLiteral("unavailable");
const QString autoStartKey = QStringLiteral("AutoStart");
const QColor unavailableBackground(211, 211, 211, 200);
const QString readingText = QStringLiteral("Reading details...");
const QString connectingText = QStringLiteral("Connecting...");
// Column 0 of a network row: the URL text of the address the row stands for,
// where it is known better than by the host alone (a connected sensor's).
constexpr int addressRole = Qt::UserRole + 1;
// Column 0 of the row of a device that answers with a serial another row
// lists: true.
constexpr int otherDeviceRole = Qt::UserRole + 2;

struct NetworkRow {
    QString serial;
    QString host;
    // The address a sensor is connected at, on its row; else empty.
    QString connectedUrl;
    bool otherDevice = false;
};

// The rows of network sensors, bottom first: each serial that answered
// discovery at the host that answered first, each connected sensor at the
// address it is connected at, whether it answered or not, and every other
// device answering with a serial one of them has, as such. A serial listed
// already (a sensor on USB) is left out.
QVector<NetworkRow> networkRowsOf(const QVector<DetectedSensor>& detected,
                                  const QList<QuvixSensor*>& connectedSensors,
                                  const QStringList& listedSerials)
{
    QVector<NetworkRow> rows;
    const auto find = [&rows](const QString& serial, const QString& host) {
        return std::find_if(rows.begin(), rows.end(),
                            [&](const NetworkRow& row) { return row.serial == serial && row.host == host; });
    };
    for (const DetectedSensor& pair : detected) {
        const QString host = pair.second.toString();
        if (!pair.first.isEmpty() && !host.isEmpty() && !listedSerials.contains(pair.first) &&
            find(pair.first, host) == rows.end())
            rows.append({pair.first, host, QString()});
    }
    for (QuvixSensor* sensor : connectedSensors) {
        const QString host = QUrl(sensor->address()).host();
        if (listedSerials.contains(sensor->serialNumber()) || host.isEmpty())
            continue;
        const auto found = find(sensor->serialNumber(), host);
        if (found != rows.end())
            found->connectedUrl = sensor->address();
        else
            rows.append({sensor->serialNumber(), host, sensor->address()});
    }
    QStringList shown;
    for (NetworkRow& row : rows) {
        const bool connectedElsewhere =
            row.connectedUrl.isEmpty() && std::any_of(rows.begin(), rows.end(), [&](const NetworkRow& other) {
                return other.serial == row.serial && !other.connectedUrl.isEmpty();
            });
        row.otherDevice = connectedElsewhere || (row.connectedUrl.isEmpty() && shown.contains(row.serial));
        if (!row.otherDevice)
            shown.append(row.serial);
    }
    return rows;
}

// Lets the signals of a closed sensor settle, as a closing sensor's thread
// may still post to this one.
void settleAfterClose()
{
    QCoreApplication::processEvents();
    QThread::msleep(1);
    QCoreApplication::processEvents();
}

} // namespace

addNetworkSensorDialog::addNetworkSensorDialog(QWidget* parent)
    : QDialog(parent)
    , m_ui(new Ui_addNetworkSensorDialog)
    , m_handler(SensorHandler::getInstance())
{
    m_ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    connect(m_ui->okButton, &QPushButton::clicked, this, &addNetworkSensorDialog::okClicked);
    // However the current row moves (keys, click, focus, a rebuilt table),
    // the panel and the buttons follow it, and it is the one row
    // highlighted: Ctrl with the arrows or focus moves it without a
    // highlight of its own.
    m_ui->sensorTable->setSelectionMode(QAbstractItemView::SingleSelection);
    connect(m_ui->sensorTable, &QTableWidget::currentCellChanged, this,
            [this](int row, int column, int previousRow, int /*previousColumn*/) {
                const QTableWidgetItem* current = m_ui->sensorTable->item(row, 0);
                if (current && !current->isSelected())
                    m_ui->sensorTable->selectRow(row);
                if (row != previousRow)
                    sensorSelected(row, column);
            });
    connect(m_ui->sensorTable, &QTableWidget::cellDoubleClicked, this,
            &addNetworkSensorDialog::attemptConnection);
    // Return on a row or in the address box connects, as a double-click on a
    // row does: it never disconnects or forgets a sensor, which only their
    // buttons do. Anywhere else it is Ok.
    for (QWidget* connectsOnReturn :
         {static_cast<QWidget*>(m_ui->sensorTable), static_cast<QWidget*>(m_ui->urlEdit)}) {
        for (const int key : {Qt::Key_Return, Qt::Key_Enter}) {
            auto* shortcut =
                new QShortcut(QKeySequence(key), connectsOnReturn, nullptr, nullptr, Qt::WidgetShortcut);
            connect(shortcut, &QShortcut::activated, this, &addNetworkSensorDialog::attemptConnection);
        }
    }
    m_ui->okButton->setDefault(true);
    connect(m_ui->autoCheckBox, &QCheckBox::clicked, this, &addNetworkSensorDialog::autoChecked);
    connect(m_ui->urlEdit, &QLineEdit::textEdited, this, &addNetworkSensorDialog::setUpManualConnect);
    m_ui->sensorTable->setHorizontalHeaderLabels(
        {QStringLiteral("Serial Number"), QStringLiteral("Network IP address")});
    m_ui->okButton->setEnabled(true);
    m_ui->autoCheckBox->hide();
    m_ui->b_disconnectUSB->hide();
    connect(m_ui->b_disconnectUSB, &QPushButton::released, this,
            &addNetworkSensorDialog::disconnectUSBsensor);
    connect(&m_handler->detailsReader(), &WebSensorDetailsReader::detailsRead, this,
            &addNetworkSensorDialog::showReadDetails);
    connect(m_handler, &SensorHandler::webSensorConnectEnded, this,
            &addNetworkSensorDialog::showConnectResult);

    dataToRead();
    connect(m_handler, &SensorHandler::sensorsDetected, this, &addNetworkSensorDialog::dataToRead);
    connect(m_handler, &SensorHandler::updateUnavailableSensors, this,
            &addNetworkSensorDialog::addUnavailableSensors);
    m_handler->scanNetwork();
    connect(m_ui->scanNetworkBtn, &QPushButton::released, m_handler, &SensorHandler::scanNetwork);
    m_handler->setNetworkScanning(false);
    addLocalSensors();
}

addNetworkSensorDialog::~addNetworkSensorDialog()
{
    if (!m_discoveryResumed)
        m_handler->setNetworkScanning(true);
    delete m_ui;
}

QString addNetworkSensorDialog::connectionResultText(int result)
{
    if (result >= 0)
        return QStringLiteral("Connected.");
    if (result == WebSensorApi::alreadyOpen)
        return QStringLiteral("Sensor is busy, disconnect from it first.");
    if (result == WebSensorApi::noFreeHandle)
        return QStringLiteral("Too many open handles, disconnect some sensors.");
    return QStringLiteral("Unable to connect, check network.");
}

QString addNetworkSensorDialog::invalidAddressText()
{
    return QStringLiteral("Invalid address: use a.b.c.d or a host name.");
}

// --- The table ---

void addNetworkSensorDialog::dataToRead()
{
    QTableWidget* table = m_ui->sensorTable;
    // No row is current now: nor is the sensor the panel showed, which may
    // have just left.
    table->setRowCount(0);
    m_listedSerials.clear();
    showNoSensor();
    addLocalSensors();
    table->show();
    addNetworkRows();
    // At once, rather than at the handler's next poll: a sensor that has
    // just left shows as absent without vanishing first.
    addUnavailableSensors(m_handler->unavailableSensors());
}

void addNetworkSensorDialog::addNetworkRows()
{
    QTableWidget* table = m_ui->sensorTable;
    for (const NetworkRow& row :
         networkRowsOf(m_handler->detectedAddresses(), m_handler->networkSensors(), m_listedSerials)) {
        table->insertRow(0);
        auto* serialItem = new QTableWidgetItem(row.serial);
        const QHostAddress address(row.host);
        if (address.protocol() == QAbstractSocket::IPv4Protocol)
            serialItem->setData(Qt::UserRole, address.toIPv4Address());
        if (!row.connectedUrl.isEmpty())
            serialItem->setData(addressRole, row.connectedUrl);
        if (row.otherDevice)
            serialItem->setData(otherDeviceRole, true);
        table->setItem(0, 0, serialItem);
        table->setItem(0, 1, new QTableWidgetItem(row.otherDevice ? otherDeviceText(row.host) : row.host));
        if (!row.otherDevice)
            m_listedSerials.append(row.serial);
    }
}

QString addNetworkSensorDialog::otherDeviceText(const QString& host)
{
    return QStringLiteral("%1 (another device with this serial)").arg(host);
}

void addNetworkSensorDialog::showWhyNotConnected()
{
    QTableWidget* table = m_ui->sensorTable;
    const QStringList withoutConnection = m_handler->sensorsWithoutConnection();
    const QString why = connectionResultText(WebSensorApi::noFreeHandle);
    for (int row = 0; row < table->rowCount(); ++row) {
        const QString tip = withoutConnection.contains(table->item(row, 0)->text()) ? why : QString();
        table->item(row, 0)->setToolTip(tip);
        table->item(row, 1)->setToolTip(tip);
    }
}

void addNetworkSensorDialog::addLocalSensors()
{
    const QList<QuvixSensor*>& networkSensors = m_handler->networkSensors();
    for (QuvixSensor* sensor : m_handler->sensors()) {
        const QString& serial = sensor->serialNumber();
        const bool onNetwork =
            std::any_of(networkSensors.begin(), networkSensors.end(),
                        [&](QuvixSensor* other) { return other->serialNumber() == serial; });
        if (!onNetwork && !m_listedSerials.contains(serial))
            appendRow(serial, localSensorText);
    }
    // Those back while their last reading is under way connect once it has
    // ended; till then they are as disconnected as those the user keeps out.
    for (const QString& serial :
         m_handler->userDisconnectedUsbSensors() + m_handler->usbSensorsWaitingForTheirLoop()) {
        if (!m_listedSerials.contains(serial))
            appendGreyRow(serial, disconnectedLocalText);
    }
}

void addNetworkSensorDialog::addUnavailableSensors(QList<QString> serials)
{
    for (const QString& serial : serials) {
        if (!m_listedSerials.contains(serial))
            appendGreyRow(serial, unavailableText);
    }
    showWhyNotConnected();
}

void addNetworkSensorDialog::appendGreyRow(const QString& serial, const QString& kind)
{
    appendRow(serial, kind);
    const int row = m_ui->sensorTable->rowCount() - 1;
    m_ui->sensorTable->item(row, 0)->setBackground(unavailableBackground);
    m_ui->sensorTable->item(row, 1)->setBackground(unavailableBackground);
}

void addNetworkSensorDialog::appendRow(const QString& serial, const QString& kind)
{
    QTableWidget* table = m_ui->sensorTable;
    const int row = table->rowCount();
    table->insertRow(row);
    table->setItem(row, 0, new QTableWidgetItem(serial));
    table->setItem(row, 1, new QTableWidgetItem(kind));
    m_listedSerials.append(serial);
}

// --- Selection and details ---

void addNetworkSensorDialog::sensorSelected(int row, int /*column*/)
{
    const QTableWidgetItem* kindItem = m_ui->sensorTable->item(row, 1);
    const QTableWidgetItem* serialItem = m_ui->sensorTable->item(row, 0);
    if (!kindItem || !serialItem) {
        showNoSensor();
        return;
    }
    if (kindItem->text() == localSensorText || kindItem->text() == disconnectedLocalText) {
        const bool connected = kindItem->text() == localSensorText;
        m_ui->urlEdit->setText(connected ? QStringLiteral("Connected by USB") : QString());
        m_ui->label->setEnabled(false);
        m_ui->urlEdit->setEnabled(false);
        m_ui->b_disconnectUSB->setVisible(connected);
    } else {
        m_ui->urlEdit->setText(addressShownFor(*serialItem));
        m_addressOfRow = true;
        m_ui->label->setEnabled(true);
        m_ui->urlEdit->setEnabled(true);
        m_ui->b_disconnectUSB->hide();
    }
    showSensorDetails(row);
}

bool addNetworkSensorDialog::currentRowIsDisconnectedUsb() const
{
    const QTableWidgetItem* kindItem = m_ui->sensorTable->item(m_ui->sensorTable->currentRow(), 1);
    return kindItem && kindItem->text() == disconnectedLocalText;
}

void addNetworkSensorDialog::showNoSensor()
{
    m_selectedSerial.clear();
    m_readingUrl.clear();
    setInfoTexts(QString(), QString(), QString(), QString(), QString(), QString());
    m_ui->connectButton->hide();
    m_ui->autoCheckBox->hide();
    m_ui->b_disconnectUSB->hide();
    // The address box no longer stands for the row's sensor; an address
    // the user typed stays.
    if (!m_ui->urlEdit->isEnabled() || m_addressOfRow) {
        m_ui->urlEdit->clear();
        m_ui->label->setEnabled(true);
        m_ui->urlEdit->setEnabled(true);
    }
    m_addressOfRow = false;
    showConnecting();
}

QString addNetworkSensorDialog::addressShownFor(const QTableWidgetItem& serialItem)
{
    // A network row carries its address: a connected sensor's own, else the
    // host that answered discovery. An absent one is shown at the address it
    // was remembered under, and one nobody knows an address for (a USB
    // sensor that left) at none: an address it never had would be taken for
    // its own.
    const QVariant connected = serialItem.data(addressRole);
    const QVariant detected = serialItem.data(Qt::UserRole);
    const QString address = connected.isValid()  ? connected.toString()
                            : detected.isValid() ? QHostAddress(detected.toUInt()).toString()
                                                 : RememberedNetworkSensors::urlTextOf(serialItem.text());
    if (address.isEmpty())
        return QString();
    QUrl url = QUrl::fromUserInput(address);
    // A remembered URL ends with "/", which StripTrailingSlash keeps as the root.
    if (url.path() == QStringLiteral("/"))
        url.setPath(QString());
    return url.toString(QUrl::StripTrailingSlash);
}

void addNetworkSensorDialog::showSensorDetails(int row)
{
    m_selectedSerial = m_ui->sensorTable->item(row, 0)->text();
    // A read asked for an earlier row would name its sensor in this row's
    // panel: only the read this row asks for below is awaited.
    m_readingUrl.clear();
    const QString kind = m_ui->sensorTable->item(row, 1)->text();
    QString status = QStringLiteral("Unknown");
    QString serial;
    SensorTexts texts;

    if (kind == unavailableText) {
        status = notConnectedStatus(QStringLiteral("Not available"));
        m_ui->connectButton->show();
        m_ui->autoCheckBox->hide();
        cutConnectButton();
        m_ui->connectButton->setText(QStringLiteral("Remove"));
        if (m_removeMapper)
            m_removeMapper->deleteLater();
        m_removeMapper = new QSignalMapper(this);
        m_removeMapper->setMapping(m_ui->connectButton, m_selectedSerial);
        connect(m_ui->connectButton, &QPushButton::clicked, m_removeMapper, qOverload<>(&QSignalMapper::map));
        connect(m_removeMapper, &QSignalMapper::mappedString, this,
                &addNetworkSensorDialog::removeRememberedSensor);
    } else if (kind == disconnectedLocalText) {
        status = QStringLiteral("Disconnected");
        serial = m_selectedSerial;
        m_ui->connectButton->show();
        m_ui->autoCheckBox->hide();
        cutConnectButton();
        m_ui->connectButton->setText(QStringLiteral("Connect"));
        connect(m_ui->connectButton, &QPushButton::clicked, this, &addNetworkSensorDialog::connectUsbSensor);
    } else if (kind == localSensorText) {
        status = QStringLiteral("Connected Locally");
        m_ui->connectButton->hide();
        m_ui->autoCheckBox->show();
        if (QuvixSensor* sensor = m_handler->findSensor(m_selectedSerial)) {
            serial = sensor->serialNumber();
            texts = textsOf(sensor);
            showAutoStartOf(m_selectedSerial);
        }
    } else {
        m_ui->connectButton->show();
        cutConnectButton();
        // Another device answering with a connected sensor's serial is not
        // that sensor.
        const bool otherDevice = m_ui->sensorTable->item(row, 0)->data(otherDeviceRole).toBool();
        if (QuvixSensor* sensor = otherDevice ? nullptr : networkSensorWithSerial(m_selectedSerial)) {
            serial = sensor->serialNumber();
            texts = textsOf(sensor);
            status = QStringLiteral("Connected");
            m_ui->connectButton->setText(QStringLiteral("Disconnect"));
            connect(m_ui->connectButton, &QPushButton::clicked, this,
                    &addNetworkSensorDialog::disconnectSensor);
            m_ui->autoCheckBox->show();
            showAutoStartOf(m_selectedSerial);
        } else {
            // Asked without building a sensor object: building one would
            // configure a sensor that may be measuring for someone else. An
            // address that does not answer takes the library's time-outs:
            // the panel says it is reading meanwhile.
            status = notConnectedStatus(QStringLiteral("Not Connected"));
            // A read would hold the address that a Connect under way opens.
            const std::optional<QUrl> url = typedUrl();
            if (url && !isConnecting(*url)) {
                m_readingUrl = *url;
                status = readingText;
                m_handler->detailsReader().read(*url);
            }
            m_ui->connectButton->setText(QStringLiteral("Connect"));
            connect(m_ui->connectButton, &QPushButton::clicked, this,
                    &addNetworkSensorDialog::attemptConnection);
            m_ui->autoCheckBox->hide();
        }
    }
    setInfoTexts(status, serial, texts.firmware, texts.model, texts.fpga, texts.frequencies);
    showConnecting();
}

void addNetworkSensorDialog::showReadDetails(const QUrl& url, const WebSensorDetails& details)
{
    // The panel may have moved on to another sensor, or to none.
    if (m_readingUrl.isEmpty() || url != m_readingUrl)
        return;
    m_readingUrl.clear();
    SensorTexts texts;
    if (details.reached)
        texts = {details.firmwareRevision, details.fpgaRevision, details.variant,
                 WebSensorDetails::frequencyListText(details.frequenciesMHz)};
    setInfoTexts(notConnectedStatus(QStringLiteral("Not Connected")),
                 details.reached ? details.serialNumber : QString(), texts.firmware, texts.model, texts.fpga,
                 texts.frequencies);
    showConnecting();
}

addNetworkSensorDialog::SensorTexts addNetworkSensorDialog::textsOf(QuvixSensor* sensor)
{
    const QVector<double>& table = sensor->frequencies();
    const int count = std::clamp(sensor->frequencyCountFromSensor(), 0, table.size());
    return {sensor->firmwareRevision(), sensor->fpgaRevision(), sensor->variantInfoOf(),
            WebSensorDetails::frequencyListText(table.mid(0, count))};
}

void addNetworkSensorDialog::setInfoTexts(const QString& status, const QString& serial,
                                          const QString& firmware, const QString& model, const QString& fpga,
                                          const QString& frequencies)
{
    m_ui->statuslabel->setText(status);
    m_ui->serial->setText(serial);
    m_ui->firmware->setText(firmware);
    m_ui->model->setText(model);
    m_ui->fpga->setText(fpga);
    m_ui->frequencies->setText(frequencies);
}

QString addNetworkSensorDialog::notConnectedStatus(const QString& otherwise) const
{
    // Left out for want of a free connection: say so rather than leave it
    // unconnected without a reason.
    return m_handler->sensorsWithoutConnection().contains(m_selectedSerial)
               ? connectionResultText(WebSensorApi::noFreeHandle)
               : otherwise;
}

void addNetworkSensorDialog::showAutoStartOf(const QString& serial)
{
    QSettings settings;
    settings.beginGroup(serial);
    m_ui->autoCheckBox->setChecked(settings.value(autoStartKey, false).toBool());
}

void addNetworkSensorDialog::autoChecked()
{
    // Without a selected sensor there is no group to write into.
    if (m_selectedSerial.isEmpty())
        return;
    QSettings settings;
    settings.beginGroup(m_selectedSerial);
    settings.setValue(autoStartKey, m_ui->autoCheckBox->isChecked());
}

// --- Connecting and disconnecting ---

void addNetworkSensorDialog::setUpManualConnect()
{
    // The button acts on the typed address now: the panel no longer names
    // the row's sensor, nor does the row stay current.
    m_addressOfRow = false;
    if (m_ui->sensorTable->currentRow() >= 0)
        m_ui->sensorTable->setCurrentItem(nullptr);
    showNoSensor();
    setUpTypedAddressButton();
}

void addNetworkSensorDialog::setUpTypedAddressButton()
{
    m_ui->connectButton->show();
    cutConnectButton();
    const std::optional<QUrl> typed = typedUrl();
    const bool connected = typed && networkSensorAt(*typed);
    m_ui->connectButton->setText(connected ? QStringLiteral("Disconnect") : QStringLiteral("Connect"));
    connect(m_ui->connectButton, &QPushButton::clicked, this, &addNetworkSensorDialog::attemptConnection);
    showConnecting();
}

void addNetworkSensorDialog::cutConnectButton()
{
    disconnect(m_ui->connectButton, &QPushButton::clicked, nullptr, nullptr);
}

std::optional<QUrl> addNetworkSensorDialog::typedUrl() const
{
    return typedSensorUrl(m_ui->urlEdit->text());
}

void addNetworkSensorDialog::attemptConnection()
{
    // A USB row has no address: one the user disconnected connects as its
    // button does, a connected one stays as it is.
    if (!m_ui->urlEdit->isEnabled()) {
        if (currentRowIsDisconnectedUsb())
            connectUsbSensor();
        return;
    }
    const std::optional<QUrl> typed = typedUrl();
    if (!typed) {
        m_ui->statuslabel->setText(invalidAddressText());
        return;
    }
    const QUrl& url = *typed;
    // 0.0.0.0 names no host: nothing to reach.
    if (QHostAddress(url.host()) == QHostAddress(QHostAddress::AnyIPv4)) {
        m_ui->statuslabel->setText(connectionResultText(WebSensorApi::cannotConnect));
        return;
    }
    // Its result is on its way.
    if (isConnecting(url))
        return;
    if (QuvixSensor* sensor = networkSensorAt(url)) {
        // Only a button that says so disconnects: a double-click on a row or
        // a stale "Connect" leaves a connected sensor alone.
        if (sender() == m_ui->connectButton && m_ui->connectButton->text() == QStringLiteral("Disconnect")) {
            disconnectNetworkSensor(sensor);
            return;
        }
        // A row's panel stays as it is; a typed address gets its button.
        if (m_selectedSerial.isEmpty())
            setUpTypedAddressButton();
        m_ui->statuslabel->setText(QStringLiteral("Connected"));
        return;
    }
    connectToSensor(url);
}

void addNetworkSensorDialog::connectToSensor(QUrl url)
{
    // An address that does not answer takes the network library's
    // time-outs: the open runs on a connection worker, and its result comes
    // to showConnectResult, after the handler's signals have rebuilt the
    // table for a sensor it took on.
    m_connectingUrls.append(url);
    showConnecting();
    m_handler->connectWebSensorOnWorker(url);
}

void addNetworkSensorDialog::showConnectResult(const QUrl& url, int result)
{
    // Another's open, or one this dialog asked for.
    const int asked = m_connectingUrls.indexOf(url);
    if (asked < 0)
        return;
    m_connectingUrls.removeAt(asked);
    // Not told of a sensor the panel has moved on from.
    if (panelStandsFor(url))
        m_ui->statuslabel->setText(connectionResultText(result));
    showConnecting();
}

bool addNetworkSensorDialog::isConnecting(const QUrl& url) const
{
    return std::any_of(m_connectingUrls.cbegin(), m_connectingUrls.cend(),
                       [&url](const QUrl& connecting) { return isSameSensorAddress(connecting, url); });
}

void addNetworkSensorDialog::showConnecting()
{
    const std::optional<QUrl> shown = typedUrl();
    const bool connecting = m_ui->urlEdit->isEnabled() && shown && isConnecting(*shown);
    m_ui->connectButton->setEnabled(!connecting);
    if (connecting)
        m_ui->statuslabel->setText(connectingText);
}

bool addNetworkSensorDialog::panelStandsFor(const QUrl& url) const
{
    // The address box of a USB sensor's panel holds no address.
    if (!m_ui->urlEdit->isEnabled())
        return false;
    const std::optional<QUrl> shown = typedUrl();
    return shown ? isSameSensorAddress(*shown, url) : m_selectedSerial.isEmpty();
}

void addNetworkSensorDialog::disconnectSensor()
{
    // The sensor the panel names.
    if (QuvixSensor* sensor = networkSensorWithSerial(m_selectedSerial))
        disconnectNetworkSensor(sensor);
}

bool addNetworkSensorDialog::agreesToEndRecording(QuvixSensor* sensor)
{
    if (sensor->scanState() == 0)
        return true;
    const auto answer = QMessageBox::question(
        this, QStringLiteral("Disconnect"),
        QStringLiteral("%1 is recording a scan. Disconnecting it ends the scan.\nDisconnect it?")
            .arg(sensor->serialNumber()),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    return answer == QMessageBox::Yes;
}

void addNetworkSensorDialog::disconnectNetworkSensor(QuvixSensor* sensor)
{
    if (!agreesToEndRecording(sensor))
        return;
    const QString serial = sensor->serialNumber();
    // Closing announces the disconnection to the handler once, which takes
    // the sensor off its lists; it is forgotten before anything else runs,
    // so that no discovery reply handled meanwhile opens it again.
    sensor->close();
    removeRememberedSensor(serial);
    settleAfterClose();
}

void addNetworkSensorDialog::disconnectUSBsensor()
{
    // The sensor the panel names, and never a network one.
    const QString serial = m_selectedSerial;
    QuvixSensor* sensor = m_handler->findSensor(serial);
    if (!sensor || m_handler->networkSensors().contains(sensor))
        return;
    if (!agreesToEndRecording(sensor))
        return;
    qDebug() << "Disconnecting!" << serial;
    m_handler->disconnectUsbSensor(sensor);
    settleAfterClose();
}

void addNetworkSensorDialog::connectUsbSensor()
{
    // The handler's signals rebuild the table, which clears the panel.
    const QString serial = m_selectedSerial;
    m_handler->connectUsbSensor(serial);
    if (m_handler->usbSensorsWaitingForTheirLoop().contains(serial))
        m_ui->statuslabel->setText(QStringLiteral("Connecting once its last reading has ended"));
}

void addNetworkSensorDialog::removeRememberedSensor(QString serial)
{
    QSettings settings;
    settings.beginGroup(RememberedNetworkSensors::group);
    settings.remove(serial);
    settings.endGroup();
    m_handler->removeRememberedSensor(serial);
    emit removeFromUnavailable(serial);
    dataToRead();
}

void addNetworkSensorDialog::okClicked()
{
    m_handler->setNetworkScanning(true);
    m_discoveryResumed = true;
    accept();
}

// --- Look-ups ---

QuvixSensor* addNetworkSensorDialog::networkSensorWithSerial(const QString& serial) const
{
    for (QuvixSensor* sensor : m_handler->networkSensors()) {
        if (sensor->serialNumber() == serial)
            return sensor;
    }
    return nullptr;
}

QuvixSensor* addNetworkSensorDialog::networkSensorAt(const QUrl& url) const
{
    for (QuvixSensor* sensor : m_handler->networkSensors()) {
        if (isSameSensorAddress(QUrl(sensor->address()), url))
            return sensor;
    }
    return nullptr;
}
