// WatchedScanners: the installed lists read again, the instance ID of a device that arrives, which
// is served by its owner before it is plugged into the device database and its driver package is
// installed, and a device that leaves.
#include "platform/server/usbwatch/watched_scanners.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/devices/device_installer.h"
#include "platform/text/format.h"
#include "platform/text/unicode.h"
#include "platform/usb/access_advice.h"
#include "platform/usb/libusb/libusb_identity.h"
#include "platform/win32.h"
#include "platform/winapi/errors.h"

namespace platform {
namespace {

// A device just plugged in may fail its first requests: a serial number that did not come is
// asked for again, a few times, before the device is named by its port.
constexpr int kSerialAttempts = 3;
constexpr auto kSerialPause = std::chrono::milliseconds(100);
// The node's rights are set by udev a moment after the node appears: an open refused for them is
// tried again this long before the refusal counts.
constexpr auto kAccessWait = std::chrono::seconds(3);
constexpr auto kAccessPause = std::chrono::milliseconds(100);
void SayNoAccess(libusb_device* device, const DeviceList& list) {
    std::fprintf(stderr, "platform-usbwatch: %s: no access to the scanner; %s\n",
                 UsbDeviceNodePath(device).c_str(), AccessAdvice(list).c_str());
}

bool NodeExists(const std::string& node) {
    struct stat status {};
    return ::stat(node.c_str(), &status) == 0;
}

// The instance ID; the serial number needs the device opened. A device this account may not
// open yet is tried again for a moment; one it still may not open is named by the serial number
// the bus recorded, and the line says how to grant access.
std::u16string InstanceIdOf(libusb_device* device, const DeviceList& list) {
    libusb_device_descriptor descriptor{};
    libusb_get_device_descriptor(device, &descriptor);
    const std::u16string byPort = UsbInstanceId(device, nullptr);
    const auto accessDeadline = std::chrono::steady_clock::now() + kAccessWait;
    std::u16string instanceId = byPort;
    bool bRefused = false; // an open was refused for the node's rights, not only for its absence
    const std::string node = UsbDeviceNodePath(device);
    for (int attempt = 0; attempt < kSerialAttempts;) {
        libusb_device_handle* handle = nullptr;
        // An open of a node that is not there yet would have libusb take the device for gone, in
        // every context of the process, and answer every later open so: the node is looked for
        // first.
        const int opened = NodeExists(node) ? libusb_open(device, &handle) : LIBUSB_ERROR_NO_DEVICE;
        const bool bNotYet = opened == LIBUSB_ERROR_ACCESS || opened == LIBUSB_ERROR_NO_DEVICE;
        bRefused = bRefused || opened == LIBUSB_ERROR_ACCESS;
        if (bNotYet && std::chrono::steady_clock::now() < accessDeadline) {
            // The node may also not be there yet, a moment after the bus announced the device.
            std::this_thread::sleep_for(kAccessPause);
            continue;
        }
        if (bNotYet) {
            if (bRefused) {
                SayNoAccess(device, list);
            }
            return UsbInstanceIdOfSerial(device, KernelSerialNumber(device).value_or(""));
        }
        instanceId = UsbInstanceId(device, opened == 0 ? handle : nullptr);
        if (handle != nullptr) {
            libusb_close(handle);
        }
        if (descriptor.iSerialNumber == 0 || instanceId != byPort) {
            break;
        }
        if (++attempt < kSerialAttempts) {
            std::this_thread::sleep_for(kSerialPause);
        }
    }
    return instanceId;
}

} // namespace

DeviceRecord BusScannerRecord(const libusb_device_descriptor& descriptor, const std::u16string& instanceId,
                              const std::u16string& driverKey) {
    const std::u16string device = UsbHardwareId({descriptor.idVendor, descriptor.idProduct});
    DeviceRecord record;
    record.instanceId = instanceId;
    record.setupClass = GUID_DEVINTERFACE_IMAGE;
    record.hardwareIds = {device + FormatWide(u"&REV_%04X", descriptor.bcdDevice), device};
    record.interfaces = {DeviceInterface{GUID_DEVINTERFACE_IMAGE, u""}};
    if (!driverKey.empty()) {
        record.driver = ImagingDriver(driverKey);
    }
    return record;
}

bool WatchedScanners::RefreshLists() {
    std::string stamp = InstalledDeviceListsStamp();
    if (m_bListsLoaded && stamp == m_listsStamp) {
        return false;
    }
    if (stamp.empty() && !m_bListsLoaded && !m_installer.empty()) {
        // The driver is installed before the first device is looked at, so that it is plugged in.
        std::string error;
        if (!RunDeviceListInstaller(m_installer, &error)) {
            std::fprintf(stderr, "platform-usbwatch: the driver's device list was not installed: %s\n",
                         error.c_str());
        }
        stamp = InstalledDeviceListsStamp();
    }
    m_bListsLoaded = true;
    m_listsStamp = stamp;
    m_lists = LoadInstalledDeviceLists();
    for (const std::string& problem : m_lists.problems) {
        if (m_saidProblems.insert(problem).second) {
            std::fprintf(stderr, "platform-usbwatch: a device list is refused: %s\n", problem.c_str());
        }
    }
    if (!m_lists.lists.empty()) {
        m_bSaidNoList = false;
    } else if (!m_bSaidNoList) {
        m_bSaidNoList = true;
        std::fprintf(
            stderr,
            "platform-usbwatch: no driver's device list is installed in %s, so no device on the bus is "
            "plugged in; install the driver into the prefix (its installer with --device-list, or name "
            "the installer in KRN_DEVICE_INSTALLER before the prefix's first program starts)\n",
            InstalledDeviceListFolder().c_str());
    }
    return true;
}

void WatchedScanners::Arrived(libusb_device* device) {
    libusb_device_descriptor descriptor{};
    const std::string node = UsbDeviceNodePath(device);
    if (m_plugged.count(node) != 0 || libusb_get_device_descriptor(device, &descriptor) != 0) {
        return;
    }
    const DeviceList* list = m_lists.Naming({descriptor.idVendor, descriptor.idProduct});
    if (list == nullptr) {
        return;
    }
    const std::u16string instanceId = InstanceIdOf(device, *list);
    const std::string name = Utf16ToUtf8(instanceId);
    const std::u16string path = DeviceInterfacePath(instanceId, GUID_DEVINTERFACE_IMAGE);
    // Served before it is announced, so that whoever hears of its arrival opens it through the
    // owner, never past it.
    std::unique_ptr<OwnedScanner> owner = OwnedScanner::Serve(path, node, AccessAdvice(*list));
    if (owner == nullptr) {
        return;
    }
    const std::u16string driverKey = m_installer.empty() ? u"" : ImagingDriverKeyFor(instanceId);
    const DeviceRecord record = BusScannerRecord(descriptor, instanceId, driverKey);
    bool plugged = PlugInDevice(record);
    if (!plugged && GetLastError() == ERROR_ALREADY_EXISTS) {
        // Left present by a watch that ended with its server: announce it afresh.
        plugged = UnplugDevice(instanceId) && PlugInDevice(record);
    }
    if (!plugged) {
        std::fprintf(stderr, "platform-usbwatch: %s could not be plugged in (error %u)\n", name.c_str(),
                     static_cast<unsigned>(GetLastError()));
        return;
    }
    m_plugged.emplace(node, Plugged{instanceId, std::move(owner)});
    // The installation of a scanner that arrives lays the driver package too: its HAL service.
    std::string error;
    if (!m_installer.empty() &&
        !RunDeviceInstaller(m_installer, path, driverKey, &error, {"--package", "--instance-id", name})) {
        std::fprintf(stderr, "platform-usbwatch: %s: %s\n", name.c_str(), error.c_str());
    }
}

void WatchedScanners::Left(const std::string& node) {
    const auto found = m_plugged.find(node);
    if (found == m_plugged.end()) {
        return;
    }
    // Unserved first: a process that hears of the removal finds the device gone.
    found->second.owner.reset();
    if (!UnplugDevice(found->second.instanceId)) {
        std::fprintf(stderr, "platform-usbwatch: %s could not be unplugged (error %u)\n",
                     Utf16ToUtf8(found->second.instanceId).c_str(), static_cast<unsigned>(GetLastError()));
    }
    m_plugged.erase(found);
}

std::set<std::string> WatchedScanners::Nodes() const {
    std::set<std::string> nodes;
    for (const auto& [node, plugged] : m_plugged) {
        nodes.insert(node);
    }
    return nodes;
}

} // namespace platform
