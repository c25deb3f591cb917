// USB link messages as the serving and the using side receive them: the input is the byte
// stream of one connection, read message by message through the link's header decoder until a
// header is refused or the stream ends, each payload taken as long as its header announces; a
// hello's payload is read as the device path it carries.
#include <cstdint>
#include <span>
#include <string>

#include "platform/usb/remote/protocol.h"

namespace {

namespace link = platform::usb_remote;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::span<const std::uint8_t> stream(data, size);
    // Every message takes a header's bytes at least: the loop ends with the stream.
    while (stream.size() >= link::kMessageHeaderBytes) {
        link::MessageHeader header;
        if (!link::DecodeMessageHeader(stream.first(link::kMessageHeaderBytes), &header)) {
            return 0;
        }
        stream = stream.subspan(link::kMessageHeaderBytes);
        if (header.payloadBytes > stream.size()) {
            return 0; // cut short
        }
        const std::span<const std::uint8_t> payload = stream.first(header.payloadBytes);
        stream = stream.subspan(header.payloadBytes);
        if (header.type == link::MessageType::Hello) {
            const std::u16string path = link::HelloPath(payload);
            link::SocketName(path);
        }
    }
    return 0;
}
