// What ThreadSanitizer cannot see by itself: a thread that wakes because poll found an eventfd
// readable has synchronised with the thread that wrote to it (the kernel orders the two), but only
// a read of the descriptor tells ThreadSanitizer so, and a manual-reset event or an ended thread
// is waited for without one. The writer announces each signal and the waiter each wake-up it
// reports, so both are ordered for ThreadSanitizer as they are for the kernel. Outside a
// ThreadSanitizer build both do nothing.
#pragma once

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#endif

namespace platform {

#if defined(__SANITIZE_THREAD__)
namespace wait_annotations {
// One point of synchronisation per descriptor number; a reused number only adds order.
inline char g_points[4096];
inline void* PointOf(int fd) {
    return &g_points[static_cast<unsigned>(fd) % sizeof g_points];
}
} // namespace wait_annotations

inline void AnnounceSignal(int fd) {
    __tsan_release(wait_annotations::PointOf(fd));
}
inline void AnnounceWake(int fd) {
    __tsan_acquire(wait_annotations::PointOf(fd));
}
#else
inline void AnnounceSignal(int) {}
inline void AnnounceWake(int) {}
#endif

} // namespace platform
