#pragma once

#include <QPointer>

#include <memory>
#include <vector>

class BaseScan;
class QuvixSensor;
class ScanHold;

// The scans a tab started that it has not yet seen end, on whichever sensors
// they record: the tab shows one sensor at a time, and choosing another
// brings that sensor's scan back to its controls. Each is held at the scan
// handler while listed, so that one ending while another sensor is shown is
// still there when the tab takes its end. The last one that ended on each
// sensor is remembered, not held, for Save File.
// GUI thread only; holds, does not own, the scans.
class TabScans
{
public:
    TabScans();
    ~TabScans();
    TabScans(const TabScans&) = delete;
    TabScans& operator=(const TabScans&) = delete;

    // Listed in place of a scan listed on the same sensor.
    void add(BaseScan& scan);
    // Forgets it (the tab has taken its end); an unlisted scan is ignored.
    // Compared only: `scan` may be gone.
    void remove(const BaseScan* scan);
    bool contains(const BaseScan* scan) const;
    // The listed scan recording on `sensor`, null when there is none.
    BaseScan* on(const QuvixSensor* sensor) const;
    // The scan of the tab that last ended on `sensor` and is still there
    // (the handler may have let it go since), null when there is none.
    BaseScan* lastEndedOn(const QuvixSensor* sensor) const;
    // Whether a listed scan is not a threshold-triggered one: the user's own
    // scans keep the computer awake, triggered recordings do not.
    bool hasUntriggered() const;

private:
    void rememberEnded(BaseScan& scan);

    struct Entry {
        QPointer<BaseScan> scan;
        std::unique_ptr<ScanHold> hold;
    };
    std::vector<Entry> m_entries;
    std::vector<QPointer<BaseScan>> m_ended;
};
