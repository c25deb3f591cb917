// The serving side's account of its transfer area (transfer_area.h): which rooms the running
// bulk-in requests write into, and which hold completed reads that the client has not copied out
// yet. A room is given back when its request is aborted, or when the client reports, with a later
// request, that it has taken the completion's bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>

namespace platform::usb_remote {

class TransferRooms {
public:
    explicit TransferRooms(std::size_t areaBytes);

    // The offset of a free room of at least bytes; none when the area has no such gap.
    std::optional<std::uint64_t> Take(std::size_t bytes);
    // A running request's room goes back (its request was aborted or refused).
    void Give(std::uint64_t offset);
    // The room's completion was sent: it stays taken until the client has copied it out. Every
    // bulk-in completion counts, also one without a room (pass no offset).
    void Sent(std::optional<std::uint64_t> offset);
    // The client has taken the first consumed bulk-in completions sent. False for a count that
    // goes back or beyond what was sent: a client that says so is broken.
    bool Consumed(std::uint64_t consumed);
    // Rooms taken, by running requests and unconsumed completions together.
    std::size_t TakenRooms() const { return m_taken.size(); }

private:
    struct Unconsumed {
        std::uint64_t sequence;
        std::uint64_t offset;
    };

    const std::size_t m_areaBytes;
    // Offset to size, of every room taken.
    std::map<std::uint64_t, std::size_t> m_taken;
    std::deque<Unconsumed> m_unconsumed;
    std::uint64_t m_sent = 0;
    std::uint64_t m_consumed = 0;
};

} // namespace platform::usb_remote
