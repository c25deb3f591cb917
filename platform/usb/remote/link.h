// A USB backend served to the other processes of the prefix. The serving process keeps the
// backend (the simulated scanner, in whole-system runs); a process that opens the device interface
// path and has no backend attached there itself reaches it through a socket in the prefix, and
// its handles, transfers, cancellation and the device's disappearance behave as for a local
// device (device_file.h). The link itself runs inside the device file: callers only serve.
//
// A server that goes away, on purpose or by dying, is a device that was unplugged for every
// process that had it open: pending requests end with ERROR_DEVICE_NOT_CONNECTED and new opens
// fail with ERROR_FILE_NOT_FOUND. A client process that goes away has its requests aborted and
// its handles closed on the backend.
//
// Only processes of the same user, or root, are admitted.
#pragma once

#include <memory>
#include <string_view>

#include "platform/usb/backend.h"

namespace platform {

// Starts serving the backend at the device interface path. False with the last error:
// ERROR_INVALID_PARAMETER for an empty path or a null backend, ERROR_ALREADY_EXISTS when some
// process of the prefix serves that path already, or the socket's failure.
bool ServeUsbBackend(std::u16string_view devicePath, std::shared_ptr<UsbBackend> backend);

// Stops serving: every connection ends, the requests still running on the backend are aborted
// and the handles that clients left open are closed on it. False with ERROR_NOT_FOUND when this
// process does not serve the path.
bool StopServingUsbBackend(std::u16string_view devicePath);

} // namespace platform
