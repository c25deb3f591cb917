// The event data of a device-interface event, as the platform hands it to the control handler.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "platform/win32.h"

namespace service_events {

inline constexpr GUID kImagingClass = GUID_DEVINTERFACE_IMAGE;
inline constexpr GUID kOtherClass = {
    0x12345678, 0x1234, 0x1234, {0x12, 0x34, 0x12, 0x34, 0x12, 0x34, 0x12, 0x34}};
inline constexpr char16_t kInstanceId[] = u"USB\\VID_F2C4&PID_01B3\\5&1";
inline constexpr char16_t kDevicePath[] =
    u"\\\\?\\usb#vid_f2c4&pid_01b3#5&1#{6bdd1fc6-810f-11d0-bec7-08002be2092f}";

// A device-interface record, its name behind the fixed fields.
inline std::vector<std::byte> InterfaceRecord(const GUID& classGuid, const std::u16string& name) {
    const std::size_t cbHead = offsetof(DEV_BROADCAST_DEVICEINTERFACE_W, dbcc_name);
    std::vector<std::byte> record(cbHead + (name.size() + 1) * sizeof(char16_t));
    DEV_BROADCAST_DEVICEINTERFACE_W head{};
    head.dbcc_size = static_cast<DWORD>(record.size());
    head.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    head.dbcc_classguid = classGuid;
    std::memcpy(record.data(), &head, cbHead);
    std::memcpy(record.data() + cbHead, name.c_str(), (name.size() + 1) * sizeof(char16_t));
    return record;
}

} // namespace service_events
