// Messages on a stream socket: all of a run of bytes in, all of it out, and the length-checked
// frame (a u32 byte count, then the bytes) for messages that carry no length of their own. Sends
// never raise SIGPIPE; an interrupted call goes on. A blocking socket waits as long as its
// time-outs let it (ipc_socket.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/core/unique_fd.h"

namespace platform::ipc {

enum class StreamResult {
    Ok,
    Closed, // the peer has gone, before the first byte of what was asked
    Failed, // a time-out, a broken socket, a message cut short or over its limit
};

StreamResult SendAll(int socket, const void* data, std::size_t size);
// Sends head, then rest, as one run of bytes in as few system calls as the socket takes them (one,
// as a rule): a message's header and its payload leave together, and wake the peer once.
StreamResult SendAllJoined(int socket, std::span<const std::uint8_t> head,
                           std::span<const std::uint8_t> rest);
// Reads exactly size bytes.
StreamResult ReceiveAll(int socket, void* data, std::size_t size);
// As above, with one descriptor passed beside the bytes (SCM_RIGHTS). On receipt the descriptor
// is invalid when none came; more than one is a broken message, and every one that came is closed.
StreamResult SendAllWithDescriptor(int socket, const void* data, std::size_t size, int descriptor);
StreamResult ReceiveAllWithDescriptor(int socket, void* data, std::size_t size, UniqueFd* descriptor);

// One frame of at most maxBytes; Failed for a larger one, which is not sent.
StreamResult SendFrame(int socket, std::span<const std::uint8_t> frame, std::size_t maxBytes);
// One frame; Failed, before anything is allocated, for one that announces more than maxBytes.
StreamResult ReceiveFrame(int socket, std::vector<std::uint8_t>* frame, std::size_t maxBytes);

} // namespace platform::ipc
