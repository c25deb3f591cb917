// The IKRNHAL class that the proxy tests serve from the test process, and what its client asks.
#pragma once

#include "interfaces/KRNHAL.h"

inline constexpr CLSID CLSID_TestKRNHAL = {
    0x0C6D1A52, 0x77E1, 0x4B3A, {0x9E, 0x10, 0x4D, 0x2B, 0x61, 0x7A, 0x90, 0x01}};
