// One lock for the whole simulated device. Every part of the scanner takes it in its public
// operations, so a test may configure or inspect a part while the host talks to the device, and
// the parts may call each other without any order of locks to keep.
#pragma once

#include <memory>
#include <mutex>

namespace sim {

using DeviceMutex = std::recursive_mutex;
using DeviceGuard = std::lock_guard<std::recursive_mutex>;
using SharedDeviceMutex = std::shared_ptr<DeviceMutex>;

} // namespace sim
