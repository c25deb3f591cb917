// Checks a delivered side against the simulator's pattern rule, byte for byte.
#pragma once

#include <string>
#include <vector>

#include "sim/device/HostRecords.h"
#include "sim/image/TestPattern.h"

namespace bench {

// The pattern of a sheet's side scanned through the window (its frame, resolution and bits).
sim::PatternSpec WindowPattern(const sim::ReceivedWindow& window, unsigned sheet, bool back);

// False, with where the first difference is, when the bytes are not the pattern's.
bool MatchesPattern(const sim::PatternSpec& spec, const std::vector<unsigned char>& bytes, std::string* why);

} // namespace bench
