// WaitForSingleObject and WaitForMultipleObjects: a poll over the objects' wait descriptors, with
// the time-out measured on the platform clock (clock.h).
#pragma once

#include "platform/winapi/types.h"

constexpr DWORD MAXIMUM_WAIT_OBJECTS = 64;

DWORD WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds);
// Wait-any answers the lowest index among the signalled objects. Wait-all takes every object at
// once or none: an auto-reset event or a semaphore count is left alone while another object
// of the set is not signalled.
DWORD WaitForMultipleObjects(DWORD nCount, const HANDLE* lpHandles, BOOL bWaitAll, DWORD dwMilliseconds);

namespace platform {

// The wait behind the Win32 calls. inputFd, when not -1, is one more descriptor whose readiness
// ends a wait-any with WAIT_OBJECT_0 + count (the thread's message queue). Without handles and
// without inputFd it only lets the time-out pass.
DWORD WaitForHandles(DWORD count, const HANDLE* handles, bool waitAll, DWORD timeoutMs, int inputFd);

} // namespace platform
