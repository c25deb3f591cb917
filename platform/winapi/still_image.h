// The device I/O control requests of the still-image USB driver and its pipe types.
#pragma once

#include "platform/winapi/types.h"

constexpr DWORD IOCTL_CANCEL_IO = 0x80002004;
constexpr DWORD IOCTL_RESET_PIPE = 0x8000201C;

// The input of both requests, 4 bytes.
enum PIPE_TYPE : DWORD {
    READ_DATA_PIPE = 1,  // bulk in
    WRITE_DATA_PIPE = 2, // bulk out
};
