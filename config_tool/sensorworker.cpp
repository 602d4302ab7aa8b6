#include "sensorworker.h"

#include "opensensor.h"
#include "platform/pause.h"

#include <QDebug>

namespace {

constexpr int kCalibrationSettleMs = 10;

} // namespace

SensorWorker::SensorWorker(QObject* parent)
    : QObject(parent)
    , m_pollTimer(this)
{
    qRegisterMetaType<Sensor>();
    qRegisterMetaType<SensorWorker::SendResult>();
    qRegisterMetaType<MemoryWrite>();
    connect(&m_pollTimer, &QTimer::timeout, this, &SensorWorker::poll);
}

SensorWorker::~SensorWorker()
{
    // Closing the device sends it back to normal mode and frees its lock.
    m_record.reset();
    m_device.reset();
}

void SensorWorker::start()
{
    m_pollTimer.start(kPollPeriodMs);
}

void SensorWorker::stop()
{
    m_pollTimer.stop();
    m_record.reset();
    m_device.reset();
}

void SensorWorker::chooseSensor(const QString& serial)
{
    m_chosenSerial = serial;
    m_switchRequested = true;
}

void SensorWorker::listSerials()
{
    std::vector<SensorListEntry> list;
    listSensors(list);
    QStringList serials;
    for (const SensorListEntry& entry : list)
        serials << QString::fromLatin1(entry.serial);
    emit sensorsListed(serials);
}

bool SensorWorker::isListed(const QString& serial)
{
    std::vector<SensorListEntry> list;
    listSensors(list);
    for (const SensorListEntry& entry : list)
        if (serial == QLatin1String(entry.serial))
            return true;
    return false;
}

QString SensorWorker::unopenableSerial(const std::vector<SensorListEntry>& list) const
{
    const auto unopenable = [](const QString& serial) {
        return !serial.isEmpty() && sensorLockName(serial.toStdString()).empty();
    };
    if (!m_chosenSerial.isEmpty())
        return unopenable(m_chosenSerial) ? m_chosenSerial : QString();
    for (const SensorListEntry& entry : list)
        if (unopenable(QString::fromLatin1(entry.serial)))
            return QString::fromLatin1(entry.serial);
    return {};
}

void SensorWorker::poll()
{
    if (m_pollPaused)
        return;
    if (m_device) {
        refreshOpenSensor();
        return;
    }
    std::vector<SensorListEntry> list;
    listSensors(list);
    if (!list.empty())
        openSensorFound(list);
}

void SensorWorker::refreshOpenSensor()
{
    if (!m_switchRequested && m_record->refresh())
        return;
    const bool switching = m_switchRequested;
    m_switchRequested = false;
    if (switching) {
        m_device->close();
    } else if (isListed(m_openSerial)) {
        m_silencedSerial = m_openSerial;
        emit sensorSilent(m_openSerial, true);
    }
    dropSensor();
    qDebug() << "Disconnected Sensor";
}

void SensorWorker::dropSensor()
{
    m_record.reset();
    m_device.reset();
    emit sensorDropped(m_generation);
}

std::unique_ptr<quvix2_base> SensorWorker::openChosenOrFirst(const std::vector<SensorListEntry>& list,
                                                             QString* serial, bool* silent)
{
    OpenFailure failure = OpenFailure::None;
    if (!m_chosenSerial.isEmpty()) {
        qDebug() << "Opening selected Sensor";
        *serial = m_chosenSerial;
        std::unique_ptr<quvix2_base> device = openSensor(m_chosenSerial.toUtf8().constData(), &failure);
        *silent = failure == OpenFailure::Silent;
        return device;
    }
    qDebug() << "Opening first available Sensor";
    for (const SensorListEntry& entry : list) {
        if (!entry.available)
            continue;
        *serial = QString::fromLatin1(entry.serial);
        if (std::unique_ptr<quvix2_base> device = openSensor(entry.serial, &failure))
            return device;
        *silent = failure == OpenFailure::Silent;
    }
    return nullptr;
}

void SensorWorker::openSensorFound(const std::vector<SensorListEntry>& list)
{
    QString serial;
    bool silent = false;
    std::unique_ptr<quvix2_base> device = openChosenOrFirst(list, &serial, &silent);
    if (!device) {
        qDebug() << "Failed to open Sensor";
        if (silent)
            emit sensorSilent(serial, serial == m_silencedSerial);
        else if (const QString unopenable = unopenableSerial(list); !unopenable.isEmpty())
            emit sensorUnopenable(unopenable);
        return;
    }
    device->enterCalibrationMode();
    Pause::milliseconds(kCalibrationSettleMs);
    auto record = std::make_unique<Sensor>(device.get());
    if (!record->isValid()) {
        qDebug() << "Sensor not valid";
        // Its reads failed: a sensor still plugged in did not answer them.
        if (isListed(serial))
            emit sensorSilent(serial, serial == m_silencedSerial);
        return;
    }
    qDebug() << "Sensor opened.";
    // The choice is fulfilled: it must not close this sensor again.
    m_switchRequested = false;
    m_silencedSerial.clear();
    m_device = std::move(device);
    m_record = std::move(record);
    m_openSerial = serial;
    ++m_generation;
    emit sensorOpened(m_generation, m_openSerial, m_record->detached());
}

void SensorWorker::send(quint64 generation, const Sensor& edited)
{
    SendResult result;
    if (!holds(generation)) {
        result.record = edited;
        emit sendFinished(generation, result);
        return;
    }
    result.sensorOpen = true;
    m_record->adoptSettings(edited);
    result.writes = m_record->writeBlocks();
    // Half of the settings reached the sensor: the window must show what
    // it holds rather than the other half as if it were stored.
    if (result.writes.partlyStored())
        result.readBack = m_record->readBack();
    result.record = m_record->detached();
    emit sendFinished(generation, result);
}

void SensorWorker::eraseBootMenu(quint64 generation)
{
    qDebug() << "Sending reset boot menu";
    emit eraseFinished(generation, holds(generation) ? m_record->eraseBootMenu() : MemoryWrite::Failed);
}
