/*
 * Holds the mutable state of one configured sensor behind one mutex: plug flag, fault,
 * per-frequency loads, call counters and a read hold. Attachment is worked out again on every
 * isAttached call, the only place the plug generation advances; devices compare against it to stay
 * dead after a pull. The read hold is a timed gate: holdReads sets a limit and wakes waiters, and
 * passReadHold blocks a reader until the limit passes or the hold is let go.
 */
#include "sim/quvix3/simusbsensor.h"

#include <algorithm>
#include <chrono>

#include <sys/stat.h>

namespace quvixsim {

namespace {
bool fileExists(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}
} // namespace

SimUsbSensor::SimUsbSensor(SimUsbSensorConfig config)
    : m_config(std::move(config))
    , m_plugged(m_config.attached)
    , m_fault(m_config.fault)
{
    for (const SimFrequency& frequency : m_config.frequencies)
        m_loads.push_back(frequency.load);
}

bool SimUsbSensor::isAttached()
{
    // The presence file is checked before taking the lock, so the filesystem call stays outside
    // it.
    const bool present = m_config.presenceFile.empty() || fileExists(m_config.presenceFile);
    std::lock_guard<std::mutex> lock(m_mutex);
    const bool attached = m_plugged && present;
    // The generation moves only on a change from seen-attached to detached, so repeated calls
    // while pulled count once.
    if (!attached && m_seenAttached)
        ++m_plugGeneration;
    m_seenAttached = attached;
    return attached;
}

void SimUsbSensor::setAttached(bool attached)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_plugged = attached;
    }
    // Re-evaluates at once, so an unplug moves the generation without waiting for the next poll.
    isAttached();
}

UsbFault SimUsbSensor::fault() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_fault;
}

void SimUsbSensor::setFault(UsbFault fault)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_fault = fault;
}

RfLoadSettings SimUsbSensor::load(int frequencyIndex) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // at() throws std::out_of_range for a bad index.
    return m_loads.at(static_cast<std::size_t>(frequencyIndex));
}

bool SimUsbSensor::setLoad(int frequencyIndex, double resistance, double reactance)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (frequencyIndex < 0 || frequencyIndex >= static_cast<int>(m_loads.size()))
        return false;
    m_loads[static_cast<std::size_t>(frequencyIndex)].resistance = resistance;
    m_loads[static_cast<std::size_t>(frequencyIndex)].reactance = reactance;
    return true;
}

void SimUsbSensor::countCall(const char* entryPoint)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_callCounts[entryPoint];
}

int SimUsbSensor::callCount(const std::string& entryPoint) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_callCounts.find(entryPoint);
    return found == m_callCounts.end() ? 0 : found->second;
}

void SimUsbSensor::holdReads(int limitMs)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A negative limit clamps to 0, which releases the hold.
        m_readHoldMs = std::max(0, limitMs);
    }
    m_readHoldChanged.notify_all();
}

int SimUsbSensor::readsHeld() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_readsWaiting;
}

void SimUsbSensor::passReadHold()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_readHoldMs == 0)
        return;
    ++m_readsWaiting;
    // Waits at most the limit read on entry. holdReads(0) wakes it early through the predicate,
    // and a later non-zero limit does not extend this wait.
    m_readHoldChanged.wait_for(lock, std::chrono::milliseconds(m_readHoldMs),
                               [this] { return m_readHoldMs == 0; });
    --m_readsWaiting;
}

} // namespace quvixsim
