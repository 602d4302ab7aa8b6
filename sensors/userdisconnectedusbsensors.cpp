/*
 * Keeps a map from serial to the driver handle held for a sensor the user disconnected, with 0
 * until one is handed out. Calling hold replaces and closes any earlier handle. Calling take gives
 * the handle to the caller without closing it. dropUnplugged and closeAll close whatever they
 * remove. A held handle counts as alive while the driver still reads a serial through it.
 */
#include "sensors/userdisconnectedusbsensors.h"

#include "sensors/sensorlibraries.h"
#include "sensors/usbsensorapi.h"

namespace {

// Room for the longest serial the driver writes, with a spare zero byte.
constexpr int serialBufferSize = 113;

void closeHandle(int handle)
{
    if (handle > 0)
        callOr(usbSensorApi().quvixClose, 0, handle);
}

} // namespace

UserDisconnectedUsbSensors::~UserDisconnectedUsbSensors()
{
    closeAll();
}

void UserDisconnectedUsbSensors::add(const QString& serial)
{
    if (!m_handles.contains(serial))
        m_handles.insert(serial, 0);
}

void UserDisconnectedUsbSensors::hold(const QString& serial, int handle)
{
    closeHandle(m_handles.value(serial));
    m_handles.insert(serial, handle);
}

int UserDisconnectedUsbSensors::take(const QString& serial)
{
    return m_handles.take(serial);
}

bool UserDisconnectedUsbSensors::dropUnplugged(bool driverHandedOutNone)
{
    bool dropped = false;
    for (auto entry = m_handles.begin(); entry != m_handles.end();) {
        const int handle = entry.value();
        // A held handle is probed directly, but an entry without a handle can only be judged
        // unplugged when the caller says the driver had nothing to hand out.
        const bool unplugged = handle > 0 ? !isAlive(handle) : driverHandedOutNone;
        if (!unplugged) {
            ++entry;
            continue;
        }
        closeHandle(handle);
        entry = m_handles.erase(entry);
        dropped = true;
    }
    return dropped;
}

void UserDisconnectedUsbSensors::closeAll()
{
    for (const int handle : qAsConst(m_handles))
        closeHandle(handle);
    m_handles.clear();
}

bool UserDisconnectedUsbSensors::isAlive(int handle)
{
    char serial[serialBufferSize] = {};
    return callOr(usbSensorApi().quvixGetSerial, 0, handle, serial) != 0;
}
