// Pointers and handles in the driver's log lines.
#pragma once

#include "platform/winapi/types.h"

// A pointer or handle as the driver's "0x%X" lines show it: its low 32 bits.
inline DWORD LowBits(const volatile void* pointer) {
    return static_cast<DWORD>(reinterpret_cast<UINT_PTR>(pointer));
}
