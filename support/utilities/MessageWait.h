// A wait on one handle that keeps dispatching the calling thread's window messages.
#pragma once

#include "platform/winapi/types.h"

// The result of the last wait that did not report input: WAIT_OBJECT_0, WAIT_TIMEOUT,
// WAIT_ABANDONED_0 or WAIT_FAILED; never the value that reports queued input. A finite wait that
// keeps receiving messages may last past its time-out in steps of 50 ms.
DWORD WaitWithMessageLoop(HANDLE hEvent, DWORD dwTimeout);
