// LibusbContext: the process's instance and other contexts, and the event thread that runs while it
// is held.
#include "platform/usb/libusb/libusb_context.h"

#include <chrono>

namespace platform {

LibusbContext* LibusbContext::Instance() {
    // Never destroyed, as the table of attached devices: a device may be closed during exit.
    static LibusbContext* instance = []() -> LibusbContext* {
        libusb_context* context = nullptr;
        if (libusb_init(&context) != LIBUSB_SUCCESS) {
            return nullptr;
        }
        return new LibusbContext(context);
    }();
    return instance;
}

std::unique_ptr<LibusbContext> LibusbContext::Create() {
    libusb_context* context = nullptr;
    if (libusb_init(&context) != LIBUSB_SUCCESS) {
        return nullptr;
    }
    return std::unique_ptr<LibusbContext>(new LibusbContext(context));
}

LibusbContext::~LibusbContext() {
    if (m_thread.joinable()) {
        m_thread.join();
    }
    // A thread left to end on its own holds its stop flag until it has left the library.
    m_stop.reset();
    for (int i = 0; i < 5000 && !m_leftThread.expired(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (m_leftThread.expired()) {
        libusb_exit(m_context);
    }
}

void LibusbContext::Hold() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_holders++ > 0) {
        return;
    }
    if (m_thread.joinable()) {
        m_thread.join(); // told to stop by the last Release, which could not wait for it
    }
    m_stop = std::make_shared<int>(0);
    m_thread = std::thread(&LibusbContext::HandleEvents, m_context, m_stop);
}

void LibusbContext::Release() {
    std::thread ending;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_holders == 0 || --m_holders > 0) {
            return;
        }
        __atomic_store_n(m_stop.get(), 1, __ATOMIC_RELEASE);
        libusb_interrupt_event_handler(m_context);
        if (m_thread.get_id() == std::this_thread::get_id()) {
            m_leftThread = m_stop;
            m_thread.detach(); // released from a completion: the thread ends on its own flag
            return;
        }
        ending = std::move(m_thread);
    }
    ending.join();
}

void LibusbContext::HandleEvents(libusb_context* context, std::shared_ptr<int> stop) {
    // The time-out only bounds a wait that a lost wake-up would make endless.
    timeval bound{1, 0};
    while (__atomic_load_n(stop.get(), __ATOMIC_ACQUIRE) == 0) {
        libusb_handle_events_timeout_completed(context, &bound, stop.get());
    }
}

} // namespace platform
