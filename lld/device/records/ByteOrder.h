// Big-endian fields of the engine's wire records.
#pragma once

#include <algorithm>
#include <cstddef>

#include "platform/winapi/types.h"

inline DWORD GetBigEndian32(const BYTE* pBytes) {
    return (static_cast<DWORD>(pBytes[0]) << 24) | (static_cast<DWORD>(pBytes[1]) << 16) |
           (static_cast<DWORD>(pBytes[2]) << 8) | static_cast<DWORD>(pBytes[3]);
}

inline void PutBigEndian32(BYTE* pBytes, DWORD dwValue) {
    pBytes[0] = static_cast<BYTE>(dwValue >> 24);
    pBytes[1] = static_cast<BYTE>(dwValue >> 16);
    pBytes[2] = static_cast<BYTE>(dwValue >> 8);
    pBytes[3] = static_cast<BYTE>(dwValue);
}

inline void PutBigEndian16(BYTE* pBytes, WORD wValue) {
    pBytes[0] = static_cast<BYTE>(wValue >> 8);
    pBytes[1] = static_cast<BYTE>(wValue);
}

// Turns the field of size bytes at offset of a record between big-endian and host order (the
// same operation both ways on this little-endian host).
inline void SwapField(void* pRecord, std::size_t offset, std::size_t size) {
    BYTE* pField = static_cast<BYTE*>(pRecord) + offset;
    std::reverse(pField, pField + size);
}

inline WORD GetBigEndian16(const BYTE* pBytes) {
    return static_cast<WORD>((pBytes[0] << 8) | pBytes[1]);
}
