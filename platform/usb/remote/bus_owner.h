// The owner of the prefix's scanners on the USB bus (the platform server's bus watch, which serves
// each one over the link) holds a lock in the prefix for its life. A process that finds a scanner
// on the bus that nobody serves yet so knows whether an owner is about to: a device just plugged in
// is served a moment after it appears, and one taken past its owner would keep the owner, and so
// every other process of the prefix, out of it.
#pragma once

#include "platform/core/unique_fd.h"

namespace platform {

// The lock, held while the descriptor is open; invalid when another process holds it or it
// cannot be made.
UniqueFd TakeUsbBusOwnership();

// Whether some process of the prefix holds it.
bool UsbBusOwnerRuns();

} // namespace platform
