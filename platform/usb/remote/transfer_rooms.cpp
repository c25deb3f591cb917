// TransferRooms: a first-fit room on cache lines for each read, given back on an abort or once the
// client has consumed the completion that named it.
#include "platform/usb/remote/transfer_rooms.h"

namespace platform::usb_remote {
namespace {

// Rooms start on cache lines, so that two reads never share one.
constexpr std::size_t kRoomAlignment = 64;

} // namespace

TransferRooms::TransferRooms(std::size_t areaBytes) : m_areaBytes(areaBytes) {}

std::optional<std::uint64_t> TransferRooms::Take(std::size_t bytes) {
    if (bytes > m_areaBytes) {
        return std::nullopt;
    }
    const std::size_t size =
        bytes == 0 ? kRoomAlignment : (bytes + kRoomAlignment - 1) / kRoomAlignment * kRoomAlignment;
    // First fit: a driver reads a chunk and its status at a time, so the area stays nearly empty
    // and the first gap is almost always the start.
    std::uint64_t start = 0;
    for (const auto& [offset, taken] : m_taken) {
        if (offset - start >= size) {
            break;
        }
        start = offset + taken;
    }
    if (start > m_areaBytes || m_areaBytes - start < size) {
        return std::nullopt;
    }
    m_taken.emplace(start, size);
    return start;
}

void TransferRooms::Give(std::uint64_t offset) {
    m_taken.erase(offset);
}

void TransferRooms::Sent(std::optional<std::uint64_t> offset) {
    const std::uint64_t sequence = m_sent++;
    if (offset.has_value()) {
        m_unconsumed.push_back({sequence, *offset});
    }
}

bool TransferRooms::Consumed(std::uint64_t consumed) {
    if (consumed < m_consumed || consumed > m_sent) {
        return false;
    }
    m_consumed = consumed;
    while (!m_unconsumed.empty() && m_unconsumed.front().sequence < consumed) {
        Give(m_unconsumed.front().offset);
        m_unconsumed.pop_front();
    }
    return true;
}

} // namespace platform::usb_remote
