// The wait for one device request, and the turn a polling loop gives the thread's messages between
// two device commands. A device wait normally keeps dispatching the calling thread's window
// messages, so that a window thread stays alive during device I/O. Inside a device command it
// dispatches nothing: a message handler that issued a command on the same thread would re-enter
// the recursive command lock and interleave two commands on the wire.
#pragma once

#include "platform/winapi/types.h"

// While one exists on a thread, that thread's device waits dispatch no messages.
class CNoMessageDispatchScope {
public:
    CNoMessageDispatchScope();
    ~CNoMessageDispatchScope();
    CNoMessageDispatchScope(const CNoMessageDispatchScope&) = delete;
    CNoMessageDispatchScope& operator=(const CNoMessageDispatchScope&) = delete;
};

// WAIT_OBJECT_0, WAIT_TIMEOUT or WAIT_FAILED, as WaitWithMessageLoop answers.
DWORD WaitForDeviceRequest(HANDLE hEvent, DWORD dwTimeout);

// For a loop that asks the device again and again, often without a pause (the wait for a scanner
// that is becoming ready, the wait for image data): the messages queued for the thread now are
// dispatched, without waiting, so that the thread's other work (a window's, a COM apartment's
// calls) goes on meanwhile. Inside a command, as in a device wait there, nothing is dispatched.
void DispatchMessagesBetweenCommands();
