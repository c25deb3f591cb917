// The device I/O control requests of the still-image USB driver and its pipe types.
#pragma once

#include "platform/winapi/guid.h"
#include "platform/winapi/types.h"

// The imaging device setup class, which is also the interface class a still-image device
// registers.
inline constexpr GUID GUID_DEVINTERFACE_IMAGE = {
    0x6BDD1FC6, 0x810F, 0x11D0, {0xBE, 0xC7, 0x08, 0x00, 0x2B, 0xE2, 0x09, 0x2F}};

constexpr DWORD IOCTL_CANCEL_IO = 0x80002004;
constexpr DWORD IOCTL_RESET_PIPE = 0x8000201C;

// The input of both requests, 4 bytes.
enum PIPE_TYPE : DWORD {
    READ_DATA_PIPE = 1,  // bulk in
    WRITE_DATA_PIPE = 2, // bulk out
};
