/*
 * Simulates one open handle on a sensor. Setters store trigger, rate and harmonic choices under
 * one mutex, and read() turns the resulting schedule into timed samples. Every setter that can
 * change the sample period calls rescheduleLocked, which takes the period from the report rate or,
 * when triggered on a pulsed sensor, from accumulations times the pulse period. read checks the
 * sensor for liveness and faults, then under the lock emits the sample due at m_nextDue through
 * writeSampleLocked. Harmonics go live in two steps: enableParameters records a request, and
 * reloadParameters checks all requests and copies them together.
 */
#include "sim/quvix3/simusbdevice.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <thread>

namespace quvixsim {

namespace {
// Depth of the bounded device queue. A reader more than this many periods late has its older
// samples skipped, so remaining reports at most 64.
constexpr int maxQueuedSamples = 64;
// Unit of timeStampDelta: a 2 ms gap between samples reports as 48000 ticks.
constexpr double ticksPerSecond = 24000000.0;
// Amplitude passed to the load model when the trigger delay falls outside the pulse's on time.
constexpr double pulseOffAmplitude = 0.02;
} // namespace

// The plug generation is captured now, so this device stays dead once the sensor is seen pulled,
// even after it returns.
SimUsbDevice::SimUsbDevice(std::shared_ptr<SimUsbSensor> sensor, Clock::time_point epoch)
    : m_sensor(std::move(sensor))
    , m_epoch(epoch)
    , m_plugGeneration(m_sensor->plugGeneration())
    , m_pulseMonitorMode(m_sensor->identity().pulseMonitor ? 1 : 0)
{
    const std::size_t frequencyCount = m_sensor->identity().frequencies.size();
    m_requestedHarmonics.assign(frequencyCount, 0);
    m_selectedHarmonics.assign(frequencyCount, 0);
    // Only the first frequency starts selected, with one harmonic; min keeps it at 0 when that
    // frequency allows none.
    if (frequencyCount > 0)
        m_selectedHarmonics[0] = std::min(1, m_sensor->identity().frequencies[0].harmonics);
    // The period must be set before m_nextDue. The first sample is due one period after creation,
    // not at once.
    m_period = samplePeriodLocked();
    m_nextDue = Clock::now() + m_period;
}

bool SimUsbDevice::isAlive() const
{
    // A pull is noticed only if some isAttached call ran while it lasted, because only that call
    // moves the generation. read calls this on each pass of its wait, which sleeps at most 1 ms.
    return m_sensor->isAttached() && m_sensor->plugGeneration() == m_plugGeneration;
}

void SimUsbDevice::setReportRate(int milliseconds)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_reportRate = milliseconds;
    // The report rate sets the period unless the device is triggered on a pulsed sensor.
    rescheduleLocked();
}

void SimUsbDevice::useExternalTrigger(bool on)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_externalTrigger = on;
    rescheduleLocked();
}

void SimUsbDevice::setTriggerDelay(int steps)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Delay only picks which part of the pulse is sampled (see amplitudeLocked), so the period is
    // unchanged.
    m_triggerDelay = steps;
}

void SimUsbDevice::setTriggerHoldoff(int steps)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_triggerHoldoff = steps;
    // A non-zero holdoff switches to triggered mode, which can change the period.
    rescheduleLocked();
}

void SimUsbDevice::setTriggerValue(int level)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_triggerValue = level;
}

void SimUsbDevice::setAccumulations(int count)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_accumulations = count;
    rescheduleLocked();
}

void SimUsbDevice::lockOnChannel2(int mode)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lockOnChannel2 = mode;
}

void SimUsbDevice::setPulseMonitorMode(int mode)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pulseMonitorMode = mode;
}

int SimUsbDevice::pulseMonitorMode() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_pulseMonitorMode;
}

void SimUsbDevice::setLowSignalMode(bool on)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lowSignalMode = on;
}

void SimUsbDevice::setPmmConfig(double thresholdPercent, int trim)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pmmThreshold = thresholdPercent;
    m_pmmTrim = trim;
}

void SimUsbDevice::configureFpga(bool externalTrigger, int accumulations, int delay, int holdoff)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_externalTrigger = externalTrigger;
    m_accumulations = accumulations;
    m_triggerDelay = delay;
    m_triggerHoldoff = holdoff;
    // All four values are stored before one reschedule, so no period from a partial setting is
    // ever scheduled.
    rescheduleLocked();
}

void SimUsbDevice::disableParameters()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Only requests are cleared; the selected harmonics keep streaming until reloadParameters
    // copies the zeros over.
    std::fill(m_requestedHarmonics.begin(), m_requestedHarmonics.end(), 0);
}

