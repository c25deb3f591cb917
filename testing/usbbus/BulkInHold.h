// A device that stops answering in the middle of a transfer, as a scanner whose cable is pulled:
// it passes every request on to the device behind it until that device has sent a number of
// bulk-in bytes, then keeps the next bulk-in requests unanswered until the host gives them up
// (the unplug of the emulated bus does). A test so knows the host is waiting inside a side when
// it unplugs, however fast or slow the machine is.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/usb/backend.h"

namespace testing_usbbus {

class BulkInHold : public platform::UsbBackend {
public:
    BulkInHold(std::shared_ptr<platform::UsbBackend> device, std::size_t bytesBeforeHold)
        : m_device(std::move(device)), m_bytesBeforeHold(bytesBeforeHold) {}

    // True once a bulk-in request has been held; false when none was within the limit.
    bool WaitHeld(std::chrono::milliseconds limit);

    DWORD Open() override { return m_device->Open(); }
    void Close() override { m_device->Close(); }
    void Submit(const std::shared_ptr<platform::UsbRequest>& request) override;
    void Abort(const std::shared_ptr<platform::UsbRequest>& request) override;

private:
    const std::shared_ptr<platform::UsbBackend> m_device;
    const std::size_t m_bytesBeforeHold;
    std::mutex m_mutex;
    std::condition_variable m_heldChanged;
    std::size_t m_bytesSent = 0;
    bool m_bHolding = false;
    // Bulk-in requests passed on and not yet counted, and the ones held.
    std::vector<std::shared_ptr<platform::UsbRequest>> m_passed;
    std::vector<std::shared_ptr<platform::UsbRequest>> m_held;
};

} // namespace testing_usbbus
