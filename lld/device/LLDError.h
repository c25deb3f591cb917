// LLDError: the low-level driver's result code. 0 success, 1 to 75 device and job conditions
// (mostly derived from sense data), 0x8000 to 0x800C driver conditions.
#pragma once

#include "platform/winapi/types.h"

using LLDError = LONG;

constexpr LLDError LLD_SUCCESS = 0;
constexpr LLDError LLD_UNKNOWN_ERROR = 1;
constexpr LLDError LLD_CANNOT_CONNECT = 0x8000;
