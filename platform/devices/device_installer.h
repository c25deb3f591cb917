// The driver installation of a device that arrives: the installer program (the project's stand-in
// for the setup of a driver package) run for the device's interface path, writing the driver key
// of the imaging class that the device record names.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// True when the program ran and ended with 0 within its time; false with a one-line reason.
// more: further arguments after the device path and the driver key.
bool RunDeviceInstaller(const std::string& program, const std::u16string& devicePath,
                        const std::u16string& driverKey, std::string* error,
                        const std::vector<std::string>& more = {});

// The installer run to lay its driver package's device list into the prefix (--device-list), as a
// driver is installed before its device arrives; true and false as above.
bool RunDeviceListInstaller(const std::string& program, std::string* error);

// The installer run with those arguments; true and false as above.
bool RunInstaller(const std::string& program, const std::vector<std::string>& arguments, std::string* error);

// The four digits of the driver key below the imaging class for the device: the one it had when it
// was plugged in before, else the first number after every key the prefix's devices use. "0000"
// also when the database cannot be read.
std::u16string ImagingDriverKeyFor(std::u16string_view instanceId);

// "{6bdd1fc6-810f-11d0-bec7-08002be2092f}\NNNN", the SPDRP_DRIVER text of that key.
std::u16string ImagingDriver(std::u16string_view driverKey);

} // namespace platform
