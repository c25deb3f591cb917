// The prefix-wide channel of device arrival and removal. Plugging a device in or out
// (devices.h) publishes one change per device interface; every subscriber of every process of
// the prefix receives it, as Windows announces device interfaces to the windows and services
// registered for them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/winapi/device_broadcast.h"

namespace platform {

struct DeviceChange {
    bool arrived;                 // false: removed
    std::u16string interfacePath; // "\\?\usb#vid_vvvv&pid_pppp#...#{6bdd1fc6-...}"
    std::u16string classGuid;     // the interface class in registry form, "{6BDD1FC6-...}"
};

void PublishDeviceChange(const DeviceChange& change);

using DeviceSubscription = std::uint64_t;
DeviceSubscription SubscribeDeviceChanges(std::function<void(const DeviceChange&)> callback);
void UnsubscribeDeviceChanges(DeviceSubscription subscription);

} // namespace platform

// Device notifications for a service (DEVICE_NOTIFY_SERVICE_HANDLE, the recipient a handle from
// RegisterServiceCtrlHandlerExW): each arrival and removal of an interface of the filter's class
// (of every class with DEVICE_NOTIFY_ALL_INTERFACE_CLASSES) reaches the service's handler on its
// dispatcher's thread as SERVICE_CONTROL_DEVICEEVENT, DBT_DEVICEARRIVAL or
// DBT_DEVICEREMOVECOMPLETE, with a DEV_BROADCAST_DEVICEINTERFACE_W record of the interface. The
// filter is a DEV_BROADCAST_DEVICEINTERFACE_W (ERROR_INVALID_DATA otherwise). The window form is
// not served (ERROR_NOT_SUPPORTED): nothing in the system registers a window. The module
// "user32.dll" exports both by name (builtin_exports.cpp).
HDEVNOTIFY RegisterDeviceNotificationW(HANDLE hRecipient, LPVOID NotificationFilter, DWORD Flags);
BOOL UnregisterDeviceNotification(HDEVNOTIFY Handle);
