// The event data of a device-interface event, as the platform hands it to the control handler.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "platform/win32.h"

namespace service_events {

inline constexpr GUID kImagingClass = {
    0x6BDD1FC6, 0x810F, 0x11D0, {0xBE, 0xC7, 0x08, 0x00, 0x2B, 0xE2, 0x09, 0x2F}};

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
