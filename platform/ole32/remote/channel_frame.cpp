// Encoding and decoding the channel's request and answer frames, sending and receiving them, and the folder
// of the endpoints.
#include "platform/ole32/remote/channel_frame.h"

#include <sys/stat.h>

#include "platform/core/ipc/ipc_stream.h"
#include "platform/core/prefix.h"
#include "platform/ole32/remote/marshal_buffer.h"

namespace platform {
namespace {

constexpr std::size_t kMaxFrameBytes = kMaxCallBytes + kChannelRequestHeaderBytes;

template <class Header>
std::vector<std::uint8_t> EncodeFrame(const Header& header, const std::vector<std::uint8_t>& body) {
    ipc::FieldWriter writer;
    writer(header);
    writer.Raw(body.data(), body.size());
    return writer.Take();
}

} // namespace

std::vector<std::uint8_t> EncodeRequest(const ChannelRequestHeader& header,
                                        const std::vector<std::uint8_t>& body) {
    return EncodeFrame(header, body);
}

bool DecodeRequestHeader(const std::vector<std::uint8_t>& frame, ChannelRequestHeader* header) {
    ipc::FieldReader reader(frame);
    reader(*header);
    return reader.Ok() && header->kind >= ChannelKind::Call && header->kind <= ChannelKind::GetClassObject;
}

std::vector<std::uint8_t> EncodeAnswer(std::uint64_t call, HRESULT status,
                                       const std::vector<std::uint8_t>& body) {
    return EncodeFrame(ChannelAnswerHeader{call, status}, body);
}

bool DecodeAnswerHeader(const std::vector<std::uint8_t>& frame, ChannelAnswerHeader* header) {
    ipc::FieldReader reader(frame);
    reader(*header);
    return reader.Ok();
}

bool SendFrame(int socket, const std::vector<std::uint8_t>& frame) {
    return ipc::SendFrame(socket, frame, kMaxFrameBytes) == ipc::StreamResult::Ok;
}

bool ReceiveFrame(int socket, std::vector<std::uint8_t>* frame) {
    return ipc::ReceiveFrame(socket, frame, kMaxFrameBytes) == ipc::StreamResult::Ok;
}

void SetChannelSendTimeout(int socket) {
    ipc::SetSocketTimeouts(socket, kChannelTimeouts);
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
