// ScannerState: the life cycle of a scanner object. The values are those GetStatus answers and
// the log lines show; an object in Scanning holds the scanner as in Locked and has a job running.
#pragma once

#include "platform/winapi/types.h"

enum class ScannerState : ULONG {
    Closed = 0,
    Open = 1,
    Locked = 2,
    Scanning = 4,
};
