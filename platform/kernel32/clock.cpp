#include "platform/kernel32/clock.h"

#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <string>

#include "platform/core/prefix.h"

namespace platform {
namespace {

constexpr std::int64_t kNsPerMs = 1000000;
constexpr std::int64_t kNsPerSecond = 1000000000;
// How long a process trusts its copy of the clock file before it looks at the file again.
constexpr std::int64_t kRecheckNs = 2 * kNsPerMs;
// Longest single pause of Sleep, so that a speed change made meanwhile shortens it.
constexpr std::int64_t kSleepSliceNs = 50 * kNsPerMs;
constexpr double kMaximumSpeed = 1e6;
constexpr char kClockFileName[] = "clock";

std::int64_t ReadHostClock(clockid_t id) {
    timespec now{};
    ::clock_gettime(id, &now);
    return static_cast<std::int64_t>(now.tv_sec) * kNsPerSecond + now.tv_nsec;
}

// Where the clock stood at the last change, and how fast it has run since.
struct ClockState {
    bool fromFile = false; // false: the host's own clocks
    double speed = 1.0;
    std::int64_t originMonoNs = 0;
    std::int64_t clockAtOriginNs = 0;
    std::int64_t utcAtOriginNs = 0;

    std::int64_t ClockAt(std::int64_t monoNs) const {
        if (!fromFile) {
            return monoNs;
        }
        const long double elapsed = static_cast<long double>(monoNs - originMonoNs) * speed;
        return clockAtOriginNs + static_cast<std::int64_t>(elapsed);
    }

    std::int64_t UtcAt(std::int64_t monoNs) const {
        if (!fromFile) {
            return ReadHostClock(CLOCK_REALTIME);
        }
        return utcAtOriginNs + (ClockAt(monoNs) - clockAtOriginNs);
    }
};

// Identifies one version of the clock file; the file is replaced by rename, so the inode changes
// with every write even where time stamps are coarse.
struct FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    std::int64_t modifiedNs = 0;
    off_t size = 0;

    bool operator==(const FileStamp&) const = default;
};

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
    ClockState parsed;
    int version = 0;
    const int fields = std::fscanf(file, "%d %lf %" SCNd64 " %" SCNd64 " %" SCNd64, &version, &parsed.speed,
                                   &parsed.originMonoNs, &parsed.clockAtOriginNs, &parsed.utcAtOriginNs);
    std::fclose(file);
    if (fields != 5 || version != 1 || !std::isfinite(parsed.speed) || parsed.speed <= 0) {
        return false;
    }
    parsed.fromFile = true;
    *state = parsed;
    return true;
}

