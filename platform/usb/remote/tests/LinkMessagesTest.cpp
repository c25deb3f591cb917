// The link's header decoder on bytes alone: what a peer's header may announce before its payload
// is read.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/core/ipc/ipc_fields.h"
#include "platform/usb/remote/protocol.h"

namespace {

namespace link = platform::usb_remote;
using link::MessageHeader;
using link::MessageType;
using platform::UsbPipe;
using platform::UsbRequestKind;

MessageHeader Submit(int kind, std::uint32_t pipe, std::uint32_t length, std::uint32_t payloadBytes) {
    MessageHeader header;
    header.type = MessageType::Submit;
    header.id = 7;
    header.kind = static_cast<UsbRequestKind>(kind);
    header.pipe = static_cast<UsbPipe>(pipe);
    header.length = length;
    header.payloadBytes = payloadBytes;
    return header;
}

MessageHeader OfType(std::uint32_t type, std::uint32_t payloadBytes) {
    MessageHeader header;
    header.type = static_cast<MessageType>(type);
    header.payloadBytes = payloadBytes;
    return header;
}

TEST(MessageHeaderTest, DecodesOnlyPlausibleHeaders) {
    constexpr std::uint32_t kLimit = link::kMaxUsbTransferBytes;
    const struct {
        const char* name;
        MessageHeader header;
        bool accepted;
    } cases[] = {
        {"a bulk-in request", Submit(0, 1, 16, 0), true},
        {"a bulk-out request with its bytes", Submit(1, 2, 8, 8), true},
        {"a pipe reset", Submit(2, 2, 0, 0), true},
        {"a hello", OfType(1, 64), true},
        {"a completion", OfType(8, 0), true},
        {"a request of a negative kind", Submit(-1, 1, 16, 0), false},
        {"a request of a kind past the last", Submit(4, 1, 16, 0), false},
        {"a request on no pipe", Submit(0, 7, 16, 0), false},
        {"a request longer than the limit", Submit(0, 1, kLimit + 1, 0), false},
        {"a bulk-out whose payload is not its length", Submit(1, 2, 8, 4), false},
        {"a bulk-in with a payload", Submit(0, 1, 16, 16), false},
        {"type 0", OfType(0, 0), false},
        {"a type past the last", OfType(9, 0), false},
        {"a completion with bytes on the socket (a read's lie in the transfer area)", OfType(8, 16), false},
        {"a completion over the limit", OfType(8, kLimit + 1), false},
        {"a hello of half a character", OfType(1, 3), false},
        {"a hello longer than a path", OfType(1, 8192), false},
        {"an open with a payload", OfType(3, 2), false},
    };
    for (const auto& c : cases) {
        const std::vector<std::uint8_t> bytes = platform::ipc::Encode(c.header);
        ASSERT_EQ(bytes.size(), link::kMessageHeaderBytes) << c.name;
        MessageHeader decoded;
        ASSERT_EQ(link::DecodeMessageHeader(bytes, &decoded), c.accepted) << c.name;
        if (c.accepted) {
            EXPECT_EQ(platform::ipc::Encode(decoded), bytes) << c.name;
        }
    }
}

TEST(MessageHeaderTest, RefusesBytesThatAreNotOneHeader) {
    const std::vector<std::uint8_t> whole = platform::ipc::Encode(Submit(0, 1, 16, 0));
    MessageHeader decoded;
    ASSERT_TRUE(link::DecodeMessageHeader(whole, &decoded));
    std::vector<std::uint8_t> shorter(whole.begin(), whole.end() - 1);
    EXPECT_FALSE(link::DecodeMessageHeader(shorter, &decoded));
    std::vector<std::uint8_t> longer = whole;
    longer.push_back(0);
    EXPECT_FALSE(link::DecodeMessageHeader(longer, &decoded));
    EXPECT_FALSE(link::DecodeMessageHeader({}, &decoded));
}

} // namespace
