#include "platform/server/usbwatch/watched_scanners.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/devices/device_installer.h"
#include "platform/text/format.h"
#include "platform/text/unicode.h"
#include "platform/usb/libusb/libusb_identity.h"
#include "platform/usb/supported_scanners.h"
#include "platform/win32.h"
#include "platform/winapi/errors.h"

namespace platform {
namespace {

// A device just plugged in may fail its first requests: a serial number that did not come is
// asked for again, a few times, before the device is named by its port.
constexpr int kSerialAttempts = 3;
constexpr auto kSerialPause = std::chrono::milliseconds(100);

// The instance ID; the serial number needs the device opened. A device this account may not
// open still gets a node (named by its port), and the line says how to grant access.
std::u16string InstanceIdOf(libusb_device* device) {
    libusb_device_descriptor descriptor{};
    libusb_get_device_descriptor(device, &descriptor);
    const std::u16string byPort = UsbInstanceId(device, nullptr);
    std::u16string instanceId = byPort;
    for (int attempt = 0; attempt < kSerialAttempts; ++attempt) {
        if (attempt != 0) {
            std::this_thread::sleep_for(kSerialPause);
        }
        libusb_device_handle* handle = nullptr;
        const int opened = libusb_open(device, &handle);
        if (opened == LIBUSB_ERROR_ACCESS) {
            std::fprintf(stderr,
                         "platform-usbwatch: %s: no access to the scanner; install the project's udev rule "
                         "(scripts/install-udev-rule.sh) and plug it in again\n",
                         UsbDeviceNodePath(device).c_str());
        }
        instanceId = UsbInstanceId(device, opened == 0 ? handle : nullptr);
        if (handle != nullptr) {
            libusb_close(handle);
        }
        if (opened == LIBUSB_ERROR_ACCESS || opened == LIBUSB_ERROR_NO_DEVICE ||
            descriptor.iSerialNumber == 0 || instanceId != byPort) {
            break;
        }
    }
    return instanceId;
}

} // namespace

DeviceRecord BusScannerRecord(const libusb_device_descriptor& descriptor, const std::u16string& instanceId,
                              const std::u16string& driverKey) {
    const std::u16string device =
        FormatWide(u"USB\\VID_%04X&PID_%04X", descriptor.idVendor, descriptor.idProduct);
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

WatchedScanners::~WatchedScanners() {
    // The devices stay plugged in: the bus still has them, and the next watch finds them again.
    for (const auto& [device, instanceId] : m_plugged) {
        libusb_unref_device(device);
    }
}

void WatchedScanners::Arrived(libusb_device* device) {
    libusb_device_descriptor descriptor{};
    if (m_plugged.count(device) != 0 || libusb_get_device_descriptor(device, &descriptor) != 0 ||
        !IsSupportedScanner(descriptor.idVendor, descriptor.idProduct)) {
        return;
    }
    const std::u16string instanceId = InstanceIdOf(device);
    const std::u16string driverKey = m_installer.empty() ? u"" : ImagingDriverKeyFor(instanceId);
    const DeviceRecord record = BusScannerRecord(descriptor, instanceId, driverKey);
    bool plugged = PlugInDevice(record);
    if (!plugged && GetLastError() == ERROR_ALREADY_EXISTS) {
        // Left present by a watch that ended with its server: announce it afresh.
        plugged = UnplugDevice(instanceId) && PlugInDevice(record);
    }
    const std::string name = Utf16ToUtf8(instanceId);
    if (!plugged) {
        std::fprintf(stderr, "platform-usbwatch: %s could not be plugged in (error %u)\n", name.c_str(),
                     static_cast<unsigned>(GetLastError()));
        return;
    }
    m_plugged.emplace(libusb_ref_device(device), instanceId);
    // The installation of a scanner that arrives lays the driver package too: its HAL service.
    std::string error;
    if (!m_installer.empty() &&
        !RunDeviceInstaller(m_installer, DeviceInterfacePath(instanceId, GUID_DEVINTERFACE_IMAGE), driverKey,
                            &error, {"--package", "--instance-id", name})) {
        std::fprintf(stderr, "platform-usbwatch: %s: %s\n", name.c_str(), error.c_str());
    }
}

void WatchedScanners::Left(libusb_device* device) {
    const auto found = m_plugged.find(device);
    if (found == m_plugged.end()) {
        return;
    }
    if (!UnplugDevice(found->second)) {
        std::fprintf(stderr, "platform-usbwatch: %s could not be unplugged (error %u)\n",
                     Utf16ToUtf8(found->second).c_str(), static_cast<unsigned>(GetLastError()));
    }
    libusb_unref_device(found->first);
    m_plugged.erase(found);
}

} // namespace platform
