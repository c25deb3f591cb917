// USB link messages as the serving and the using side receive them: the input is the byte
// stream of one connection, read message by message until it fails or ends; a hello's payload
// is read as the device path it carries. The decoder reads only from a socket, so the bytes go
// through a socket pair of this process, written whole before the first read.
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "fuzz/FuzzInput.h"
#include "platform/core/ipc_stream.h"
#include "platform/core/unique_fd.h"
#include "platform/usb/remote/protocol.h"

namespace {

namespace link = platform::usb_remote;

// What one socket pair's buffer takes without a reader; longer inputs are cut to it.
constexpr std::size_t kMaxStreamBytes = 64 * 1024;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    int pair[2] = {-1, -1};
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
        return 0;
    }
    platform::UniqueFd reading(pair[0]);
    platform::UniqueFd writing(pair[1]);
    const int room = static_cast<int>(kMaxStreamBytes * 2);
    ::setsockopt(writing.Get(), SOL_SOCKET, SO_SNDBUF, &room, sizeof room);
    const std::size_t sent = size < kMaxStreamBytes ? size : kMaxStreamBytes;
    if (platform::ipc::SendAll(writing.Get(), data, sent) != platform::ipc::StreamResult::Ok) {
        return 0;
    }
    ::shutdown(writing.Get(), SHUT_WR);

    // Every message takes a header of 32 bytes at least: the loop ends with the stream.
    link::Message message;
    while (link::ReceiveMessage(reading.Get(), &message) == link::LinkResult::Ok) {
        if (message.header.type == link::MessageType::Hello) {
            const std::u16string path = link::HelloPath(message.payload);
            link::SocketName(path);
        }
    }
    return 0;
}