bool WriteClockFile(const std::string& path, const ClockState& state) {
    const std::string temporary = path + ".new." + std::to_string(::getpid());
    std::FILE* file = std::fopen(temporary.c_str(), "we");
    if (file == nullptr) {
        return false;
    }
    const int written = std::fprintf(file, "1 %.17g %" PRId64 " %" PRId64 " %" PRId64 "\n", state.speed,
                                     state.originMonoNs, state.clockAtOriginNs, state.utcAtOriginNs);
    const bool closed = std::fclose(file) == 0;
    if (written <= 0 || !closed || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

// This process's copy of the prefix's clock.
class SharedClock {
public:
    static SharedClock& Instance() {
        static SharedClock* clock = new SharedClock; // outlives every thread that reads time
        return *clock;
    }

    std::int64_t Now() {
        std::lock_guard<std::mutex> lock(m_mutex);
        const std::int64_t mono = ReadHostClock(CLOCK_MONOTONIC);
        Refresh(mono, false);
        return m_state.ClockAt(mono);
    }

    std::int64_t UtcNow() {
        std::lock_guard<std::mutex> lock(m_mutex);
        const std::int64_t mono = ReadHostClock(CLOCK_MONOTONIC);
        Refresh(mono, false);
        return m_state.UtcAt(mono);
    }

    double Speed() {
        std::lock_guard<std::mutex> lock(m_mutex);
        Refresh(ReadHostClock(CLOCK_MONOTONIC), false);
        return m_state.speed;
    }

    // Starts a new segment at this instant, so the clock goes on from where it stands (moved
    // forward by jumpNs). A speed of 0 keeps the current one.
    bool Change(double speed, std::int64_t jumpNs) {
        std::lock_guard<std::mutex> lock(m_mutex);
        const std::int64_t mono = ReadHostClock(CLOCK_MONOTONIC);
        Refresh(mono, true);
        ClockState next;
        next.fromFile = true;
        next.speed = speed > 0 ? speed : m_state.speed;
        next.originMonoNs = mono;
        next.clockAtOriginNs = m_state.ClockAt(mono) + jumpNs;
        next.utcAtOriginNs = m_state.UtcAt(mono) + jumpNs;
        if (!WriteClockFile(m_path, next)) {
            return false;
        }
        m_state = next;
        Refresh(mono, true); // take the new file's stamp, so it is not read back as a change
        return true;
    }

private:
    SharedClock() = default;

    void Refresh(std::int64_t mono, bool force) {
        // A process pointed at another prefix (tests do that) sees that prefix's clock at once;
        // the file itself is looked at again only every few milliseconds.
        const char* prefixVariable = std::getenv("KRN_PREFIX");
        const bool prefixChanged = m_prefixVariable != (prefixVariable != nullptr ? prefixVariable : "");
        if (!force && !prefixChanged && m_checked && mono - m_lastCheckNs < kRecheckNs) {
            return;
        }
        m_checked = true;
        m_lastCheckNs = mono;
        m_prefixVariable = prefixVariable != nullptr ? prefixVariable : "";
        std::string path = PrefixFile(kClockFileName);
        if (path != m_path) {
            // Another prefix is another clock.
            m_path = std::move(path);
            m_state = ClockState{};
            m_stamp = FileStamp{};
        }
        struct stat st {};
        if (::stat(m_path.c_str(), &st) != 0) {
            return; // no file (yet): the state stays as it is, so time never runs backwards
        }
        const FileStamp stamp = StampOf(st);
        if (stamp == m_stamp) {
            return;
        }
        ClockState state;
        if (ParseClockFile(m_path, &state)) {
            m_state = state;
            m_stamp = stamp;
        }
    }

    std::mutex m_mutex;
    std::string m_prefixVariable;
    std::string m_path;
    ClockState m_state;
    FileStamp m_stamp;
    bool m_checked = false;
    std::int64_t m_lastCheckNs = 0;
};

void ToSystemTime(std::int64_t utcNs, bool local, SYSTEMTIME* out) {
    const std::time_t seconds = static_cast<std::time_t>(utcNs / kNsPerSecond);
    std::tm parts{};
    if (local) {
        ::localtime_r(&seconds, &parts);
    } else {
        ::gmtime_r(&seconds, &parts);
    }
    out->wYear = static_cast<WORD>(parts.tm_year + 1900);
    out->wMonth = static_cast<WORD>(parts.tm_mon + 1);
    out->wDayOfWeek = static_cast<WORD>(parts.tm_wday);
    out->wDay = static_cast<WORD>(parts.tm_mday);
    out->wHour = static_cast<WORD>(parts.tm_hour);
    out->wMinute = static_cast<WORD>(parts.tm_min);
    out->wSecond = static_cast<WORD>(parts.tm_sec);
    out->wMilliseconds = static_cast<WORD>((utcNs % kNsPerSecond) / kNsPerMs);
}

void PauseRealNs(std::int64_t realNs) {
    timespec pause{static_cast<time_t>(realNs / kNsPerSecond), static_cast<long>(realNs % kNsPerSecond)};
    while (::nanosleep(&pause, &pause) != 0 && errno == EINTR) {
    }
}

} // namespace

std::int64_t ClockNowNs() {
    return SharedClock::Instance().Now();
}

std::int64_t UtcNowNs() {
    return SharedClock::Instance().UtcNow();
}

double ClockSpeed() {
    return SharedClock::Instance().Speed();
}

std::int64_t RealNsFor(std::int64_t clockNs) {
    if (clockNs <= 0) {
        return 0;
    }
    const double real = std::ceil(static_cast<double>(clockNs) / SharedClock::Instance().Speed());
    return real < 1 ? 1 : static_cast<std::int64_t>(real);
}

bool SetClockSpeed(double speed) {
    if (!std::isfinite(speed) || speed <= 0 || speed > kMaximumSpeed) {
        return false;
    }
    return SharedClock::Instance().Change(speed, 0);
}

bool AdvanceClock(ULONGLONG milliseconds) {
    constexpr ULONGLONG kMaximumJumpMs = 1000ULL * 60 * 60 * 24 * 365 * 100;
    if (milliseconds > kMaximumJumpMs) {
        return false;
    }
    return SharedClock::Instance().Change(0, static_cast<std::int64_t>(milliseconds) * kNsPerMs);
}

} // namespace platform

ULONGLONG GetTickCount64() {
    return static_cast<ULONGLONG>(platform::ClockNowNs() / platform::kNsPerMs);
}

DWORD GetTickCount() {
    return static_cast<DWORD>(GetTickCount64());
}

void Sleep(DWORD dwMilliseconds) {
    if (dwMilliseconds == 0) {
        ::sched_yield();
        return;
    }
    const bool forever = dwMilliseconds == INFINITE;
    const std::int64_t deadline =
        platform::ClockNowNs() + static_cast<std::int64_t>(dwMilliseconds) * platform::kNsPerMs;
    for (;;) {
        const std::int64_t remaining = forever ? platform::kSleepSliceNs : deadline - platform::ClockNowNs();
        if (remaining <= 0) {
            return;
        }
        const std::int64_t real = platform::RealNsFor(remaining);
        platform::PauseRealNs(real < platform::kSleepSliceNs ? real : platform::kSleepSliceNs);
    }
}

void GetLocalTime(LPSYSTEMTIME lpSystemTime) {
    platform::ToSystemTime(platform::UtcNowNs(), true, lpSystemTime);
}

void GetSystemTime(LPSYSTEMTIME lpSystemTime) {
    platform::ToSystemTime(platform::UtcNowNs(), false, lpSystemTime);
}

void GetSystemTimeAsFileTime(FILETIME* lpSystemTimeAsFileTime) {
    constexpr ULONGLONG kIntervalsFrom1601To1970 = 116444736000000000ULL;
    const ULONGLONG intervals = static_cast<ULONGLONG>(platform::UtcNowNs() / 100) + kIntervalsFrom1601To1970;
    lpSystemTimeAsFileTime->dwLowDateTime = static_cast<DWORD>(intervals);
    lpSystemTimeAsFileTime->dwHighDateTime = static_cast<DWORD>(intervals >> 32);
}
