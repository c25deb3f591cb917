// The process's device values, read and changed under one lock.
#include "lld/settings/nvdata/DeviceValues.h"

#include <mutex>

namespace {

struct DeviceValuesHolder {
    std::mutex lock;
    EngineDeviceValues values;
};

// Made on first use, so a scanner object built during static initialisation finds it ready.
DeviceValuesHolder& Holder() {
    static DeviceValuesHolder holder;
    return holder;
}

} // namespace

EngineDeviceValues GetDeviceValues() {
    DeviceValuesHolder& holder = Holder();
    std::lock_guard<std::mutex> guard(holder.lock);
    return holder.values;
}

void ChangeDeviceValues(const std::function<void(EngineDeviceValues&)>& change) {
    DeviceValuesHolder& holder = Holder();
    std::lock_guard<std::mutex> guard(holder.lock);
    change(holder.values);
}
