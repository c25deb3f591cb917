// The units of the window descriptor. The settings give lengths in 1/1000 inch, the device takes
// them in 1/1200 inch and its patch-code reader in pixels. Computed in 64 bits and clamped to what
// the record fields hold, so no value a client sends can wrap around.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

#include "platform/winapi/types.h"

inline DWORD ClampToDword(std::int64_t llValue) {
    return static_cast<DWORD>(std::clamp<std::int64_t>(llValue, 0, std::numeric_limits<DWORD>::max()));
}

inline WORD ClampToWord(std::int64_t llValue) {
    return static_cast<WORD>(std::clamp<std::int64_t>(llValue, 0, std::numeric_limits<WORD>::max()));
}

inline BYTE ClampToByte(std::int64_t llValue) {
    return static_cast<BYTE>(std::clamp<std::int64_t>(llValue, 0, std::numeric_limits<BYTE>::max()));
}

// A frame value, rounded to the nearest 1/1200 inch.
inline DWORD FrameToWindowUnits(std::int64_t llMils) {
    return ClampToDword((llMils * 12 + 5) / 10);
}

// The long-document and folded-corner lengths, truncated.
inline DWORD LengthToWindowUnits(std::int64_t llMils) {
    return ClampToDword(llMils * 12 / 10);
}

// A length in 1/1200 inch as pixels at the resolution.
inline WORD WindowUnitsToPixels(DWORD dwUnits, WORD wResolution) {
    return ClampToWord(static_cast<std::int64_t>(dwUnits) * wResolution / 1200);
}

// The scan lines of a length in 1/1200 inch at the resolution.
inline std::int64_t WindowUnitsToLines(DWORD dwUnits, WORD wResolution) {
    return static_cast<std::int64_t>(dwUnits) * wResolution / 1200;
}

// A length in 1/1200 inch back in 1/1000 inch, as the length rules round it.
inline std::int64_t WindowUnitsToMils(DWORD dwUnits) {
    return (static_cast<std::int64_t>(dwUnits) * 10 + 6) / 12;
}
