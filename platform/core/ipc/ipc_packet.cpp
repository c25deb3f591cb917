// SendPacket and ReceivePacket, a packet and its descriptors each.
#include "platform/core/ipc/ipc_packet.h"

#include <sys/socket.h>

#include <cerrno>
#include <cstring>

#include "platform/core/ipc/ipc_descriptors.h"

namespace platform::ipc {

// Moves one packet per call without waiting: MSG_DONTWAIT turns a full or empty queue into
// WouldBlock, EINTR is retried, and other errors become Closed or Failed. Sending leaves the
// caller's descriptors open, since the kernel passes duplicates. Receiving puts whatever arrived
// under UniqueFd ownership before judging the packet, so a refused one cannot leak descriptors.
// The caller's fds are replaced only on Ok, while bytes is resized whatever the outcome and holds
// a packet only on Ok.
PacketResult SendPacket(int socket, std::span<const std::uint8_t> bytes, std::span<const int> fds,
                        std::size_t maxBytes) {
    if (bytes.size() > maxBytes || fds.size() > kMaxPassedFds) {
        return PacketResult::Failed;
    }
    // sendmsg only reads the bytes; the message record just has no const form.
    iovec part{const_cast<std::uint8_t*>(bytes.data()), bytes.size()};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(kMaxPassedFds * sizeof(int))] = {};
    if (!fds.empty()) {
        message.msg_control = control;
        // Covers just the descriptors in use, and has to be set before CMSG_FIRSTHDR, which yields
        // null when the length is too short for a header.
        message.msg_controllen = CMSG_SPACE(fds.size() * sizeof(int));
        cmsghdr* header = CMSG_FIRSTHDR(&message);
        header->cmsg_level = SOL_SOCKET;
        header->cmsg_type = SCM_RIGHTS;
        header->cmsg_len = CMSG_LEN(fds.size() * sizeof(int));
        std::memcpy(CMSG_DATA(header), fds.data(), fds.size() * sizeof(int));
    }
    for (;;) {
        // MSG_NOSIGNAL makes a vanished peer show as EPIPE instead of raising SIGPIPE, whose
        // default action ends the process.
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

PacketResult ReceivePacket(int socket, std::size_t maxBytes, std::vector<std::uint8_t>* bytes,
                           std::vector<UniqueFd>* fds) {
    // One byte more than allowed, so that a packet over the limit shows as such.
    bytes->resize(maxBytes + 1);
    iovec part{bytes->data(), bytes->size()};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(kMaxPassedFds * sizeof(int))] = {};
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    ssize_t received = 0;
    for (;;) {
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
    std::vector<UniqueFd> arrived;
    TakePassedDescriptors(message, &arrived);
    // An empty packet still counts as a message when descriptors came with it.
    if (received == 0 && arrived.empty()) {
        return PacketResult::Closed; // a seqpacket peer that has gone reads as an empty packet
    }
    // With maxBytes 100 the buffer holds 101: a packet of 101 bytes fits and fails the size test,
    // a longer one sets MSG_TRUNC. MSG_CTRUNC reports control data that did not fit.
    if ((message.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) != 0 ||
        static_cast<std::size_t>(received) > maxBytes) {
        return PacketResult::Failed;
    }
    bytes->resize(static_cast<std::size_t>(received));
    *fds = std::move(arrived);
    return PacketResult::Ok;
}

} // namespace platform::ipc
