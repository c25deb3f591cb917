// Waits, within a bound, until a thread of this process is blocked in the kernel: the positive
// sign that it has reached a wait, for a test that then proves the wait holds (the thread has not
// gone on) and releases it. The kernel's view of the thread is read from /proc, since no event
// announces that a thread has started to wait.
#pragma once

#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>

#include "testing/platform/RealTimeWait.h"

namespace platform_tests {

// The calling thread's kernel id.
inline pid_t CurrentThreadId() {
    return static_cast<pid_t>(::syscall(SYS_gettid));
}

// The thread's scheduler state ('R' running, 'S' asleep, 'D' in an uninterruptible wait, ...);
// 0 once the thread has ended.
inline char ThreadState(pid_t tid) {
    std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
    std::string text;
    if (!std::getline(stat, text)) {
        return 0;
    }
    // The command name in parentheses may hold spaces; the state follows the last ')'.
    const std::string::size_type close = text.rfind(')');
    return close == std::string::npos || close + 2 >= text.size() ? 0 : text[close + 2];
}

// True once the thread is asleep in the kernel, and seen so twice in a row a moment apart, so a
// thread that only passes through a short sleep on its way is not taken for a waiting one; false
// when it ends or is not blocked within the limit.
inline bool WaitUntilBlocked(pid_t tid, std::chrono::milliseconds limit = kRealTimeLimit) {
    int asleepInARow = 0;
    return WaitUntil(
               [&] {
                   const char state = ThreadState(tid);
                   asleepInARow = state == 'S' || state == 'D' ? asleepInARow + 1 : 0;
                   return asleepInARow >= 2 || state == 0;
               },
               limit) &&
           ThreadState(tid) != 0;
}

// A thread id that a thread under test publishes for the test that waits on it.
class ThreadIdSlot {
public:
    void Publish() { m_tid.store(CurrentThreadId()); }
    // Waits until the thread has published its id, then until it is blocked.
    bool WaitUntilBlocked(std::chrono::milliseconds limit = kRealTimeLimit) {
        if (!WaitUntil([this] { return m_tid.load() != 0; }, limit)) {
            return false;
        }
        return platform_tests::WaitUntilBlocked(m_tid.load(), limit);
    }

private:
    std::atomic<pid_t> m_tid{0};
};

} // namespace platform_tests
