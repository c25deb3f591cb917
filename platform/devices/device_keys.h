// Where a device's registry keys live below HKEY_LOCAL_MACHINE: the driver key under the setup
// class key, and the hardware key ("Device Parameters") under the device's enumeration key.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// "SYSTEM\CurrentControlSet\Control\Class\" + the SPDRP_DRIVER text.
std::u16string DriverKeyPath(std::u16string_view driver);

// "SYSTEM\CurrentControlSet\Enum\" + the instance ID + "\Device Parameters".
std::u16string HardwareKeyPath(std::u16string_view instanceId);

} // namespace platform
