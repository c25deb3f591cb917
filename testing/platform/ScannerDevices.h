// Device records of the model's scanners for the device database tests, and the walk over the
// present scanner interfaces that the driver's enumeration makes.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/devices/devices.h"
#include "platform/setupapi/setup_api.h"

namespace scanner_devices {

inline constexpr GUID kImagingClass = {
    0x6BDD1FC6, 0x810F, 0x11D0, {0xBE, 0xC7, 0x08, 0x00, 0x2B, 0xE2, 0x09, 0x2F}};
inline constexpr char16_t kClassKey[] =
    u"SYSTEM\\CurrentControlSet\\Control\\Class\\{6BDD1FC6-810F-11D0-BEC7-08002BE2092F}";

// Unit n: instance "5&1A2B3C4&0&n", driver key "000n".
inline platform::DeviceRecord Scanner(int n) {
    platform::DeviceRecord record;
    record.instanceId =
        u"USB\\VID_F2C4&PID_01B3\\5&1A2B3C4&0&" + std::u16string(1, static_cast<char16_t>(u'0' + n));
    record.setupClass = kImagingClass;
    record.hardwareIds = {u"USB\\VID_F2C4&PID_01B3&REV_0100", u"USB\\VID_F2C4&PID_01B3"};
    record.driver =
        u"{6bdd1fc6-810f-11d0-bec7-08002be2092f}\\000" + std::u16string(1, static_cast<char16_t>(u'0' + n));
    record.interfaces = {platform::DeviceInterface{kImagingClass, u""}};
    return record;
}

inline std::u16string ScannerPath(int n) {
    return u"\\\\?\\usb#vid_f2c4&pid_01b3#5&1a2b3c4&0&" + std::u16string(1, static_cast<char16_t>(u'0' + n)) +
           u"#{6bdd1fc6-810f-11d0-bec7-08002be2092f}";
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
