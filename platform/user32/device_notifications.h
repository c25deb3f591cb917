// The prefix-wide channel of device arrival and removal. Plugging a device in or out
// (devices.h) publishes one change per device interface; every subscriber of every process of
// the prefix receives it, as Windows announces device interfaces to the windows and services
// registered for them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace platform {

struct DeviceChange {
    bool arrived;                 // false: removed
    std::u16string interfacePath; // "\\?\usb#vid_f2c4&pid_01b3#...#{6bdd1fc6-...}"
    std::u16string classGuid;     // the interface class in registry form, "{6BDD1FC6-...}"
};

void PublishDeviceChange(const DeviceChange& change);

using DeviceSubscription = std::uint64_t;
DeviceSubscription SubscribeDeviceChanges(std::function<void(const DeviceChange&)> callback);
void UnsubscribeDeviceChanges(DeviceSubscription subscription);

} // namespace platform
