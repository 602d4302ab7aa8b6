/*
 * Builds the process-wide sensor list and hands out numbered device handles over it. The
 * configuration is read once, at the registry's first use, through startupConfiguration. configure
 * replaces every sensor and drops every open device and handle record. open, close and the lookups
 * work on the maps under one mutex. device() checks liveness only after releasing that mutex.
 */
#include "sim/quvix3/simusbregistry.h"

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <fstream>
#include <sstream>

namespace quvixsim {

namespace {

std::optional<std::string> readFile(const std::string& path)
{
    std::ifstream in(path);
    if (!in)
        return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// dladdr on a function of this library yields the loaded shared object's path, so the file is
// sought next to the library, not in the working directory. A path without a slash gives
// ./quvix3-sim.conf.
std::string configBesideLibrary()
{
    Dl_info info;
    if (dladdr(reinterpret_cast<void*>(&startupConfiguration), &info) == 0 || !info.dli_fname)
        return {};
    const std::string library = info.dli_fname;
    const auto slash = library.rfind('/');
    return (slash == std::string::npos ? std::string(".") : library.substr(0, slash)) + "/quvix3-sim.conf";
}

} // namespace

std::vector<SimUsbSensorConfig> startupConfiguration()
{
    const char* named = std::getenv("QUVIX3_SIM_CONFIG");
    // An empty variable counts as unset.
    const std::string path = named && *named ? std::string(named) : configBesideLibrary();
    const std::optional<std::string> text = path.empty() ? std::nullopt : readFile(path);
    if (!text) {
        if (named && *named)
            std::fprintf(stderr, "quvix3 simulator: cannot read %s; no sensors attached\n", named);
        // An unreadable named file gives no sensors, while a missing file beside the library gives
        // the default sensor.
        return named && *named ? std::vector<SimUsbSensorConfig>{} : SimUsbConfig::defaultSensors();
    }
    std::string error;
    auto sensors = SimUsbConfig::parse(*text, error);
    if (!sensors) {
        std::fprintf(stderr, "quvix3 simulator: %s: %s; no sensors attached\n", path.c_str(), error.c_str());
        // A parse error also gives no sensors, never the default.
        return {};
    }
    return *sensors;
}

SimUsbRegistry& SimUsbRegistry::instance()
{
    static SimUsbRegistry registry;
    return registry;
}

SimUsbRegistry::SimUsbRegistry()
    : m_epoch(SimUsbDevice::Clock::now())
{
    configure(startupConfiguration());
}

void SimUsbRegistry::configure(std::vector<SimUsbSensorConfig> sensors)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Dropping the handle records stops close on older handles from counting calls. m_nextHandle
    // is not reset, so old numbers are never reissued.
    m_devices.clear();
    m_handleSensors.clear();
    m_sensors.clear();
    for (SimUsbSensorConfig& config : sensors)
        m_sensors.push_back(std::make_shared<SimUsbSensor>(std::move(config)));
}

int SimUsbRegistry::open()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto& sensor : m_sensors) {
        if (!sensor->isAttached())
            continue;
        // A sensor counts as taken only while its device is alive. After an unplug it can be
        // opened again under a new handle, while the dead handle stays in m_devices until closed.
        bool alreadyOpen = false;
        for (const auto& entry : m_devices)
            alreadyOpen = alreadyOpen || (&entry.second->sensor() == sensor.get() && entry.second->isAlive());
        if (alreadyOpen)
            continue;
        const int handle = m_nextHandle++;
        m_devices[handle] = std::make_shared<SimUsbDevice>(sensor, m_epoch);
        m_handleSensors[handle] = sensor;
        sensor->countCall("quvixOpen");
        return handle;
    }
    return 0;
}

void SimUsbRegistry::close(int handle)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto owner = m_handleSensors.find(handle);
    if (owner != m_handleSensors.end())
        owner->second->countCall("quvixClose");
    // Erasing an unknown handle does nothing.
    m_devices.erase(handle);
}

std::shared_ptr<SimUsbDevice> SimUsbRegistry::device(int handle)
{
    std::shared_ptr<SimUsbDevice> found;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto entry = m_devices.find(handle);
        if (entry == m_devices.end())
            return nullptr;
        found = entry->second;
    }
    // The liveness check runs after the registry lock is released.
    return found->isAlive() ? found : nullptr;
}

std::shared_ptr<SimUsbSensor> SimUsbRegistry::sensor(const std::string& serial)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto& sensor : m_sensors) {
        if (sensor->identity().serial == serial)
            return sensor;
    }
    return nullptr;
}

std::shared_ptr<SimUsbDevice> SimUsbRegistry::openDeviceOf(const std::string& serial)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::shared_ptr<SimUsbDevice> latest;
    // std::map iterates in handle order, so the newest handle for the serial wins, whether it is
    // alive or dead.
    for (const auto& entry : m_devices) {
        if (entry.second->sensor().identity().serial == serial)
            latest = entry.second;
    }
    return latest;
}

} // namespace quvixsim
