// The platform server's socket: a Unix seqpacket socket in the prefix (ipc_packet.h), so that
// every message of its protocol is one packet of at most wire::kMaxMessageBytes, with
// descriptors passed beside it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/ipc/ipc_packet.h"
#include "platform/core/ipc/wire_message.h"
#include "platform/core/unique_fd.h"

namespace platform {

constexpr char kServerSocketName[] = "server.sock";

using ipc::PacketResult;

// A new non-blocking socket connected to the server of the prefix folder; invalid, with errno
// set, when there is no server listening there.
UniqueFd ConnectServerSocket(const std::string& prefixFolder);

inline PacketResult SendPacket(int socket, const std::vector<std::uint8_t>& bytes,
                               const std::vector<int>& fds) {
    return ipc::SendPacket(socket, bytes, fds, wire::kMaxMessageBytes);
}

inline PacketResult ReceivePacket(int socket, std::vector<std::uint8_t>* bytes, std::vector<UniqueFd>* fds) {
    return ipc::ReceivePacket(socket, wire::kMaxMessageBytes, bytes, fds);
}

} // namespace platform
