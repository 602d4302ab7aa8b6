#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <vector>

// The longest step between neighbouring times of a scan's time axis. A time
// that does not follow the one before strictly (two samples at one time, or
// time running back) fails the test, once.
inline double longestRisingStep(const std::vector<double>& times)
{
    double longest = 0.0;
    for (size_t i = 1; i < times.size(); ++i) {
        if (times[i] <= times[i - 1]) {
            ADD_FAILURE() << "sample " << i << " at " << times[i] << " s does not follow " << times[i - 1]
                          << " s";
            break;
        }
        longest = std::max(longest, times[i] - times[i - 1]);
    }
    return longest;
}
