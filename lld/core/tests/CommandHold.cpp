// The scanner that holds one command until the test releases it.
#include "CommandHold.h"

#include "sim/device/DeviceLink.h"

namespace lld_core_tests {
namespace {

// The CDB sits behind the command block's own header.
constexpr std::size_t kCdbOffset = 12;

} // namespace

// Each call restarts the count. An occurrence of 0 holds nothing, since Submit requires m_left
// above 0.
void CommandHold::Arm(sim::CommandMatch command, unsigned occurrence) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_command = command;
    m_left = occurrence;
}

bool CommandHold::WaitHeld(std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> lock(m_mutex);
    // The predicate also covers a command that was held before the wait began.
    return m_heldChanged.wait_for(lock, limit, [this] { return m_held != nullptr; });
}

void CommandHold::Release() {
    std::shared_ptr<platform::UsbRequest> held;
    {
        // The request is taken out under the lock but submitted after it, so the device never runs
        // with the mutex held.
        std::lock_guard<std::mutex> lock(m_mutex);
        held = std::move(m_held);
        m_held.reset();
    }
    if (held != nullptr) {
        m_device->Submit(held);
    }
}

void CommandHold::Submit(const std::shared_ptr<platform::UsbRequest>& request) {
    if (request->Kind() == platform::UsbRequestKind::BulkOut &&
        request->OutData().size() == sim::kCommandBlockLength) {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Only a match lowers the count. After Arm(command, 2) the first match passes on and the
        // second is held; later ones pass because the count stays 0.
        if (m_left > 0 && m_command.Matches(request->OutData().data() + kCdbOffset) && --m_left == 0) {
            m_held = request;
            m_heldChanged.notify_all();
            return;
        }
    }
    m_device->Submit(request);
}

void CommandHold::Abort(const std::shared_ptr<platform::UsbRequest>& request) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A held request has not reached the device, so its abort is not passed on.
        if (m_held == request) {
            m_held.reset();
            return;
        }
    }
    m_device->Abort(request);
}

} // namespace lld_core_tests
