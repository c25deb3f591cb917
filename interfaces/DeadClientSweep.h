// How soon the HAL service lets go of what a client process held once that process has ended: the
// service's main loop sweeps away the scanner objects of ended clients after each quiet period of
// this length (and before every lock and open of a client). A client that finds the scanner in use
// can so tell a scan whose program was killed a moment ago from one that goes on.
#pragma once

#include "platform/winapi/types.h"

inline constexpr DWORD kDeadClientSweepMs = 2000;
