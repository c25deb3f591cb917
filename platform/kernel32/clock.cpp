// The platform clock as each process keeps it: its copy of the prefix's clock file, refreshed now and then,
// its speed set, stopped and stepped, and the tick counts, times and Sleep read from it.
#include "platform/kernel32/clock.h"

#include <sched.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <ctime>
#include <mutex>
#include <optional>
#include <string>

#include "platform/core/prefix.h"
#include "platform/kernel32/clock_file.h"
#include "platform/kernel32/published_clock.h"

namespace platform {
namespace {

// How long a process trusts its copy of the clock file before it looks at the file again.
constexpr std::int64_t kRecheckNs = 2 * kNsPerMs;
// Longest single pause of Sleep, so that a speed change made meanwhile shortens it.
constexpr std::int64_t kSleepSliceNs = 50 * kNsPerMs;
// Longest pause of a timed wait while the clock is stopped: how soon a step by hand is noticed.
constexpr std::int64_t kStoppedSliceNs = 5 * kNsPerMs;
constexpr double kMaximumSpeed = 1e6;
constexpr char kClockFileName[] = "clock";

// This process's copy of the prefix's clock. A reading takes no lock and reads no environment:
// it compares the prefix's generation and the time of the next look at the clock file, both
// atomics, and reads the published segment. One thread at a time looks at the file again (a
// stat, and a read when it changed); the others go on with the segment they have meanwhile.
class SharedClock {
public:
    static SharedClock& Instance() {
        static SharedClock* clock = new SharedClock; // outlives every thread that reads time
        return *clock;
    }

    std::int64_t Now() {
        const PublishedClock::Reading reading = Current();
        return reading.state.ClockAt(reading.monoNs);
    }

    std::int64_t UtcNow() {
        const PublishedClock::Reading reading = Current();
        return reading.state.UtcAt(reading.monoNs);
    }

    double Speed() { return Current().state.speed; }

    // Starts a new segment at this instant, so the clock goes on from where it stands (moved
    // forward by jumpNs), at the given speed (0: stopped) or else at the current one. The instant
    // is taken, and the file written, while readers wait: none of them reads the old segment past
    // the new one's start.
    bool Change(std::optional<double> speed, std::int64_t jumpNs) {
        std::lock_guard<std::mutex> lock(m_mutex);
        Refresh(ReadHostClock(CLOCK_MONOTONIC), true);
        m_published.BeginChange();
        const std::int64_t mono = ReadHostClock(CLOCK_MONOTONIC);
        ClockState next;
        next.fromFile = true;
        next.speed = speed ? *speed : m_state.speed;
        next.originMonoNs = mono;
        next.clockAtOriginNs = m_state.ClockAt(mono) + jumpNs;
        next.utcAtOriginNs = m_state.UtcAt(mono) + jumpNs;
        if (!WriteClockFile(m_path, next)) {
            m_published.FinishChange(nullptr);
            return false;
        }
        m_published.FinishChange(&next);
        m_state = next;
        Refresh(mono, true); // take the new file's stamp, so it is not read back as a change
        return true;
    }

private:
    SharedClock() = default;

    PublishedClock::Reading Current() {
        const PublishedClock::Reading reading = m_published.Read();
        const bool samePrefix = m_generation.load(std::memory_order_acquire) == PrefixGeneration();
        if (samePrefix && reading.monoNs < m_nextCheckNs.load(std::memory_order_relaxed)) {
            return reading;
        }
        if (!samePrefix) {
            // Another prefix is another clock: every thread waits until it is read.
            std::lock_guard<std::mutex> lock(m_mutex);
            Refresh(reading.monoNs, false);
        } else if (std::unique_lock<std::mutex> lock(m_mutex, std::try_to_lock); lock.owns_lock()) {
            Refresh(reading.monoNs, false);
        }
        return m_published.Read();
    }

    // With m_mutex held.
    void Set(const ClockState& state) {
        m_state = state;
        m_published.Store(state);
    }

    // With m_mutex held. A process pointed at another prefix (tests do that) sees that prefix's
    // clock at once; the file itself is looked at again only every few milliseconds.
    void Refresh(std::int64_t mono, bool force) {
        const std::uint64_t generation = PrefixGeneration();
        const bool prefixChanged = generation != m_generation.load(std::memory_order_relaxed);
        if (!force && !prefixChanged && mono < m_nextCheckNs.load(std::memory_order_relaxed)) {
            return; // another thread looked while this one waited for the lock
        }
        if (prefixChanged) {
            std::string path = PrefixFile(kClockFileName);
            if (path != m_path) {
                m_path = std::move(path);
                m_stamp = FileStamp{};
                Set(ClockState{});
            }
        }
        LookAtFile();
        m_nextCheckNs.store(mono + kRecheckNs, std::memory_order_relaxed);
        m_generation.store(generation, std::memory_order_release);
    }

    void LookAtFile() {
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
            Set(state);
            m_stamp = stamp;
        }
    }

    PublishedClock m_published;
    // The prefix generation the published segment belongs to; none at first.
    std::atomic<std::uint64_t> m_generation{~std::uint64_t{0}};
    // The host instant from which the next reading looks at the file again.
    std::atomic<std::int64_t> m_nextCheckNs{0};

    std::mutex m_mutex; // everything below, and every change of m_published
    std::string m_path;
    ClockState m_state;
    FileStamp m_stamp;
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

bool ClockStopped() {
    return ClockSpeed() == 0;
}

std::int64_t RealNsFor(std::int64_t clockNs) {
    if (clockNs <= 0) {
        return 0;
    }
    const double speed = SharedClock::Instance().Speed();
    const double real = std::ceil(static_cast<double>(clockNs) / (speed > 0 ? speed : 1.0));
    return real < 1 ? 1 : static_cast<std::int64_t>(real);
}

std::int64_t WaitSliceNs(std::int64_t clockNs, std::int64_t longestNs) {
    const std::int64_t longest = ClockStopped() ? std::min(longestNs, kStoppedSliceNs) : longestNs;
    return std::min(RealNsFor(clockNs), longest);
}

bool SetClockSpeed(double speed) {
    if (!std::isfinite(speed) || speed <= 0 || speed > kMaximumSpeed) {
        return false;
    }
    return SharedClock::Instance().Change(speed, 0);
}

bool StopClock() {
    return SharedClock::Instance().Change(0.0, 0);
}

bool AdvanceClock(ULONGLONG milliseconds) {
    constexpr ULONGLONG kMaximumJumpMs = 1000ULL * 60 * 60 * 24 * 365 * 100;
    if (milliseconds > kMaximumJumpMs) {
        return false;
    }
    return SharedClock::Instance().Change(std::nullopt, static_cast<std::int64_t>(milliseconds) * kNsPerMs);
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
        platform::PauseRealNs(platform::WaitSliceNs(remaining, platform::kSleepSliceNs));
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
