// The device database: a SQLite file in the prefix ("devices.db") that every process of the
// prefix opens, so a device plugged in by one process is seen by all.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "platform/devices/devices.h"

namespace platform {

struct StoredDevice {
    DEVINST devInst = 0; // the row's number: never reused within a prefix
    bool present = false;
    DeviceRecord record;
};

// Each answers ERROR_SUCCESS or a Win32 error: ERROR_CANTOPEN when the database does not open,
// ERROR_CANTREAD or ERROR_CANTWRITE when the store fails.

// Every known device, present or not, in the order they were first plugged in.
DWORD LoadDevices(std::vector<StoredDevice>& devices);

// The device of that DEVINST, or none.
DWORD LoadDevice(DEVINST devInst, std::optional<StoredDevice>& device);

// Records the device as present, with this record in place of what was known of it; a device
// already present gives ERROR_ALREADY_EXISTS.
DWORD StorePluggedDevice(const DeviceRecord& record, StoredDevice& stored);

// Records the device as absent and answers what is known of it; ERROR_NOT_FOUND when it is not
// present.
DWORD StoreUnpluggedDevice(std::u16string_view instanceId, StoredDevice& stored);

} // namespace platform
