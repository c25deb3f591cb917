// The supported scanners plugged into the prefix now, as the device database lists them: those on
// the USB bus that the platform's watch found, and simulated ones, whether or not a driver key or
// a HAL service was installed for them. Supported: named by a device list a driver package
// installed into the prefix.
#pragma once

#include <string>
#include <vector>

#include "platform/usb/installed_device_lists.h"

namespace scannerstack {

// Their device interface paths, in the database's order.
std::vector<std::u16string> PresentScanners();

// Whether "\\?\usb#vid_vvvv&pid_pppp#..." names a device of those installed lists.
bool IsSupportedScannerPath(const std::u16string& devicePath, const platform::InstalledDeviceLists& lists);

} // namespace scannerstack
