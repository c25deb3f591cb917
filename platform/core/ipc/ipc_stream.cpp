// Sending and receiving runs of bytes whole, and framed messages, on a stream socket.
#include "platform/core/ipc/ipc_stream.h"

#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/core/ipc/ipc_descriptors.h"
#include "platform/core/ipc/ipc_fields.h"

namespace platform::ipc {
namespace {

using FrameLength = std::uint32_t;
// The count that leads a frame is this wide on the wire, and ReceiveFrame reads exactly this much
// before it knows how long the frame is.
constexpr std::size_t kFrameLengthBytes = sizeof(FrameLength);
// A frame's bytes are read in pieces that double from this size.
constexpr std::size_t kFirstPieceBytes = 64 * 1024;

} // namespace

// Both parts go to the kernel as one list, which shrinks from the front as bytes are taken. With
// both spans empty the list is empty too: the answer is Ok without a system call.
StreamResult SendAllJoined(int socket, std::span<const std::uint8_t> head,
                           std::span<const std::uint8_t> rest) {
    // sendmsg only reads the bytes.
    iovec parts[2] = {};
    std::size_t left = 0;
    for (const std::span<const std::uint8_t> part : {head, rest}) {
        // Empty parts stay out of the list, so each entry still to be sent has a length above
        // zero.
        if (!part.empty()) {
            parts[left++] = {const_cast<std::uint8_t*>(part.data()), part.size()};
        }
    }
    iovec* next = parts;
    while (left > 0) {
        msghdr message{};
        message.msg_iov = next;
        message.msg_iovlen = left;
        // Without MSG_NOSIGNAL, writing to a peer that has gone would raise SIGPIPE, which by
        // default ends the process, instead of returning EPIPE.
        const ssize_t sent = ::sendmsg(socket, &message, MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR) {
                // EINTR is reported only when no byte was taken, so the same list can go again
                // without sending anything twice.
                continue;
            }
            return errno == EPIPE || errno == ECONNRESET ? StreamResult::Closed : StreamResult::Failed;
        }
        // A part sent whole is passed; the rest of one sent in part goes again.
        auto count = static_cast<std::size_t>(sent);
        // With a head of 8 bytes and a rest of 100, a send of 50 passes the head, leaves count at
        // 42, and makes the second part start at its byte 42 with 58 to go.
        while (left > 0 && count >= next->iov_len) {
            count -= next->iov_len;
            ++next;
            --left;
        }
        if (left > 0) {
            next->iov_base = static_cast<std::uint8_t*>(next->iov_base) + count;
            next->iov_len -= count;
        }
    }
    return StreamResult::Ok;
}

StreamResult SendAll(int socket, const void* data, std::size_t size) {
    return SendAllJoined(socket, {static_cast<const std::uint8_t*>(data), size}, {});
}

// Loops because recv returns whatever has arrived, often less than was asked. A size of 0 answers
// Ok without touching the socket.
StreamResult ReceiveAll(int socket, void* data, std::size_t size) {
    auto* at = static_cast<std::uint8_t*>(data);
    std::size_t received = 0;
    while (received < size) {
        const ssize_t got = ::recv(socket, at + received, size - received, 0);
        if (got == 0) {
            // An end of stream before the first byte falls between two messages; after it, the
            // message was cut short. How much had come is not reported, so the caller cannot
            // resume a failed read.
            return received == 0 ? StreamResult::Closed : StreamResult::Failed;
        }
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return received == 0 && errno == ECONNRESET ? StreamResult::Closed : StreamResult::Failed;
        }
        received += static_cast<std::size_t>(got);
    }
    return StreamResult::Ok;
}

