// The OVERLAPPED record of an asynchronous request (device files; see overlapped_status.h for how
// a request's end is recorded in it).
#pragma once

#include "platform/winapi/types.h"

// Internal holds STATUS_PENDING while the request runs; once it has completed, InternalHigh holds
// the bytes transferred. Only the platform's calls read the two fields.
struct OVERLAPPED {
    ULONG_PTR Internal;
    ULONG_PTR InternalHigh;
    DWORD Offset;
    DWORD OffsetHigh;
    HANDLE hEvent;
};
using LPOVERLAPPED = OVERLAPPED*;

constexpr ULONG_PTR STATUS_PENDING = 0x00000103;
