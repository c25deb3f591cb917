// Local memory: the blocks that system calls allocate for their callers (security descriptors,
// access lists) and that the callers release with LocalFree.
#pragma once

#include "platform/winapi/types.h"

using HLOCAL = void*;

constexpr UINT LMEM_FIXED = 0x0000;
constexpr UINT LMEM_ZEROINIT = 0x0040;
constexpr UINT LPTR = LMEM_FIXED | LMEM_ZEROINIT;

// Only fixed blocks exist; null with ERROR_NOT_ENOUGH_MEMORY when memory runs out.
HLOCAL LocalAlloc(UINT uFlags, SIZE_T uBytes);

// Returns null; a null block is accepted and ignored.
HLOCAL LocalFree(HLOCAL hMem);
