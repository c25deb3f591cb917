// Win32 error numbers of a device that is there but cannot be used now: in use by another program,
// or not ready (a USB device without an active configuration).
#pragma once

#include "platform/winapi/types.h"

constexpr DWORD ERROR_NOT_READY = 21;
constexpr DWORD ERROR_BUSY = 170;
