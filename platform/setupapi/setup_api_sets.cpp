// Device information sets and their enumeration: SetupDiGetClassDevsW, SetupDiDestroyDeviceInfoList,
// SetupDiEnumDeviceInfo, SetupDiEnumDeviceInterfaces and SetupDiGetDeviceInterfaceDetailW.
#include "platform/setupapi/setup_api.h"

#include <cstddef>
#include <memory>
#include <vector>

#include "platform/core/entry_guard.h"
#include "platform/core/fail.h"
#include "platform/core/handle_table.h"
#include "platform/setupapi/device_info_set.h"
#include "platform/winapi/errors.h"

namespace platform {
namespace {

// Builds device sets from the database and walks through them. SetupDiGetClassDevsW loads the
// devices, keeps those that match the flags and puts the set into the handle table; the
// enumerating calls look it up there, and SetupDiDestroyDeviceInfoList closes its handle. Callers
// hold no pointers into a set: their records carry a position plus one in Reserved, which a later
// call turns back into the device or interface. So a record has to be filled by an enumerating
// call before the detail call can use it.
constexpr DWORD kKnownFlags =
    DIGCF_DEFAULT | DIGCF_PRESENT | DIGCF_ALLCLASSES | DIGCF_PROFILE | DIGCF_DEVICEINTERFACE;
// The path starts at byte 4, right after cbSize, although the record's size is 8 because of
// padding; sizes and addresses of the path are therefore reckoned from this offset.
constexpr std::size_t kDetailPathOffset = offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_W, DevicePath);

bool HasInterfaceOf(const StoredDevice& device, const GUID* interfaceClass) {
    // With no class asked for, a device still needs at least one interface to count.
    if (interfaceClass == nullptr) {
        return !device.record.interfaces.empty();
    }
    for (const DeviceInterface& entry : device.record.interfaces) {
        if (entry.classGuid == *interfaceClass) {
            return true;
        }
    }
    return false;
}

// The set's members by the flags; a null class stands for every class.
bool Belongs(const StoredDevice& device, const GUID* classGuid, DWORD flags) {
    // Presence is tested first and applies to both ways of choosing, by interface class and by
    // setup class.
    if ((flags & DIGCF_PRESENT) != 0 && !device.present) {
        return false;
    }
    if ((flags & DIGCF_DEVICEINTERFACE) != 0) {
        return HasInterfaceOf(device, classGuid);
    }
    return classGuid == nullptr || device.record.setupClass == *classGuid;
}

// The index-th interface of the class, among all of the set or of one device.
const SetInterface* FindInterface(const DeviceInfoSet& set, const StoredDevice* device,
                                  const GUID& interfaceClass, DWORD index) {
    // Counts matches only, not positions: with interfaces of classes A, B, A, index 1 of class A
    // is the third entry.
    DWORD seen = 0;
    for (const SetInterface& entry : set.Interfaces()) {
        // Devices are compared by address, so the device passed in must be an element of this same
        // set's list, which is what DeviceOf returns.
        if (entry.classGuid != interfaceClass ||
            (device != nullptr && &set.Devices()[entry.device] != device)) {
            continue;
        }
        if (seen++ == index) {
            return &entry;
        }
    }
    return nullptr;
}

// The interface that a record filled by this set names.
const SetInterface* InterfaceOf(const DeviceInfoSet& set, const SP_DEVICE_INTERFACE_DATA* data,
                                DWORD& error) {
    if (data == nullptr) {
        error = ERROR_INVALID_PARAMETER;
        return nullptr;
    }
    if (data->cbSize != sizeof(SP_DEVICE_INTERFACE_DATA)) {
        error = ERROR_INVALID_USER_BUFFER;
        return nullptr;
    }
    // Zero is a record that no enumeration filled, and a number above the interface count would
    // index past the list.
    if (data->Reserved == 0 || data->Reserved > set.Interfaces().size()) {
        error = ERROR_INVALID_PARAMETER;
        return nullptr;
    }
    return &set.Interfaces()[data->Reserved - 1];
}

} // namespace
} // namespace platform

HDEVINFO SetupDiGetClassDevsW(const GUID* ClassGuid, PCWSTR Enumerator, HWND, DWORD Flags) {
    using namespace platform;
    return platform::GuardLastError(INVALID_HANDLE_VALUE, [&]() -> HDEVINFO {
        // One unknown bit is enough to refuse the call, and this comes before the class is looked
        // at.
        if ((Flags & ~kKnownFlags) != 0) {
            return Fail(ERROR_INVALID_FLAGS, INVALID_HANDLE_VALUE);
        }
        const bool allClasses = (Flags & DIGCF_ALLCLASSES) != 0;
        if ((ClassGuid == nullptr && !allClasses) || Enumerator != nullptr) {
            return Fail(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);
        }
        std::vector<StoredDevice> known;
        const DWORD error = LoadDevices(known);
        if (error != ERROR_SUCCESS) {
            return Fail(error, INVALID_HANDLE_VALUE);
        }
        std::vector<StoredDevice> members;
        for (StoredDevice& device : known) {
            // DIGCF_ALLCLASSES wins over a class that is given as well: the class is then ignored.
            // Members keep the order in which the database lists them, and that is the enumeration
            // order.
            if (Belongs(device, allClasses ? nullptr : ClassGuid, Flags)) {
                members.push_back(std::move(device));
            }
        }
        HANDLE set = HandleTable::Instance().Insert(std::make_shared<DeviceInfoSet>(std::move(members)));
        // A failed insertion gives a null handle, but callers test for INVALID_HANDLE_VALUE, so
        // one is turned into the other.
        return set != nullptr ? set : INVALID_HANDLE_VALUE;
    });
}

