/*
 * Does all sensor I/O for the window on the worker's thread. A timer calls poll(). With a sensor
 * open, poll() asks for its info record; otherwise it lists the attached sensors and opens the
 * chosen one or the first that opens, and reports why none did. Each successful opening raises
 * m_generation. send() and eraseBootMenu() act only when holds() accepts the generation they were
 * given. Results leave by signals that carry detached records.
 */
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
    qRegisterMetaType<OpenProblem>();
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
    // The record is reset before the device it points into, so no record is left holding a freed
    // device.
    m_record.reset();
    m_device.reset();
}

void SensorWorker::chooseSensor(const QString& serial)
{
    // The choice is kept for later polls. A sensor that is open now is closed and dropped, so the
    // next poll opens the chosen one.
    m_chosenSerial = serial;
    if (!m_device)
        return;
    m_device->close();
    dropSensor();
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
    // With nothing attached and nothing chosen the poll stays quiet. With a choice it goes on, so
    // a chosen sensor that is unplugged is reported as NotAttached on each poll.
    if (!list.empty() || !m_chosenSerial.isEmpty())
        openSensorFound(list);
}

void SensorWorker::refreshOpenSensor()
{
    if (m_record->refresh())
        return;
    // A failed refresh on a sensor that is still listed means it stopped answering. Its serial is
    // remembered, so a later silent open of it carries the flag. An unplugged sensor is only
    // dropped.
    if (isListed(m_openSerial)) {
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

std::unique_ptr<quvix2_base> SensorWorker::tryOpen(const SensorListEntry& entry, OpenProblem* problem)
{
    using Kind = OpenProblem::Kind;
    const QString serial = QString::fromLatin1(entry.serial);
    *problem = OpenProblem(Kind::None, serial);
    // The lock name is checked first. An empty one gives SerialTooLong when the serial is longer
    // than kMaxLockableSerialLength, and SerialUnfit otherwise.
    if (sensorLockName(entry.serial).empty()) {
        problem->kind =
            serial.size() > int(kMaxLockableSerialLength) ? Kind::SerialTooLong : Kind::SerialUnfit;
        return nullptr;
    }
    if (!entry.available) {
        problem->kind = Kind::InUse;
        return nullptr;
    }
    OpenOutcome outcome;
    std::unique_ptr<quvix2_base> device = openSensor(entry.serial, &outcome);
    switch (outcome.failure) {
    case OpenFailure::None:
        break;
    case OpenFailure::Unavailable:
        problem->kind = Kind::Unopenable;
        break;
    case OpenFailure::Silent:
        problem->kind = Kind::Silent;
        break;
    case OpenFailure::Unreadable:
        problem->kind = Kind::UnreadableInfo;
        problem->infoFrameSize = outcome.infoFrameSize;
        break;
    case OpenFailure::UnknownModel:
        problem->kind = Kind::UnknownModel;
        problem->model = QString::fromLatin1(outcome.typeText.c_str());
        break;
    }
    return device;
}

std::unique_ptr<quvix2_base> SensorWorker::openChosenOrFirst(const std::vector<SensorListEntry>& list,
                                                             QString* serial, OpenProblem* problem)
{
    // A chosen serial is the only one tried. *serial names it even when the open fails, and a
    // chosen serial absent from the list gives NotAttached.
    if (!m_chosenSerial.isEmpty()) {
        qDebug() << "Opening selected Sensor";
        *serial = m_chosenSerial;
        for (const SensorListEntry& entry : list)
            if (m_chosenSerial == QLatin1String(entry.serial))
                return tryOpen(entry, problem);
        *problem = OpenProblem(OpenProblem::Kind::NotAttached, m_chosenSerial);
        return nullptr;
    }
    qDebug() << "Opening first available Sensor";
    for (const SensorListEntry& entry : list) {
        OpenProblem refusal;
        // A sensor whose serial could not be read cannot be named or opened,
        // but the user is told why it is not shown.
        if (entry.serial[0] == '\0') {
            refusal.kind = OpenProblem::Kind::Unopenable;
            refusal.reason = QString::fromLocal8Bit(entry.problem);
            if (problem->kind == OpenProblem::Kind::None)
                *problem = refusal;
            continue;
        }
        if (std::unique_ptr<quvix2_base> device = tryOpen(entry, &refusal)) {
            *serial = refusal.serial;
            return device;
        }
        // Only the first refusal is kept, so the report names the earliest sensor that failed,
        // while a later sensor that opens still wins.
        if (problem->kind == OpenProblem::Kind::None)
            *problem = refusal;
    }
    return nullptr;
}

void SensorWorker::openSensorFound(const std::vector<SensorListEntry>& list)
{
    QString serial;
    OpenProblem problem;
    std::unique_ptr<quvix2_base> device = openChosenOrFirst(list, &serial, &problem);
    if (!device) {
        qDebug() << "Failed to open Sensor";
        // Silent goes out as sensorSilent, flagged when this serial is the one last silenced;
        // every other problem except None goes out as sensorUnusable.
        if (problem.kind == OpenProblem::Kind::Silent)
            emit sensorSilent(problem.serial, problem.serial == m_silencedSerial);
        else if (problem.kind != OpenProblem::Kind::None)
            emit sensorUnusable(problem);
        return;
    }
    device->enterCalibrationMode();
    Pause::milliseconds(kCalibrationSettleMs);
    auto record = std::make_unique<Sensor>(device.get());
    // An invalid record has already closed the device; returning deletes it, and the next poll
    // tries again.
    if (!record->isValid()) {
        qDebug() << "Sensor not valid";
        // Its reads failed: a sensor still plugged in did not answer them.
        if (isListed(serial))
            emit sensorSilent(serial, serial == m_silencedSerial);
        return;
    }
    qDebug() << "Sensor opened.";
    // A successful opening ends any silence, so a later stop of this sensor is reported afresh.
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
    // For a generation holds() refuses, nothing is written: the result comes back with sensorOpen
    // false and the edits unchanged as its record.
    if (!holds(generation)) {
        result.record = edited;
        emit sendFinished(generation, result);
        return;
    }
    result.sensorOpen = true;
    m_record->adoptSettings(edited);
    result.writes = m_record->writeBlocks();
    // Part of the settings may have reached the sensor: the window must
    // show what it holds rather than what was sent as if it were stored.
    if (!result.writes.complete())
        result.readBack = m_record->readBack();
    result.record = m_record->detached();
    // The result is emitted before any drop, so the window has the send's outcome before
    // sensorDropped arrives.
    emit sendFinished(generation, result);
    // Without the read-back the record holds what was sent, not what the
    // sensor holds: the next poll opens and reads it anew once it answers.
    if (!result.writes.complete() && !result.readBack) {
        m_device->close();
        dropSensor();
    }
}

void SensorWorker::eraseBootMenu(quint64 generation)
{
    qDebug() << "Sending reset boot menu";
    // A generation holds() refuses gives Failed without any write.
    emit eraseFinished(generation, holds(generation) ? m_record->eraseBootMenu() : MemoryWrite::Failed);
}
