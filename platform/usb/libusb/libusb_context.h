// The process's one libusb context and the thread that handles its events. The thread runs while
// some device is open (Hold/Release), waits in the library's own poll on the devices' descriptors
// and wakes when a transfer completes or the last holder lets go: no polling of our own.
#pragma once

#include <libusb.h>

#include <memory>
#include <mutex>
#include <thread>

namespace platform {

class LibusbContext {
public:
    // Null when the library cannot start (no USB support in this process).
    static LibusbContext* Instance();
    // A context of its own, for a device that must be found on the bus as it is now: a context's
    // list of devices follows the bus only through hotplug events, which a machine without a udev
    // daemon never sends. Destroyed after every device opened through it is closed.
    static std::unique_ptr<LibusbContext> Create();
    ~LibusbContext();
    LibusbContext(const LibusbContext&) = delete;
    LibusbContext& operator=(const LibusbContext&) = delete;

    libusb_context* Get() const { return m_context; }

    // Each open device holds the event thread while it has transfers to move.
    void Hold();
    void Release();

private:
    explicit LibusbContext(libusb_context* context) : m_context(context) {}
    static void HandleEvents(libusb_context* context, std::shared_ptr<int> stop);

    libusb_context* const m_context;
    std::mutex m_mutex;
    unsigned m_holders = 0;
    // The running thread's stop flag, read by the library between events; each thread has its own.
    std::shared_ptr<int> m_stop;
    std::thread m_thread;
    // The stop flag of a thread that the last Release left to end on its own.
    std::weak_ptr<int> m_leftThread;
};

} // namespace platform