bool SimUsbDevice::enableParameters(int frequencyIndex, int harmonics)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (frequencyIndex < 0 || frequencyIndex >= static_cast<int>(m_requestedHarmonics.size()))
        return false;
    m_requestedHarmonics[static_cast<std::size_t>(frequencyIndex)] = harmonics;
    return true;
}

// All or nothing: one out-of-range request leaves the whole selection unchanged, and the requests
// stay pending for a corrected retry. Indexing frequencies by i relies on the constructor sizing
// both vectors from frequencies.
bool SimUsbDevice::reloadParameters()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto& frequencies = m_sensor->identity().frequencies;
    for (std::size_t i = 0; i < m_requestedHarmonics.size(); ++i) {
        if (m_requestedHarmonics[i] < 0 || m_requestedHarmonics[i] > frequencies[i].harmonics)
            return false;
    }
    m_selectedHarmonics = m_requestedHarmonics;
    return true;
}

int SimUsbDevice::sampleLength() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Mirrors writeSampleLocked: two pulse values, plus for each selected frequency its hz and
    // power and four values per harmonic. Example: harmonics {1, 3} give 2 + 6 + 14 = 22.
    int length = 2;
    for (int harmonics : m_selectedHarmonics) {
        if (harmonics > 0)
            length += 2 + 4 * harmonics;
    }
    return length;
}

double SimUsbDevice::setting(const std::string& name) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const std::string selectedPrefix = "selectedHarmonics";
    // Names such as selectedHarmonics1 index the selection. A bare prefix parses as index 0, and
    // an index past the end gives NaN.
    if (name.compare(0, selectedPrefix.size(), selectedPrefix) == 0) {
        const std::size_t index = std::strtoul(name.c_str() + selectedPrefix.size(), nullptr, 10);
        return index < m_selectedHarmonics.size() ? m_selectedHarmonics[index]
                                                  : std::numeric_limits<double>::quiet_NaN();
    }
    const std::pair<const char*, double> settings[] = {
        {"reportRate", m_reportRate},
        {"externalTrigger", m_externalTrigger ? 1 : 0},
        {"triggerDelay", m_triggerDelay},
        {"triggerHoldoff", m_triggerHoldoff},
        {"triggerValue", m_triggerValue},
        {"accumulations", m_accumulations},
        {"lockOnChannel2", m_lockOnChannel2},
        {"pulseMonitorMode", m_pulseMonitorMode},
        {"lowSignalMode", m_lowSignalMode},
        {"pmmThreshold", m_pmmThreshold},
        {"pmmTrim", m_pmmTrim},
    };
    for (const auto& [key, value] : settings) {
        if (name == key)
            return value;
    }
    return std::numeric_limits<double>::quiet_NaN();
}

bool SimUsbDevice::isTriggeredLocked() const
{
    // Any holdoff counts as triggered, as does the external trigger.
    return m_externalTrigger || m_triggerHoldoff != 0;
}

SimUsbDevice::Clock::duration SimUsbDevice::samplePeriodLocked() const
{
    const PulseTiming& pulse = m_sensor->identity().pulse;
    double milliseconds = m_reportRate;
    if (isTriggeredLocked() && pulse.isPulsed())
        milliseconds = std::max(1, m_accumulations) * pulse.periodMicroseconds / 1000.0;
    // Anything under 1 ms is raised to 1 ms, which also keeps the divisions by m_period in read
    // away from a zero period.
    milliseconds = std::max(1.0, milliseconds);
    return std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double, std::milli>(milliseconds));
}

void SimUsbDevice::rescheduleLocked()
{
    const Clock::duration period = samplePeriodLocked();
    // An unchanged period keeps the current due time, so sending the same settings again does not
    // shift the sample stream.
    if (period == m_period)
        return;
    m_period = period;
    // The next sample is one new period after the last one delivered, or after now if none was. A
    // due time already past makes the next read deliver at once.
    m_nextDue = (m_hasLastSample ? m_lastSample : Clock::now()) + m_period;
}

double SimUsbDevice::amplitudeLocked() const
{
    const PulseTiming& pulse = m_sensor->identity().pulse;
    if (!isTriggeredLocked() || !pulse.isPulsed())
        return 1.0;
    // Example: 1000 steps at a resolution of 1/34764706 s is about 28.8 us into the pulse.
    const double delayMicroseconds = m_triggerDelay * m_sensor->identity().delayResolution * 1e6;
    return pulse.isOnAt(delayMicroseconds) ? 1.0 : pulseOffAmplitude;
}

