// A simulated scanner behind a link that hands its bulk-in transfers over as a fuzzer's input
// says: each transfer that answers a command the target chose is passed, or replaced, patched,
// cut, lengthened or dropped, so the records, the sizes and the status in them come from the
// input. A dropped transfer is a device gone silent: the driver's time-outs end the wait. Once
// the input is used up, or while none is given, every answer passes as the device sent it.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "fuzz/FuzzInput.h"
#include "platform/usb/backend.h"
#include "sim/device/SimulatedScanner.h"

namespace fuzz {

class HostileLink final : public platform::UsbBackend {
public:
    // Whether the answer to a command of that operation code comes from the input; scanning: the
    // scan command has gone since the link was made.
    using Chooses = std::function<bool(BYTE opcode, bool scanning)>;

    HostileLink(std::shared_ptr<sim::SimulatedScanner> device, Chooses chooses);
    ~HostileLink() override;
    HostileLink(const HostileLink&) = delete;
    HostileLink& operator=(const HostileLink&) = delete;

    // The input that makes the answers from now on; null: every answer passes.
    void Use(FuzzInput* input);

    DWORD Open() override { return m_device->Open(); }
    void Close() override { m_device->Close(); }
    void Submit(const std::shared_ptr<platform::UsbRequest>& request) override;
    void Abort(const std::shared_ptr<platform::UsbRequest>& request) override;

private:
    void SubmitOut(const std::shared_ptr<platform::UsbRequest>& request);
    void ServeFromDevice();
    void Poll();
    void Drain();
    void Hand(std::vector<BYTE> transfer);
    void Serve();

    const std::shared_ptr<sim::SimulatedScanner> m_device;
    const Chooses m_chooses;
    FuzzInput* m_input = nullptr;
    std::vector<BYTE> m_piece;
    std::mutex m_mutex;
    std::deque<std::shared_ptr<platform::UsbRequest>> m_waiting;
    std::deque<std::vector<BYTE>> m_queue;
    BYTE m_opcode = 0;
    bool m_bScanning = false;
    bool m_bStopping = false;
    std::condition_variable m_wake;
    std::thread m_poller; // last: started once the rest is made
};

} // namespace fuzz
