#include "platform/ole32/remote/channel_frame.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>

#include <cerrno>
#include <cstring>

#include "platform/ole32/remote/marshal_buffer.h"
#include "platform/core/prefix.h"

namespace platform {
namespace {

constexpr std::size_t kMaxFrameBytes = kMaxCallBytes + kChannelRequestHeaderBytes;
constexpr time_t kSendTimeoutSeconds = 10;

bool SendAll(int socket, const void* data, std::size_t size) {
    const auto* at = static_cast<const std::uint8_t*>(data);
    while (size > 0) {
        const ssize_t sent = ::send(socket, at, size, MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        at += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return true;
}

bool ReceiveAll(int socket, void* data, std::size_t size) {
    auto* at = static_cast<std::uint8_t*>(data);
    while (size > 0) {
        const ssize_t received = ::recv(socket, at, size, 0);
        if (received == 0) {
            return false;
        }
        if (received < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        at += received;
        size -= static_cast<std::size_t>(received);
    }
    return true;
}

} // namespace

std::vector<std::uint8_t> EncodeRequest(const ChannelRequestHeader& header,
                                        const std::vector<std::uint8_t>& body) {
    MarshalWriter writer;
    writer.PutU8(static_cast<std::uint8_t>(header.kind));
    writer.PutU64(header.call);
    writer.PutU64(header.object);
    writer.PutGuid(header.iid);
    writer.PutU32(header.slot);
    writer.PutRaw(body.data(), body.size());
    return writer.Take();
}

bool DecodeRequestHeader(const std::vector<std::uint8_t>& frame, ChannelRequestHeader* header) {
    MarshalReader reader(frame.data(), std::min(frame.size(), kChannelRequestHeaderBytes));
    std::uint8_t kind = 0;
    reader.GetU8(kind);
    reader.GetU64(header->call);
    reader.GetU64(header->object);
    reader.GetGuid(header->iid);
    reader.GetU32(header->slot);
    header->kind = static_cast<ChannelKind>(kind);
    return reader.Complete() && kind >= 1 && kind <= 4;
}

std::vector<std::uint8_t> EncodeAnswer(std::uint64_t call, HRESULT status,
                                       const std::vector<std::uint8_t>& body) {
    MarshalWriter writer;
    writer.PutU64(call);
    writer.PutU32(static_cast<std::uint32_t>(status));
    writer.PutRaw(body.data(), body.size());
    return writer.Take();
}

bool SendFrame(int socket, const std::vector<std::uint8_t>& frame) {
    if (frame.size() > kMaxFrameBytes) {
        return false;
    }
    const auto length = static_cast<std::uint32_t>(frame.size());
    return SendAll(socket, &length, sizeof length) && SendAll(socket, frame.data(), frame.size());
}

bool ReceiveFrame(int socket, std::vector<std::uint8_t>* frame) {
    std::uint32_t length = 0;
    if (!ReceiveAll(socket, &length, sizeof length) || length > kMaxFrameBytes) {
        return false;
    }
    frame->resize(length);
    return ReceiveAll(socket, frame->data(), length);
}

void SetChannelSendTimeout(int socket) {
    timeval limit{kSendTimeoutSeconds, 0};
    ::setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
}

std::string EndpointFolder() {
    const std::string folder = PrefixFile("com-servers");
    // Sticky and open to all, as /tmp: every user's servers make their endpoints here, and none
    // may remove another's.
    if (::mkdir(folder.c_str(), 01777) == 0) {
        ::chmod(folder.c_str(), 01777);
    }
    return folder;
}

} // namespace platform
