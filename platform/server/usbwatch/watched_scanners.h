// The scanners on the USB bus as the prefix knows them, those that a device list installed into the
// prefix names (installed_device_lists.h): each one that arrives is served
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
#include "platform/usb/installed_device_lists.h"

namespace platform {

// The record of a scanner on the bus under that instance ID: "USB\VID_vvvv&PID_pppp&REV_rrrr" and
// "USB\VID_vvvv&PID_pppp" as its hardware ids, the imaging class, one imaging interface, and the
// driver text when driverKey is not empty.
DeviceRecord BusScannerRecord(const libusb_device_descriptor& descriptor, const std::u16string& instanceId,
                              const std::u16string& driverKey);

class WatchedScanners {
public:
    // installer: the program that installs a newly arrived device; empty: none (no driver key).
    explicit WatchedScanners(std::string installer) : m_installer(std::move(installer)) {}
    WatchedScanners(const WatchedScanners&) = delete;
    WatchedScanners& operator=(const WatchedScanners&) = delete;

    // Reads the installed device lists again when they changed (or for the first time, when the
    // installer lays the driver's list first if the prefix has none); true when they were read.
    // No list, or a file that is no list, is said once on standard error.
    bool RefreshLists();

    // Each prints one line on standard error when something fails. A device whose node is known
    // already, or that no list names, is passed over.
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
    InstalledDeviceLists m_lists;
    std::string m_listsStamp;
    bool m_bListsLoaded = false;
    bool m_bSaidNoList = false;
    std::set<std::string> m_saidProblems;
    // The plugged scanners by node. They stay plugged in when the watch ends: the bus still has
    // them, and the next watch finds them and announces them afresh.
    std::map<std::string, Plugged> m_plugged;
};

} // namespace platform
