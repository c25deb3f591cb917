#include "bench/PatternCheck.h"

#include <algorithm>

namespace bench {

bool MatchesPattern(const sim::PatternSpec& spec, const std::vector<unsigned char>& bytes, std::string* why) {
    const sim::Bytes expected = sim::PatternImage(spec);
    const std::string side = "sheet " + std::to_string(spec.sheet) + (spec.back ? " back" : " front");
    if (expected.size() != bytes.size()) {
        *why = side + " has " + std::to_string(bytes.size()) + " bytes, the pattern " + std::to_string(expected.size());
        return false;
    }
    const auto [mine, theirs] = std::mismatch(bytes.begin(), bytes.end(), expected.begin());
    if (mine != bytes.end()) {
        *why = side + " differs from the pattern at byte " + std::to_string(mine - bytes.begin());
        return false;
    }
    return true;
}

} // namespace bench
