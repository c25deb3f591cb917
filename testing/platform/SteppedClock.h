// Stops the prefix's platform clock for one scope of a test: time moves only when the test steps
// it, in every process of the prefix, and the clock runs on at the speed it had when the scope ends.
// A test proves that nothing happened within a time-out by stepping to just before it, and that
// the time-out ends the wait by stepping past it, without waiting in real time for either.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "platform/kernel32/clock.h"

namespace platform_tests {

class SteppedClock {
public:
    SteppedClock() : m_speed(platform::ClockSpeed()) { EXPECT_TRUE(platform::StopClock()); }
    ~SteppedClock() { platform::SetClockSpeed(m_speed > 0 ? m_speed : 1); }
    SteppedClock(const SteppedClock&) = delete;
    SteppedClock& operator=(const SteppedClock&) = delete;

    void Advance(ULONGLONG milliseconds) { EXPECT_TRUE(platform::AdvanceClock(milliseconds)); }

    // Steps the clock by stepMs until done() holds, at most maxSteps times; true once it holds.
    // Between steps the waits that a step passed get a moment of real time to notice it, so a
    // periodic wait fires once a step rather than once for many steps at a time.
    bool AdvanceUntil(const std::function<bool()>& done, ULONGLONG stepMs, unsigned maxSteps) {
        for (unsigned step = 0; step < maxSteps; ++step) {
            if (done()) {
                return true;
            }
            Advance(stepMs);
            std::this_thread::sleep_for(kNoticeTime);
        }
        return done();
    }

private:
    // Longer than a stopped-clock wait's slice plus a look at the clock file.
    static constexpr auto kNoticeTime = std::chrono::milliseconds(10);
    double m_speed;
};

} // namespace platform_tests
