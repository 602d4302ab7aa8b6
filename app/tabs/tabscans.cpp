/*
 * Keeps two lists of guarded pointers. Each entry pairs a listed scan with a ScanHold taken at the
 * scan handler. m_ended keeps at most one ended scan per sensor and holds none of them. add
 * replaces the entry on the scan's sensor. remove moves the scan into m_ended before dropping its
 * entry, and with the entry its hold.
 */
#include "app/tabs/tabscans.h"

#include "scans/basescan.h"
#include "scans/scanhandler.h"
#include "scans/scanhold.h"

#include <algorithm>

TabScans::TabScans() = default;
TabScans::~TabScans() = default;

void TabScans::add(BaseScan& scan)
{
    if (contains(&scan))
        return;
    // Queued on a sensor, it replaces the scan there, which that sensor's
    // loop ends.
    if (BaseScan* replaced = on(scan.sensor))
        remove(replaced);
    // The hold lives exactly as long as this entry, which owns it.
    m_entries.push_back({&scan, std::make_unique<ScanHold>(*ScanHandler::getInstance(), &scan)});
}

void TabScans::remove(const BaseScan* scan)
{
    // Only a listed scan that still exists is remembered as ended; an unlisted one leaves m_ended
    // as it was.
    for (const Entry& entry : m_entries)
        if (entry.scan && entry.scan == scan)
            rememberEnded(*entry.scan);
    // Entries of scans deleted meanwhile go too: their address may be another
    // scan's by now.
    m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(),
                                   [scan](const Entry& entry) { return !entry.scan || entry.scan == scan; }),
                    m_entries.end());
}

bool TabScans::contains(const BaseScan* scan) const
{
    return scan && std::any_of(m_entries.cbegin(), m_entries.cend(),
                               [scan](const Entry& entry) { return entry.scan == scan; });
}

BaseScan* TabScans::on(const QuvixSensor* sensor) const
{
    // A null `sensor` matches nothing, not even a scan that has no sensor.
    for (const Entry& entry : m_entries)
        if (entry.scan && sensor && entry.scan->sensor == sensor)
            return entry.scan;
    return nullptr;
}

BaseScan* TabScans::lastEndedOn(const QuvixSensor* sensor) const
{
    for (const QPointer<BaseScan>& scan : m_ended)
        if (scan && sensor && scan->sensor == sensor)
            return scan;
    return nullptr;
}

void TabScans::rememberEnded(BaseScan& scan)
{
    // Drops scans already deleted and the one remembered before on the same sensor, so lastEndedOn
    // finds only this one there.
    m_ended.erase(std::remove_if(m_ended.begin(), m_ended.end(),
                                 [&scan](const QPointer<BaseScan>& ended) {
                                     return !ended || ended->sensor == scan.sensor;
                                 }),
                  m_ended.end());
    m_ended.emplace_back(&scan);
}

bool TabScans::hasUntriggered() const
{
    return std::any_of(m_entries.cbegin(), m_entries.cend(),
                       [](const Entry& entry) { return entry.scan && !entry.scan->triggerRecording; });
}
