// The exported functions: each checks its handle, then reads stored values,
// stores settings for the worker, or takes one sample from the queue.

#include "web_dll/quvixwebapi.h"

#include "web_dll/connectiontable.h"
#include "web_dll/firmwareinfo.h"
#include "web_dll/quvixwebsensor.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <mutex>

namespace {

using Access = ConnectionTable::Access;
constexpr int badHandle = ConnectionTable::BadHandle;
constexpr std::int64_t ticksPerTimestamp = 24000; // the 24 MHz clock per millisecond

Access connection(int handle)
{
    return ConnectionTable::instance().access(handle);
}

// Runs `read` on the connection's state under its lock, or gives -4.
template <typename Read>
auto withState(int handle, Read read) -> decltype(read(std::declval<quvixWebSensor&>()))
{
    // Held until the function returns, so the sensor outlives read even when another thread closes
    // the handle meanwhile.
    const Access sensor = connection(handle);
    if (!sensor)
        return badHandle;
    // The worker parses replies into state under this same lock, so read never sees a half-written
    // reply.
    std::lock_guard<std::mutex> guard(sensor->lock);
    return read(*sensor);
}

// The length is at most N - 1 and no NUL is written, so callers rely on the return value; with
// text null only the length comes back.
template <size_t N> int copyStoredText(int handle, char* text, char (SensorIdentity::*field)[N])
{
    return withState(handle, [&](quvixWebSensor& s) {
        const char* stored = s.state.reported.*field;
        const int length = static_cast<int>(strnlen(stored, N - 1));
        if (text)
            std::memcpy(text, stored, static_cast<size_t>(length));
        return length;
    });
}

int toInt(std::int64_t value)
{
    // Clamps before narrowing, so an out-of-range value pins to the limit instead of wrapping:
    // 3000000000 gives 2147483647.
    return static_cast<int>(
        std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

template <typename Change> int changeTrigger(int handle, Change change)
{
    // The edit and the mark happen in one lock hold, so the worker never sends half a change; the
    // send comes on its next pass, and 1 only means the change was stored.
    return withState(handle, [&](quvixWebSensor& s) {
        change(s.state.trigger);
        s.markFpga();
        return 1;
    });
}

template <typename Change> int changePulseMonitor(int handle, Change change)
{
    return withState(handle, [&](quvixWebSensor& s) {
        change(s.state.pulseMonitor);
        s.markData3();
        return 1;
    });
}

} // namespace

extern "C" {

int quvixWebOpen(const char* baseUrl)
{
    return ConnectionTable::instance().open(baseUrl);
}

void quvixClose(int handle)
{
    ConnectionTable::instance().close(handle);
}

int quvixWebCancelOpen(const char* baseUrl)
{
    return ConnectionTable::instance().cancelOpen(baseUrl) ? 1 : 0;
}

int quvixIsConnected(int handle)
{
    const Access sensor = connection(handle);
    // isConnected takes the sensor's own lock, and its answer reflects the worker's latest config
    // or data exchange.
    return sensor ? (sensor->isConnected() ? 1 : 0) : badHandle;
}

int quvixGetSerial(int handle, char* text)
{
    return copyStoredText(handle, text, &SensorIdentity::serialNumber);
}

int quvixGetDeviceName(int handle, char* text)
{
    return copyStoredText(handle, text, &SensorIdentity::serialNumber);
}

int quvixGetFirmwareRevision(int handle, char* text)
{
    return copyStoredText(handle, text, &SensorIdentity::firmwareRevision);
}

int quvixGetFPGARevision(int handle, char* text)
{
    return copyStoredText(handle, text, &SensorIdentity::fpgaRevision);
}

int quvixGetModel(int handle)
{
    return withState(handle, [](quvixWebSensor& s) { return static_cast<int>(s.state.model); });
}

int quvixGetVariantInfo(int handle, char* text)
{
    return withState(handle, [&](quvixWebSensor& s) {
        if (text) {
            std::memset(text, 0, 8);
            const char* word = FirmwareInfo::variantWord(s.state.model);
            std::memcpy(text, word, std::strlen(word));
        }
        return 1;
    });
}

int quvixGetCapabilities(int handle, char* text)
{
    return withState(handle, [&](quvixWebSensor& s) {
        if (text) {
            // Zeroes capabilitySize bytes and copies at most one fewer, so the text always ends in
            // a NUL; the caller's buffer must hold capabilitySize bytes.
            std::memset(text, 0, SensorState::capabilitySize);
            std::memcpy(text, s.state.capabilities,
                        strnlen(s.state.capabilities, SensorState::capabilitySize - 1));
        }
        return 1;
    });
}

int quvixGetFirmwareMajor(int handle)
{
    return withState(
        handle, [](quvixWebSensor& s) { return FirmwareInfo::major(s.state.reported.firmwareRevision); });
}

int quvixGetFirmwareMinor(int handle)
{
    return withState(
        handle, [](quvixWebSensor& s) { return FirmwareInfo::minor(s.state.reported.firmwareRevision); });
}

int quvixGetFrequencyCount(int handle)
{
    return withState(handle,
                     [](quvixWebSensor& s) { return static_cast<int>(s.state.reported.frequencyCount); });
}

int quvixGetFrequencyDetails(int handle, int index, double* frequency, int* harmonics)
{
    return withState(handle, [&](quvixWebSensor& s) {
        const SensorIdentity& id = s.state.reported;
        // An index outside the reported list writes 0 and 0 yet still returns 1.
        const bool inRange = index >= 0 && index < id.frequencyCount;
        if (frequency)
            *frequency = inRange ? id.frequencies[index] : 0.0;
        if (harmonics)
            *harmonics = inRange ? id.harmonics[index] : 0;
        return 1;
    });
}

double quvixGetDelayResolution(int handle)
{
    const Access sensor = connection(handle);
    if (!sensor)
        return -4.0;
    std::lock_guard<std::mutex> guard(sensor->lock);
    const SensorIdentity& id = sensor->state.reported;
    // A clock rate the sensor reported takes precedence; only without one does the firmware major
    // version choose a fixed rate.
    if (id.delayClock > 0)
        return 1.0 / id.delayClock;
    const int major = FirmwareInfo::major(id.firmwareRevision);
    if (major > 4)
        return 1.0 / 34764706.0;
    if (major == 4)
        return 1.0 / 37588235.0;
    return 1.0 / 37818181.0;
}

int quvixHasLowSignalMode(int handle)
{
    return connection(handle) ? 0 : badHandle;
}

int quvixGetDataHR(int handle, double* values, int* count, int* timeDelta, double* peakPercent, int* delay,
                   int* remaining)
{
    const Access sensor = connection(handle);
    if (!sensor)
        return badHandle;
    std::int64_t delta = 0;
    // May block for a sample up to deliveryWaitMs, a few report periods and never over 1 s; the
    // Access keeps the sensor alive throughout.
    const int result = sensor->deliver(values, count, &delta, peakPercent, delay, remaining);
    // 5 ms gives 120000 ticks; INT_MAX / 24000 is 89478, so a step of 89479 ms or more yields
    // INT_MAX instead of an overflowed product.
    if (result > 0 && timeDelta) {
        // Saturates: a gap too long for the tick count is never read as a step back.
        *timeDelta = delta > std::numeric_limits<int>::max() / ticksPerTimestamp
                         ? std::numeric_limits<int>::max()
                         : toInt(delta * ticksPerTimestamp);
    }
    return result;
}

int quvixGetData(int handle, double* values, int* count, int* timeDelta, double* peakPercent, int* delay,
                 int* lastFlag)
{
    const Access sensor = connection(handle);
    if (!sensor)
        return badHandle;
    std::int64_t delta = 0;
    // remaining is always requested here, whatever the caller passed, because lastFlag is derived
    // from it.
    int remaining = 0;
    const int result = sensor->deliver(values, count, &delta, peakPercent, delay, &remaining);
    if (result > 0) {
        if (timeDelta)
            *timeDelta = toInt(delta);
        // Only a written sample sets lastFlag: on a timeout *count is 0 and lastFlag keeps its old
        // value; 1 means no other sample was queued behind this one.
        if (count && *count != 0 && lastFlag)
            *lastFlag = remaining == 0 ? 1 : 0;
    }
    return result;
}

int quvixSetReportRate(int handle, int milliseconds)
{
    return withState(handle, [&](quvixWebSensor& s) {
        // Stored without a range check; the worker posts it with the next config exchange, and
        // pacing uses the reported rate clamped to 10 to 5000 ms, not this value directly.
        s.state.requested.refreshRate = milliseconds;
        s.markConfig();
        return 1;
    });
}

int quvixLockOnChannel2(int handle, int mode)
{
    return withState(handle, [&](quvixWebSensor& s) {
        char* lock = s.state.requested.signalLock;
        std::memset(lock, 0, SensorIdentity::textSize);
        // Mode 0 selects V, 1 selects I, and any other value auto.
        std::strcpy(lock, mode == 0 ? "V" : mode == 1 ? "I" : "auto");
        s.markConfig();
        return 1;
    });
}

int quvixDisableParameters(int handle)
{
    return withState(handle, [](quvixWebSensor& s) {
        // Clamped so a reported count beyond the array cannot write past selectedHarmonics; like
        // EnableParameters it marks nothing, so the change waits for quvixParameterReload.
        const int count =
            std::clamp(static_cast<int>(s.state.reported.frequencyCount), 0, SensorIdentity::maxFrequencies);
        for (int i = 0; i < count; ++i)
            s.state.requested.selectedHarmonics[i] = 0;
        return 1;
    });
}

int quvixEnableParameters(int handle, int index, int harmonics)
{
    return withState(handle, [&](quvixWebSensor& s) {
        // An index outside the array returns 0 rather than an error code, and nothing is stored.
        if (index < 0 || index >= SensorIdentity::maxFrequencies)
            return 0;
        s.state.requested.selectedHarmonics[index] = harmonics;
        return 1;
    });
}

int quvixParameterReload(int handle)
{
    return withState(handle, [](quvixWebSensor& s) {
        // Sends the whole requested block; when the harmonic selection differs from the current
        // layout, the worker clears the queued samples once the send succeeds.
        s.markConfig();
        return 1;
    });
}

int quvixConfigureFPGA(int handle, int externalTrigger, int accumulations, double levelPercent, int delay,
                       int holdoff)
{
    const Access sensor = connection(handle);
    if (!sensor)
        return badHandle;
    // configureFPGA locks the sensor itself; it scales levelPercent to the 8192 full scale, so 50
    // gives 4096, and turns pulse mode on when holdoff is nonzero.
    return sensor->configureFPGA(externalTrigger, accumulations, levelPercent, delay, holdoff);
}

int quvixUseExternalTrigger(int handle, int on)
{
    return changeTrigger(handle, [&](TriggerSettings& t) {
        t.External_trigger = on != 0 ? 1 : 0;
        t.pulse = false;
    });
}

int quvixSetTriggerValue(int handle, int level)
{
    return changeTrigger(handle, [&](TriggerSettings& t) {
        t.Trigger_Level = level;
        t.pulse = false;
    });
}

int quvixSetTriggerDelay(int handle, int delay)
{
    return changeTrigger(handle, [&](TriggerSettings& t) {
        t.Trigger_Delay = delay;
        // Only a delay change can set pulse, and only with a holdoff already stored; every other
        // setter clears it, so the worker then posts to the plain fpga path.
        t.pulse = t.Trigger_Holdoff != 0;
    });
}

int quvixSetTriggerHoldoff(int handle, int holdoff)
{
    return changeTrigger(handle, [&](TriggerSettings& t) {
        t.Trigger_Holdoff = holdoff;
        t.pulse = false;
    });
}

int quvixSetNumberOfAccumulations(int handle, int accumulations)
{
    return changeTrigger(handle, [&](TriggerSettings& t) {
        t.Accumulations = accumulations;
        t.pulse = false;
    });
}

int quvixEnablePulseMode(int handle, int on)
{
    // on is stored as given, not reduced to 0 or 1 as quvixUseExternalTrigger does.
    return changePulseMonitor(handle, [&](PulseMonitorSettings& p) { p.monitorPulse = on; });
}

int quvixSetPMMConfig(int handle, double thresholdPercent, int trim)
{
    return changePulseMonitor(handle, [&](PulseMonitorSettings& p) {
        p.thresholdPercent = thresholdPercent;
        p.trim = trim;
        // thresholdSet is a one-shot request: the worker keeps it pending until a data3 post gets
        // through.
        p.thresholdSet = true;
    });
}

int quvixResetEnergy(int handle)
{
    // If the post fails, the worker ORs this request back in, so the reset is still sent on the
    // next pass.
    return changePulseMonitor(handle, [](PulseMonitorSettings& p) { p.resetEnergyRequested = true; });
}

int quvixGetParameterDetails(int handle, int, char*, int*)
{
    // A live handle gets NotOffered (-6) and a dead one -4, so callers can tell the two apart; the
    // other arguments are never read.
    return connection(handle) ? ConnectionTable::NotOffered : badHandle;
}

int quvixGetNumberOfParameters(int handle)
{
    return connection(handle) ? ConnectionTable::NotOffered : badHandle;
}

int quvixSetNormalMode(int handle)
{
    return connection(handle) ? ConnectionTable::NotOffered : badHandle;
}

int quvixSetLowSignalMode(int handle)
{
    return connection(handle) ? ConnectionTable::NotOffered : badHandle;
}

} // extern "C"
