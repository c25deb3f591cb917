// A device information set: the snapshot of the device database that SetupDiGetClassDevsW takes,
// held in the handle table like every other object a handle names.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "platform/core/kernel_object.h"
#include "platform/devices/device_store.h"
#include "platform/setupapi/setup_api.h"

namespace platform {

struct SetInterface {
    std::size_t device; // index into the set's devices
    GUID classGuid;
    std::u16string path;
};

class DeviceInfoSet final : public KernelObject {
public:
    explicit DeviceInfoSet(std::vector<StoredDevice> devices);

    const std::vector<StoredDevice>& Devices() const { return m_devices; }
    // Every interface of every device, in device order.
    const std::vector<SetInterface>& Interfaces() const { return m_interfaces; }

    // Fills the caller's record for the device at index.
    void Describe(std::size_t index, SP_DEVINFO_DATA& data) const;

    // The device that a record filled by this set names; null with ERROR_INVALID_PARAMETER for
    // a record of another set or none, ERROR_INVALID_USER_BUFFER for a wrong cbSize.
    const StoredDevice* DeviceOf(const SP_DEVINFO_DATA* data, DWORD& error) const;

private:
    std::vector<StoredDevice> m_devices;
    std::vector<SetInterface> m_interfaces;
};

// The set a handle names; null with ERROR_INVALID_HANDLE set.
std::shared_ptr<DeviceInfoSet> LookUpDeviceInfoSet(HDEVINFO handle);

} // namespace platform
