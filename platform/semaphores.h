// Semaphores: CreateSemaphoreW, ReleaseSemaphore. Unnamed ones live in the process over an
// eventfd; named ones come from the platform server (named_objects.h) with the same interface.
#pragma once

#include "platform/kernel_object.h"
#include "platform/types.h"

namespace platform {

class Semaphore : public KernelObject {
public:
    // Adds count (> 0) unless that passes the maximum (ERROR_TOO_MANY_POSTS, nothing added);
    // previous, when not null, receives the count before the release. Sets the last error and
    // answers false on failure.
    virtual bool Release(LONG count, LONG* previous) = 0;
};

} // namespace platform

HANDLE CreateSemaphoreW(LPSECURITY_ATTRIBUTES lpSemaphoreAttributes, LONG lInitialCount, LONG lMaximumCount,
                        LPCWSTR lpName);
BOOL ReleaseSemaphore(HANDLE hSemaphore, LONG lReleaseCount, LPLONG lpPreviousCount);
