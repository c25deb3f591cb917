// The module's diagnostics thread, which creates, publishes and destroys its _OrvDiagSink.
// Start and stop may be called from any thread; they are serialised by one process-wide lock.
#pragma once

#include "platform/winapi/types.h"

// Starts the thread unless one has been started; returns when the thread has published a log
// object or given up, dispatching the caller's window messages meanwhile.
void StartDiagSink(const WCHAR* pszCompany, const WCHAR* pszModule);

// Stops the thread, waiting up to 10000 ms while dispatching messages, and releases its state. A
// thread that does not end in time is never killed: it is left to finish on its own with its own
// state, nothing of its sink is destroyed under it, and the module is pinned so that its code
// stays mapped. The module's unload (and the process's end) stops the thread first.
void StopDiagSink();
