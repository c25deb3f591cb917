// Waits in real time, within a bound, for a state that no event announces: another process's end,
// a line in a file another process writes, a status the service manager reports. The one place
// where tests look again and again at such a state; a test whose state has an event waits on the
// event instead, and one that proves nothing happened steps a SteppedClock.
#pragma once

#include <algorithm>
#include <chrono>
#include <thread>

namespace platform_tests {

// Generous for a loaded machine: a bound that is reached means a fault, not a slow scheduler.
inline constexpr std::chrono::milliseconds kRealTimeLimit{60000};

// True as soon as done() holds; false when it still does not at the limit. The pause between
// looks grows from a fraction of a millisecond to 20 ms, so a quick state is seen at once and a
// slow one costs little CPU.
template <typename Done> bool WaitUntil(Done done, std::chrono::milliseconds limit = kRealTimeLimit) {
    const auto giveUp = std::chrono::steady_clock::now() + limit;
    auto pause = std::chrono::microseconds(200);
    for (;;) {
        if (done()) {
            return true;
        }
        if (std::chrono::steady_clock::now() >= giveUp) {
            return done();
        }
        // Nothing to wait on: the state is polled (see above).
        std::this_thread::sleep_for(pause);
        pause = std::min<std::chrono::microseconds>(pause * 2, std::chrono::milliseconds(20));
    }
}

} // namespace platform_tests
