/*
 * Finds and connects to the server's Unix socket and moves single packets over it, descriptors
 * included. ConnectServerSocket builds a SocketAddress, which falls back to a short path through
 * an open folder descriptor when the plain one does not fit, and returns a connected non-blocking
 * socket. SendPacket and ReceivePacket then work on that socket, holding both directions to the
 * same limits on bytes and descriptors and turning errno into a PacketResult. They keep no state
 * between calls.
 */
#include "platform/core/server_socket.h"

#include <fcntl.h>

#include <cerrno>
#include <cstring>

#include "platform/core/wire_message.h"

namespace platform {
namespace {

bool SetPath(sockaddr_un& address, socklen_t& length, const std::string& path) {
    // The terminating null must fit too: with Linux's 108-byte sun_path the longest path is 107
    // characters. A refusal leaves address and length untouched, so the caller can try another
    // path.
    if (path.size() >= sizeof address.sun_path) {
        return false;
    }
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + 1);
    return true;
}

} // namespace

SocketAddress::SocketAddress(const std::string& folder, const char* name) {
    if (SetPath(m_address, m_length, folder + "/" + name)) {
        return;
    }
    // O_PATH gives a descriptor that only names the folder, so no read permission on it is needed.
    m_folder = UniqueFd(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (m_folder.Get() < 0 ||
        !SetPath(m_address, m_length, "/proc/self/fd/" + std::to_string(m_folder.Get()) + "/" + name)) {
        // A zero length is what Valid() tests.
        m_length = 0;
        errno = ENAMETOOLONG;
    }
}

UniqueFd ConnectServerSocket(const std::string& prefixFolder) {
    // Must stay alive until connect returns, since its path may lead through the descriptor it
    // holds.
    const SocketAddress address(prefixFolder, kServerSocketName);
    if (!address.Valid()) {
        return UniqueFd();
    }
    UniqueFd socket(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (socket.Get() < 0) {
        return socket;
    }
    // Connecting to a listening Unix socket completes at once, or fails with EAGAIN when its
    // backlog is full; either way it never waits here.
    while (::connect(socket.Get(), address.Get(), address.Length()) != 0) {
        if (errno != EINTR) {
            return UniqueFd();
        }
    }
    return socket;
}

PacketResult SendPacket(int socket, const std::vector<std::uint8_t>& bytes, const std::vector<int>& fds) {
    // Checked before the copy below, because the control buffer has room for just kMaxPassedFds
    // descriptors.
    if (bytes.size() > wire::kMaxMessageBytes || fds.size() > kMaxPassedFds) {
        return PacketResult::Failed;
    }
    iovec part{const_cast<std::uint8_t*>(bytes.data()), bytes.size()};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(kMaxPassedFds * sizeof(int))] = {};
    if (!fds.empty()) {
        message.msg_control = control;
        message.msg_controllen = CMSG_SPACE(fds.size() * sizeof(int));
        cmsghdr* header = CMSG_FIRSTHDR(&message);
        header->cmsg_level = SOL_SOCKET;
        header->cmsg_type = SCM_RIGHTS;
        // The length leaves out the trailing padding that CMSG_SPACE counts. For one descriptor on
        // 64-bit Linux it is 16 + 4 = 20, while the space is 24.
        header->cmsg_len = CMSG_LEN(fds.size() * sizeof(int));
        std::memcpy(CMSG_DATA(header), fds.data(), fds.size() * sizeof(int));
    }
    for (;;) {
        // MSG_NOSIGNAL makes a vanished peer an EPIPE error instead of a SIGPIPE, which would by
        // default end the process.
        if (::sendmsg(socket, &message, MSG_DONTWAIT | MSG_NOSIGNAL) >= 0) {
            return PacketResult::Ok;
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            return PacketResult::WouldBlock;
        }
        return errno == EPIPE || errno == ECONNRESET ? PacketResult::Closed : PacketResult::Failed;
    }
}

PacketResult ReceivePacket(int socket, std::vector<std::uint8_t>* bytes, std::vector<UniqueFd>* fds) {
    // The spare byte exposes a packet one byte over the limit, which would otherwise fill the
    // buffer exactly. Unless the result is Ok, the contents of bytes mean nothing and fds is
    // unchanged.
    bytes->resize(wire::kMaxMessageBytes + 1);
    iovec part{bytes->data(), bytes->size()};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(kMaxPassedFds * sizeof(int))] = {};
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    ssize_t received = 0;
    for (;;) {
        // MSG_CMSG_CLOEXEC marks the descriptors as they arrive, leaving no gap in which another
        // thread's fork and exec could inherit them.
        received = ::recvmsg(socket, &message, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
        if (received >= 0) {
            break;
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            return PacketResult::WouldBlock;
        }
        return errno == ECONNRESET ? PacketResult::Closed : PacketResult::Failed;
    }
    // Every descriptor that arrived is owned from here on, whatever becomes of the packet.
    std::vector<UniqueFd> arrived;
    for (cmsghdr* header = CMSG_FIRSTHDR(&message); header != nullptr;
         header = CMSG_NXTHDR(&message, header)) {
        if (header->cmsg_level != SOL_SOCKET || header->cmsg_type != SCM_RIGHTS) {
            continue;
        }
        // Undoes CMSG_LEN: a length of 20 with a 16-byte header gives one descriptor.
        const std::size_t count = (header->cmsg_len - CMSG_LEN(0)) / sizeof(int);
        for (std::size_t i = 0; i < count; ++i) {
            int fd = -1;
            std::memcpy(&fd, CMSG_DATA(header) + i * sizeof(int), sizeof fd);
            arrived.emplace_back(fd);
        }
    }
    // A packet without bytes still counts when it carries descriptors.
    if (received == 0 && arrived.empty()) {
        return PacketResult::Closed; // a seqpacket peer that has gone reads as an empty packet
    }
    if ((message.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) != 0 ||
        static_cast<std::size_t>(received) > wire::kMaxMessageBytes) {
        return PacketResult::Failed;
    }
    bytes->resize(static_cast<std::size_t>(received));
    *fds = std::move(arrived);
    return PacketResult::Ok;
}

} // namespace platform