// Only the first sendmsg carries the descriptor. The kernel passes on a reference of its own, so
// the caller's descriptor stays open and remains the caller's to close.
StreamResult SendAllWithDescriptor(int socket, const void* data, std::size_t size, int descriptor) {
    if (size == 0) {
        return StreamResult::Failed; // a descriptor travels with a byte of the stream
    }
    iovec part{const_cast<void*>(data), size}; // sendmsg only reads the bytes
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    // CMSG_SPACE counts the padding after the data and so sizes the buffer, while CMSG_LEN below
    // leaves that padding out. The alignment is needed because the buffer is accessed as a
    // cmsghdr.
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    // CMSG_FIRSTHDR works from msg_control and msg_controllen, so both must be set before it.
    cmsghdr* header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = SOL_SOCKET;
    header->cmsg_type = SCM_RIGHTS;
    header->cmsg_len = CMSG_LEN(sizeof(int));
    // Copied bytewise, as CMSG_DATA does not promise an address aligned for an int.
    std::memcpy(CMSG_DATA(header), &descriptor, sizeof descriptor);
    ssize_t sent = -1;
    do {
        sent = ::sendmsg(socket, &message, MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    if (sent < 0) {
        return errno == EPIPE || errno == ECONNRESET ? StreamResult::Closed : StreamResult::Failed;
    }
    // The descriptor went with the first byte; the rest, if any, follows plainly.
    const auto* at = static_cast<const std::uint8_t*>(data);
    // If 10 of 16 bytes went, SendAll sends the last 6; if all 16 went, it gets a size of 0 and
    // answers Ok.
    return SendAll(socket, at + sent, size - static_cast<std::size_t>(sent));
}

StreamResult ReceiveAllWithDescriptor(int socket, void* data, std::size_t size, UniqueFd* descriptor) {
    *descriptor = UniqueFd();
    auto* at = static_cast<std::uint8_t*>(data);
    std::size_t received = 0;
    std::size_t descriptors = 0;
    while (received < size) {
        iovec part{at + received, size - received};
        msghdr message{};
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        // Set up afresh for each receive, since recvmsg overwrites the message's lengths and
        // flags. Room for more than one descriptor lets a surplus one be seen and counted.
        alignas(cmsghdr) char control[CMSG_SPACE(4 * sizeof(int))] = {};
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        // MSG_CMSG_CLOEXEC marks the descriptors as they are installed, leaving no moment in which
        // another thread's fork and exec could pass them on.
        const ssize_t got = ::recvmsg(socket, &message, MSG_CMSG_CLOEXEC);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // Ownership is taken before the result is looked at, so that the early returns below leak
        // no descriptor.
        std::vector<UniqueFd> arrived;
        TakePassedDescriptors(message, &arrived);
        for (UniqueFd& owned : arrived) {
            // The count runs over all receives of this call: one descriptor beside each of two
            // pieces makes two. Only the first is handed over; later ones stay in arrived and go
            // with it at the end of the pass.
            if (++descriptors == 1) {
                *descriptor = std::move(owned);
            }
        }
        if (got == 0) {
            return received == 0 ? StreamResult::Closed : StreamResult::Failed;
        }
        if (got < 0) {
            return received == 0 && errno == ECONNRESET ? StreamResult::Closed : StreamResult::Failed;
        }
        // The kernel had more control data than the buffer could hold and dropped the excess, so
        // what was passed is no longer fully known.
        if ((message.msg_flags & MSG_CTRUNC) != 0) {
            return StreamResult::Failed;
        }
        received += static_cast<std::size_t>(got);
    }
    if (descriptors > 1) {
        *descriptor = UniqueFd();
        return StreamResult::Failed;
    }
    return StreamResult::Ok;
}

// The size is checked before anything is sent, so a refused frame leaves the stream in step. Count
// and bytes go in separate sends: threads that share a socket must take turns, or their frames
// mix.
StreamResult SendFrame(int socket, std::span<const std::uint8_t> frame, std::size_t maxBytes) {
    // The second bound keeps the cast below from wrapping: a frame of 4 GiB and 5 bytes would
    // otherwise announce itself as 5.
    if (frame.size() > maxBytes || frame.size() > std::numeric_limits<FrameLength>::max()) {
        return StreamResult::Failed;
    }
    const std::vector<std::uint8_t> length = Encode(static_cast<FrameLength>(frame.size()));
    const StreamResult result = SendAll(socket, length.data(), length.size());
    if (result != StreamResult::Ok) {
        return result;
    }
    return SendAll(socket, frame.data(), frame.size());
}

StreamResult ReceiveFrame(int socket, std::vector<std::uint8_t>* frame, std::size_t maxBytes) {
    std::uint8_t prefix[kFrameLengthBytes];
    // Closed can only come from here, when the peer left between two frames.
    if (const StreamResult result = ReceiveAll(socket, prefix, sizeof prefix); result != StreamResult::Ok) {
        return result;
    }
    FrameLength length = 0;
    // The bytes of a refused frame stay unread, so the next read on this socket would take them
    // for a new count.
    if (!Decode(prefix, length) || length > maxBytes) {
        return StreamResult::Failed;
    }
    // The room grows with the bytes that arrive, so that a peer that announces a large frame and
    // sends little of it costs no more memory than it sent.
    frame->clear();
    while (frame->size() < length) {
        const std::size_t got = frame->size();
        // A frame of 300,000 bytes is read in pieces of 65,536, 65,536, 131,072 and 37,856: each
        // piece is at most what has already come, or the first size if that is larger.
        const std::size_t piece = std::min<std::size_t>(length - got, std::max(kFirstPieceBytes, got));
        frame->resize(got + piece);
        if (const StreamResult result = ReceiveAll(socket, frame->data() + got, piece);
            result != StreamResult::Ok) {
            // The count has been read by now, so a peer that leaves here has cut a frame short,
            // even if this piece had not begun.
            return result == StreamResult::Closed ? StreamResult::Failed : result;
        }
    }
    return StreamResult::Ok;
}

} // namespace platform::ipc
