// Runs the installer stand-in for the plugged device, as the driver installation would run when
// the device first arrives: it writes the device's driver key.
#pragma once

#include <string>

namespace scannersim {

// True when the program ran and ended with 0 within its time; false with a one-line reason.
bool RunInstaller(const std::string& program, const std::u16string& devicePath,
                  const std::u16string& driverKey, std::string* error);

} // namespace scannersim
