// The prefix's clock file: where the platform clock stood at its last change and how fast it has
// run since. Every process of the prefix reads it; SetClockSpeed and AdvanceClock rewrite it.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <string>

namespace platform {

inline constexpr std::int64_t kNsPerMs = 1000000;
inline constexpr std::int64_t kNsPerSecond = 1000000000;

std::int64_t ReadHostClock(clockid_t id);

// One segment of the clock: from a host instant on, at one speed.
struct ClockState {
    bool fromFile = false; // false: the host's own clocks
    double speed = 1.0;    // 0: stopped, moved on only by hand
    std::int64_t originMonoNs = 0;
    std::int64_t clockAtOriginNs = 0;
    std::int64_t utcAtOriginNs = 0;

    std::int64_t ClockAt(std::int64_t monoNs) const;
    std::int64_t UtcAt(std::int64_t monoNs) const;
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

FileStamp StampOf(const struct stat& st);

// False when the file is missing or not a clock file of this version.
bool ParseClockFile(const std::string& path, ClockState* state);
// Writes beside the file and renames over it, so a reader sees the old file or the new one.
bool WriteClockFile(const std::string& path, const ClockState& state);

} // namespace platform
