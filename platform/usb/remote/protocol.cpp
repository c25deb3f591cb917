// The link's encoding: each header and record checked against its type's bounds, the hello answer
// that passes the transfer area's descriptor, the record buffer, and the socket's folder, name and
// connection.
#include "platform/usb/remote/protocol.h"

#include <sys/socket.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <new>

#include "platform/core/ipc/ipc_fields.h"
#include "platform/core/ipc/ipc_socket.h"
#include "platform/core/prefix.h"
#include "platform/text/unicode.h"

namespace platform::usb_remote {
namespace {

// Both ends split a message into header and record at this size, so a change to it changes the
// wire format and stops the build here.
static_assert(kMessageHeaderBytes == 8);

// The fields of a hello with the longest path it may carry.
constexpr std::size_t kMaxHelloBytes = 4 + 4 + 2 * std::size_t{kMaxDevicePathUnits};
// A submit's fields alone, without the outData that follows them on the wire.
constexpr std::size_t kSubmitFieldBytes = ipc::FixedSize<SubmitMessage>();

// The most bytes that may follow a header of the type; 0 for a type the link does not know.
std::size_t MaxRecordBytes(MessageType type) {
    // A new message type needs a case here as well as a place in KnownType's range; without the
    // case its limit is 0 and a header announcing any record is refused.
    switch (type) {
    case MessageType::Hello:
        return kMaxHelloBytes;
    case MessageType::HelloAnswer:
        return ipc::FixedSize<HelloAnswerMessage>();
    case MessageType::Open:
        return ipc::FixedSize<OpenMessage>();
    case MessageType::OpenAnswer:
        return ipc::FixedSize<OpenAnswerMessage>();
    case MessageType::Close:
        return ipc::FixedSize<CloseMessage>();
    case MessageType::Submit:
        // The same sum as the limit in RecordBuffer::Room, so a submit that passes the header
        // check is never too long for the buffer.
        return kSubmitFieldBytes + kMaxUsbTransferBytes;
    case MessageType::Abort:
        return ipc::FixedSize<AbortMessage>();
    case MessageType::Completion:
        return ipc::FixedSize<CompletionMessage>();
    case MessageType::Aborted:
        return ipc::FixedSize<AbortedMessage>();
    }
    return 0;
}

// Relies on Hello being the lowest and Aborted the highest value, with no gaps between them; a
// type added outside that range is refused.
bool KnownType(MessageType type) {
    return type >= MessageType::Hello && type <= MessageType::Aborted;
}

// The bytes a message carries after its record's fields.
template <class Record> std::span<const BYTE> Trailing(const Record&) {
    return {};
}
// Overload resolution prefers this plain function to the template for a submit, the one record
// with bytes behind its fields. Plausible and KeepTrailing are split the same way.
std::span<const BYTE> Trailing(const SubmitMessage& submit) {
    return submit.outData;
}

// What a record's fields may say beyond their encoding.
template <class Record> bool Plausible(const Record&, std::size_t trailingBytes) {
    return trailingBytes == 0;
}
bool Plausible(const SubmitMessage& submit, std::size_t trailingBytes) {
    if (!IsKnownUsbRequestKind(submit.kind) || !IsKnownUsbPipe(submit.pipe) ||
        submit.length > kMaxUsbTransferBytes) {
        return false;
    }
    // Only a BulkOut carries its data along: with length 512 it must be followed by exactly 512
    // bytes, while any other kind with length 512 must be followed by none.
    return trailingBytes == (submit.kind == UsbRequestKind::BulkOut ? submit.length : 0);
}

// What follows the fields, as the decoded record keeps it.
template <class Record> void KeepTrailing(Record*, std::span<const BYTE>) {}
// The trailing span is a view into the body given to DecodeMessage, so that buffer must stay
// unchanged for as long as the bytes are used through it.
void KeepTrailing(SubmitMessage* submit, std::span<const BYTE> trailing) {
    submit->outData = trailing;
}

// The header and the record's fields: what precedes the trailing bytes on the wire.
template <class Record> std::vector<BYTE> EncodeHead(const Record& record) {
    // The fields go through a writer of their own first, because the header in front of them has
    // to state their size.
    ipc::FieldWriter fields;
    fields(record);
    // The count includes the trailing bytes although they are not appended here; the caller must
    // send them right after this head, or the receiver takes the next message for the rest of this
    // one.
    const std::size_t bytes = fields.Size() + Trailing(record).size();
    ipc::FieldWriter message;
    message(MessageHeader{Record::kType, static_cast<std::uint32_t>(bytes)});
    message.Raw(fields.Bytes().data(), fields.Size());
    return message.Take();
}

// FNV-1a over the folded path: a short fixed-length name whatever the path's length.
std::uint64_t PathHash(std::u16string_view devicePath) {
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (char16_t unit : devicePath) {
        // Client and server each work out the name from their own spelling of the path, so
        // spellings that fold to the same units must give the same hash.
        const auto folded = static_cast<std::uint16_t>(FoldCase(unit));
        // Each unit goes in low byte first whatever the machine's byte order: 0x1234 feeds 0x34,
        // then 0x12.
        for (int shift = 0; shift < 16; shift += 8) {
            hash ^= static_cast<std::uint8_t>(folded >> shift);
            hash *= 1099511628211ull; // the 64-bit FNV-1a prime, 2^40 + 2^8 + 0xb3
        }
    }
    return hash;
}

} // namespace

// The size is checked against the type's limit before a caller makes room for the record, so a
// header cannot ask for an arbitrary allocation. On failure *header is left as it was.
bool DecodeMessageHeader(std::span<const BYTE> bytes, MessageHeader* header) {
    MessageHeader decoded;
    if (!ipc::Decode(bytes, decoded) || !KnownType(decoded.type) ||
        decoded.bytes > MaxRecordBytes(decoded.type)) {
        return false;
    }
    *header = decoded;
    return true;
}

// Decodes into a local record, so that *record changes only on success. What the reader leaves
// over after the fields is the trailing part, which Plausible checks before it is kept.
template <class Record> bool DecodeMessage(std::span<const BYTE> body, Record* record) {
    Record decoded;
    ipc::FieldReader reader(body.data(), body.size(), ipc::FieldLimits{kMaxDevicePathUnits, 0});
    reader(decoded);
    if (!reader.Ok() || !Plausible(decoded, reader.Left())) {
        return false;
    }
    KeepTrailing(&decoded, body.last(reader.Left()));
    *record = std::move(decoded);
    return true;
}

// Joins head and trailing bytes in one buffer, at the cost of a copy; SendMessage passes the two
// parts on separately instead.
template <class Record> std::vector<BYTE> EncodeMessage(const Record& record) {
    std::vector<BYTE> bytes = EncodeHead(record);
    const std::span<const BYTE> trailing = Trailing(record);
    bytes.insert(bytes.end(), trailing.begin(), trailing.end());
    return bytes;
}

template <class Record> LinkResult SendMessage(int socket, const Record& record) {
    // A longer payload would exceed the limit in the receiver's header check and end the
    // connection there, so it is refused before a byte is sent.
    if (Trailing(record).size() > kMaxUsbTransferBytes) {
        return LinkResult::Failed;
    }
    return ipc::SendAllJoined(socket, EncodeHead(record), Trailing(record));
}

// The records of the link: their encoding and decoding are these, and only these.
template bool DecodeMessage(std::span<const BYTE>, HelloMessage*);
template bool DecodeMessage(std::span<const BYTE>, HelloAnswerMessage*);
template bool DecodeMessage(std::span<const BYTE>, OpenMessage*);
template bool DecodeMessage(std::span<const BYTE>, OpenAnswerMessage*);
template bool DecodeMessage(std::span<const BYTE>, CloseMessage*);
template bool DecodeMessage(std::span<const BYTE>, SubmitMessage*);
template bool DecodeMessage(std::span<const BYTE>, AbortMessage*);
template bool DecodeMessage(std::span<const BYTE>, AbortedMessage*);
template bool DecodeMessage(std::span<const BYTE>, CompletionMessage*);
// The template bodies are in this source file, so a new record type used from other sources needs
// its own lines in these lists, or the program does not link.
template std::vector<BYTE> EncodeMessage(const HelloMessage&);
template std::vector<BYTE> EncodeMessage(const HelloAnswerMessage&);
template std::vector<BYTE> EncodeMessage(const OpenMessage&);
template std::vector<BYTE> EncodeMessage(const OpenAnswerMessage&);
template std::vector<BYTE> EncodeMessage(const CloseMessage&);
template std::vector<BYTE> EncodeMessage(const SubmitMessage&);
template std::vector<BYTE> EncodeMessage(const AbortMessage&);
template std::vector<BYTE> EncodeMessage(const AbortedMessage&);
template std::vector<BYTE> EncodeMessage(const CompletionMessage&);
template LinkResult SendMessage(int, const HelloMessage&);
template LinkResult SendMessage(int, const HelloAnswerMessage&);
template LinkResult SendMessage(int, const OpenMessage&);
template LinkResult SendMessage(int, const OpenAnswerMessage&);
template LinkResult SendMessage(int, const CloseMessage&);
template LinkResult SendMessage(int, const SubmitMessage&);
template LinkResult SendMessage(int, const AbortMessage&);
template LinkResult SendMessage(int, const AbortedMessage&);
template LinkResult SendMessage(int, const CompletionMessage&);

LinkResult SendHelloAnswer(int socket, const HelloAnswerMessage& answer, int descriptor) {
    const std::vector<BYTE> bytes = EncodeMessage(answer);
    return ipc::SendAllWithDescriptor(socket, bytes.data(), bytes.size(), descriptor);
}

LinkResult ReceiveHelloAnswer(int socket, HelloAnswerMessage* answer, UniqueFd* descriptor) {
    // Asks for exactly one answer and no more: bytes of a later message taken here would be lost
    // to the MessageStream that reads the socket afterwards.
    constexpr std::size_t kAnswerBytes = kMessageHeaderBytes + ipc::FixedSize<HelloAnswerMessage>();
    BYTE bytes[kAnswerBytes];
    const LinkResult result = ipc::ReceiveAllWithDescriptor(socket, bytes, sizeof bytes, descriptor);
    if (result != LinkResult::Ok) {
        return result;
    }
    const std::span<const BYTE> received(bytes, sizeof bytes);
    MessageHeader header;
    // The header check only caps the size, so a shorter count would pass it; hence the exact
    // comparison. On any mismatch the descriptor that came along is dropped, and the caller gets
    // none with Failed.
    if (!DecodeMessageHeader(received.first(kMessageHeaderBytes), &header) ||
        header.type != MessageType::HelloAnswer || header.bytes != kAnswerBytes - kMessageHeaderBytes ||
        !DecodeMessage(received.subspan(kMessageHeaderBytes), answer)) {
        *descriptor = UniqueFd();
        return LinkResult::Failed;
    }
    return LinkResult::Ok;
}

// The buffer only grows: after Room(100), Room(40) reuses the same 100 bytes with size 40. Growing
// discards the old contents and invalidates earlier pointers. Null means a refused size or no
// memory, but may also answer a request for 0 bytes, which is why callers test the size as well.
BYTE* RecordBuffer::Room(std::size_t bytes) {
    if (bytes > kSubmitFieldBytes + kMaxUsbTransferBytes) {
        return nullptr;
    }
    if (bytes > m_capacity) {
        // Not value-initialised: every byte is received before it is read.
        std::unique_ptr<BYTE[]> grown(new (std::nothrow) BYTE[bytes]);
        if (grown == nullptr) {
            return nullptr;
        }
        m_bytes = std::move(grown);
        m_capacity = bytes;
    }
    m_size = bytes;
    return m_bytes.get();
}

// Reads nothing ahead and knows nothing of bytes a MessageStream holds, so the two must not take
// turns on one socket.
LinkResult ReceiveMessage(int socket, MessageHeader* header, RecordBuffer* record) {
    BYTE bytes[kMessageHeaderBytes];
    const LinkResult result = ipc::ReceiveAll(socket, bytes, sizeof bytes);
    if (result != LinkResult::Ok) {
        return result;
    }
    if (!DecodeMessageHeader(bytes, header)) {
        return LinkResult::Failed;
    }
    BYTE* room = record->Room(header->bytes);
    if (room == nullptr && header->bytes > 0) {
        return LinkResult::Failed;
    }
    // A peer that goes within a message has cut it short.
    const LinkResult received = ipc::ReceiveAll(socket, room, header->bytes);
    return received == LinkResult::Closed ? LinkResult::Failed : received;
}

bool SetLinkTimeouts(int socket) {
    return ipc::SetSocketTimeouts(socket, ipc::SocketTimeouts{kLinkTimeoutMs, kLinkTimeoutMs});
}

std::string SocketFolder() {
    const std::string folder = PrefixFile("usb");
    // EEXIST counts as success, as the folder is there from the second call on, and another
    // process may create it first. Mode 0700 keeps other users out of a folder made here.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        return {};
    }
    return folder;
}

std::string SocketName(std::u16string_view devicePath) {
    // The name takes 4 + 16 + 5 = 25 characters and the terminator, which fits in 32; %016llx pads
    // a small hash with zeros, so the length is constant.
    char name[32];
    std::snprintf(name, sizeof name, "dev-%016llx.sock",
                  static_cast<unsigned long long>(PathHash(devicePath)));
    return name;
}

UniqueFd ConnectToServer(std::u16string_view devicePath) {
    const std::string folder = SocketFolder();
    if (folder.empty()) {
        return UniqueFd();
    }
    const std::string name = SocketName(devicePath);
    // The send time-out bounds the connect too, should the server's backlog be full.
    return ipc::ConnectSocket(ipc::SocketAddress(folder, name.c_str()), SOCK_STREAM,
                              ipc::SocketTimeouts{kLinkTimeoutMs, kLinkTimeoutMs});
}

} // namespace platform::usb_remote
