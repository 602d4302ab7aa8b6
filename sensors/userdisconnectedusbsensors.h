#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

// The USB sensors the user disconnected while they stay plugged in. The
// driver hands out every plugged-in sensor that has no open handle, so each
// one is kept out by holding the handle the driver hands out for it next:
// then the poll no longer reopens it, and a dead held handle tells that the
// sensor was unplugged, which ends its disconnection (plugged in again, it
// connects as any arriving sensor). Used by the sensor handler on the GUI
// thread only; owns the handles it holds and closes them.
class UserDisconnectedUsbSensors
{
public:
    UserDisconnectedUsbSensors() = default;
    UserDisconnectedUsbSensors(const UserDisconnectedUsbSensors&) = delete;
    UserDisconnectedUsbSensors& operator=(const UserDisconnectedUsbSensors&) = delete;
    ~UserDisconnectedUsbSensors();

    void add(const QString& serial);
    bool contains(const QString& serial) const { return m_handles.contains(serial); }
    QStringList serials() const { return m_handles.keys(); }
    // Keeps the handle the driver handed out for a sensor of the list.
    void hold(const QString& serial, int handle);
    // Takes the sensor off the list; gives its held handle, 0 when none.
    int take(const QString& serial);
    // Drops every sensor that is unplugged: a held handle that no longer
    // reads a serial (closed here), and, when the driver had no plugged-in
    // sensor to hand out, every one not held yet. True when any was dropped.
    bool dropUnplugged(bool driverHandedOutNone);
    // Closes every held handle (the end of the program).
    void closeAll();

private:
    static bool isAlive(int handle);

    // Serial to the held handle, 0 until the driver handed one out.
    QMap<QString, int> m_handles;
};
