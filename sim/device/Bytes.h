// Byte runs and the big-endian fields of the device's records and command blocks.
#pragma once

#include <vector>

#include "platform/winapi/types.h"

namespace sim {

using Bytes = std::vector<BYTE>;

// Bytes held elsewhere, valid as long as their owner says.
struct ByteView {
    const BYTE* data = nullptr;
    std::size_t size = 0;
};

inline WORD Get16(const BYTE* p) {
    return static_cast<WORD>((p[0] << 8) | p[1]);
}
inline DWORD Get24(const BYTE* p) {
    return (static_cast<DWORD>(p[0]) << 16) | (static_cast<DWORD>(p[1]) << 8) | p[2];
}
inline DWORD Get32(const BYTE* p) {
    return (static_cast<DWORD>(p[0]) << 24) | (static_cast<DWORD>(p[1]) << 16) |
           (static_cast<DWORD>(p[2]) << 8) | p[3];
}
inline void Put16(BYTE* p, WORD value) {
    p[0] = static_cast<BYTE>(value >> 8);
    p[1] = static_cast<BYTE>(value);
}
inline void Put24(BYTE* p, DWORD value) {
    p[0] = static_cast<BYTE>(value >> 16);
    p[1] = static_cast<BYTE>(value >> 8);
    p[2] = static_cast<BYTE>(value);
}
inline void Put32(BYTE* p, DWORD value) {
    p[0] = static_cast<BYTE>(value >> 24);
    p[1] = static_cast<BYTE>(value >> 16);
    p[2] = static_cast<BYTE>(value >> 8);
    p[3] = static_cast<BYTE>(value);
}

} // namespace sim
