// How a completed request is recorded in its OVERLAPPED record: Internal leaves STATUS_PENDING
// for 0 (success) or the Win32 error with the top bit of a status value set, and the store is a
// release, so that a reader who sees it completed also sees the bytes and InternalHigh.
#pragma once

#include <atomic>

#include "platform/winapi/overlapped.h"

namespace platform {

constexpr ULONG_PTR kOverlappedErrorFlag = 0xC0000000;

inline void MarkOverlappedPending(OVERLAPPED& overlapped) {
    overlapped.InternalHigh = 0;
    std::atomic_ref<ULONG_PTR>(overlapped.Internal).store(STATUS_PENDING, std::memory_order_release);
}

inline void MarkOverlappedDone(OVERLAPPED& overlapped, DWORD error, DWORD bytes) {
    overlapped.InternalHigh = bytes;
    const ULONG_PTR status = error == 0 ? 0 : (kOverlappedErrorFlag | error);
    std::atomic_ref<ULONG_PTR>(overlapped.Internal).store(status, std::memory_order_release);
}

inline bool IsOverlappedPending(OVERLAPPED& overlapped) {
    return std::atomic_ref<ULONG_PTR>(overlapped.Internal).load(std::memory_order_acquire) == STATUS_PENDING;
}

// Valid once the request is no longer pending.
inline DWORD OverlappedError(OVERLAPPED& overlapped) {
    const ULONG_PTR status = std::atomic_ref<ULONG_PTR>(overlapped.Internal).load(std::memory_order_acquire);
    return static_cast<DWORD>(status & ~kOverlappedErrorFlag);
}

} // namespace platform
