// The simulated scanner as a USB device behind QEMU's usb-redir (the usbredir protocol on a Unix
// socket that QEMU connects to): this program plays the host side of a redirected device, so QEMU
// puts it on its emulated xHCI and the guest's own xhci_hcd enumerates and drives it.
//
// What QEMU's xHCI lets the device see: every transfer the guest submits comes as one request, which
// the device completes whole or not at all (a request waits while the device has paused inside its
// transfer; a cancelled one ends with nothing); a request that ends before its room is full ends on
// a short packet or a zero-length one; a device packet that does not fit what is left of the room is
// babble, and the rest of that packet is lost. The guest's clear-halt reaches the device as the
// standard CLEAR_FEATURE request: it lifts a halt and resets the device's end of the pipe, abandoning
// the transfer it was sending (the one its halt held back goes out after the clear).
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/core/unique_fd.h"
#include "sim/wire/ScannerPipes.h"
#include "sim/wire/WireFaults.h"

struct usbredirparser;
struct usb_redir_control_packet_header;
struct usb_redir_bulk_packet_header;

namespace simwire {

struct RedirSettings {
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    std::string serial;
};

class UsbredirDevice {
public:
    // Listens at path and serves the peer that connects there; null, with the reason, when it cannot.
    static std::unique_ptr<UsbredirDevice> Listen(const std::string& path, const RedirSettings& settings,
                                                  std::shared_ptr<sim::SimulatedScanner> scanner,
                                                  WireFaults& faults, std::string* error);
    ~UsbredirDevice();
    UsbredirDevice(const UsbredirDevice&) = delete;
    UsbredirDevice& operator=(const UsbredirDevice&) = delete;

    // The device leaves the bus, or comes back powered on afresh ("ok" or "error <what>").
    std::string Unplug();
    std::string Replug();
    // What the device has seen of the host: "clear-halts N cancels N".
    std::string Counts();

    // The parser's callbacks (public for the C callbacks of usbredirparser).
    void OnHello();
    void OnControl(std::uint64_t id, usb_redir_control_packet_header* header, std::uint8_t* data, int length);
    void OnBulk(std::uint64_t id, usb_redir_bulk_packet_header* header, std::uint8_t* data, int length);
    void OnCancel(std::uint64_t id);
    void OnSetConfiguration(std::uint64_t id);
    void OnSetAltSetting(std::uint64_t id, std::uint8_t interface);
    void OnInterruptReceiving(std::uint64_t id, std::uint8_t endpoint, bool start);
    int ReadPeer(std::uint8_t* data, int count);
    int WritePeer(const std::uint8_t* data, int count);

private:
    struct InRequest {
        std::uint64_t id = 0;
        std::size_t length = 0;
        sim::Bytes got;
    };

    UsbredirDevice(std::string path, platform::UniqueFd listener, const RedirSettings& settings,
                   std::shared_ptr<sim::SimulatedScanner> scanner, WireFaults& faults);
    void Run();
    // The calls other threads queued for this one (its wake was signalled), each answered.
    void RunQueuedJobs();
    void ServePeer();
    void Announce();
    // Moves the device's transfers into the bulk-in requests waiting; false when the front one must
    // wait (for the device, or for a pause to end).
    bool ServeFront();
    bool NextTransfer();
    void ReplyIn(const InRequest& request, int status);
    void ClearHalt(std::uint8_t endpoint);
    void DropPipe();
    // Runs the call on the loop's thread and waits for it.
    std::string OnLoop(const std::function<std::string()>& call);

    const std::string m_path;
    platform::UniqueFd m_listener;
    platform::UniqueFd m_peer;
    platform::UniqueFd m_wake[2];
    RedirSettings m_settings;
    ScannerPipes m_pipes;
    WireFaults& m_faults;
    usbredirparser* m_parser = nullptr;
    bool m_bConnected = false; // announced to the peer
    bool m_bPlugged = true;

    // The bulk-in pipe.
    std::deque<InRequest> m_inRequests;
    bool m_bHalted = false;
    bool m_bHaveTransfer = false;
    sim::Bytes m_transfer;
    std::size_t m_offset = 0;
    bool m_bZeroLengthPending = false;
    std::size_t m_pauseLimit = 0;
    std::chrono::steady_clock::time_point m_pauseUntil;
    bool m_bPausing = false;
    bool m_bBabbling = false; // the transfer's first packet is larger than the endpoint's
    unsigned m_clearHalts = 0;
    unsigned m_cancels = 0;

    std::mutex m_jobMutex;
    std::condition_variable m_jobDone;
    std::deque<std::pair<const std::function<std::string()>*, std::string*>> m_jobs;
    unsigned m_jobsDone = 0;
    std::atomic<bool> m_bStopping{false};
    std::thread m_thread;
};

} // namespace simwire
