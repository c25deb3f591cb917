// The result codes of scanlld.dll as its Result text carries them: 0 success, 1 to 75 device and
// job conditions (mostly derived from the scanner's sense data), 0x8000 to 0x800C conditions of
// the driver itself. Named here are the codes that the driver's own code answers with and that
// its callers test for.
#pragma once

#include "platform/winapi/types.h"

using LLDError = LONG;

constexpr LLDError LLD_SUCCESS = 0;
constexpr LLDError LLD_UNKNOWN_ERROR = 1;
constexpr LLDError LLD_CANNOT_CONNECT = 0x8000;
constexpr LLDError LLD_TIMEOUT_EXPIRED = 0x8001;
// A malformed supported-settings document, or a store that failed.
constexpr LLDError LLD_DRIVER_FAILURE = 0x8002;
constexpr LLDError LLD_INVALID_HANDLE = 0x8003;
// A malformed client document.
constexpr LLDError LLD_INVALID_XML = 0x8004;
constexpr LLDError LLD_INVALID_PARAMETER = 0x8005;
// A malformed gamma table or colour matrix.
constexpr LLDError LLD_INVALID_XML_VALUE = 0x8006;
constexpr LLDError LLD_WRONG_SEQUENCE = 0x8007;
constexpr LLDError LLD_IN_USE = 0x8008;
constexpr LLDError LLD_OUT_OF_MEMORY = 0x8009;
constexpr LLDError LLD_NOT_IMPLEMENTED = 0x800A;
// Accepted, with at least one value replaced or marked by the engine.
constexpr LLDError LLD_VALUE_ADJUSTED = 0x800C;
