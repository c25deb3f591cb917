// Named events and semaphores ("Global\..." and the like). They are shared between processes and
// owned by the platform server: each process gets a descriptor of its own that only the server
// signals, and taking an auto-reset signal or a semaphore count is the server's decision. The
// server's client implements these two and returns handles to platform::Event and
// platform::Semaphore objects; until then a named object is refused with ERROR_NOT_SUPPORTED.
#pragma once

#include <string_view>

#include "platform/types.h"

namespace platform {

// Create or open; on success the last error is ERROR_ALREADY_EXISTS when the object existed.
HANDLE CreateNamedEvent(std::u16string_view name, bool manualReset, bool initialState);
HANDLE CreateNamedSemaphore(std::u16string_view name, LONG initialCount, LONG maximumCount);

} // namespace platform
