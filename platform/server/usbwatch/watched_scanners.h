// The supported scanners on the USB bus as the prefix knows them: each one that arrives becomes a
// present device of the prefix's device database (its hardware ids, the imaging class, an instance
// ID that stays the same across replugs), announced as the simulator's plugging announces it, and
// gets its driver key and the driver package (its HAL service) through the installer; each one
// that leaves is unplugged again.
#pragma once

#include <libusb.h>

#include <map>
#include <string>

#include "platform/devices/devices.h"

namespace platform {

// The record of a scanner on the bus under that instance ID: "USB\VID_F2C4&PID_01B3&REV_0100" and
// "USB\VID_F2C4&PID_01B3" as its hardware ids, the imaging class, one imaging interface, and the
// driver text when driverKey is not empty.
DeviceRecord BusScannerRecord(const libusb_device_descriptor& descriptor, const std::u16string& instanceId,
                              const std::u16string& driverKey);

class WatchedScanners {
public:
    // installer: the program that installs a newly arrived device; empty: none (no driver key).
    explicit WatchedScanners(std::string installer) : m_installer(std::move(installer)) {}
    ~WatchedScanners();
    WatchedScanners(const WatchedScanners&) = delete;
    WatchedScanners& operator=(const WatchedScanners&) = delete;

    // Each prints one line on standard error when something fails.
    void Arrived(libusb_device* device);
    void Left(libusb_device* device);

private:
    const std::string m_installer;
    // The plugged scanners by their device on the bus (a reference held on each).
    std::map<libusb_device*, std::u16string> m_plugged;
};

} // namespace platform
