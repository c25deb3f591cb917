// The supported scanners on the USB bus as the prefix knows them: each one that arrives is served
// to the prefix's processes by this watch, its one owner (owned_scanner.h), and becomes a present
// device of the prefix's device database (its hardware ids, the imaging class, an instance ID that
// stays the same across replugs), announced as the simulator's plugging announces it, and gets its
// driver key and the driver package (its HAL service) through the installer; each one that leaves
// is unplugged again. A device is known by its node, which the bus gives each attachment anew.
#pragma once

#include <libusb.h>

#include <map>
#include <memory>
#include <set>
#include <string>

#include "platform/devices/devices.h"
#include "platform/server/usbwatch/owned_scanner.h"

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
    WatchedScanners(const WatchedScanners&) = delete;
    WatchedScanners& operator=(const WatchedScanners&) = delete;

    // Each prints one line on standard error when something fails. A device whose node is known
    // already is passed over.
    void Arrived(libusb_device* device);
    void Left(const std::string& node);

    // The nodes ("/dev/bus/usb/001/002") of the scanners plugged in.
    std::set<std::string> Nodes() const;

private:
    struct Plugged {
        std::u16string instanceId;
        std::unique_ptr<OwnedScanner> owner;
    };

    const std::string m_installer;
    // The plugged scanners by node. They stay plugged in when the watch ends: the bus still has
    // them, and the next watch finds them and announces them afresh.
    std::map<std::string, Plugged> m_plugged;
};

} // namespace platform
