// WindowPattern, the pattern a window draws for a sheet's side, and MatchesPattern, which names the first
// byte that differs.
#include "bench/PatternCheck.h"

#include <algorithm>

namespace bench {

sim::PatternSpec WindowPattern(const sim::ReceivedWindow& window, unsigned sheet, bool back) {
    sim::PatternSpec spec;
    spec.sheet = sheet;
    spec.back = back;
    spec.pixelsPerLine = window.PixelsPerLine();
    spec.lines = window.Lines();
    spec.bitsPerPixel = window.bitsPerPixel;
    spec.composition = window.composition;
    spec.xRes = window.xRes;
    spec.yRes = window.yRes;
    // Turns the window's offset into pixels at its resolution: an upperLeftX of 600 at an xRes of
    // 300 gives 300 * 600 / 1200 = 150. The product is taken in 64 bits so that it does not wrap
    // at 32, and the division drops any fraction.
    spec.left = static_cast<DWORD>(static_cast<ULONGLONG>(window.xRes) * window.upperLeftX / 1200);
    spec.top = static_cast<DWORD>(static_cast<ULONGLONG>(window.yRes) * window.upperLeftY / 1200);
    return spec;
}

bool MatchesPattern(const sim::PatternSpec& spec, const std::vector<unsigned char>& bytes, std::string* why) {
    const sim::Bytes expected = sim::PatternImage(spec);
    const std::string side = "sheet " + std::to_string(spec.sheet) + (spec.back ? " back" : " front");
    // Sizes come first: std::mismatch below is given no end for the expected bytes and would read
    // past them if they were fewer.
    if (expected.size() != bytes.size()) {
        *why = side + " has " + std::to_string(bytes.size()) + " bytes, the pattern " +
               std::to_string(expected.size());
        return false;
    }
    const auto [mine, theirs] = std::mismatch(bytes.begin(), bytes.end(), expected.begin());
    // The reported offset counts from 0; why is left untouched when the side matches.
    if (mine != bytes.end()) {
        *why = side + " differs from the pattern at byte " + std::to_string(mine - bytes.begin());
        return false;
    }
    return true;
}

} // namespace bench
