/*
 * Keeps the simulated sensor's settings and builds its JSON replies. Info, config and FPGA
 * readouts are assembled by string concatenation. POSTed bodies go through a small regex reader
 * into key/value pairs and are applied under the state mutex. Samples are computed from one load
 * model per configured frequency, with time stamps from currentTimestampLocked, which first
 * completes any due restart through powerUpIfDueLocked and then counts whole refresh periods from
 * an anchor. Methods that touch the changeable settings take the mutex; sample() copies what it
 * needs and releases the mutex before building JSON, because the shown code changes models and
 * options only in the constructor.
 */
#include "sim/websensor/websensorstate.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <sstream>

namespace quvixsim {

namespace {

// Lower bound for the refresh period. The constructor, applyConfig and power-up all clamp to it,
// so the division in currentTimestampLocked never divides by zero and a requested 1 ms becomes 10
// ms.
constexpr int shortestRefreshMs = 10;

// The POSTed settings are flat objects of "key":"value" and "key":[n,n]
// pairs; that is all the sensor needs to read.
std::map<std::string, std::string> flatObject(const std::string& rawBody, bool& ok)
{
    // Trailing NUL bytes and whitespace are stripped first, so a body such as "{...}" followed by
    // a terminating NUL still ends in '}'.
    std::string body = rawBody;
    while (!body.empty() && (body.back() == '\0' || std::isspace(static_cast<unsigned char>(body.back()))))
        body.pop_back();
    const size_t first = body.find_first_not_of(" \t\r\n");
    // An empty or all-whitespace body gives first == npos and fails before body.back() is read. A
    // body that still holds a NUL after trimming is rejected, as is one not framed by '{' and '}'.
    ok = first != std::string::npos && body[first] == '{' && body.back() == '}' &&
         body.find('\0') == std::string::npos;
    std::map<std::string, std::string> pairs;
    if (!ok)
        return pairs;
    // Each match is one "key": value pair. The value is a quoted string without escapes (group 3),
    // a bracketed list whose contents are kept without the brackets (group 4, so [3,5] gives
    // "3,5"), or a bare number (group 5). Nesting is not tracked, so pairs inside inner objects
    // match as well.
    static const std::regex pair(R"re("([A-Za-z_0-9]+)"\s*:\s*("([^"]*)"|\[([^\]]*)\]|(-?[0-9.eE+-]+)))re");
    for (auto it = std::sregex_iterator(body.begin(), body.end(), pair); it != std::sregex_iterator(); ++it) {
        const std::smatch& m = *it;
        // A key that appears twice keeps the later value.
        pairs[m[1]] = m[3].matched ? m[3].str() : m[4].matched ? m[4].str() : m[5].str();
    }
    return pairs;
}

bool readInt(const std::map<std::string, std::string>& pairs, const char* key, int& value)
{
    const auto it = pairs.find(key);
    if (it == pairs.end())
        return false;
    // strtol reads only the leading digits. A non-numeric value still returns true and writes 0,
    // and a list value "3,5" reads as 3.
    value = static_cast<int>(std::strtol(it->second.c_str(), nullptr, 10));
    return true;
}

std::string number(double value)
{
    char text[40];
    // %.17g keeps enough digits to round-trip a double: 13560000 prints as "13560000" and 0.1 as
    // "0.10000000000000001".
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

std::string quoted(const std::string& text)
{
    // Only quotes and backslashes are escaped; control characters pass through unchanged.
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

template <typename T, typename Format> std::string array(const std::vector<T>& values, Format format)
{
    std::string out = "[";
    for (size_t i = 0; i < values.size(); ++i)
        out += (i ? "," : "") + format(values[i]);
    return out + "]";
}

} // namespace

WebSensorState::WebSensorState(const WebSensorOptions& sensorOptions)
    : options(sensorOptions)
    , start(std::chrono::steady_clock::now())
    , refresh(std::max(sensorOptions.refreshMs, shortestRefreshMs))
    , selected(sensorOptions.harmonics)
{
    // One model per configured frequency, in the same order, so models[i] belongs to
    // frequenciesHz[i] when sample() and channelJson walk them.
    for (size_t i = 0; i < options.frequenciesHz.size(); ++i)
        models.emplace_back(options.loadFor(i));
}

std::string WebSensorState::infoJson() const
{
    std::string json = "{\"serial_number\":" + quoted(options.serial) +
                       ",\"sensor_type\":" + quoted(options.sensorType) +
                       ",\"frequencies\":" + array(options.frequenciesHz, number) +
                       ",\"harmonics\":" + array(options.harmonics, [](int n) { return std::to_string(n); }) +
                       ",\"firmware\":" + quoted(options.firmwareText()) +
                       ",\"firmware_rev\":" + quoted(options.firmwareRevision) +
                       ",\"fpga_rev\":" + quoted(options.fpgaRevision);
    // delay_clock is reported only when positive, and then as a quoted string rather than a
    // number.
    if (options.delayClockHz > 0)
        json += ",\"delay_clock\":" + quoted(std::to_string(options.delayClockHz));
    return json + "}";
}

std::string WebSensorState::configJson(const std::string& refreshText) const
{
    std::lock_guard<std::mutex> guard(mutex);
    // A non-empty refreshText is inserted verbatim inside the quotes; otherwise the current period
    // is printed.
    return "{\"refresh_rate\":\"" + (refreshText.empty() ? std::to_string(refresh) : refreshText) +
           "\",\"selected_harmonics\":" + array(selected, [](int n) { return std::to_string(n); }) +
           ",\"signal_lock\":" + quoted(lock) + "}";
}

std::string WebSensorState::fpgaJson() const
{
    std::lock_guard<std::mutex> guard(mutex);
    const TriggerState& t = triggerState;
    return "{\"Accumulations\":\"" + std::to_string(t.accumulations) + "\",\"Trigger_Delay\":\"" +
           std::to_string(t.triggerDelay) + "\",\"Trigger_Holdoff\":\"" + std::to_string(t.triggerHoldoff) +
           "\",\"Trigger_Level\":\"" + std::to_string(t.triggerLevel) + "\",\"External_trigger\":\"" +
           std::to_string(t.externalTrigger) + "\"}";
}

bool WebSensorState::applyConfig(const std::string& body)
{
    bool ok = false;
    const auto pairs = flatObject(body, ok);
    if (!ok)
        return false;
    std::lock_guard<std::mutex> guard(mutex);
    int rate = 0;
    // A missing, zero, negative or non-numeric rate leaves the period unchanged.
    if (readInt(pairs, "refresh_rate", rate) && rate > 0) {
        // The anchor moves to the current stamp before the period changes, so stamps continue from
        // it instead of being rescaled. Example: period 100, anchor 1000 at 0 ms, POST at 250 ms:
        // anchor becomes 1200 at 250 ms; with period 30, a read at 310 ms gives 1200 + 60/30*30 =
        // 1260.
        const std::int64_t now = currentTimestampLocked();
        anchorElapsedMs =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
                .count();
        anchorTimestamp = now;
        refresh = std::max(rate, shortestRefreshMs);
    }
    if (const auto it = pairs.find("selected_harmonics"); it != pairs.end()) {
        std::istringstream in(it->second);
        std::string item;
        // Only as many items are read as channels exist. Extra items are dropped, and channels
        // without an item keep their value. Each item is clamped to 0 through that channel's
        // harmonic count, so sending [9,2] with a maximum of 5 stores 5 and 2.
        for (size_t i = 0; i < selected.size() && std::getline(in, item, ','); ++i) {
            const int n = static_cast<int>(std::strtol(item.c_str(), nullptr, 10));
            selected[i] = std::clamp(n, 0, options.harmonics[i]);
        }
    }
    // An empty lock value is ignored, so the mode stays as it was.
    if (const auto it = pairs.find("signal_lock"); it != pairs.end() && !it->second.empty())
        lock = it->second;
    return true;
}

bool WebSensorState::applyFpga(const std::string& body, bool pulse)
{
    bool ok = false;
    const auto pairs = flatObject(body, ok);
    if (!ok)
        return false;
    std::lock_guard<std::mutex> guard(mutex);
    // Keys that are missing leave their fields as they were, but pulseTriggered is overwritten by
    // every accepted POST.
    readInt(pairs, "Accumulations", triggerState.accumulations);
    readInt(pairs, "Trigger_Delay", triggerState.triggerDelay);
    readInt(pairs, "Trigger_Holdoff", triggerState.triggerHoldoff);
    readInt(pairs, "Trigger_Level", triggerState.triggerLevel);
    readInt(pairs, "External_trigger", triggerState.externalTrigger);
    triggerState.pulseTriggered = pulse;
    return true;
}

bool WebSensorState::applyData3(const std::string& body)
{
    bool ok = false;
    const auto pairs = flatObject(body, ok);
    if (!ok)
        return false;
    std::lock_guard<std::mutex> guard(mutex);
    readInt(pairs, "monitor_pulse", pulseState.monitorPulse);
    int reset = 0;
    // Any nonzero reset value counts one reset.
    if (readInt(pairs, "reset_accumulated_energy", reset) && reset)
        ++pulseState.energyResets;
    readInt(pairs, "pulse_threshold_percent", pulseState.thresholdPercent);
    readInt(pairs, "pulse_trim", pulseState.trim);
    return true;
}

void WebSensorState::powerUpIfDue()
{
    std::lock_guard<std::mutex> guard(mutex);
    powerUpIfDueLocked(std::chrono::steady_clock::now());
}

void WebSensorState::powerUpIfDueLocked(std::chrono::steady_clock::time_point now)
{
    // Nothing happens while no restart is pending or its moment lies ahead. The new clock is
    // anchored at the restart moment, not at now, so a request that arrives late already sees
    // advanced stamps. Example: restart at 5000 ms, period 100, read at 5230 ms: 1000 +
    // 230/100*100 = 1200.
    if (!restartAt || now < *restartAt)
        return;
    anchorTimestamp = powerUpTimestamp;
    anchorElapsedMs = std::chrono::duration_cast<std::chrono::milliseconds>(*restartAt - start).count();
    restartAt.reset();
    refresh = std::max(options.refreshMs, shortestRefreshMs);
    selected = options.harmonics;
    lock = "auto";
    // The reset count is the one value carried across power-up; every other trigger and pulse
    // setting returns to its default.
    const int energyResets = pulseState.energyResets;
    triggerState = TriggerState();
    pulseState = PulseMonitorState();
    pulseState.energyResets = energyResets;
}

std::int64_t WebSensorState::currentTimestampLocked()
{
    const auto now = std::chrono::steady_clock::now();
    powerUpIfDueLocked(now);
    const std::int64_t elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - start).count();
    // Integer division floors to whole periods, so the stamp changes only once per period and
    // never runs backwards while the anchor holds.
    return anchorTimestamp + (elapsed - anchorElapsedMs) / refresh * refresh;
}

double WebSensorState::secondsAt(std::int64_t timestamp)
{
    // Stamps are milliseconds, so 1500 becomes 1.5 s for the load model.
    return static_cast<double>(timestamp) / 1000.0;
}

std::string WebSensorState::channelJson(size_t index, std::int64_t timestamp, int values, bool withTimestamp,
                                        bool integerFrequency) const
{
    const RfLoadModel& load = models[index];
    const double t = secondsAt(timestamp);
    std::vector<HarmonicReading> readings;
    for (int h = 0; h < values; ++h)
        readings.push_back(load.harmonicAt(h, t));
    // Builds one array per reading member, so each voltage, current and phase array holds `values`
    // entries.
    const auto field = [&](double HarmonicReading::*member) {
        std::vector<double> column;
        for (const HarmonicReading& r : readings)
            column.push_back(r.*member);
        return array(column, number);
    };
    std::string json = "{";
    // The Data format carries the stamp in each channel and omits power. The Data3 formats instead
    // add power and print the frequency truncated to an integer.
    if (withTimestamp)
        json += "\"timestamp\":" + std::to_string(timestamp) + ",";
    const double frequency = options.frequenciesHz[index];
    json += "\"frequency\":" +
            (integerFrequency ? std::to_string(static_cast<long long>(frequency)) : number(frequency));
    if (!withTimestamp)
        json += ",\"power\":" + number(load.powerAt(t));
    json += ",\"voltage\":" + field(&HarmonicReading::voltage) +
            ",\"current\":" + field(&HarmonicReading::current) +
            ",\"phase_V\":" + field(&HarmonicReading::voltagePhase) +
            ",\"phase\":" + field(&HarmonicReading::currentPhase);
    return json + "}";
}

WebSensorState::Sample WebSensorState::sample(SampleFormat format, bool repeatTimestamps, bool longArrays)
{
    std::unique_lock<std::mutex> guard(mutex);
    std::int64_t timestamp = currentTimestampLocked();
    // The first stamp ever handed out is kept. With repeatTimestamps, every sample reports that
    // stamp.
    if (firstTimestamp < 0)
        firstTimestamp = timestamp;
    if (repeatTimestamps)
        timestamp = firstTimestamp;
    // Copies are taken under the lock, so the JSON below is built without holding it.
    const std::vector<int> harmonicsSent = selected;
    const TriggerState trig = triggerState;
    guard.unlock();

    // Scaled so that 8192 is 100 %: 50 % gives 4096, and fractions are truncated.
    const int peak = static_cast<int>(options.peakPercent * 8192.0 / 100.0);
    const double pulseOnUs = options.pulse.isPulsed() ? options.pulse.onTimeMicroseconds : 0.0;
    // With longArrays, every channel gets 20 values whatever its selection.
    const auto valuesFor = [&](size_t i) { return longArrays ? 20 : harmonicsSent[i]; };

    Sample out;
    out.timestamp = timestamp;
    if (format == SampleFormat::Data) {
        std::string json = "[";
        for (size_t i = 0; i < models.size(); ++i) {
            std::string channel = channelJson(i, timestamp, valuesFor(i), true, false);
            // Removes the closing brace so that delay and peak are appended inside the channel
            // object.
            channel.pop_back();
            channel +=
                ",\"delay\":" + std::to_string(trig.triggerDelay) + ",\"peak\":" + std::to_string(peak) + "}";
            json += (i ? "," : "") + channel;
        }
        out.json = json + "]";
        return out;
    }
    std::string json = "{\"timestamp\":" + std::to_string(timestamp) + ",\"peak\":" + std::to_string(peak) +
                       ",\"delay\":" + std::to_string(trig.triggerDelay) +
                       ",\"pulse_on_time_us\":" + number(pulseOnUs) +
                       ",\"pulse_period_us\":" + number(options.pulse.periodMicroseconds);
    // Only Data3 adds accumulations; Data3Short is otherwise identical.
    if (format == SampleFormat::Data3)
        json += ",\"accumulations\":" + std::to_string(trig.accumulations);
    json += ",\"channel\":[";
    for (size_t i = 0; i < models.size(); ++i)
        json += (i ? "," : "") + channelJson(i, timestamp, valuesFor(i), false, true);
    out.json = json + "]}";
    return out;
}

void WebSensorState::forceSelection(const std::vector<int>& harmonics)
{
    std::lock_guard<std::mutex> guard(mutex);
    // Unlike applyConfig, no clamp is applied here; entries beyond the channel count are ignored.
    for (size_t i = 0; i < selected.size() && i < harmonics.size(); ++i)
        selected[i] = harmonics[i];
}

void WebSensorState::jumpTimestamps(std::int64_t milliseconds)
{
    std::lock_guard<std::mutex> guard(mutex);
    // Shifting the anchor raises every later stamp by the same amount without touching the period.
    anchorTimestamp += milliseconds;
}

void WebSensorState::restartClock(std::chrono::steady_clock::time_point at)
{
    std::lock_guard<std::mutex> guard(mutex);
    // Only records the moment; it takes effect at the next stamp read or powerUpIfDue call. A
    // second call replaces a pending one.
    restartAt = at;
}

int WebSensorState::refreshMs() const
{
    std::lock_guard<std::mutex> guard(mutex);
    return refresh;
}

std::vector<int> WebSensorState::selectedHarmonics() const
{
    std::lock_guard<std::mutex> guard(mutex);
    return selected;
}

std::string WebSensorState::signalLock() const
{
    std::lock_guard<std::mutex> guard(mutex);
    return lock;
}

TriggerState WebSensorState::trigger() const
{
    std::lock_guard<std::mutex> guard(mutex);
    return triggerState;
}

PulseMonitorState WebSensorState::pulseMonitor() const
{
    std::lock_guard<std::mutex> guard(mutex);
    return pulseState;
}

RfLoadModel WebSensorState::model(size_t index) const
{
    // Returns a copy. at() throws std::out_of_range for an index past the frequency count.
    return models.at(index);
}

} // namespace quvixsim
