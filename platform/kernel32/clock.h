// The platform clock. Every reading of time (tick counts, local and UTC time) and every time-out
// of the platform (waits, Sleep) goes through it. It is one clock for every process of a prefix:
// it runs at the speed and from the origin written in the prefix's clock file, so tests can make
// time pass faster in all their processes at once, or stop it and move it on by hand. Without a
// clock file it is the host's own time: ticks from CLOCK_MONOTONIC, calendar time from
// CLOCK_REALTIME.
#pragma once

#include <cstdint>

#include "platform/winapi/types.h"

// Milliseconds since the clock's start; the 32-bit count wraps after 49.7 days.
DWORD GetTickCount();
ULONGLONG GetTickCount64();

// Suspends the calling thread for at least the given milliseconds of platform time; 0 gives up the
// rest of the time slice, INFINITE never returns.
void Sleep(DWORD dwMilliseconds);

void GetLocalTime(LPSYSTEMTIME lpSystemTime);
void GetSystemTime(LPSYSTEMTIME lpSystemTime);
// 100-nanosecond intervals since 1 January 1601, UTC.
void GetSystemTimeAsFileTime(FILETIME* lpSystemTimeAsFileTime);

namespace platform {

// The clock in nanoseconds (the tick count is this divided by 1000000).
std::int64_t ClockNowNs();

// UTC as nanoseconds since 1970 on the platform clock: the real time at the last speed change plus
// the platform time passed since.
std::int64_t UtcNowNs();

// 0 while the clock is stopped.
double ClockSpeed();
bool ClockStopped();

// The real time that a span of platform time lasts at the current speed; at least 1 ns for a
// positive span, so that a wait never spins on a zero time-out. While the clock is stopped, the
// span at normal speed: a caller that bounds a real wait with it keeps a finite bound, and one
// that waits for platform time to pass reads the clock again after each slice (WaitSliceNs).
std::int64_t RealNsFor(std::int64_t clockNs);

// The real time a wait for a span of platform time pauses before it reads the clock again: the
// span's real time, at most longestNs; while the clock is stopped at most a few milliseconds, so
// that a step by hand (in any process of the prefix) ends the waits it passes promptly.
std::int64_t WaitSliceNs(std::int64_t clockNs, std::int64_t longestNs);

// For tests. Each rewrites the prefix's clock file and keeps the clock monotonic: this process
// sees the change at once, other processes of the prefix within a few milliseconds. False when
// the argument is out of range (speed must be a finite number above zero) or the file cannot be
// written.
// Runs the clock at this speed from where it stands (a stopped clock starts again).
bool SetClockSpeed(double speed);
// Stops the clock where it stands: from now on it moves only by AdvanceClock.
bool StopClock();
// Moves the clock, and calendar time with it, forward (for example to just before a tick wrap);
// a stopped clock stays stopped at the new time.
bool AdvanceClock(ULONGLONG milliseconds);

} // namespace platform
