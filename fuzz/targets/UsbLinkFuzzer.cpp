// USB link messages as the serving and the using side receive them: the input is the byte
// stream of one connection, read message by message through the link's header decoder and the
// decoder of the header's type until one is refused or the stream ends; a hello's device path
// is named as its socket would be. A message that decodes must encode to the bytes it came from.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/usb/remote/protocol.h"

namespace {

namespace link = platform::usb_remote;
using Bytes = std::span<const std::uint8_t>;

template <class Record> bool RoundTrips(Bytes message, Bytes record) {
    Record decoded;
    if (!link::DecodeMessage(record, &decoded)) {
        return false;
    }
    const std::vector<BYTE> again = link::EncodeMessage(decoded);
    if (!std::equal(again.begin(), again.end(), message.begin(), message.end())) {
        std::abort(); // decoding and encoding disagree about the record
    }
    if constexpr (std::is_same_v<Record, link::HelloMessage>) {
        link::SocketName(decoded.devicePath);
    }
    return true;
}

bool Decodes(link::MessageType type, Bytes message, Bytes record) {
    switch (type) {
    case link::MessageType::Hello:
        return RoundTrips<link::HelloMessage>(message, record);
    case link::MessageType::HelloAnswer:
        return RoundTrips<link::HelloAnswerMessage>(message, record);
    case link::MessageType::Open:
        return RoundTrips<link::OpenMessage>(message, record);
    case link::MessageType::OpenAnswer:
        return RoundTrips<link::OpenAnswerMessage>(message, record);
    case link::MessageType::Close:
        return RoundTrips<link::CloseMessage>(message, record);
    case link::MessageType::Submit:
        return RoundTrips<link::SubmitMessage>(message, record);
    case link::MessageType::Abort:
        return RoundTrips<link::AbortMessage>(message, record);
    case link::MessageType::Completion:
        return RoundTrips<link::CompletionMessage>(message, record);
    case link::MessageType::Aborted:
        return RoundTrips<link::AbortedMessage>(message, record);
    }
    std::abort(); // the header decoder let an unknown type through
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Bytes stream(data, size);
    // Every message takes a header's bytes at least: the loop ends with the stream.
    while (stream.size() >= link::kMessageHeaderBytes) {
        link::MessageHeader header;
        if (!link::DecodeMessageHeader(stream.first(link::kMessageHeaderBytes), &header)) {
            return 0;
        }
        if (header.bytes > stream.size() - link::kMessageHeaderBytes) {
            return 0; // cut short
        }
        const Bytes message = stream.first(link::kMessageHeaderBytes + header.bytes);
        if (!Decodes(header.type, message, message.subspan(link::kMessageHeaderBytes))) {
            return 0;
        }
        stream = stream.subspan(message.size());
    }
    return 0;
}
