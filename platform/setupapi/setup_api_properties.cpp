// What a set says of one of its devices: SetupDiGetDeviceRegistryPropertyW and SetupDiOpenDevRegKey.
#include "platform/setupapi/setup_api.h"

#include <cstring>
#include <string>

#include "platform/core/entry_guard.h"
#include "platform/core/fail.h"
#include "platform/devices/device_keys.h"
#include "platform/setupapi/device_info_set.h"
#include "platform/winapi/errors.h"

namespace platform {
namespace {

// Answers questions about one device of a set: its hardware ids or driver text as registry data,
// and its driver or hardware key as an open registry key. Both calls look up the set by handle,
// then let DeviceOf turn the caller's record into a device of the snapshot, and only then judge
// the other arguments. The property data comes from the snapshot, while the key is opened in the
// registry as it is at the time of the call.
const HKEY kNoKey = reinterpret_cast<HKEY>(INVALID_HANDLE_VALUE);

// The property as its registry type and its text with every terminating zero; false when the
// device has none.
bool PropertyText(const DeviceRecord& record, DWORD property, DWORD& type, std::u16string& text) {
    if (property == SPDRP_HARDWAREID && !record.hardwareIds.empty()) {
        type = REG_MULTI_SZ;
        // Each id ends in a zero and one more zero ends the list: the ids "A" and "BC" become A,
        // 0, B, C, 0, 0, which is 6 characters or 12 bytes.
        for (const std::u16string& id : record.hardwareIds) {
            text += id;
            text += u'\0';
        }
        text += u'\0';
        return true;
    }
    if (property == SPDRP_DRIVER && !record.driver.empty()) {
        type = REG_SZ;
        text = record.driver;
        text += u'\0';
        return true;
    }
    return false;
}

} // namespace
} // namespace platform

BOOL SetupDiGetDeviceRegistryPropertyW(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData,
                                       DWORD Property, PDWORD PropertyRegDataType, PBYTE PropertyBuffer,
                                       DWORD PropertyBufferSize, PDWORD RequiredSize) {
    using namespace platform;
    return platform::GuardLastError(FALSE, [&]() -> BOOL {
        auto set = LookUpDeviceInfoSet(DeviceInfoSet);
        if (set == nullptr) {
            return FALSE;
        }
        DWORD error = ERROR_SUCCESS;
        const StoredDevice* device = set->DeviceOf(DeviceInfoData, error);
        if (device == nullptr) {
            return Fail(error);
        }
        // The range is judged before the property itself: 0x25 fails here, while 0x24 goes on to
        // PropertyText and comes back as ERROR_INVALID_DATA.
        if (Property >= SPDRP_MAXIMUM_PROPERTY) {
            return Fail(ERROR_INVALID_REG_PROPERTY);
        }
        if (PropertyBuffer == nullptr && PropertyBufferSize != 0) {
            return Fail(ERROR_INVALID_PARAMETER);
        }
        DWORD type = REG_NONE;
        std::u16string text;
        if (!PropertyText(device->record, Property, type, text)) {
            return Fail(ERROR_INVALID_DATA);
        }
        const DWORD size = static_cast<DWORD>(text.size() * sizeof(char16_t));
        // Size and type are written before the buffer is measured, so a first call with no buffer
        // learns both although it fails.
        if (RequiredSize != nullptr) {
            *RequiredSize = size;
        }
        if (PropertyRegDataType != nullptr) {
            *PropertyRegDataType = type;
        }
        if (PropertyBufferSize < size) {
            return Fail(ERROR_INSUFFICIENT_BUFFER);
        }
        // The text has at least one terminating zero, so size is at least 2, and a null buffer,
        // which must come with size 0, has already failed above.
        std::memcpy(PropertyBuffer, text.data(), size);
        return TRUE;
    });
}

HKEY SetupDiOpenDevRegKey(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData, DWORD Scope, DWORD,
                          DWORD KeyType, REGSAM samDesired) {
    using namespace platform;
    return platform::GuardLastError(platform::kNoKey, [&]() -> HKEY {
        auto set = LookUpDeviceInfoSet(DeviceInfoSet);
        if (set == nullptr) {
            return kNoKey;
        }
        DWORD error = ERROR_SUCCESS;
        const StoredDevice* device = set->DeviceOf(DeviceInfoData, error);
        if (device == nullptr) {
            return Fail(error, kNoKey);
        }
        if ((Scope != DICS_FLAG_GLOBAL && Scope != DICS_FLAG_CONFIGSPECIFIC) ||
            (KeyType != DIREG_DEV && KeyType != DIREG_DRV)) {
            return Fail(ERROR_INVALID_FLAGS, kNoKey);
        }
        // The driver text is what the key's path is built from, so a device without one is
        // answered before the registry is asked.
        if (KeyType == DIREG_DRV && device->record.driver.empty()) {
            return Fail(ERROR_KEY_DOES_NOT_EXIST, kNoKey);
        }
        const std::u16string path = KeyType == DIREG_DRV ? DriverKeyPath(device->record.driver)
                                                         : HardwareKeyPath(device->record.instanceId);
        HKEY key = nullptr;
        const LSTATUS status = RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, samDesired, &key);
        if (status != ERROR_SUCCESS) {
            // Only a missing key is renamed to the setup API's own error; others, such as a denied
            // access, reach the caller as the registry gave them.
            const DWORD failure = status == static_cast<LSTATUS>(ERROR_FILE_NOT_FOUND)
                                      ? ERROR_KEY_DOES_NOT_EXIST
                                      : static_cast<DWORD>(status);
            return Fail(failure, kNoKey);
        }
        return key;
    });
}
