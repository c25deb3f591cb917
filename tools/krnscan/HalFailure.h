// What a failed HAL call answers in the program's terms, its cause named when the way to the
// scanner broke: the HAL service ended, or the platform server that carries the calls is gone.
#pragma once

#include "tools/krnscan/ScannerDriver.h"

namespace krnscan {

// Answer codes for a way to the scanner that broke, beside the driver's own codes.
constexpr LONG kServiceEnded = 0x7F01;
constexpr LONG kServerGone = 0x7F02;

// what: the call, as in "the HAL's Produce".
DriverAnswer HalFailure(HRESULT hr, const char* what);
// The driver's own answer to a failed call (hr), unless the platform server is gone: the service's
// driver then loses the scanner with it, and its answer would hide the cause.
DriverAnswer DriverFailure(const DriverAnswer& driver, HRESULT hr);

} // namespace krnscan
