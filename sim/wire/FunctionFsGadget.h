// The simulated scanner as a USB gadget of the machine's own kernel: a FunctionFS function in a
// configfs gadget bound to a device controller (dummy_hcd's, whose host side is on the same machine),
// so that the kernel's host stack enumerates it and usbfs serves it as it serves a real scanner.
//
// What FunctionFS lets the device see: its bulk-out endpoint is read one packet at a time (the host
// sends no zero-length packet after a data phase of whole packets, so a larger read would wait for
// ever); each transfer of the device goes out as written, with a zero-length packet behind one of
// whole packets unless the wire's faults say otherwise; the host's cancels and clear-halts never
// reach it (dummy_hcd answers CLEAR_FEATURE itself), so a halt it sets stays until the host clears it
// and whatever the device was sending then goes on.
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/core/unique_fd.h"
#include "sim/wire/ScannerPipes.h"
#include "sim/wire/WireFaults.h"

namespace simwire {

struct GadgetSettings {
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    std::string serial;
    // The device controller to bind to: empty takes the first the kernel lists.
    std::string controller;
};

class FunctionFsGadget {
public:
    // Made and plugged in; null, with the reason, when the kernel does not take it.
    static std::unique_ptr<FunctionFsGadget> Plug(const GadgetSettings& settings,
                                                  std::shared_ptr<sim::SimulatedScanner> scanner,
                                                  WireFaults& faults, std::string* error);
    // Unplugs it and takes the gadget away again.
    ~FunctionFsGadget();
    FunctionFsGadget(const FunctionFsGadget&) = delete;
    FunctionFsGadget& operator=(const FunctionFsGadget&) = delete;

    // The device leaves the bus (its controller unbinds), or comes back powered on afresh.
    std::string Unplug();
    std::string Replug();
    // What a real device does at the host's clear-halt of bulk-in, which dummy_hcd answers itself
    // and never passes on: the transfer being sent (paused, or queued with the kernel) and the rest
    // of the answer it belongs to are dropped.
    void DropSending();

private:
    FunctionFsGadget(const GadgetSettings& settings, std::shared_ptr<sim::SimulatedScanner> scanner,
                     WireFaults& faults);
    bool Make(std::string* error);
    void Remove();
    bool Bind(std::string* error);
    void ServeControl();
    void ServeOut();
    void ServeIn();
    // Sends one transfer of the device as the wire's faults shape it; false when the host went.
    bool Send(sim::Bytes bytes, const InShape& shape);
    // False when the host went; true also when DropSending came after drops was read.
    bool WriteIn(const BYTE* data, std::size_t size, unsigned drops);
    // Waits until the host has enabled the function (true) or the gadget stops (false).
    bool WaitEnabled();
    void SetEnabled(bool enabled);

    GadgetSettings m_settings;
    std::string m_name;
    std::string m_gadgetDir;
    std::string m_mountDir;
    std::string m_controller;
    bool m_bMounted = false;
    ScannerPipes m_pipes;
    WireFaults& m_faults;
    platform::UniqueFd m_ep0;
    platform::UniqueFd m_in;
    platform::UniqueFd m_out;
    platform::UniqueFd m_interrupt;

    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_bEnabled = false;
    bool m_bPlugged = false;
    std::atomic<bool> m_bStopping{false};
    // Counts DropSending's calls: a transfer started before the last one goes no further.
    std::atomic<unsigned> m_drops{0};
    // The bulk-in thread is sending a transfer: the host has not taken all of it yet.
    std::atomic<bool> m_bSending{false};
    std::thread m_controlThread;
    std::thread m_outThread;
    std::thread m_inThread;
};

} // namespace simwire
