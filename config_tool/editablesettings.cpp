/*
 * Holds the sensor settings a form edits: three flags, two numbers kept as text, DHCP, and four
 * addresses as text. of() fills them from a Sensor record. merged() combines what the form first
 * showed, what the user edited and what the sensor now reports. differences() names the settings
 * that differ, and operator== compares them. The tables below list the fields that merged() and
 * operator== walk, so a field missing from a table is neither merged nor compared there.
 */
#include "editablesettings.h"

#include "sensor.h"
#include "sensors/ipv4text.h"

namespace {

constexpr bool EditableSettings::*kFlags[] = {&EditableSettings::httpWatchdog, &EditableSettings::debugInfo,
                                              &EditableSettings::pulseMonitor};
constexpr QString EditableSettings::*kTexts[] = {&EditableSettings::frequencyIndex,
                                                 &EditableSettings::harmonics};
constexpr QString EditableSettings::*kAddresses[] = {&EditableSettings::ipAddress, &EditableSettings::netMask,
                                                     &EditableSettings::gateway,
                                                     &EditableSettings::dnsServer};

// Treats DHCP and the four addresses as one group. The group differs if any one of these five
// values differs.
bool sameNetwork(const EditableSettings& a, const EditableSettings& b)
{
    if (a.dhcp != b.dhcp)
        return false;
    for (QString EditableSettings::*address : kAddresses)
        if (a.*address != b.*address)
            return false;
    return true;
}

void copyNetwork(const EditableSettings& from, EditableSettings* to)
{
    to->dhcp = from.dhcp;
    for (QString EditableSettings::*address : kAddresses)
        to->*address = from.*address;
}

} // namespace

EditableSettings EditableSettings::of(const Sensor& record)
{
    EditableSettings shown;
    shown.httpWatchdog = record.httpWatchdog();
    shown.debugInfo = record.debugInfo();
    shown.pulseMonitor = record.pulseMonitor();
    shown.frequencyIndex = QString::number(record.defaultFrequencyIndex());
    shown.harmonics = QString::number(record.defaultHarmonics());
    const uint32_t ip = record.ipAddress();
    // An address of 0 or all ones is read as DHCP. The address texts then stay empty, so two DHCP
    // records compare equal whatever addresses the sensor stored.
    shown.dhcp = ip == 0 || ip == 0xFFFFFFFFu;
    if (!shown.dhcp) {
        shown.ipAddress = formatIpv4(ip);
        shown.netMask = formatIpv4(record.netMask());
        shown.gateway = formatIpv4(record.gateway());
        shown.dnsServer = formatIpv4(record.dnsServer());
    }
    return shown;
}

EditableSettings EditableSettings::merged(const EditableSettings& shown, const EditableSettings& edited,
                                          const EditableSettings& now)
{
    // Starts from the sensor's current values and takes each field the user changed. For example,
    // if shown harmonics is "3", edited is "5" and now is "4", the result is "5". Had the user
    // left it at "3", the result would stay "4".
    EditableSettings result = now;
    for (bool EditableSettings::*flag : kFlags)
        if (edited.*flag != shown.*flag)
            result.*flag = edited.*flag;
    for (QString EditableSettings::*text : kTexts)
        if (edited.*text != shown.*text)
            result.*text = edited.*text;
    // DHCP and the four addresses go together: an edit of any of them keeps
    // the user's whole choice rather than a mix with the sensor's.
    if (!sameNetwork(edited, shown))
        copyNetwork(edited, &result);
    return result;
}

QStringList EditableSettings::differences(const EditableSettings& other) const
{
    QStringList names;
    // Generic over arrays of member pointer and display name pairs, so one loop serves both the
    // bool and QString fields.
    const auto compare = [this, &other, &names](const auto& named) {
        for (const auto& [setting, name] : named)
            if (this->*setting != other.*setting)
                names << name;
    };
    const std::pair<bool EditableSettings::*, const char*> flags[] = {
        {&EditableSettings::httpWatchdog, "HTTP Watchdog"},
        {&EditableSettings::debugInfo, "debug information"},
        {&EditableSettings::pulseMonitor, "pulse monitor"}};
    const std::pair<QString EditableSettings::*, const char*> addresses[] = {
        {&EditableSettings::ipAddress, "IP"},
        {&EditableSettings::netMask, "Net Mask"},
        {&EditableSettings::gateway, "Gateway"},
        {&EditableSettings::dnsServer, "Default DNS"}};
    const std::pair<QString EditableSettings::*, const char*> texts[] = {
        {&EditableSettings::frequencyIndex, "Frequency Index"},
        {&EditableSettings::harmonics, "Number of Harmonics"}};
    compare(flags);
    // When DHCP differs, only "DHCP" is named and the addresses are not compared. Names come in
    // order: flags, then DHCP or addresses, then texts.
    if (dhcp != other.dhcp)
        names << "DHCP";
    else
        compare(addresses);
    compare(texts);
    return names;
}

// Compares the same fields as differences(), so this returns true exactly when differences() would
// return an empty list.
bool EditableSettings::operator==(const EditableSettings& other) const
{
    for (bool EditableSettings::*flag : kFlags)
        if (this->*flag != other.*flag)
            return false;
    for (QString EditableSettings::*text : kTexts)
        if (this->*text != other.*text)
            return false;
    return sameNetwork(*this, other);
}
