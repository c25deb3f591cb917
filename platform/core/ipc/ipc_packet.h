// Messages on a seqpacket socket: one packet each, which arrives whole or not at all, with
// descriptors passed beside it (SCM_RIGHTS). Both directions are non-blocking; callers poll.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/core/unique_fd.h"

namespace platform::ipc {

// The most descriptors one packet may carry.
constexpr std::size_t kMaxPassedFds = 4;

enum class PacketResult {
    Ok,
    WouldBlock, // nothing to read, or no room to send: poll and try again
    Closed,     // the other side is gone
    Failed,     // a broken packet or socket: the connection cannot go on
};

// Fails, sending nothing, for a packet over maxBytes or more than kMaxPassedFds descriptors.
PacketResult SendPacket(int socket, std::span<const std::uint8_t> bytes, std::span<const int> fds,
                        std::size_t maxBytes);

// One packet and the descriptors that came with it. A packet longer than maxBytes or with more
// than kMaxPassedFds descriptors fails, and its descriptors are closed.
PacketResult ReceivePacket(int socket, std::size_t maxBytes, std::vector<std::uint8_t>* bytes,
                           std::vector<UniqueFd>* fds);

} // namespace platform::ipc
