// Checks a delivered side against the simulator's pattern rule, byte for byte.
#pragma once

#include <string>
#include <vector>

#include "sim/TestPattern.h"

namespace bench {

// False, with where the first difference is, when the bytes are not the pattern's.
bool MatchesPattern(const sim::PatternSpec& spec, const std::vector<unsigned char>& bytes, std::string* why);

} // namespace bench
