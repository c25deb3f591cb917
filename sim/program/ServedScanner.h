// The simulated scanner as the prefix sees it: served to the prefix's processes at its device
// interface path and plugged into the device database as a USB imaging device, the way the bus
// would announce it. Going away unplugs it and ends every connection to it.
#pragma once

#include <memory>
#include <string>

#include "platform/devices/devices.h"
#include "platform/usb/backend.h"
#include "sim/program/SimulatorOptions.h"

namespace sim {
class SimulatedScanner;
}

namespace scannersim {

// The identity and power timers the options give the device.
void ApplyIdentity(const SimulatorOptions& options, sim::SimulatedScanner& scanner);

// "USB\VID_F2C4&PID_01B3\<instance>" with its hardware ids and the imaging class. No driver key:
// the installer writes those.
platform::DeviceRecord ScannerRecord(const SimulatorOptions& options);

class ServedScanner {
public:
    // Null, with a one-line reason, when the device cannot be served or plugged in.
    static std::unique_ptr<ServedScanner> PlugIn(const SimulatorOptions& options,
                                                 std::shared_ptr<platform::UsbBackend> backend,
                                                 std::string* error);
    ~ServedScanner();
    ServedScanner(const ServedScanner&) = delete;
    ServedScanner& operator=(const ServedScanner&) = delete;

    const std::u16string& DevicePath() const { return m_devicePath; }

private:
    ServedScanner(std::u16string instanceId, std::u16string devicePath);

    const std::u16string m_instanceId;
    const std::u16string m_devicePath;
};

} // namespace scannersim
