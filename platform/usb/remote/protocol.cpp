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

static_assert(kMessageHeaderBytes == 48);
// A hello carries a device path: Windows paths stay well below this.
constexpr std::uint32_t kMaxHelloBytes = 4096;

bool KnownType(MessageType type) {
    return type >= MessageType::Hello && type <= MessageType::Completion;
}

// What a header may announce: a payload only where its type carries one, never over the limit.
bool Plausible(const MessageHeader& header) {
    if (!KnownType(header.type) || header.payloadBytes > kMaxUsbTransferBytes) {
        return false;
    }
    switch (header.type) {
    case MessageType::Hello:
        return header.payloadBytes <= kMaxHelloBytes && header.payloadBytes % 2 == 0;
    case MessageType::Submit:
        if (!IsKnownUsbRequestKind(header.kind) || !IsKnownUsbPipe(header.pipe) ||
            header.length > kMaxUsbTransferBytes) {
            return false;
        }
        return header.kind == UsbRequestKind::BulkOut ? header.payloadBytes == header.length
                                                      : header.payloadBytes == 0;
    default:
        return header.payloadBytes == 0;
    }
}

// FNV-1a over the folded path: a short fixed-length name whatever the path's length.
std::uint64_t PathHash(std::u16string_view devicePath) {
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (char16_t unit : devicePath) {
        const auto folded = static_cast<std::uint16_t>(FoldCase(unit));
        for (int shift = 0; shift < 16; shift += 8) {
            hash ^= static_cast<std::uint8_t>(folded >> shift);
            hash *= 0x100000001b3ull;
        }
    }
    return hash;
}

} // namespace

bool DecodeMessageHeader(std::span<const BYTE> bytes, MessageHeader* header) {
    MessageHeader decoded;
    if (!ipc::Decode(bytes, decoded) || !Plausible(decoded)) {
        return false;
    }
    *header = decoded;
    return true;
}

LinkResult SendMessage(int socket, MessageHeader header, std::span<const BYTE> payload) {
    if (payload.size() > kMaxUsbTransferBytes) {
        return LinkResult::Failed;
    }
    header.payloadBytes = static_cast<std::uint32_t>(payload.size());
    const std::vector<std::uint8_t> bytes = ipc::Encode(header);
    return ipc::SendAllJoined(socket, bytes, payload);
}

LinkResult SendMessageWithDescriptor(int socket, const MessageHeader& header, int descriptor) {
    MessageHeader sent = header;
    sent.payloadBytes = 0;
    const std::vector<std::uint8_t> bytes = ipc::Encode(sent);
    return ipc::SendAllWithDescriptor(socket, bytes.data(), bytes.size(), descriptor);
}

LinkResult ReceiveMessageWithDescriptor(int socket, MessageHeader* header, UniqueFd* descriptor) {
    BYTE bytes[kMessageHeaderBytes];
    const LinkResult result = ipc::ReceiveAllWithDescriptor(socket, bytes, sizeof bytes, descriptor);
    if (result != LinkResult::Ok) {
        return result;
    }
    // Only a message without payload carries a descriptor.
    if (!DecodeMessageHeader(bytes, header) || header->payloadBytes != 0) {
        *descriptor = UniqueFd();
        return LinkResult::Failed;
    }
    return LinkResult::Ok;
}

LinkResult ReceiveMessage(int socket, Message* message) {
    BYTE bytes[kMessageHeaderBytes];
    const LinkResult result = ipc::ReceiveAll(socket, bytes, sizeof bytes);
    if (result != LinkResult::Ok) {
        return result;
    }
    MessageHeader header;
    if (!DecodeMessageHeader(bytes, &header)) {
        return LinkResult::Failed;
    }
    message->header = header;
    message->payload.resize(header.payloadBytes);
    // A peer that goes within a message has cut it short.
    const LinkResult payload = ipc::ReceiveAll(socket, message->payload.data(), message->payload.size());
    return payload == LinkResult::Closed ? LinkResult::Failed : payload;
}

BYTE* PayloadBuffer::Room(std::size_t bytes) {
    if (bytes > kMaxUsbTransferBytes) {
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

LinkResult ReceiveMessage(int socket, MessageHeader* header, PayloadBuffer* payload) {
    BYTE bytes[kMessageHeaderBytes];
    const LinkResult result = ipc::ReceiveAll(socket, bytes, sizeof bytes);
    if (result != LinkResult::Ok) {
        return result;
    }
    if (!DecodeMessageHeader(bytes, header)) {
        return LinkResult::Failed;
    }
    BYTE* room = payload->Room(header->payloadBytes);
    if (room == nullptr && header->payloadBytes > 0) {
        return LinkResult::Failed;
    }
    // A peer that goes within a message has cut it short.
    const LinkResult received = ipc::ReceiveAll(socket, room, header->payloadBytes);
    return received == LinkResult::Closed ? LinkResult::Failed : received;
}

std::vector<BYTE> HelloPayload(std::u16string_view devicePath) {
    ipc::FieldWriter writer;
    for (char16_t unit : devicePath) {
        writer(unit);
    }
    return writer.Take();
}

std::u16string HelloPath(std::span<const BYTE> payload) {
    ipc::FieldReader reader(payload.data(), payload.size());
    std::u16string path(payload.size() / 2, u'\0');
    for (char16_t& unit : path) {
        reader(unit);
    }
    return path;
}

bool SetLinkTimeouts(int socket) {
    return ipc::SetSocketTimeouts(socket, ipc::SocketTimeouts{kLinkTimeoutMs, kLinkTimeoutMs});
}

std::string SocketFolder() {
    const std::string folder = PrefixFile("usb");
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        return {};
    }
    return folder;
}

std::string SocketName(std::u16string_view devicePath) {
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
