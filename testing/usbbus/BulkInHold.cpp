// BulkInHold: requests passed on until the bytes are sent, the next bulk-in reads held until given
// up, and the wait for the hold.
#include "testing/usbbus/BulkInHold.h"

#include <algorithm>

namespace testing_usbbus {

bool BulkInHold::WaitHeld(std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_heldChanged.wait_for(lock, limit, [this] { return m_bHolding; });
}

void BulkInHold::Submit(const std::shared_ptr<platform::UsbRequest>& request) {
    if (request->Kind() == platform::UsbRequestKind::BulkIn) {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The host reads in turn: what it read before this request has been answered by now.
        const auto answered = std::remove_if(m_passed.begin(), m_passed.end(), [this](const auto& passed) {
            if (!passed->IsDone()) {
                return false;
            }
            m_bytesSent += passed->Error() == 0 ? passed->BytesTransferred() : 0;
            return true;
        });
        m_passed.erase(answered, m_passed.end());
        if (m_bytesSent >= m_bytesBeforeHold) {
            m_held.push_back(request);
            m_bHolding = true;
            m_heldChanged.notify_all();
            return;
        }
        m_passed.push_back(request);
    }
    m_device->Submit(request);
}

void BulkInHold::Abort(const std::shared_ptr<platform::UsbRequest>& request) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto held = std::find(m_held.begin(), m_held.end(), request);
        if (held != m_held.end()) {
            m_held.erase(held);
            return;
        }
    }
    m_device->Abort(request);
}

} // namespace testing_usbbus
