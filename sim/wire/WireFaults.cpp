// WireFaults: the "usb" commands parsed and kept, and the shape each next bulk-in transfer takes.
#include "sim/wire/WireFaults.h"

#include <sstream>

#include "sim/program/SimulatorOptions.h"

namespace simwire {
namespace {

// A pause longer than any host's time-out, and then some.
constexpr unsigned kMaxPauseMs = 600000;
// Bounds the byte thresholds of stall, cut and babble as well as those of pause.
constexpr unsigned kMaxPauseBytes = 64 * 1024 * 1024;

} // namespace

// Extraction skips runs of whitespace, so no word is ever empty and a blank line gives an empty
// vector, which callers must check before they look at words[0].
std::vector<std::string> SplitWords(const std::string& line) {
    std::istringstream stream(line);
    std::vector<std::string> words;
    std::string word;
    while (stream >> word) {
        words.push_back(word);
    }
    return words;
}

// Faults add up in m_next until TakeNext hands them out or "clear" drops them, but they share one
// m_longerThan, which the latest command sets. After "stall 100" and then "cut", both are armed
// for the next transfer longer than 0 bytes. A refused command returns before it changes anything.
std::string WireFaults::Handle(const std::vector<std::string>& words) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const bool bOneShot =
        !words.empty() && (words[0] == "stall" || words[0] == "cut" || words[0] == "babble");
    if (bOneShot && words.size() <= 2) {
        // Without a number the threshold is 0, so the next transfer of at least one byte takes the
        // fault.
        std::optional<unsigned> longer = 0u;
        if (words.size() == 2) {
            longer = scannersim::ParseDecimal(words[1], kMaxPauseBytes);
        }
        if (!longer) {
            return "error " + words[0] + " takes [<bytes>]";
        }
        (words[0] == "stall" ? m_next.stall : words[0] == "cut" ? m_next.cut : m_next.babble) = true;
        m_longerThan = *longer;
        return "ok";
    }
    if ((words.size() == 3 || words.size() == 4) && words[0] == "pause") {
        const std::optional<unsigned> bytes = scannersim::ParseDecimal(words[1], kMaxPauseBytes);
        const std::optional<unsigned> ms = scannersim::ParseDecimal(words[2], kMaxPauseMs);
        // Without a fourth word the pause waits for a transfer longer than the bytes it lets
        // through: after "pause 512 2000" one of 512 bytes passes by and one of 513 takes it.
        const std::optional<unsigned> longer =
            words.size() == 4 ? scannersim::ParseDecimal(words[3], kMaxPauseBytes) : bytes;
        // A threshold below the pause point would let a transfer use up the fault and end before
        // it ever paused.
        if (!bytes || !ms || !longer || *longer < *bytes) {
            return "error pause takes <bytes> <ms> [<longer than bytes>]";
        }
        m_next.pauseAfter = *bytes;
        m_next.pauseMs = *ms;
        m_longerThan = *longer;
        return "ok";
    }
    if (words.size() == 2 && words[0] == "zlp" && (words[1] == "on" || words[1] == "off")) {
        // This setting stays until it is changed or cleared; TakeNext copies it into each shape
        // and does not use it up.
        m_bZeroLengthPackets = words[1] == "on";
        return "ok";
    }
    if (words.size() == 1 && words[0] == "clear") {
        m_next = InShape{};
        m_longerThan = 0;
        m_bZeroLengthPackets = true;
        return "ok";
    }
    return "error usb takes stall, cut or babble [<bytes>], pause <bytes> <ms>, zlp on|off, clear, plug or "
           "unplug";
}

InShape WireFaults::TakeNext(std::size_t transferSize) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // The comparison is strict and leaves the armed faults in place, so a transfer of exactly
    // m_longerThan bytes goes out plain. An empty transfer never takes a fault, since the
    // threshold is at least 0.
    if (transferSize <= m_longerThan) {
        InShape plain;
        plain.zeroLengthPacket = m_bZeroLengthPackets;
        return plain;
    }
    // Copy and reset happen under the same lock, so two threads cannot both take one fault. The
    // zero-length setting is filled in separately, because the commands never write it into
    // m_next.
    InShape shape = m_next;
    shape.zeroLengthPacket = m_bZeroLengthPackets;
    m_next = InShape{};
    m_longerThan = 0;
    return shape;
}

std::string WireFaults::Help() {
    return "  usb stall [<bytes>]      the next bulk-in transfer (longer than <bytes>) halts its endpoint\n"
           "                           until a clear-halt\n"
           "  usb cut [<bytes>]        the next bulk-in transfer (longer than <bytes>) ends after half of "
           "it\n"
           "  usb babble [<bytes>]     the next bulk-in transfer (longer than <bytes>) babbles:\n"
           "                           over usbredir a packet larger than the endpoint's (the rest is\n"
           "                           lost); the gadget, whose controller sends none, sends a packet more\n"
           "  usb pause <bytes> <ms> [<longer>]  the next bulk-in transfer longer than <bytes> (or "
           "<longer>)\n"
           "                           stops after <bytes> for <ms>\n"
           "  usb zlp on|off           transfers of whole packets end with a zero-length packet or not\n"
           "  usb clear                no fault of the wire (the gadget drops what it was sending)\n"
           "  usb unplug | usb plug    the device leaves the bus, or comes back powered on afresh\n";
}

} // namespace simwire
