// A scanner that keeps one command waiting: every request passes on to the device behind it,
// except the command block of the chosen command, which is held until the test lets it go. A test
// so knows the driver is inside that command, however fast or slow the machine is, while it does
// something from another thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "platform/usb/backend.h"
#include "sim/engine/Faults.h"

namespace lld_core_tests {

class CommandHold : public platform::UsbBackend {
public:
    explicit CommandHold(std::shared_ptr<platform::UsbBackend> device) : m_device(std::move(device)) {}

    // The occurrence-th command matching from now (1: the next) is held.
    void Arm(sim::CommandMatch command, unsigned occurrence = 1);
    // True once the command is held; false when it was not within the limit.
    bool WaitHeld(std::chrono::milliseconds limit);
    // The held command goes on to the device.
    void Release();

    DWORD Open() override { return m_device->Open(); }
    void Close() override { m_device->Close(); }
    void Submit(const std::shared_ptr<platform::UsbRequest>& request) override;
    void Abort(const std::shared_ptr<platform::UsbRequest>& request) override;

private:
    const std::shared_ptr<platform::UsbBackend> m_device;
    std::mutex m_mutex;
    std::condition_variable m_heldChanged;
    sim::CommandMatch m_command;
    unsigned m_left = 0;
    std::shared_ptr<platform::UsbRequest> m_held;
};

} // namespace lld_core_tests