// Returns the full length even when it exceeds capacity and writes only what fits, so the caller
// can tell the sample did not fit.
int SimUsbDevice::writeSampleLocked(double* values, int capacity, double seconds) const
{
    const auto& frequencies = m_sensor->identity().frequencies;
    const double amplitude = amplitudeLocked();
    int length = 0;
    auto put = [&](double value) {
        if (length < capacity)
            values[length] = value;
        ++length;
    };
    for (std::size_t i = 0; i < frequencies.size(); ++i) {
        const int harmonics = m_selectedHarmonics[i];
        if (harmonics <= 0)
            continue;
        // The load is copied from the sensor for each sample, so setLoad takes effect on the next
        // sample.
        const RfLoadModel load(m_sensor->load(static_cast<int>(i)));
        put(frequencies[i].hz);
        put(load.powerAt(seconds, amplitude));
        for (int h = 0; h < harmonics; ++h) {
            const HarmonicReading reading = load.harmonicAt(h, seconds, amplitude);
            put(reading.voltage);
            put(reading.voltagePhase);
            put(reading.current);
            put(reading.currentPhase);
        }
    }
    const PulseTiming& pulse = m_sensor->identity().pulse;
    // The pulse figures are zero unless pulse monitor mode is on and the sensor is pulsed.
    const bool reportPulse = m_pulseMonitorMode != 0 && pulse.isPulsed();
    put(reportPulse ? pulse.periodMicroseconds : 0.0);
    put(reportPulse ? pulse.onTimeMicroseconds : 0.0);
    return length;
}

// Returns 0 for a dead device or a read failure, and 1 otherwise. When time runs out with no
// sample due, it returns 1 without writing to out.
int SimUsbDevice::read(const SampleRead& out, std::chrono::milliseconds maxWait)
{
    const Clock::time_point giveUp = Clock::now() + maxWait;
    for (;;) {
        // Checked on each pass outside the lock, so a pull during the wait ends the read with 0.
        if (!isAlive())
            return 0;
        const UsbFault fault = m_sensor->fault();
        if (fault == UsbFault::ReadFail)
            return 0;
        std::unique_lock<std::mutex> lock(m_mutex);
        const Clock::time_point now = Clock::now();
        if (now >= m_nextDue) {
            // A reader that fell far behind loses the oldest samples, as a
            // device queue of bounded depth would.
            if (now - m_nextDue > maxQueuedSamples * m_period)
                m_nextDue += ((now - m_nextDue) / m_period - maxQueuedSamples) * m_period;
            const Clock::time_point sampleTime = m_nextDue;
            const int capacity = *out.count;
            // Time counts from the epoch given at construction; the registry gives every device
            // the same epoch, so all handles share one waveform timeline.
            const double seconds = std::chrono::duration<double>(sampleTime - m_epoch).count();
            const int length = writeSampleLocked(out.values, capacity, seconds);
            if (length > capacity) {
                // Never written past the caller's buffer: the sample is lost.
                *out.count = 0;
            } else {
                *out.count = length;
                *out.timeStampDelta =
                    m_hasLastSample ? static_cast<int>(std::llround(
                                          std::chrono::duration<double>(sampleTime - m_lastSample).count() *
                                          ticksPerSecond))
                                    : 0;
                *out.peak = length > 2 ? std::min(100.0, out.values[2] / 2.0) : 0.0;
                *out.delay = m_triggerDelay;
                *out.remaining = static_cast<int>((now - m_nextDue) / m_period);
            }
            // A sample lost to a small buffer still advances the schedule, so the stream drops
            // samples rather than stalling.
            m_lastSample = sampleTime;
            m_hasLastSample = true;
            m_nextDue += m_period;
            lock.unlock();
            // Faults are applied after unlocking, to the caller's copy, and only to delivered
            // samples. The sample is counted before a fault alters it.
            if (*out.count > 0) {
                m_sensor->countSample();
                switch (fault) {
                case UsbFault::NanValues:
                    out.values[*out.count > 2 ? 2 : 0] = std::numeric_limits<double>::quiet_NaN();
                    break;
                case UsbFault::ShortCount:
                    --*out.count;
                    break;
                case UsbFault::OverCount:
                    *out.count = capacity + 1;
                    break;
                case UsbFault::NoRemaining:
                    *out.remaining = 100;
                    break;
                default:
                    break;
                }
            }
            return 1;
        }
        // The due time is copied under the lock so the sleep uses a consistent value.
        const Clock::time_point due = m_nextDue;
        lock.unlock();
        // Checked after the due test, so a sample already due is delivered even when maxWait is
        // zero.
        if (now >= giveUp)
            return 1;
        // Short steps, so a pulled cable is noticed at once.
        std::this_thread::sleep_until(std::min({due, giveUp, now + std::chrono::milliseconds(1)}));
    }
}

} // namespace quvixsim
