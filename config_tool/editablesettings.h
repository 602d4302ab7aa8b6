#pragma once

#include <QString>
#include <QStringList>

class Sensor;

// The settings the window's Network and Boot pages let the user edit, as
// those pages show them: what a send takes from the window. The addresses
// are empty with DHCP chosen, since a send stores none then. Comparing what
// the pages show with what they showed of the sensor tells whether edits
// are waiting to be sent. A plain value; any thread.
struct EditableSettings {
    // As the pages show the record: DHCP when its IP address is 0 or
    // 0xFFFFFFFF, else its four addresses as dotted text.
    static EditableSettings of(const Sensor& record);

    // Each setting changed in edited from shown keeps its edit; every other
    // one takes its value from now (what the sensor holds now). DHCP and
    // the addresses count as one setting.
    static EditableSettings merged(const EditableSettings& shown, const EditableSettings& edited,
                                   const EditableSettings& now);

    // The names of the settings, as the pages call them, that other holds
    // differently; DHCP stands for the addresses when it differs.
    QStringList differences(const EditableSettings& other) const;

    bool operator==(const EditableSettings& other) const;
    bool operator!=(const EditableSettings& other) const { return !(*this == other); }

    bool httpWatchdog = false;
    bool dhcp = false;
    bool debugInfo = false;
    bool pulseMonitor = false;
    QString ipAddress;
    QString netMask;
    QString gateway;
    QString dnsServer;
    QString frequencyIndex;
    QString harmonics;
};
