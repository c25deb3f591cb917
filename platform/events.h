// Events: CreateEventW, SetEvent, ResetEvent. Unnamed events live in the process over an eventfd;
// named ones come from the platform server (named_objects.h) and implement the same interface.
#pragma once

#include "platform/kernel_object.h"
#include "platform/types.h"

namespace platform {

class Event : public KernelObject {
public:
    // Both set the last error and answer false on failure.
    virtual bool Set() = 0;
    virtual bool Reset() = 0;
};

} // namespace platform

HANDLE CreateEventW(LPSECURITY_ATTRIBUTES lpEventAttributes, BOOL bManualReset, BOOL bInitialState,
                    LPCWSTR lpName);
BOOL SetEvent(HANDLE hEvent);
BOOL ResetEvent(HANDLE hEvent);
