// The memory behind a section: a memfd of a fixed size, sealed against growing and shrinking once
// it has its size, so that no holder of a writable descriptor can truncate it under the others
// (whose views would then fault with SIGBUS) or grow it beyond what every view was sized for.
#pragma once

#include <cstdint>

#include "platform/core/unique_fd.h"
#include "platform/winapi/types.h"

namespace platform {

// The sealed memory, or an invalid descriptor with the Win32 error: ERROR_NOT_ENOUGH_MEMORY for a
// size beyond the host's memory.
UniqueFd CreateSealedMemory(std::uint64_t size, DWORD* error);

} // namespace platform
