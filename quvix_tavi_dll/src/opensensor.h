#pragma once

#include "quvix2_base.h"

#include <memory>
#include <string>
#include <vector>

// Why openSensor gave no sensor.
enum class OpenFailure {
    None,
    Unavailable,  // absent, in use by another program, or its USB setup failed
    Silent,       // opened, but no info record came back in time
    Unreadable,   // its info record is too short or too long to read
    UnknownModel, // its info record names no model this library knows
};

// The shortest info frame, header included, that openSensor can read: one
// that holds the type text whole. The longest is kMaxInfoFrameSize.
constexpr int kMinimumInfoFrameSize = kFrameHeaderSize + 20;

// Why openSensor gave no sensor, with what it learnt of the sensor on the
// way, so that the user can be told.
struct OpenOutcome {
    OpenFailure failure = OpenFailure::None;
    int infoFrameSize = 0; // Unreadable: the size of the frame that came
    std::string typeText;  // UnknownModel: the type text of its info record
};

// Opens the sensor with this serial as an object of its model (chosen by
// the model word of its info record) and puts it into calibration mode.
// The caller owns the result; deleting it closes the sensor. Null when the
// sensor is absent, in use, silent, or of an unknown model; outcome, when
// given, says which.
std::unique_ptr<quvix2_base> openSensor(const char* serial, OpenOutcome* outcome = nullptr);

// Lists the attached sensors (see enumerateSensors).
void listSensors(std::vector<SensorListEntry>& list);
