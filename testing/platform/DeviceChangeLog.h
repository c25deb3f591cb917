// Collects what the device-change channel announces to this process, waiting a bounded time
// for the announcements to come.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "platform/user32/device_notifications.h"

namespace platform_tests {

class DeviceChangeLog {
public:
    DeviceChangeLog()
        : m_subscription(platform::SubscribeDeviceChanges([this](const platform::DeviceChange& change) {
              std::lock_guard<std::mutex> lock(m_mutex);
              m_changes.push_back(change);
              m_arrived.notify_all();
          })) {}
    ~DeviceChangeLog() { platform::UnsubscribeDeviceChanges(m_subscription); }
    DeviceChangeLog(const DeviceChangeLog&) = delete;
    DeviceChangeLog& operator=(const DeviceChangeLog&) = delete;

    // Everything announced so far, once there are count announcements or ten seconds have passed.
    std::vector<platform::DeviceChange> WaitFor(std::size_t count) {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_arrived.wait_for(lock, std::chrono::seconds(10), [&] { return m_changes.size() >= count; });
        return m_changes;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_arrived;
    std::vector<platform::DeviceChange> m_changes;
    platform::DeviceSubscription m_subscription;
};

} // namespace platform_tests
