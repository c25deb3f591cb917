// Offsets and sizes that come from shared memory, checked in 64-bit arithmetic that cannot wrap.
#pragma once

#include <cstdint>

namespace krn_interfaces {

// Whether [offset, offset + size) lies within [0, limit).
inline bool RangeWithin(std::uint64_t offset, std::uint64_t size, std::uint64_t limit) {
    std::uint64_t end = 0;
    return !__builtin_add_overflow(offset, size, &end) && end <= limit;
}

// offset + size, or false when the sum wraps.
inline bool CheckedEnd(std::uint64_t offset, std::uint64_t size, std::uint64_t* end) {
    return !__builtin_add_overflow(offset, size, end);
}

} // namespace krn_interfaces
