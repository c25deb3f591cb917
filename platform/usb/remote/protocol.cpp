#include "platform/usb/remote/protocol.h"

#include <sys/socket.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

#include "platform/core/prefix.h"
#include "platform/core/server_socket.h"
#include "platform/text/unicode.h"
#include "platform/core/wire_message.h"

namespace platform::usb_remote {
namespace {

constexpr std::size_t kHeaderBytes = 32;
// A hello carries a device path: Windows paths stay well below this.
constexpr std::uint32_t kMaxHelloBytes = 4096;

struct WireHeader {
    MessageHeader header;
    template <class Self, class Visitor> static void Fields(Self& self, Visitor& visit) {
        visit(self.header.type, self.header.error, self.header.id, self.header.kind, self.header.pipe,
              self.header.length, self.header.payloadBytes);
    }
};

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
        if (header.kind > UsbRequestKind::CancelPipe ||
            (header.pipe != UsbPipe::BulkIn && header.pipe != UsbPipe::BulkOut) ||
            header.length > kMaxUsbTransferBytes) {
            return false;
        }
        return header.kind == UsbRequestKind::BulkOut ? header.payloadBytes == header.length
                                                      : header.payloadBytes == 0;
    case MessageType::Completion:
        return true;
    default:
        return header.payloadBytes == 0;
    }
}

LinkResult SendAll(int socket, const BYTE* data, std::size_t size) {
    while (size > 0) {
        const ssize_t sent = ::send(socket, data, size, MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno == EPIPE || errno == ECONNRESET ? LinkResult::Closed : LinkResult::Failed;
        }
        data += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return LinkResult::Ok;
}

// Closed only when the peer went before the first byte; a message cut short is a failure.
LinkResult ReceiveAll(int socket, BYTE* data, std::size_t size, bool first) {
    std::size_t received = 0;
    while (received < size) {
        const ssize_t got = ::recv(socket, data + received, size - received, 0);
        if (got == 0) {
            return first && received == 0 ? LinkResult::Closed : LinkResult::Failed;
        }
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return first && received == 0 && errno == ECONNRESET ? LinkResult::Closed : LinkResult::Failed;
        }
        received += static_cast<std::size_t>(got);
    }
    return LinkResult::Ok;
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

LinkResult SendMessage(int socket, MessageHeader header, std::span<const BYTE> payload) {
    if (payload.size() > kMaxUsbTransferBytes) {
        return LinkResult::Failed;
    }
    header.payloadBytes = static_cast<std::uint32_t>(payload.size());
    wire::Writer writer;
    writer(WireHeader{header});
    const LinkResult result = SendAll(socket, writer.Bytes().data(), writer.Bytes().size());
    if (result != LinkResult::Ok || payload.empty()) {
        return result;
    }
    return SendAll(socket, payload.data(), payload.size());
}

LinkResult ReceiveMessage(int socket, Message* message) {
    BYTE bytes[kHeaderBytes];
    const LinkResult result = ReceiveAll(socket, bytes, sizeof bytes, true);
    if (result != LinkResult::Ok) {
        return result;
    }
    WireHeader wire;
    wire::Reader reader(bytes, sizeof bytes);
    reader(wire);
    if (!reader.Complete() || !Plausible(wire.header)) {
        return LinkResult::Failed;
    }
    message->header = wire.header;
    message->payload.resize(wire.header.payloadBytes);
    if (message->payload.empty()) {
        return LinkResult::Ok;
    }
    return ReceiveAll(socket, message->payload.data(), message->payload.size(), false);
}

bool SetLinkTimeouts(int socket) {
    timeval timeout{kLinkTimeoutMs / 1000, (kLinkTimeoutMs % 1000) * 1000};
    return ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout) == 0 &&
           ::setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout) == 0;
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
    const SocketAddress address(folder, name.c_str());
    if (!address.Valid()) {
        return UniqueFd();
    }
    UniqueFd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    // The send time-out bounds the connect too, should the server's backlog be full.
    if (socket.Get() < 0 || !SetLinkTimeouts(socket.Get())) {
        return UniqueFd();
    }
    while (::connect(socket.Get(), address.Get(), address.Length()) != 0) {
        if (errno == EISCONN) {
            break; // an interrupted connect that went through meanwhile
        }
        if (errno != EINTR) {
            return UniqueFd();
        }
    }
    return socket;
}

} // namespace platform::usb_remote
