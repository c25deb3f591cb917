// The device nodes of this process whose devices are on the USB bus: a device interface path that
// no backend of this process is attached at and no process of the prefix serves is looked for on
// the bus by the ids and instance it holds (libusb_identity.h). A node is kept while its device
// is there; the device going away is a detach (backend.h) for every handle open on it.
#pragma once

#include <memory>
#include <string_view>

#include "platform/usb/device_node.h"

namespace platform {

// Null when the path names no device on the bus (or this process has no USB support).
std::shared_ptr<UsbDeviceNode> FindLibusbDevice(std::u16string_view devicePath);

} // namespace platform
