// A simulated scanner in this process behind the emulated USB bus (testing/usbbus): the driver
// reaches it by the bus device's interface path, through libusb. Its power event is set as the
// HAL service keeps it; unplugged when it goes away.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "sim/device/SimulatedScanner.h"
#include "sim/program/ScannerPowerEvent.h"

namespace bench {

class UsbBusScanner {
public:
    // Not plugged when the process does not run under umockdev-wrapper. round names the device apart.
    UsbBusScanner(unsigned round, unsigned sheets, const std::vector<sim::ReceivedWindow>& windows);
    ~UsbBusScanner();
    UsbBusScanner(const UsbBusScanner&) = delete;
    UsbBusScanner& operator=(const UsbBusScanner&) = delete;

    bool IsPlugged() const { return m_bPlugged; }
    const std::u16string& DevicePath() const { return m_path; }

private:
    std::u16string m_path;
    std::unique_ptr<scannersim::ScannerPowerEvent> m_power;
    bool m_bPlugged = false;
};

} // namespace bench
