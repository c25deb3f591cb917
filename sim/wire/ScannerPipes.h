// The simulated scanner's two bulk pipes as a USB device's firmware sees them: what the host sends on
// bulk-out goes to the device, and the device's answers come out of bulk-in one transfer at a time,
// whole. The transports of the wire (usbredir, FunctionFS) cut them into packets; the device itself
// is sim::SimulatedScanner, the one every other way to the simulator serves.
#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/usb/backend.h"
#include "sim/device/Bytes.h"

namespace platform {
class Event;
}
namespace sim {
class SimulatedScanner;
}

namespace simwire {

class ScannerPipes {
public:
    explicit ScannerPipes(std::shared_ptr<sim::SimulatedScanner> scanner);
    ~ScannerPipes();
    ScannerPipes(const ScannerPipes&) = delete;
    ScannerPipes& operator=(const ScannerPipes&) = delete;

    sim::SimulatedScanner& Scanner() { return *m_scanner; }

    // The device's next bulk-in transfer, whole; nothing when it had none within wait (the read stays
    // asked for, and the next call goes on waiting for it) or the device is gone.
    std::optional<sim::Bytes> TakeIn(std::chrono::milliseconds wait);
    // The descriptor that is readable while an answer of the device waits to be taken (-1: none asked).
    int InReadyDescriptor() const;
    // Bytes the host sent on bulk-out (a packet or a whole transfer): true once the device took them.
    bool PutOut(const BYTE* data, std::size_t size);
    // The host cleared a halt of the pipe: the device resets its end. A read still asked for is given up.
    void ResetPipe(platform::UsbPipe pipe);
    // Gives up the read still asked for, as an unplug does.
    void DropIn();

private:
    std::shared_ptr<sim::SimulatedScanner> m_scanner;
    std::mutex m_mutex; // the read asked for: the transport's thread takes it, an unplug gives it up
    std::shared_ptr<platform::Event> m_inDone;
    std::shared_ptr<platform::Event> m_outDone;
    std::shared_ptr<platform::UsbRequest> m_read;
    sim::Bytes m_readBuffer;
};

} // namespace simwire
