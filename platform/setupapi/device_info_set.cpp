// DeviceInfoSet: the devices of a snapshot, described and found, and a set looked up by handle.
#include "platform/setupapi/device_info_set.h"

#include "platform/core/handle_table.h"
#include "platform/winapi/errors.h"

namespace platform {

// Holds a snapshot of devices, flattens their interfaces into one list in device order, and links
// a caller's record to its device through Reserved, which Describe sets and DeviceOf reads back.
DeviceInfoSet::DeviceInfoSet(std::vector<StoredDevice> devices) : m_devices(std::move(devices)) {
    for (std::size_t i = 0; i < m_devices.size(); ++i) {
        for (const DeviceInterface& entry : m_devices[i].record.interfaces) {
            m_interfaces.push_back(SetInterface{i, entry.classGuid, entry.path});
        }
    }
}

void DeviceInfoSet::Describe(std::size_t index, SP_DEVINFO_DATA& data) const {
    data.ClassGuid = m_devices[index].record.setupClass;
    data.DevInst = m_devices[index].devInst;
    data.Reserved = index + 1;
}

const StoredDevice* DeviceInfoSet::DeviceOf(const SP_DEVINFO_DATA* data, DWORD& error) const {
    if (data == nullptr) {
        error = ERROR_INVALID_PARAMETER;
        return nullptr;
    }
    if (data->cbSize != sizeof(SP_DEVINFO_DATA)) {
        error = ERROR_INVALID_USER_BUFFER;
        return nullptr;
    }
    // Reserved is the index plus one, so a zeroed record names nothing; with 2 devices, 1 and 2
    // are in range and 3 is not. Comparing DevInst as well turns down a record that another set
    // filled for a different device at that position.
    if (data->Reserved == 0 || data->Reserved > m_devices.size() ||
        m_devices[data->Reserved - 1].devInst != data->DevInst) {
        error = ERROR_INVALID_PARAMETER;
        return nullptr;
    }
    return &m_devices[data->Reserved - 1];
}

std::shared_ptr<DeviceInfoSet> LookUpDeviceInfoSet(HDEVINFO handle) {
    return HandleTable::Instance().LookupAs<DeviceInfoSet>(handle);
}

} // namespace platform
