// Events: CreateEventW, SetEvent, ResetEvent. Unnamed events live in the process over an eventfd;
// named ones come from the platform server (named_objects.h) and implement the same interface.
#pragma once

#include <memory>

#include "platform/core/kernel_object.h"
#include "platform/winapi/access_rights.h"
#include "platform/winapi/types.h"

constexpr ACCESS_MASK EVENT_MODIFY_STATE = 0x0002;
constexpr ACCESS_MASK EVENT_ALL_ACCESS = STANDARD_RIGHTS_REQUIRED | SYNCHRONIZE | 0x3;

namespace platform {

class Event : public KernelObject {
public:
    // Both set the last error and answer false on failure.
    virtual bool Set() = 0;
    virtual bool Reset() = 0;
};

// An unnamed manual-reset event of the process, held by reference instead of by a handle (a request's
// completion signal); null when none can be made.
std::shared_ptr<Event> MakeManualResetEvent();

} // namespace platform

HANDLE CreateEventW(LPSECURITY_ATTRIBUTES lpEventAttributes, BOOL bManualReset, BOOL bInitialState,
                    LPCWSTR lpName);
// A named event only (named_objects.h): ERROR_FILE_NOT_FOUND when there is none.
HANDLE OpenEventW(DWORD dwDesiredAccess, BOOL bInheritHandle, LPCWSTR lpName);
BOOL SetEvent(HANDLE hEvent);
BOOL ResetEvent(HANDLE hEvent);
