// Device records of scanners for the device database tests, and the walk over the present
// scanner interfaces that the driver's enumeration makes. The records carry an example device's
// ids unless a test names others (the driver's and the button adapter's tests name the model's,
// testing/stack/ModelScanner.h).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/devices/devices.h"
#include "platform/setupapi/setup_api.h"
#include "platform/usb/installed_device_lists.h"

namespace scanner_devices {

inline constexpr GUID kImagingClass = {
    0x6BDD1FC6, 0x810F, 0x11D0, {0xBE, 0xC7, 0x08, 0x00, 0x2B, 0xE2, 0x09, 0x2F}};
inline constexpr char16_t kClassKey[] =
    u"SYSTEM\\CurrentControlSet\\Control\\Class\\{6BDD1FC6-810F-11D0-BEC7-08002BE2092F}";
inline constexpr platform::UsbDeviceId kExampleIds{0x1234, 0x5678};

// Unit n of the device with those ids: instance "5&1A2B3C4&0&n", driver key "000n".
inline platform::DeviceRecord Scanner(int n, const platform::UsbDeviceId& ids = kExampleIds) {
    const std::u16string hardwareId = platform::UsbHardwareId(ids);
    platform::DeviceRecord record;
    record.instanceId = hardwareId + u"\\5&1A2B3C4&0&" + std::u16string(1, static_cast<char16_t>(u'0' + n));
    record.setupClass = kImagingClass;
    record.hardwareIds = {hardwareId + u"&REV_0100", hardwareId};
    record.driver =
        u"{6bdd1fc6-810f-11d0-bec7-08002be2092f}\\000" + std::u16string(1, static_cast<char16_t>(u'0' + n));
    record.interfaces = {platform::DeviceInterface{kImagingClass, u""}};
    return record;
}

// The path of its imaging interface: "\\?\usb#vid_1234&pid_5678#5&1a2b3c4&0&n#{6bdd1fc6-...}".
inline std::u16string ScannerPath(int n, const platform::UsbDeviceId& ids = kExampleIds) {
    return platform::DeviceInterfacePath(Scanner(n, ids).instanceId, kImagingClass);
}

// The device path of the set's interface, read with the two calls.
inline std::u16string DetailPath(HDEVINFO set, SP_DEVICE_INTERFACE_DATA& entry) {
    DWORD required = 0;
    EXPECT_FALSE(SetupDiGetDeviceInterfaceDetailW(set, &entry, nullptr, 0, &required, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    std::vector<BYTE> buffer(required);
    auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(buffer.data());
    detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
    if (!SetupDiGetDeviceInterfaceDetailW(set, &entry, detail, required, nullptr, nullptr)) {
        ADD_FAILURE() << "detail failed with " << GetLastError();
        return {};
    }
    return detail->DevicePath;
}

// Every present imaging interface in enumeration order, a fresh set for each index.
inline std::vector<std::u16string> PresentScannerPaths() {
    std::vector<std::u16string> paths;
    for (DWORD index = 0; index < 64; ++index) {
        HDEVINFO set =
            SetupDiGetClassDevsW(&kImagingClass, nullptr, nullptr, DIGCF_DEVICEINTERFACE | DIGCF_PRESENT);
        EXPECT_NE(set, INVALID_HANDLE_VALUE);
        SP_DEVICE_INTERFACE_DATA entry{};
        entry.cbSize = sizeof(entry);
        const bool found = SetupDiEnumDeviceInterfaces(set, nullptr, &kImagingClass, index, &entry) != FALSE;
        if (!found) {
            EXPECT_EQ(GetLastError(), ERROR_NO_MORE_ITEMS);
        } else {
            paths.push_back(DetailPath(set, entry));
        }
        SetupDiDestroyDeviceInfoList(set);
        if (!found) {
            break;
        }
    }
    return paths;
}

} // namespace scanner_devices
