// The messages of the link between a process that serves a USB backend (link.h) and the
// processes that open its device. The link is a Unix stream socket in the prefix, one per served
// device; each message is a fixed header in the platform's field encoding (ipc_fields.h) and a
// payload of at most kMaxUsbTransferBytes, whose size the header gives. The bytes of a bulk-in
// read do not cross the socket: the server's answer to the hello passes the connection's transfer
// area (transfer_area.h), and a read's completion names where in it the bytes lie. Both sides check every
// header before they read its payload, so a broken or hostile peer ends its connection instead of
// making the other side read or allocate without bound.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/ipc/ipc_fields.h"
#include "platform/core/ipc/ipc_stream.h"
#include "platform/core/unique_fd.h"
#include "platform/usb/backend.h"
#include "platform/winapi/types.h"

namespace platform::usb_remote {

// The largest bulk transfer that crosses the link.
constexpr std::uint32_t kMaxUsbTransferBytes = 8u * 1024 * 1024;
// The most requests one connection may have running on the serving side.
constexpr std::size_t kMaxPendingRequests = 64;
// The most connections one served device takes at once.
constexpr std::size_t kMaxConnections = 32;
// How long one send or receive of a message's bytes, or an answer to a hello or an open, may take
// once it has begun (real time: this is the link's health, not the device's time).
constexpr int kLinkTimeoutMs = 10000;
constexpr std::uint32_t kProtocolVersion = 2;
// The transfer area of a connection: room for the largest transfer several times over, as a
// client may keep several reads running. The memory is given only as the reads touch it.
constexpr std::uint64_t kTransferAreaBytes = 4 * std::uint64_t{kMaxUsbTransferBytes};

enum class MessageType : std::uint32_t {
    Hello = 1,       // client: version in length, the device path as UTF-16 payload
    HelloAnswer = 2, // server: error 0 (the transfer area's descriptor beside it) or the refusal
    Open = 3,        // client: id
    OpenAnswer = 4,  // server: id, the backend's error
    Close = 5,       // client
    Submit = 6,      // client: id, kind, pipe, length, consumed; bulk-out bytes as payload
    Abort = 7,       // client: id
    Completion = 8,  // server: id, kind, error, bytes transferred in length; a read's at offset
};

struct MessageHeader {
    MessageType type{};
    std::uint32_t error = 0;
    std::uint64_t id = 0;
    UsbRequestKind kind = UsbRequestKind::BulkIn;
    UsbPipe pipe = UsbPipe::BulkIn;
    std::uint32_t length = 0;
    std::uint32_t payloadBytes = 0;
    // A bulk-in completion: where its bytes start in the transfer area.
    std::uint64_t offset = 0;
    // A submit: how many bulk-in completions the client has taken so far (their rooms are free).
    std::uint64_t consumed = 0;

    template <class Self, class Visitor> static constexpr void Fields(Self& self, Visitor& visit) {
        visit(self.type, self.error, self.id, self.kind, self.pipe, self.length, self.payloadBytes,
              self.offset, self.consumed);
    }
};

// The encoded size of a header: each message starts with this many bytes.
constexpr std::size_t kMessageHeaderBytes = ipc::FixedSize<MessageHeader>();

// Decodes a header and checks what it announces: a known type, and for a request a known kind
// and pipe, by their raw values; a payload only where the type carries one, never over the limit.
// False unless the bytes hold exactly one such header.
bool DecodeMessageHeader(std::span<const BYTE> bytes, MessageHeader* header);

// The payload of a hello: the device path's UTF-16 units.
std::vector<BYTE> HelloPayload(std::u16string_view devicePath);
std::u16string HelloPath(std::span<const BYTE> payload);

struct Message {
    MessageHeader header;
    std::vector<BYTE> payload;
};

using LinkResult = ipc::StreamResult;

// Sends the header and the payload; the payload's size goes into the header. Failed on a
// time-out, a payload over the limit or a broken socket; Closed when the peer has gone.
LinkResult SendMessage(int socket, MessageHeader header, std::span<const BYTE> payload = {});

// A message without payload with a descriptor beside it (the hello's answer), and its receipt:
// the descriptor is invalid when none came.
LinkResult SendMessageWithDescriptor(int socket, const MessageHeader& header, int descriptor);
LinkResult ReceiveMessageWithDescriptor(int socket, MessageHeader* header, UniqueFd* descriptor);

// Receives one whole message. Failed for a header that does not decode or announces more than
// the limit, or a message that stops arriving.
LinkResult ReceiveMessage(int socket, Message* message);

// The room for the payloads of one side of a connection, kept from message to message: it grows
// to the largest payload received and is never cleared, so a message costs no allocation and no
// zero-fill of its bytes.
class PayloadBuffer {
public:
    // Room for bytes (at most kMaxUsbTransferBytes); null when it cannot be had.
    BYTE* Room(std::size_t bytes);
    // The payload received last.
    std::span<const BYTE> Bytes() const { return {m_bytes.get(), m_size}; }

private:
    std::unique_ptr<BYTE[]> m_bytes;
    std::size_t m_capacity = 0;
    std::size_t m_size = 0;
};

// As above, the payload into the buffer's room.
LinkResult ReceiveMessage(int socket, MessageHeader* header, PayloadBuffer* payload);

// Blocks the socket's sends and receives for at most kLinkTimeoutMs each.
bool SetLinkTimeouts(int socket);

// The folder of the prefix that holds the served devices' sockets (made 0700 on first use), and
// the name of one device's socket in it: the same for every spelling of the path's letter case.
std::string SocketFolder();
std::string SocketName(std::u16string_view devicePath);

// A stream socket connected to the device's server, with the link time-outs set; invalid when no
// server listens for that path.
UniqueFd ConnectToServer(std::u16string_view devicePath);

} // namespace platform::usb_remote
