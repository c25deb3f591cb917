// Runs the prefix's platform clock faster for one scope of a test, and back at normal speed after.
#pragma once

#include <gtest/gtest.h>

#include "platform/kernel32/clock.h"

namespace platform_tests {

class FastClock {
public:
    explicit FastClock(double speed) { EXPECT_TRUE(platform::SetClockSpeed(speed)); }
    ~FastClock() { platform::SetClockSpeed(1); }
    FastClock(const FastClock&) = delete;
    FastClock& operator=(const FastClock&) = delete;
};

} // namespace platform_tests
