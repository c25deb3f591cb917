// Semaphores: CreateSemaphoreW, ReleaseSemaphore. Unnamed ones live in the process over an
// eventfd; named ones come from the platform server (named_objects.h) with the same interface.
#pragma once

#include "platform/core/kernel_object.h"
#include "platform/winapi/access_rights.h"
#include "platform/winapi/types.h"

constexpr ACCESS_MASK SEMAPHORE_MODIFY_STATE = 0x0002;
constexpr ACCESS_MASK SEMAPHORE_ALL_ACCESS = STANDARD_RIGHTS_REQUIRED | SYNCHRONIZE | 0x3;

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
// A named semaphore only (named_objects.h): ERROR_FILE_NOT_FOUND when there is none.
HANDLE OpenSemaphoreW(DWORD dwDesiredAccess, BOOL bInheritHandle, LPCWSTR lpName);
BOOL ReleaseSemaphore(HANDLE hSemaphore, LONG lReleaseCount, LPLONG lpPreviousCount);
