/*
 * Keeps one test's simulated sensors as files in temporary folders: the simulated libusb finds
 * them, and the lock folder, through the environment variables that the constructor sets. Each
 * sensor is known by a stem. Its settings go to <stem>.sensor, its presence is an empty
 * <stem>.present, its memory is <stem>.mem and a hold on its replies is <stem>.hold. The
 * simulation reports back through <stem>.inhand and a shared commands.log, which commands()
 * parses. Settings are also kept in m_settings, so each setSetting rewrites the whole file from
 * that map.
 */
#include "simulatedsensors.h"

#include <QFile>
#include <QTextStream>

#include <dlfcn.h>

#include <usb.h>

SimulatedSensors::SimulatedSensors()
{
    // Both variables are set here and removed in the destructor, so they exist only while this
    // object does.
    qputenv("QUVIX_USB_SIM_DIR", m_folder.path().toLocal8Bit());
    qputenv("QUVIX_LOCK_DIR", m_locks.path().toLocal8Bit());
}

SimulatedSensors::~SimulatedSensors()
{
    qunsetenv("QUVIX_USB_SIM_DIR");
    qunsetenv("QUVIX_LOCK_DIR");
}

QString SimulatedSensors::path(const QString& stem, const char* suffix) const
{
    return m_folder.path() + "/" + stem + QString::fromLatin1(suffix);
}

void SimulatedSensors::writeSettings(const QString& stem)
{
    QFile file(path(stem, ".sensor"));
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    QTextStream out(&file);
    // The file is rewritten whole, with one key=value line per setting in key order. The stream is
    // destroyed before the file, so it flushes before the file closes.
    for (const auto& entry : m_settings[stem])
        out << QString::fromStdString(entry.first) << '=' << QString::fromStdString(entry.second) << '\n';
}

void SimulatedSensors::addSensor(const QString& stem, const Settings& settings)
{
    m_settings[stem] = settings;
    writeSettings(stem);
    setPresent(stem, true);
}

void SimulatedSensors::setSetting(const QString& stem, const std::string& key, const std::string& value)
{
    m_settings[stem][key] = value;
    writeSettings(stem);
}

void SimulatedSensors::setPresent(const QString& stem, bool present)
{
    QFile file(path(stem, ".present"));
    if (present) {
        // Opening for writing creates the empty marker file; removing the file unplugs the sensor.
        file.open(QIODevice::WriteOnly);
        file.close();
    } else {
        file.remove();
    }
}

void SimulatedSensors::holdReplies(const QString& stem, bool hold)
{
    QFile file(path(stem, ".hold"));
    if (hold)
        file.open(QIODevice::WriteOnly);
    else
        file.remove();
}

bool SimulatedSensors::holdsReplies(const QString& stem) const
{
    return QFile::exists(path(stem, ".hold"));
}

SimulatedSensors::InHand SimulatedSensors::inHand(const QString& stem) const
{
    InHand counts;
    QFile file(path(stem, ".inhand"));
    if (!file.open(QIODevice::ReadOnly))
        return counts;
    // Expects two space-separated numbers. A missing file, or any other number of fields, gives
    // zero counts.
    const QList<QByteArray> fields = file.readAll().trimmed().split(' ');
    if (fields.size() == 2) {
        counts.reads = fields[0].toInt();
        counts.letGo = fields[1].toLongLong();
    }
    return counts;
}

QByteArray SimulatedSensors::memory(const QString& stem) const
{
    QFile file(path(stem, ".mem"));
    // A sensor with no image reads as an empty array.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

void SimulatedSensors::setMemory(const QString& stem, const QByteArray& image)
{
    QFile file(path(stem, ".mem"));
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(image);
}

std::vector<uint8_t> SimulatedSensors::Command::bytes() const
{
    std::vector<uint8_t> all(arguments.size() + 1);
    all[0] = static_cast<uint8_t>(letter);
    std::copy(arguments.begin(), arguments.end(), all.begin() + 1);
    return all;
}

std::vector<SimulatedSensors::Command> SimulatedSensors::commands() const
{
    std::vector<Command> parsed;
    QFile file(m_folder.path() + "/commands.log");
    if (!file.open(QIODevice::ReadOnly))
        return parsed;
    while (!file.atEnd()) {
        // Field 1 is the serial, field 2 the command letter and field 3 the arguments in hex.
        // Lines with fewer than three fields or an empty letter are skipped.
        const QList<QByteArray> fields = file.readLine().trimmed().split(' ');
        if (fields.size() < 3 || fields[2].isEmpty())
            continue;
        Command command;
        command.serial = fields[1].toStdString();
        command.letter = fields[2].at(0);
        if (fields.size() > 3) {
            const QByteArray raw = QByteArray::fromHex(fields[3]);
            command.arguments.assign(raw.begin(), raw.end());
        }
        parsed.push_back(command);
    }
    return parsed;
}

void SimulatedSensors::clearCommands()
{
    QFile::remove(m_folder.path() + "/commands.log");
}

bool usingSimulatedLibusb()
{
    Dl_info info{};
    // dladdr names the shared object that supplies usb_find_busses. The library counts as
    // simulated when that path contains "/sim/", and as not simulated when dladdr finds nothing.
    if (!dladdr(reinterpret_cast<void*>(&usb_find_busses), &info) || !info.dli_fname)
        return false;
    return QString::fromLocal8Bit(info.dli_fname).contains("/sim/");
}
