/*
 * Parses the simulator's configuration text into sensor configurations. The text is read line by
 * line: '#' starts a comment, "[sensor]" begins a new sensor with a generated serial, and every
 * other line is "key = value" applied to the latest sensor. The first line that cannot be used
 * aborts the whole parse, naming its line number. Sensor-wide load keys are collected per sensor
 * and copied into every frequency once all lines are read, so their place relative to the
 * frequency lines does not matter.
 */
#include "sim/quvix3/simusbconfig.h"

#include <clocale>
#include <cstdlib>
#include <locale.h>
#include <sstream>

namespace quvixsim {

namespace {

std::string trimmed(const std::string& text)
{
    // Only spaces, tabs and carriage returns are trimmed, so a file with CRLF line ends still
    // matches its keys and "[sensor]".
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// The configuration is written the C way ("123.4") whatever locale the
// program that loads the driver set: under a decimal-comma locale plain
// strtod would stop at the point and the sensor would not appear.
bool parseDouble(const std::string& text, double& value)
{
    // Made once and kept for the process; when newlocale fails, the parse falls back to strtod in
    // the current locale.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    char* end = nullptr;
    value = cLocale ? strtod_l(text.c_str(), &end, cLocale) : std::strtod(text.c_str(), &end);
    // The whole text must be consumed, so "1.5x" fails, and so does text with no number at its
    // start.
    return end != text.c_str() && *end == '\0';
}

bool parseInt(const std::string& text, int& value)
{
    char* end = nullptr;
    // Base 10 only; as with parseDouble, any trailing character makes the value unusable.
    const long parsed = std::strtol(text.c_str(), &end, 10);
    value = static_cast<int>(parsed);
    return end != text.c_str() && *end == '\0';
}

bool parseBool(const std::string& text, bool& value)
{
    if (text == "yes" || text == "1" || text == "true") {
        value = true;
        return true;
    }
    if (text == "no" || text == "0" || text == "false") {
        value = false;
        return true;
    }
    return false;
}

// "frequency = Hz harmonics [resistance reactance [voltage]]"
bool parseFrequency(const std::string& text, SimFrequency& frequency)
{
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string word; in >> word;)
        words.push_back(word);
    // Accepts 2, 4 or 5 words, since three would give a resistance without its reactance. For
    // example, "1000 3 50 -20" sets hz 1000, harmonics 3, resistance 50 and reactance -20, and
    // leaves the voltage as it was.
    if (words.size() < 2 || words.size() > 5 || words.size() == 3)
        return false;
    bool ok = parseDouble(words[0], frequency.hz) && parseInt(words[1], frequency.harmonics);
    if (words.size() >= 4)
        ok = ok && parseDouble(words[2], frequency.load.resistance) &&
             parseDouble(words[3], frequency.load.reactance);
    if (words.size() == 5)
        ok = ok && parseDouble(words[4], frequency.load.voltage);
    // Harmonics outside 0..16 reject the line even when every number parsed.
    return ok && frequency.harmonics >= 0 && frequency.harmonics <= 16;
}

// Sensor-wide load keys apply to every frequency, given before or after it.
struct LoadDefaults {
    double harmonicDecay = 0.3;
    double driftFraction = 0.0;
    double driftPeriodSeconds = 60.0;
};

bool applyKey(SimUsbSensorConfig& sensor, LoadDefaults& load, const std::string& key,
              const std::string& value)
{
    // Text keys take the value as written and always succeed; numeric and boolean keys return
    // their parser's verdict, and an unknown key fails.
    if (key == "serial")
        sensor.serial = value;
    else if (key == "model")
        return parseInt(value, sensor.model);
    else if (key == "firmwareMajor")
        return parseInt(value, sensor.firmwareMajor);
    else if (key == "firmwareMinor")
        return parseInt(value, sensor.firmwareMinor);
    else if (key == "firmwareRevision")
        sensor.firmwareRevision = value;
    else if (key == "fpgaRevision")
        sensor.fpgaRevision = value;
    else if (key == "capabilities")
        sensor.capabilities = value;
    else if (key == "variant")
        sensor.variant = value;
    else if (key == "allowedHarmonics")
        sensor.allowedHarmonics = value;
    else if (key == "delayResolution")
        return parseDouble(value, sensor.delayResolution);
    else if (key == "lowSignal")
        return parseBool(value, sensor.lowSignalMode);
    else if (key == "frequency") {
        SimFrequency frequency;
        if (!parseFrequency(value, frequency))
            return false;
        // Each frequency line appends, so frequency indices follow the order of the lines within
        // the sensor's section.
        sensor.frequencies.push_back(frequency);
    } else if (key == "harmonicDecay")
        return parseDouble(value, load.harmonicDecay);
    else if (key == "drift")
        return parseDouble(value, load.driftFraction);
    else if (key == "driftPeriod")
        return parseDouble(value, load.driftPeriodSeconds);
    else if (key == "pulsePeriod")
        return parseDouble(value, sensor.pulse.periodMicroseconds);
    else if (key == "pulseOnTime")
        return parseDouble(value, sensor.pulse.onTimeMicroseconds);
    else if (key == "pulseMonitor")
        return parseBool(value, sensor.pulseMonitor);
    else if (key == "presence")
        sensor.presenceFile = value;
    else if (key == "attached")
        return parseBool(value, sensor.attached);
    else if (key == "fault") {
        const auto fault = usbFaultFromName(value);
        if (!fault)
            return false;
        sensor.fault = *fault;
    } else
        return false;
    return true;
}

void finishSensor(SimUsbSensorConfig& sensor, const LoadDefaults& load)
{
    for (SimFrequency& frequency : sensor.frequencies) {
        // Overwrites whatever the frequency held, so the sensor-wide values apply to every
        // frequency; without those keys the defaults are 0.3, 0 and 60.
        frequency.load.harmonicDecay = load.harmonicDecay;
        frequency.load.driftFraction = load.driftFraction;
        frequency.load.driftPeriodSeconds = load.driftPeriodSeconds;
    }
}

} // namespace

std::optional<UsbFault> usbFaultFromName(const std::string& name)
{
    if (name == "none")
        return UsbFault::None;
    if (name == "nan")
        return UsbFault::NanValues;
    if (name == "shortcount")
        return UsbFault::ShortCount;
    if (name == "overcount")
        return UsbFault::OverCount;
    if (name == "noremaining")
        return UsbFault::NoRemaining;
    if (name == "readfail")
        return UsbFault::ReadFail;
    return std::nullopt;
}

std::optional<std::vector<SimUsbSensorConfig>> SimUsbConfig::parse(const std::string& text,
                                                                   std::string& error)
{
    std::vector<SimUsbSensorConfig> sensors;
    std::vector<LoadDefaults> loads;
    std::istringstream in(text);
    int lineNumber = 0;
    for (std::string line; std::getline(in, line);) {
        ++lineNumber;
        // Everything from the first '#' on is dropped, even inside a value.
        line = trimmed(line.substr(0, line.find('#')));
        if (line.empty())
            continue;
        if (line == "[sensor]") {
            sensors.emplace_back();
            loads.emplace_back();
            // A sensor without a serial key gets "QVXSIM" followed by its 1-based position, so the
            // third section becomes "QVXSIM3"; a later serial key replaces it.
            sensors.back().serial = "QVXSIM" + std::to_string(sensors.size());
            continue;
        }
        const auto equals = line.find('=');
        // A key line before the first "[sensor]" has no sensor to apply to and fails the parse.
        if (sensors.empty() || equals == std::string::npos ||
            !applyKey(sensors.back(), loads.back(), trimmed(line.substr(0, equals)),
                      trimmed(line.substr(equals + 1)))) {
            error = "line " + std::to_string(lineNumber) + ": cannot use \"" + line + "\"";
            return std::nullopt;
        }
    }
    // Here loads runs parallel to sensors, with one entry per section, so index i pairs each
    // sensor with its own load keys.
    for (std::size_t i = 0; i < sensors.size(); ++i)
        finishSensor(sensors[i], loads[i]);
    return sensors;
}

// Builds the single built-in sensor: one frequency with default values apart from a 0.05 drift
// over 120 seconds, and a 1000 µs pulse period with 400 µs on.
std::vector<SimUsbSensorConfig> SimUsbConfig::defaultSensors()
{
    SimUsbSensorConfig sensor;
    sensor.serial = "QVXSIM0001";
    SimFrequency frequency;
    frequency.load.driftFraction = 0.05;
    frequency.load.driftPeriodSeconds = 120.0;
    sensor.frequencies.push_back(frequency);
    sensor.pulse.periodMicroseconds = 1000.0;
    sensor.pulse.onTimeMicroseconds = 400.0;
    return {sensor};
}

} // namespace quvixsim
