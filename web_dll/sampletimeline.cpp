#include "web_dll/sampletimeline.h"

#include <algorithm>
#include <limits>

namespace {

constexpr std::int64_t microsecondsPerStamp = 1000;

// The sensor's step in microseconds; none when it is not forward or does not
// fit (a stamp far off is a jump anyway).
bool forwardSensorStepUs(std::int64_t from, std::int64_t to, std::int64_t& stepUs)
{
    std::int64_t stamps = 0;
    if (__builtin_sub_overflow(to, from, &stamps) || stamps <= 0)
        return false;
    return !__builtin_mul_overflow(stamps, microsecondsPerStamp, &stepUs);
}

} // namespace

std::int64_t SampleTimeline::boundUs(int reportPeriodMs)
{
    constexpr std::int64_t exchangeAllowanceUs = 250000;
    return 2 * std::int64_t(std::max(reportPeriodMs, 0)) * microsecondsPerStamp + exchangeAllowanceUs;
}

std::int64_t SampleTimeline::stepTo(std::int64_t timestamp, std::int64_t arrivedUs, int reportPeriodMs)
{
    if (!hasSample) {
        hasSample = true;
        lastTimestamp = timestamp;
        lastArrivedUs = arrivedUs;
        return 0;
    }
    const std::int64_t bound = boundUs(reportPeriodMs);
    const std::int64_t hostUs = std::max<std::int64_t>(arrivedUs - lastArrivedUs, 0);
    std::int64_t stepUs = hostUs;
    std::int64_t sensorUs = 0;
    if (forwardSensorStepUs(lastTimestamp, timestamp, sensorUs) && sensorUs - hostUs <= bound &&
        hostUs - sensorUs <= bound)
        stepUs = sensorUs;
    // Small steps that agree each time may still add up to a drift.
    stepUs = std::clamp(stepUs, hostUs - bound - leadUs, hostUs + bound - leadUs);
    // Whole stamps; what rounding leaves over goes to the next step, so
    // that host steps add up to the host's time.
    const std::int64_t wantedUs = stepUs + carriedUs;
    const std::int64_t step =
        std::max<std::int64_t>((wantedUs + microsecondsPerStamp / 2) / microsecondsPerStamp, 1);
    carriedUs = std::max(wantedUs - step * microsecondsPerStamp, -microsecondsPerStamp / 2);
    leadUs += step * microsecondsPerStamp - hostUs;
    lastTimestamp = timestamp;
    lastArrivedUs = arrivedUs;
    return step;
}
