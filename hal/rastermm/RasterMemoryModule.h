// What the raster memory manager's classes share of their module: its lock count, and the
// answer for a buffer whose contents are not sound.
#pragma once

#include "platform/ole32/com_errors.h"
#include "platform/ole32/server_locks.h"

namespace rastermm {

platform::ServerLocks& ModuleLocks();

// A layout in shared memory that is not sound (sizes past the buffer, overlapping blocks, offsets
// that wrap, a filled-byte count past its block): the buffer is refused.
inline constexpr HRESULT kUnsoundBuffer = HRESULT_FROM_WIN32(ERROR_INVALID_DATA);

} // namespace rastermm
