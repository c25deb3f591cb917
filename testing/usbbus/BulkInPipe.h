// The device end of a bulk-in endpoint, as a host controller moves it: each answer of the device
// (one transfer of its backend) goes out in packets of the endpoint's size and ends with a short
// packet, or with a zero-length one when its length is a whole number of packets. A URB takes
// packets until it is full or a short packet ends it; a packet that does not fit what is left of
// its buffer overflows it (babble), and the rest of that transfer of the device is lost, as a
// host controller drops it. What the device has put on the pipe stays there for the next URB when
// the host gives a URB up.
//
// The pipe asks the device for more only when a URB needs it; it never sees the device itself:
// its owner reads the device and hands the answer in.
#pragma once

#include <cstddef>
#include <limits>
#include <vector>

#include "platform/winapi/types.h"

namespace testing_usbbus {

class BulkInPipe {
public:
    enum class Outcome { Waiting, Complete, Overflow };

    explicit BulkInPipe(std::size_t packetSize) : m_packetSize(packetSize) {}

    // Moves packets into the rest of a URB's buffer; *moved counts what went in.
    Outcome Move(BYTE* buffer, std::size_t room, std::size_t* moved);

    // The next packet depends on an answer of the device that has not been read yet.
    bool NeedsDevice() const;
    // How much to ask the device for to serve a URB with this much room: more than the URB
    // takes, so that an answer shorter than asked is known to be the device's whole transfer.
    std::size_t ReadSizeFor(std::size_t room) const;
    // The device's answer to a read of asked bytes: an answer shorter than asked ends its transfer.
    void Received(const BYTE* data, std::size_t size, std::size_t asked);

    // Faults on the next transfer the device sends: it stops after this many bytes (whole
    // packets) until Resume; it is cut to half its length; or its first packet is larger than
    // the endpoint's (babble), which overflows whatever URB takes it.
    void PauseNextAfter(std::size_t bytes) { m_pauseAfter = bytes; }
    void Resume();
    void CutNext() { m_bCutNext = true; }
    void BabbleNext() { m_bBabbleNext = true; }

    // The device abandons the transfer it was sending (its endpoint was reset).
    void Clear();
    // Bytes on the pipe not yet taken by the host.
    std::size_t Unsent() const { return m_bytes.size() - m_offset; }

private:
    // After an overflow: what is left of the device's current transfer never reaches the host.
    void DropTransfer();

    static constexpr std::size_t kNoPause = std::numeric_limits<std::size_t>::max();

    const std::size_t m_packetSize;
    std::vector<BYTE> m_bytes; // of the device's current transfer, from m_offset on still to send
    std::size_t m_offset = 0;
    std::size_t m_transferLength = 0; // all bytes of the current transfer read from the device
    bool m_bInTransfer = false;
    bool m_bEnded = false;               // the device has sent its current transfer's last byte
    bool m_bZeroPending = false;         // a zero-length packet still ends the current transfer
    std::size_t m_pauseAfter = kNoPause; // armed for the device's next transfer
    std::size_t m_pauseLimit = 0;        // of the current one
    std::size_t m_sentBeforePause = 0;
    bool m_bPaused = false;
    bool m_bPausing = false; // the current transfer carries the pause
    bool m_bCutNext = false;
    bool m_bBabbleNext = false;
    bool m_bBabbling = false; // the current transfer's first packet is too large
    bool m_bDropping = false; // the current transfer overflowed: the device's further bytes of it are lost
};

} // namespace testing_usbbus