BOOL SetupDiDestroyDeviceInfoList(HDEVINFO DeviceInfoSet) {
    using namespace platform;
    // The lookup asks for a device set, so Close is reached only with a handle that names one. A
    // call still working on the set in another thread keeps it alive through its own shared
    // pointer.
    if (LookUpDeviceInfoSet(DeviceInfoSet) == nullptr) {
        return FALSE;
    }
    return HandleTable::Instance().Close(DeviceInfoSet) ? TRUE : FALSE;
}

BOOL SetupDiEnumDeviceInfo(HDEVINFO DeviceInfoSet, DWORD MemberIndex, PSP_DEVINFO_DATA DeviceInfoData) {
    using namespace platform;
    auto set = LookUpDeviceInfoSet(DeviceInfoSet);
    if (set == nullptr) {
        return FALSE;
    }
    if (DeviceInfoData == nullptr) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    if (DeviceInfoData->cbSize != sizeof(SP_DEVINFO_DATA)) {
        return Fail(ERROR_INVALID_USER_BUFFER);
    }
    if (MemberIndex >= set->Devices().size()) {
        return Fail(ERROR_NO_MORE_ITEMS);
    }
    set->Describe(MemberIndex, *DeviceInfoData);
    return TRUE;
}

BOOL SetupDiEnumDeviceInterfaces(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData,
                                 const GUID* InterfaceClassGuid, DWORD MemberIndex,
                                 PSP_DEVICE_INTERFACE_DATA DeviceInterfaceData) {
    using namespace platform;
    auto set = LookUpDeviceInfoSet(DeviceInfoSet);
    if (set == nullptr) {
        return FALSE;
    }
    if (InterfaceClassGuid == nullptr || DeviceInterfaceData == nullptr) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    if (DeviceInterfaceData->cbSize != sizeof(SP_DEVICE_INTERFACE_DATA)) {
        return Fail(ERROR_INVALID_USER_BUFFER);
    }
    // Stays null when the caller names no device, and FindInterface then searches the whole set.
    const StoredDevice* device = nullptr;
    if (DeviceInfoData != nullptr) {
        DWORD error = ERROR_SUCCESS;
        device = set->DeviceOf(DeviceInfoData, error);
        if (device == nullptr) {
            return Fail(error);
        }
    }
    const SetInterface* found = FindInterface(*set, device, *InterfaceClassGuid, MemberIndex);
    if (found == nullptr) {
        return Fail(ERROR_NO_MORE_ITEMS);
    }
    DeviceInterfaceData->InterfaceClassGuid = found->classGuid;
    DeviceInterfaceData->Flags = set->Devices()[found->device].present ? SPINT_ACTIVE : 0;
    // Records the position in the set's full list, not MemberIndex, because the detail call knows
    // neither the class nor the device that was searched. With classes A, B, A, member 1 of class
    // A is at position 2 and gets 3.
    DeviceInterfaceData->Reserved = static_cast<ULONG_PTR>(found - set->Interfaces().data()) + 1;
    return TRUE;
}

BOOL SetupDiGetDeviceInterfaceDetailW(HDEVINFO DeviceInfoSet, PSP_DEVICE_INTERFACE_DATA DeviceInterfaceData,
                                      PSP_DEVICE_INTERFACE_DETAIL_DATA_W DeviceInterfaceDetailData,
                                      DWORD DeviceInterfaceDetailDataSize, PDWORD RequiredSize,
                                      PSP_DEVINFO_DATA DeviceInfoData) {
    using namespace platform;
    auto set = LookUpDeviceInfoSet(DeviceInfoSet);
    if (set == nullptr) {
        return FALSE;
    }
    DWORD error = ERROR_SUCCESS;
    const SetInterface* found = InterfaceOf(*set, DeviceInterfaceData, error);
    if (found == nullptr) {
        return Fail(error);
    }
    // A null buffer is accepted only with size 0. The record's cbSize must be 8 however long the
    // buffer is, since it tells the layout and not the room.
    if ((DeviceInterfaceDetailData == nullptr && DeviceInterfaceDetailDataSize != 0) ||
        (DeviceInterfaceDetailData != nullptr &&
         DeviceInterfaceDetailData->cbSize != sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W)) ||
        (DeviceInfoData != nullptr && DeviceInfoData->cbSize != sizeof(SP_DEVINFO_DATA))) {
        return Fail(ERROR_INVALID_USER_BUFFER);
    }
    // Done before the size check, so that the sizing call, which fails, gives the device too.
    if (DeviceInfoData != nullptr) {
        set->Describe(found->device, *DeviceInfoData);
    }
    // In bytes, with the terminating zero: a path of 10 characters needs 4 + 11 * 2 = 26. The
    // result is never below 6, so a null buffer with size 0 always leaves through the branch
    // below.
    const std::size_t required = kDetailPathOffset + (found->path.size() + 1) * sizeof(WCHAR);
    if (DeviceInterfaceDetailDataSize < required) {
        if (RequiredSize != nullptr) {
            *RequiredSize = static_cast<DWORD>(required);
        }
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    }
    // The path runs on past the record's one-character array into the caller's buffer.
    WCHAR* path =
        reinterpret_cast<WCHAR*>(reinterpret_cast<BYTE*>(DeviceInterfaceDetailData) + kDetailPathOffset);
    // copy writes no terminating zero, so the next line adds it in the room that the + 1 above
    // reserved.
    found->path.copy(path, found->path.size());
    path[found->path.size()] = u'\0';
    if (RequiredSize != nullptr) {
        *RequiredSize = static_cast<DWORD>(required);
    }
    return TRUE;
}
