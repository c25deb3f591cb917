// Global memory blocks. A fixed block's handle is its address, as on Windows, so code that uses a
// GMEM_FIXED handle as a pointer works. A movable block's handle is a value of its own that is
// never an address: only GlobalLock turns it into one. Sizes are kept as asked for.
#pragma once

#include "platform/winapi/types.h"

using HGLOBAL = void*;

constexpr UINT GMEM_FIXED = 0x0000;
constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_ZEROINIT = 0x0040;
constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;
constexpr UINT GPTR = GMEM_FIXED | GMEM_ZEROINIT;

// Null with ERROR_NOT_ENOUGH_MEMORY when memory runs out, ERROR_INVALID_PARAMETER for flags other
// than those above.
HGLOBAL GlobalAlloc(UINT uFlags, SIZE_T dwBytes);

// The block's address; for a movable block one lock more. Null with ERROR_INVALID_HANDLE for a
// handle that names no block.
LPVOID GlobalLock(HGLOBAL hMem);

// One lock less on a movable block: TRUE while it stays locked; FALSE with NO_ERROR when this
// was the last lock, FALSE with ERROR_NOT_LOCKED (158) when it was not locked. A fixed block answers
// TRUE.
BOOL GlobalUnlock(HGLOBAL hMem);

// The size asked for at allocation; 0 with ERROR_INVALID_HANDLE for an unknown handle.
SIZE_T GlobalSize(HGLOBAL hMem);

// Null on success; the handle back, with ERROR_INVALID_HANDLE, for a handle that names no block.
HGLOBAL GlobalFree(HGLOBAL hMem);
