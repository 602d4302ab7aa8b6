// The time steps handed out with a connection's samples: the sensor's while
// they agree with the host's steady clock, the host's where the sensor's
// clock jumped, and never far from the host's clock in sum.
#include "web_dll/sampletimeline.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace {

struct Arrival {
    std::int64_t timestamp; // the sensor's milliseconds
    std::int64_t arrivedUs; // the host's steady clock
};

struct TimelineCase {
    const char* name;
    int reportPeriodMs;
    std::vector<Arrival> arrivals;
    std::vector<std::int64_t> steps;
};

std::ostream& operator<<(std::ostream& out, const TimelineCase& c)
{
    return out << c.name;
}

// The sensor's clock runs twice as fast as the host's: each step agrees
// within the bound (290 ms at 20 ms), but they add up.
TimelineCase twiceAsFast()
{
    TimelineCase c{"SensorClockTwiceAsFastIsHeldToTheBound", 20, {}, {0}};
    for (int i = 0; i <= 16; ++i)
        c.arrivals.push_back({1000 + 40 * i, 20000 * i});
    for (int i = 1; i <= 14; ++i)
        c.steps.push_back(40);
    c.steps.push_back(30); // 290 ms ahead of the host: the bound
    c.steps.push_back(20);
    return c;
}

class SampleTimelineTest : public ::testing::TestWithParam<TimelineCase>
{
};

TEST_P(SampleTimelineTest, StepsFollowTheSensorWithinTheBoundOfTheHostsClock)
{
    const TimelineCase& c = GetParam();
    SampleTimeline timeline;
    std::vector<std::int64_t> steps;
    for (const Arrival& a : c.arrivals)
        steps.push_back(timeline.stepTo(a.timestamp, a.arrivedUs, c.reportPeriodMs));
    EXPECT_EQ(steps, c.steps);
}

// The bound at 20 ms is 2 x 20 ms + 250 ms = 290 ms; at the fastest rate,
// 10 ms, it is 270 ms.
INSTANTIATE_TEST_SUITE_P(
    Steps, SampleTimelineTest,
    ::testing::Values(
        TimelineCase{"NothingBeforeTheFirstSample", 20, {{1000, 5000000}}, {0}},
        TimelineCase{"SensorStepsWhileTheyAgree", 20, {{1000, 0}, {1020, 31000}, {1040, 39000}}, {0, 20, 20}},
        TimelineCase{"ForwardJumpAtTheBoundIsTheSensors", 20, {{1000, 0}, {1310, 20000}}, {0, 310}},
        TimelineCase{"ForwardJumpBeyondTheBoundIsTheHosts", 20, {{1000, 0}, {1311, 20000}}, {0, 20}},
        TimelineCase{
            "ForwardJumpOfMinutesIsTheHosts", 20, {{1000, 0}, {601020, 20000}, {601040, 40000}}, {0, 20, 20}},
        TimelineCase{"ShortStepAtTheBoundIsTheSensors", 20, {{1000, 0}, {1020, 310000}}, {0, 20}},
        TimelineCase{"ShortStepBeyondTheBoundIsTheHosts", 20, {{1000, 0}, {1020, 311000}}, {0, 311}},
        TimelineCase{
            "ClockStartedAgainIsTheHosts", 20, {{90000, 0}, {1000, 1500000}, {1020, 1520000}}, {0, 1500, 20}},
        TimelineCase{"FastestRateJumpAtTheBound", 10, {{1000, 0}, {1280, 10000}}, {0, 280}},
        TimelineCase{"FastestRateJumpBeyondTheBound", 10, {{1000, 0}, {1281, 10000}}, {0, 10}},
        TimelineCase{"HostFractionsAddUp",
                     20,
                     {{9000, 0}, {8000, 20400}, {7000, 40800}, {6000, 61200}, {5000, 81600}, {4000, 102000}},
                     {0, 20, 21, 20, 21, 20}},
        TimelineCase{"RepeatedStampIsOneStampOn", 20, {{1000, 0}, {1000, 100}}, {0, 1}}, twiceAsFast()),
    [](const ::testing::TestParamInfo<TimelineCase>& info) { return std::string(info.param.name); });

} // namespace
