// Faults of the wire between the host and the simulated scanner, as a device or its cable makes
// them: they act on how the next bulk-in transfer goes out, not on what the device answers (that is
// sim::Faults, through the simulator's control channel). Set by the control channel's "usb" commands,
// taken by the transport that sends the transfer; safe to use from any thread.
#pragma once

#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace simwire {

// How one transfer of the device goes out on bulk-in.
struct InShape {
    bool stall = false; // the endpoint halts; the transfer waits for the host's clear-halt
    bool cut = false;   // it ends after half its length (whole packets)
    // Babble: over usbredir a first packet larger than the endpoint's (the host controller ends the
    // request with babble, and the rest of the transfer is lost); the gadget, whose controller sends
    // no such packet, sends one packet more than the answer holds, which a whole-packet read takes.
    bool babble = false;
    // It stops after this many bytes (whole packets) for pauseMs before the rest goes.
    std::optional<std::size_t> pauseAfter;
    unsigned pauseMs = 0;
    // A transfer of whole packets ends with a zero-length packet.
    bool zeroLengthPacket = true;
};

class WireFaults {
public:
    // The answer to "usb <words...>" ("ok", "error <what>"); plug and unplug are the transport's own
    // and answered by it, so here they are "error".
    std::string Handle(const std::vector<std::string>& words);
    // The shape of the device's next transfer, of this many bytes: the faults armed for one transfer
    // are used up by the first transfer longer than the bytes their command named (a pause: the
    // bytes it lets through), so that a small transfer of another thread's command (the service's
    // button poll) passes them by.
    InShape TakeNext(std::size_t transferSize);
    // The synopsis of the commands, for --help.
    static std::string Help();

private:
    std::mutex m_mutex;
    InShape m_next;
    // The armed faults wait for a transfer longer than this.
    std::size_t m_longerThan = 0;
    bool m_bZeroLengthPackets = true;
};

// The words of a line (blanks between them).
std::vector<std::string> SplitWords(const std::string& line);

} // namespace simwire
