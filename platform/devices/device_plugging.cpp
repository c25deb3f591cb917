// Plugging a device in and out: its record checked, its registry keys written, its interface path, and its
// arrival or removal announced.
#include "platform/devices/devices.h"

#include "platform/advapi32/registry/registry.h"
#include "platform/core/entry_guard.h"
#include "platform/core/fail.h"
#include "platform/devices/device_keys.h"
#include "platform/devices/device_store.h"
#include "platform/text/text_helpers.h"
#include "platform/user32/device_notifications.h"
#include "platform/winapi/errors.h"

namespace platform {
namespace {

constexpr std::size_t kMaxDeviceIdLength = 200;
// The interface class under which a USB bus driver names each device it enumerates.
constexpr GUID kUsbDeviceInterface = {
    0xA5DCBF10, 0x6530, 0x11D2, {0x90, 0x1F, 0x00, 0xC0, 0x4F, 0xB9, 0x51, 0xED}};

std::u16string WithHashes(std::u16string_view instanceId) {
    std::u16string text(instanceId);
    for (char16_t& c : text) {
        if (c == u'\\') {
            c = u'#';
        }
    }
    return text;
}

bool IsUsbDevice(std::u16string_view instanceId) {
    return instanceId.size() > 4 && StartsWithNoCase(instanceId, u"USB\\");
}

bool IsValid(const DeviceRecord& record) {
    if (record.instanceId.empty() || record.instanceId.size() > kMaxDeviceIdLength ||
        record.instanceId.find(u'/') != std::u16string::npos) {
        return false;
    }
    for (const std::u16string& id : record.hardwareIds) {
        if (id.empty() || id.find(u'\0') != std::u16string::npos) {
            return false;
        }
    }
    return true;
}

LSTATUS CreateKey(const std::u16string& path, HKEY& key) {
    return RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE,
                           nullptr, &key, nullptr);
}

// What the driver installation and the bus driver leave in the registry for a device: its
// (possibly still empty) driver key, and a USB device's own symbolic name.
LSTATUS WriteDeviceKeys(const DeviceRecord& record) {
    HKEY key = nullptr;
    if (!record.driver.empty()) {
        const LSTATUS status = CreateKey(DriverKeyPath(record.driver), key);
        if (status != ERROR_SUCCESS) {
            return status;
        }
        RegCloseKey(key);
    }
    if (!IsUsbDevice(record.instanceId)) {
        return ERROR_SUCCESS;
    }
    LSTATUS status = CreateKey(HardwareKeyPath(record.instanceId), key);
    if (status != ERROR_SUCCESS) {
        return status;
    }
    const std::u16string name =
        u"\\??\\" + WithHashes(record.instanceId) + u"#" + FormatGuid(kUsbDeviceInterface);
    status = RegSetValueExW(key, u"SymbolicName", 0, REG_SZ, reinterpret_cast<const BYTE*>(name.c_str()),
                            static_cast<DWORD>((name.size() + 1) * sizeof(char16_t)));
    RegCloseKey(key);
    return status;
}

void Announce(const DeviceRecord& record, bool arrived) {
    for (const DeviceInterface& entry : record.interfaces) {
        PublishDeviceChange(DeviceChange{arrived, entry.path, FormatGuid(entry.classGuid)});
    }
}

} // namespace

std::u16string DeviceInterfacePath(std::u16string_view instanceId, const GUID& interfaceClass) {
    return u"\\\\?\\" + FoldCase(WithHashes(instanceId)) + u"#" + FoldCase(FormatGuid(interfaceClass));
}

bool PlugInDevice(const DeviceRecord& record) {
    return GuardLastError(false, [&]() -> bool {
        if (!IsValid(record)) {
            return Fail(ERROR_INVALID_PARAMETER);
        }
        DeviceRecord normalized = record;
        for (DeviceInterface& entry : normalized.interfaces) {
            if (entry.path.empty()) {
                entry.path = DeviceInterfacePath(record.instanceId, entry.classGuid);
            }
        }
        // The keys come first, so a process that sees the device finds them.
        const LSTATUS keys = WriteDeviceKeys(normalized);
        if (keys != ERROR_SUCCESS) {
            return Fail(static_cast<DWORD>(keys));
        }
        StoredDevice stored;
        const DWORD error = StorePluggedDevice(normalized, stored);
        if (error != ERROR_SUCCESS) {
            return Fail(error);
        }
        Announce(stored.record, true);
        return true;
    });
}

bool UnplugDevice(std::u16string_view instanceId) {
    return GuardLastError(false, [&]() -> bool {
        StoredDevice stored;
        const DWORD error = StoreUnpluggedDevice(instanceId, stored);
        if (error != ERROR_SUCCESS) {
            return Fail(error);
        }
        Announce(stored.record, false);
        return true;
    });
}

} // namespace platform
