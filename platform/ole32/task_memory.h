// The task allocator: memory that one module hands to another across a COM call (records that a
// caller frees, strings from StringFromCLSID). One heap serves every module of the process.
#pragma once

#include "platform/winapi/types.h"

// Null when memory runs out; a request of 0 bytes still gives a block of its own.
LPVOID CoTaskMemAlloc(SIZE_T cb);
// Null pv allocates; cb 0 frees pv and gives null. On failure pv stays valid.
LPVOID CoTaskMemRealloc(LPVOID pv, SIZE_T cb);
// Null is accepted.
void CoTaskMemFree(LPVOID pv);
