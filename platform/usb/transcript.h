// How what the host does on a USB backend (backend.h) is written down, for the backends that keep
// a transcript (the scripted link of the tests, the simulated scanner): one record for each handle
// opened or closed, request submitted or given up and read delivered, and one line of text for each,
// which tests compare.
#pragma once

#include <string>
#include <vector>

#include "platform/usb/backend.h"

namespace platform {

struct UsbOperation {
    enum Kind { Open, Close, BulkOut, BulkIn, Delivered, ResetPipe, CancelPipe, Abort };
    Kind kind = Open;
    DWORD pipe = 0;           // the request's pipe: 1 bulk-in, 2 bulk-out
    DWORD length = 0;         // BulkOut: the bytes sent; BulkIn: the room of the read; Delivered: the bytes
    std::vector<BYTE> data{}; // BulkOut: the bytes sent; Delivered: the bytes the read received
    DWORD error = 0;          // Delivered: the completion error
    Kind aborted = Open;      // Abort: the kind of request the host gave up
};

// A request as the host submits it.
UsbOperation SubmittedOperation(const UsbRequest& request);
// A request the host gave up.
UsbOperation AbortedOperation(const UsbRequest& request);

// "open", "close", "out 24", "in 18", "got 16", "failed 31", "reset 1", "cancel 2", "abort in",
// "abort out", "abort reset 1", "abort cancel 2".
std::string Describe(const UsbOperation& operation);

} // namespace platform
