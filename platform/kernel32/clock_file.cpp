// Reading the host clocks, the platform clock's position from a clock state, and parsing the clock file.
#include "platform/kernel32/clock_file.h"

#include <unistd.h>

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace platform {

std::int64_t ReadHostClock(clockid_t id) {
    timespec now{};
    ::clock_gettime(id, &now);
    return static_cast<std::int64_t>(now.tv_sec) * kNsPerSecond + now.tv_nsec;
}

// Truncates the scaled elapsed time toward zero: with speed 2, origin 1000 and clock at origin
// 5000, monoNs 1300 gives 5600. At speed 0 the result stays at clockAtOriginNs.
std::int64_t ClockState::ClockAt(std::int64_t monoNs) const {
    if (!fromFile) {
        return monoNs;
    }
    // A double holds whole nanoseconds exactly only up to 2^53, about 104 days; long double goes
    // further where it is wider.
    const long double elapsed = static_cast<long double>(monoNs - originMonoNs) * speed;
    return clockAtOriginNs + static_cast<std::int64_t>(elapsed);
}

std::int64_t ClockState::UtcAt(std::int64_t monoNs) const {
    if (!fromFile) {
        return ReadHostClock(CLOCK_REALTIME);
    }
    // Reuses ClockAt's rounded progress, so calendar time and ticks advance by the same
    // nanoseconds.
    return utcAtOriginNs + (ClockAt(monoNs) - clockAtOriginNs);
}

FileStamp StampOf(const struct stat& st) {
    return FileStamp{st.st_dev, st.st_ino,
                     static_cast<std::int64_t>(st.st_mtim.tv_sec) * kNsPerSecond + st.st_mtim.tv_nsec,
                     st.st_size};
}

bool ParseClockFile(const std::string& path, ClockState* state) {
    std::FILE* file = std::fopen(path.c_str(), "re");
    if (file == nullptr) {
        return false;
    }
    // Filled locally, so a failed parse leaves the caller's state untouched.
    ClockState parsed;
    int version = 0;
    const int fields = std::fscanf(file, "%d %lf %" SCNd64 " %" SCNd64 " %" SCNd64, &version, &parsed.speed,
                                   &parsed.originMonoNs, &parsed.clockAtOriginNs, &parsed.utcAtOriginNs);
    std::fclose(file);
    // The scan accepts "nan" and "inf", and NaN passes the sign test, hence isfinite. Zero is
    // valid: a stopped clock.
    if (fields != 5 || version != 1 || !std::isfinite(parsed.speed) || parsed.speed < 0) {
        return false;
    }
    parsed.fromFile = true;
    *state = parsed;
    return true;
}

bool WriteClockFile(const std::string& path, const ClockState& state) {
    // The process id keeps processes from sharing a temporary file.
    const std::string temporary = path + ".new." + std::to_string(::getpid());
    std::FILE* file = std::fopen(temporary.c_str(), "we");
    if (file == nullptr) {
        return false;
    }
    // 17 significant digits bring the same double back when parsed.
    const int written = std::fprintf(file, "1 %.17g %" PRId64 " %" PRId64 " %" PRId64 "\n", state.speed,
                                     state.originMonoNs, state.clockAtOriginNs, state.utcAtOriginNs);
    // Buffered output may fail only at close, so this is checked before the rename replaces the
    // old file.
    const bool closed = std::fclose(file) == 0;
    if (written <= 0 || !closed || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

} // namespace platform
