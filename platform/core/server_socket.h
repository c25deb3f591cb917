// The platform server's socket: a Unix seqpacket socket in the prefix, so that every message is one
// packet that arrives whole or not at all, with descriptors passed beside it (SCM_RIGHTS). Both
// directions are non-blocking; callers poll.
#pragma once

#include <sys/socket.h>
#include <sys/un.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/unique_fd.h"

namespace platform {

constexpr char kServerSocketName[] = "server.sock";
// The most descriptors one packet may carry.
constexpr std::size_t kMaxPassedFds = 4;

// The address of a socket in a folder. A path longer than an address holds goes through
// /proc/self/fd and a descriptor of the folder, which the address keeps open while it lives.
class SocketAddress {
public:
    SocketAddress(const std::string& folder, const char* name);

    bool Valid() const { return m_length > 0; }
    const sockaddr* Get() const { return reinterpret_cast<const sockaddr*>(&m_address); }
    socklen_t Length() const { return m_length; }

private:
    sockaddr_un m_address{};
    socklen_t m_length = 0;
    UniqueFd m_folder;
};

// A new socket connected to the server of the prefix folder; invalid, with errno set, when there
// is no server listening there.
UniqueFd ConnectServerSocket(const std::string& prefixFolder);

enum class PacketResult {
    Ok,
    WouldBlock, // nothing to read, or no room to send: poll and try again
    Closed,     // the other side is gone
    Failed,     // a broken packet or socket: the connection cannot go on
};

PacketResult SendPacket(int socket, const std::vector<std::uint8_t>& bytes, const std::vector<int>& fds);

// One packet and the descriptors that came with it. A packet longer than wire::kMaxMessageBytes or
// with more than kMaxPassedFds descriptors fails, and its descriptors are closed.
PacketResult ReceivePacket(int socket, std::vector<std::uint8_t>* bytes, std::vector<UniqueFd>* fds);

} // namespace platform
