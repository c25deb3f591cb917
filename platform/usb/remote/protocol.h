// The messages of the link between a process that serves a USB backend (link.h) and the
// processes that open its device. The link is a Unix stream socket in the prefix, one per served
// device. Each message is one record type here: its type and its fields. On the wire, in the
// platform's field encoding (ipc_fields.h):
//     header   u32 type, u32 the size of what follows
//     record   the type's fields; a bulk-out submit's bytes after them
// The bytes of a bulk-in read do not cross the socket: the server's answer to the hello passes
// the connection's transfer area (transfer_area.h), and a read's completion names where in it
// the bytes lie. Both sides check every header before they read its record, and every record
// against the size its header gave, so a broken or hostile peer ends its connection instead of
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
// Changes whenever a record below changes; a client and a server of different versions part.
constexpr std::uint32_t kProtocolVersion = 4;
// A hello carries a device path: Windows paths stay well below this.
constexpr std::uint32_t kMaxDevicePathUnits = 2048;
// The transfer area of a connection: room for the largest transfer several times over, as a
// client may keep several reads running. The memory is given only as the reads touch it.
constexpr std::uint64_t kTransferAreaBytes = 4 * std::uint64_t{kMaxUsbTransferBytes};

enum class MessageType : std::uint32_t {
    Hello = 1,
    HelloAnswer = 2,
    Open = 3,
    OpenAnswer = 4,
    Close = 5,
    Submit = 6,
    Abort = 7,
    Completion = 8,
    Aborted = 9,
};

// Heads every message.
struct MessageHeader {
    MessageType type{};
    // The size of the record that follows, with a bulk-out submit's bytes.
    std::uint32_t bytes = 0;

    template <class Self, class Visitor> static constexpr void Fields(Self& self, Visitor& visit) {
        visit(self.type, self.bytes);
    }
};

// The encoded size of a header: each message starts with this many bytes.
constexpr std::size_t kMessageHeaderBytes = ipc::FixedSize<MessageHeader>();

// The client's first message: the link's version and the device it means.
struct HelloMessage {
    static constexpr MessageType kType = MessageType::Hello;
    std::uint32_t version = kProtocolVersion;
    std::u16string devicePath;

    template <class Self, class Visitor> static void Fields(Self& self, Visitor& visit) {
        visit(self.version, self.devicePath);
    }
};

// 0, with the transfer area's descriptor beside it; or why the server refuses the connection.
struct HelloAnswerMessage {
    static constexpr MessageType kType = MessageType::HelloAnswer;
    DWORD error = 0;

    template <class Self, class Visitor> static constexpr void Fields(Self& self, Visitor& visit) {
        visit(self.error);
    }
};

// Opens a handle on the backend; the id pairs the answer with it.
struct OpenMessage {
    static constexpr MessageType kType = MessageType::Open;
    std::uint64_t id = 0;

    template <class Self, class Visitor> static constexpr void Fields(Self& self, Visitor& visit) {
        visit(self.id);
    }
};

struct OpenAnswerMessage {
    static constexpr MessageType kType = MessageType::OpenAnswer;
    std::uint64_t id = 0;
    DWORD error = 0; // the backend's

    template <class Self, class Visitor> static constexpr void Fields(Self& self, Visitor& visit) {
        visit(self.id, self.error);
    }
};

// Closes one handle the client opened.
struct CloseMessage {
    static constexpr MessageType kType = MessageType::Close;

    template <class Self, class Visitor> static constexpr void Fields(Self&, Visitor&) {}
};

// A request for the backend. A bulk-out's length bytes follow the fields; they are not a field
// of their own, so that they are sent from, and read in, the buffers that hold them.
struct SubmitMessage {
    static constexpr MessageType kType = MessageType::Submit;
    std::uint64_t id = 0;
    UsbRequestKind kind = UsbRequestKind::BulkIn;
    UsbPipe pipe = UsbPipe::BulkIn;
    std::uint32_t length = 0;
    // How many bulk-in completions the client has taken so far (their rooms are free).
    std::uint64_t consumed = 0;
    // A bulk-out's bytes: sent after the fields; on receipt, where they lie in the message.
    std::span<const BYTE> outData;

    template <class Self, class Visitor> static constexpr void Fields(Self& self, Visitor& visit) {
        visit(self.id, self.kind, self.pipe, self.length, self.consumed);
    }
};

// Aborts a running request.
struct AbortMessage {
    static constexpr MessageType kType = MessageType::Abort;
    std::uint64_t id = 0;

    template <class Self, class Visitor> static constexpr void Fields(Self& self, Visitor& visit) {
        visit(self.id);
    }
};

// The answer to an abort, found running or not: the backend is done with the request (its transfer
// came back), so what the client sends next finds none of it still under way.
struct AbortedMessage {
    static constexpr MessageType kType = MessageType::Aborted;
    std::uint64_t id = 0;

    template <class Self, class Visitor> static constexpr void Fields(Self& self, Visitor& visit) {
        visit(self.id);
    }
};

// A request done: its outcome and, for a bulk-in read, where its bytes start in the transfer area.
struct CompletionMessage {
    static constexpr MessageType kType = MessageType::Completion;
    std::uint64_t id = 0;
    UsbRequestKind kind = UsbRequestKind::BulkIn;
    DWORD error = 0;
    std::uint32_t transferred = 0;
    std::uint64_t offset = 0;

    template <class Self, class Visitor> static constexpr void Fields(Self& self, Visitor& visit) {
        visit(self.id, self.kind, self.error, self.transferred, self.offset);
    }
};

// Decodes a header and checks what it announces: a known type, and no more bytes than a record
// of that type may have. False unless the bytes hold exactly one such header.
bool DecodeMessageHeader(std::span<const BYTE> bytes, MessageHeader* header);

// Decodes the bytes after a header of Record's type and checks them: all of them the record's
// (a submit's bulk-out bytes are outData, as many as its length says), a request of a known kind
// and pipe, by their raw values, no longer than the limit. False for anything else.
template <class Record> bool DecodeMessage(std::span<const BYTE> body, Record* record);

// The whole of a message: its header, its record and a submit's bytes.
template <class Record> std::vector<BYTE> EncodeMessage(const Record& record);

using LinkResult = ipc::StreamResult;

// Sends one message, its header and record leaving together. Failed on a time-out, a submit's
// bytes over the limit or a broken socket; Closed when the peer has gone.
template <class Record> LinkResult SendMessage(int socket, const Record& record);

// The hello's answer with the transfer area's descriptor beside it, and its receipt, which takes
// a refusal too: the descriptor is invalid when none came. Failed for any other message.
LinkResult SendHelloAnswer(int socket, const HelloAnswerMessage& answer, int descriptor);
LinkResult ReceiveHelloAnswer(int socket, HelloAnswerMessage* answer, UniqueFd* descriptor);

// The room for the records one side of a connection receives, kept from message to message: it
// grows to the largest record received and is never cleared, so a message costs no allocation
// and no zero-fill of its bytes.
class RecordBuffer {
public:
    // Room for bytes (at most a bulk-out submit's); null when it cannot be had.
    BYTE* Room(std::size_t bytes);
    // The record received last.
    std::span<const BYTE> Bytes() const { return {m_bytes.get(), m_size}; }

private:
    std::unique_ptr<BYTE[]> m_bytes;
    std::size_t m_capacity = 0;
    std::size_t m_size = 0;
};

// Receives one message: its header, and its record's bytes into the buffer, for DecodeMessage of
// the header's type. Failed for a header that does not decode, or a message that stops arriving.
LinkResult ReceiveMessage(int socket, MessageHeader* header, RecordBuffer* record);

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
