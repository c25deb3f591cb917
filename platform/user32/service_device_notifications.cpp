// RegisterDeviceNotificationW for services: a subscription to the prefix's device-change channel
// whose callback turns each change of the filter's class into a broadcast record and queues it
// for the service's dispatcher.
#include <cstddef>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/advapi32/service_dispatcher.h"
#include "platform/core/entry_guard.h"
#include "platform/text/text_helpers.h"
#include "platform/user32/device_notifications.h"
#include "platform/winapi/errors.h"
#include "platform/winapi/services.h"

namespace platform {
namespace {

// Registration checks the flags, the service handle and the filter, then subscribes a callback and
// files the subscription under a new handle; unregistering takes it out of the table and ends it.
// For each device change the callback compares the class, builds a byte record and queues it for
// the service. The table's mutex covers only the table itself and is not held while subscribing or
// unsubscribing. The name's offset serves both as the smallest filter size accepted and as the
// number of fixed bytes copied.
constexpr std::size_t kNameOffset = offsetof(DEV_BROADCAST_DEVICEINTERFACE_W, dbcc_name);

class NotificationTable {
public:
    static NotificationTable& Instance() {
        // Never deleted, so it stays usable while other static objects are destroyed at exit.
        static auto* table = new NotificationTable;
        return *table;
    }

    HDEVNOTIFY Add(DeviceSubscription subscription) {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Counts up from a nonzero start, so no handle equals the null that registration returns
        // on failure.
        const std::uintptr_t id = m_next++;
        m_subscriptions.emplace(id, subscription);
        return reinterpret_cast<HDEVNOTIFY>(id);
    }

    // The registration's subscription, taken out of the table; 0 when it names none.
    DeviceSubscription Take(HDEVNOTIFY handle) {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto found = m_subscriptions.find(reinterpret_cast<std::uintptr_t>(handle));
        if (found == m_subscriptions.end()) {
            return 0;
        }
        // Read before the erase, which invalidates the iterator. Finding and erasing under one
        // lock means that of two calls with the same handle only one gets the subscription.
        const DeviceSubscription subscription = found->second;
        m_subscriptions.erase(found);
        return subscription;
    }

private:
    std::mutex m_mutex;
    std::map<std::uintptr_t, DeviceSubscription> m_subscriptions;
    std::uintptr_t m_next = 0x1000;
};

// The record of one device interface, sized for its name and terminator.
std::vector<std::uint8_t> InterfaceRecord(const DeviceChange& change, const GUID& classGuid) {
    // A path of three characters takes (3 + 1) * 2 = 8 bytes.
    const std::size_t nameBytes = (change.interfacePath.size() + 1) * sizeof(char16_t);
    // Never shorter than the struct, so a reader can copy a whole struct even when the name is
    // short. dbcc_size still states only the offset plus the name, and bytes beyond that stay
    // zero.
    std::vector<std::uint8_t> record(
        std::max(kNameOffset + nameBytes, sizeof(DEV_BROADCAST_DEVICEINTERFACE_W)));
    DEV_BROADCAST_DEVICEINTERFACE_W header{};
    header.dbcc_size = static_cast<DWORD>(kNameOffset + nameBytes);
    header.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    header.dbcc_classguid = classGuid;
    // Copies the fixed fields only; the name follows at its offset, with the terminator that c_str
    // supplies.
    std::memcpy(record.data(), &header, kNameOffset);
    std::memcpy(record.data() + kNameOffset, change.interfacePath.c_str(), nameBytes);
    return record;
}

HDEVNOTIFY FailNotification(DWORD error) {
    SetLastError(error);
    return nullptr;
}

} // namespace
} // namespace platform

using namespace platform;

HDEVNOTIFY RegisterDeviceNotificationW(HANDLE hRecipient, LPVOID NotificationFilter, DWORD Flags) {
    return GuardLastError(static_cast<HDEVNOTIFY>(nullptr), [&]() -> HDEVNOTIFY {
        if ((Flags & ~(DEVICE_NOTIFY_SERVICE_HANDLE | DEVICE_NOTIFY_ALL_INTERFACE_CLASSES)) != 0) {
            return FailNotification(ERROR_INVALID_PARAMETER);
        }
        // Without this flag the recipient would be a window, which is not supported here.
        if ((Flags & DEVICE_NOTIFY_SERVICE_HANDLE) == 0) {
            return FailNotification(ERROR_NOT_SUPPORTED);
        }
        auto* service = static_cast<SERVICE_STATUS_HANDLE>(hRecipient);
        if (!IsServiceStatusHandle(service)) {
            return FailNotification(ERROR_INVALID_HANDLE);
        }
        if (NotificationFilter == nullptr) {
            return FailNotification(ERROR_INVALID_DATA);
        }
        DEV_BROADCAST_HDR header{};
        // Copied rather than cast, so the caller's pointer needs no particular alignment. Only the
        // common header is read until its size has been checked.
        std::memcpy(&header, NotificationFilter, sizeof header);
        if (header.dbch_devicetype != DBT_DEVTYP_DEVICEINTERFACE || header.dbch_size < kNameOffset) {
            return FailNotification(ERROR_INVALID_DATA);
        }
        DEV_BROADCAST_DEVICEINTERFACE_W filter{};
        // The filter's name is neither read nor needed, so a filter that ends right before it is
        // accepted.
        std::memcpy(&filter, NotificationFilter, kNameOffset);
        const bool allClasses = (Flags & DEVICE_NOTIFY_ALL_INTERFACE_CLASSES) != 0;
        const std::u16string wanted = FormatGuid(filter.dbcc_classguid);
        // The callback outlives this call, so it captures the handle, the flag and the class text
        // by value. The class is formatted once above, and each change is then compared as text,
        // ignoring case.
        const DeviceSubscription subscription =
            SubscribeDeviceChanges([service, allClasses, wanted](const DeviceChange& change) {
                if (!allClasses && !EqualsNoCase(std::u16string_view(change.classGuid), wanted)) {
                    return;
                }
                // When all classes are wanted, the class text may be no GUID; the record then
                // carries a zero GUID instead of being dropped.
                const std::optional<GUID> classGuid = ParseGuid(change.classGuid);
                QueueServiceControl(service, SERVICE_CONTROL_DEVICEEVENT,
                                    change.arrived ? DBT_DEVICEARRIVAL : DBT_DEVICEREMOVECOMPLETE,
                                    InterfaceRecord(change, classGuid.value_or(GUID{})));
            });
        if (subscription == 0) {
            return nullptr; // the channel's error
        }
        return NotificationTable::Instance().Add(subscription);
    });
}

BOOL UnregisterDeviceNotification(HDEVNOTIFY Handle) {
    return GuardLastError(FALSE, [&]() -> BOOL {
        const DeviceSubscription subscription = NotificationTable::Instance().Take(Handle);
        // Also the answer to a second call with the same handle, since the first one emptied the
        // entry.
        if (subscription == 0) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        UnsubscribeDeviceChanges(subscription);
        return TRUE;
    });
}
