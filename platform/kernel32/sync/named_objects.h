// Named events and semaphores ("Global\..." and the like). They are shared between processes and
// owned by the platform server: each process gets a descriptor of its own that only the server
// signals, and taking an auto-reset signal or a semaphore count is the server's decision, so a
// holder that may only wait cannot signal and a semaphore's maximum count holds. The handles are
// platform::Event and platform::Semaphore objects, waited on like unnamed ones.
//
// Names: "Global\name" is one object for the whole prefix; "Local\name" and a name without either
// are the caller's session's, and every process of the prefix is in one session. After the
// namespace a name may hold any character but a backslash (ERROR_PATH_NOT_FOUND); it is at most
// MAX_PATH characters long (ERROR_FILENAME_EXCED_RANGE) and compared case-sensitively. Events,
// semaphores and file mappings share the names: naming an object of another kind gives
// ERROR_INVALID_HANDLE.
//
// Security: the creator's SECURITY_ATTRIBUTES (a descriptor from sddl.h, or none) decide who may
// open the object with which access; a create that finds the object opens it asking for all
// access, and fails with ERROR_ACCESS_DENIED when the object's list does not grant that.
#pragma once

#include <string_view>

#include "platform/winapi/types.h"

namespace platform {

// Create or open; on success the last error is ERROR_ALREADY_EXISTS when the object existed.
HANDLE CreateNamedEvent(std::u16string_view name, const SECURITY_ATTRIBUTES* attributes, bool manualReset,
                        bool initialState);
HANDLE CreateNamedSemaphore(std::u16string_view name, const SECURITY_ATTRIBUTES* attributes,
                            LONG initialCount, LONG maximumCount);

} // namespace platform
