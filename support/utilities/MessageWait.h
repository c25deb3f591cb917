// A wait on one handle that keeps dispatching the calling thread's window messages, and a turn for
// those messages without any wait.
#pragma once

#include "platform/winapi/types.h"

// The result of the last wait that did not report input: WAIT_OBJECT_0, WAIT_TIMEOUT,
// WAIT_ABANDONED_0 or WAIT_FAILED; never the value that reports queued input. A finite wait that
// keeps receiving messages may last past its time-out in steps of 50 ms.
DWORD WaitWithMessageLoop(HANDLE hEvent, DWORD dwTimeout);

// Dispatches the messages queued for the calling thread now, without waiting for any: for a loop
// that polls without a pause and must not leave its thread's queue unlooked at meanwhile. The
// thread's message-pump hook runs first, so what it posts is served in the same turn. A turn ends
// after kMaxMessagesPerTurn messages (those left wait for the next turn) or at a WM_QUIT, which it
// posts again for the message loop further up the stack. Returns how many it dispatched.
inline constexpr int kMaxMessagesPerTurn = 1000;
int DispatchQueuedMessages();
