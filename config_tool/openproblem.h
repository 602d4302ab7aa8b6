#pragma once

#include <QMetaType>
#include <QString>

// Why the sensor worker's poll opened no sensor, for the one it would have
// opened, and the words the window says it in. A plain value; any thread.
class OpenProblem
{
public:
    enum class Kind {
        None,
        NotAttached,    // the chosen serial is on no attached sensor
        InUse,          // another program holds the sensor
        SerialTooLong,  // its serial cannot name its lock
        SerialUnfit,    // its serial holds characters a lock name cannot
        Unopenable,     // attached, but its USB device or setup failed
        Silent,         // it did not answer (said by SensorWorker::sensorSilent)
        UnreadableInfo, // its info record is too short or too long to read
        UnknownModel,   // its info record names no model this tool knows
    };

    OpenProblem() = default;
    OpenProblem(Kind kind, const QString& serial)
        : kind(kind)
        , serial(serial)
    {
    }

    // What the user is told; empty for None and Silent.
    QString text() const;

    Kind kind = Kind::None;
    QString serial;
    int infoFrameSize = 0; // UnreadableInfo: the frame's size, header included
    QString model;         // UnknownModel: the type text the sensor gave
    QString reason;        // Unopenable: what the system said, when it said anything
};

Q_DECLARE_METATYPE(OpenProblem)
