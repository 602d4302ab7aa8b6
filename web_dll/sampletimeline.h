#pragma once

#include <cstdint>

// The time steps of one connection's samples, in the sensor's milliseconds,
// as the data calls hand them out. The sensor's own step is taken while it
// agrees with the host's, which each sample carries as its arrival on the
// host's steady clock; where the two part by more than the lag a fetched
// sample can have behind its stamp, the sensor's clock jumped (a restart
// sends it back, a setting or a fault sends it forward) and the host's step
// stands in. Over any run of samples the steps added up stay within that
// lag of the host's steady clock, so no jump of the sensor's clock, however
// small each step is, lets the time axis run ahead or fall behind.
// Owned by one connection; its caller guards it.
class SampleTimeline
{
public:
    // How far a sample's arrival may trail its stamp by more than another
    // sample's does, and so how far the steps may part from the host's
    // clock: the sensor keeps its newest sample on offer for a report
    // period and the fetches take it within that period, one fetch that
    // missed it takes it a period later still, and an exchange with a busy
    // sensor's web server may take a quarter of a second more.
    static std::int64_t boundUs(int reportPeriodMs);

    // The step from the sample before (0 for the first): `timestamp` in the
    // sensor's milliseconds, `arrivedUs` on the host's steady clock. Never
    // below one millisecond after the first, so that no two samples share a
    // time.
    std::int64_t stepTo(std::int64_t timestamp, std::int64_t arrivedUs, int reportPeriodMs);

private:
    bool hasSample = false;
    std::int64_t lastTimestamp = 0;
    std::int64_t lastArrivedUs = 0;
    // How far the steps handed out run ahead of the host's clock (negative:
    // behind), from the first sample on.
    std::int64_t leadUs = 0;
    // Left over from rounding the last step to whole stamps.
    std::int64_t carriedUs = 0;
};
