// The configuration manager's definitions for device nodes: the node handle, the result codes,
// the status bits and the problem numbers.
#pragma once

#include "platform/winapi/types.h"

using DEVINST = DWORD;
using DEVNODE = DWORD;
using CONFIGRET = DWORD;
using PULONG = ULONG*;

constexpr CONFIGRET CR_SUCCESS = 0x00;
constexpr CONFIGRET CR_OUT_OF_MEMORY = 0x02;
constexpr CONFIGRET CR_INVALID_POINTER = 0x03;
constexpr CONFIGRET CR_INVALID_FLAG = 0x04;
constexpr CONFIGRET CR_INVALID_DEVNODE = 0x05;
constexpr CONFIGRET CR_NO_SUCH_DEVNODE = 0x0D;
constexpr CONFIGRET CR_FAILURE = 0x13;

// Device node status bits.
constexpr ULONG DN_DRIVER_LOADED = 0x00000002;
constexpr ULONG DN_STARTED = 0x00000008;
constexpr ULONG DN_HAS_PROBLEM = 0x00000400;
constexpr ULONG DN_DISABLEABLE = 0x00002000;
constexpr ULONG DN_REMOVABLE = 0x00004000;

// Problem numbers the tests and the simulator give a node that did not start.
constexpr ULONG CM_PROB_FAILED_START = 10;
constexpr ULONG CM_PROB_DISABLED = 22;
