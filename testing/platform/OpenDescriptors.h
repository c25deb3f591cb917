// The number of open descriptors of the test process, for the tests that look for leaks.
#pragma once

#include <dirent.h>
#include <unistd.h>

namespace platform_tests {

inline int OpenDescriptorCount() {
    int count = 0;
    if (DIR* dir = ::opendir("/proc/self/fd")) {
        while (::readdir(dir) != nullptr) {
            ++count;
        }
        ::closedir(dir);
    }
    return count;
}

// An ended thread lets go of its own objects just after it signalled its end, so the count may
// still change for a moment after a thread was waited for: this is the count once it has stayed
// the same for 20 ms (looking for at most two seconds).
inline int StableDescriptorCount() {
    int count = OpenDescriptorCount();
    int unchangedMs = 0;
    for (int elapsedMs = 0; elapsedMs < 2000 && unchangedMs < 20; ++elapsedMs) {
        ::usleep(1000);
        const int now = OpenDescriptorCount();
        unchangedMs = now == count ? unchangedMs + 1 : 0;
        count = now;
    }
    return count;
}

} // namespace platform_tests
