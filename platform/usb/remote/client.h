// The client side of a served USB backend (remote/link.h): a backend of this process that
// forwards opens, closes, requests and aborts to the serving process and completes the host's
// requests from its answers. The device file reaches it through FindUsbDevice when a path is
// not attached in this process.
#pragma once

#include <memory>
#include <string_view>

#include "platform/usb/device_node.h"

namespace platform {

// The node of the device that another process of the prefix serves at the path, connected on
// first use and kept while its server lives; null when no process serves the path.
std::shared_ptr<UsbDeviceNode> FindRemoteUsbDevice(std::u16string_view devicePath);

} // namespace platform
