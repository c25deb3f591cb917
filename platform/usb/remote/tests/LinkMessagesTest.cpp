// The link's messages on bytes alone: what a peer's header may announce before its record is
// read, and which records decode.
#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <vector>

#include "platform/core/ipc/ipc_fields.h"
#include "platform/usb/remote/protocol.h"

namespace {

namespace link = platform::usb_remote;
using Bytes = std::vector<std::uint8_t>;
using platform::UsbPipe;
using platform::UsbRequestKind;

// A message split at its header: the header decoded, the record's bytes after it.
struct Split {
    // Stays false for bytes too short to hold a header, so callers check it before they look at
    // the other two fields.
    bool headerDecodes = false;
    link::MessageHeader header;
    // A view into the bytes that were split, not a copy, so it must not outlive them.
    std::span<const std::uint8_t> record;
};

// The record is everything after the header, however many bytes the header announces. The two
// counts are left unreconciled here so that Decodes can compare them.
Split SplitMessage(const Bytes& bytes) {
    Split split;
    if (bytes.size() < link::kMessageHeaderBytes) {
        return split;
    }
    const std::span<const std::uint8_t> all(bytes);
    split.headerDecodes = link::DecodeMessageHeader(all.first(link::kMessageHeaderBytes), &split.header);
    split.record = all.subspan(link::kMessageHeaderBytes);
    return split;
}

// Checks in order that the header decodes, that it names this record's type, that it announces
// exactly the bytes that follow, and that the record itself decodes. The first failure ends it, so
// a false does not tell which check refused.
template <class Record> bool Decodes(const Bytes& bytes, Record* record) {
    const Split split = SplitMessage(bytes);
    return split.headerDecodes && split.header.type == Record::kType &&
           split.header.bytes == split.record.size() && link::DecodeMessage(split.record, record);
}

// Kind and pipe come as plain integers so that a test can pass values outside the enums, and the
// length is independent of outData so that the two can disagree. The bytes of outData are not
// copied: the caller's array has to live until the message is encoded.
link::SubmitMessage Submit(int kind, std::uint32_t pipe, std::uint32_t length,
                           std::span<const BYTE> outData = {}) {
    link::SubmitMessage submit;
    submit.id = 7;
    submit.kind = static_cast<UsbRequestKind>(kind);
    submit.pipe = static_cast<UsbPipe>(pipe);
    submit.length = length;
    submit.consumed = 3;
    submit.outData = outData;
    return submit;
}

// The bytes of a header as a broken peer may send it.
Bytes Header(std::uint32_t type, std::uint32_t bytes) {
    // Encodes the header alone, so the type and the count can be ones that no real record would
    // produce.
    return platform::ipc::Encode(link::MessageHeader{static_cast<link::MessageType>(type), bytes});
}

TEST(LinkMessagesTest, EveryRecordComesBackAsItWasSent) {
    link::HelloMessage hello;
    hello.devicePath = u"\\\\?\\usb#vid_1234&pid_5678#1#{a}";
    link::HelloMessage helloBack;
    ASSERT_TRUE(Decodes(link::EncodeMessage(hello), &helloBack));
    EXPECT_EQ(helloBack.version, link::kProtocolVersion);
    EXPECT_EQ(helloBack.devicePath, hello.devicePath);

    const BYTE command[] = {1, 2, 3, 4, 5};
    const link::SubmitMessage write = Submit(1, 2, sizeof command, command);
    link::SubmitMessage writeBack;
    // Kept in a variable because the decoded outData points into these bytes; a temporary would be
    // gone before the checks below read it.
    const Bytes writeBytes = link::EncodeMessage(write);
    ASSERT_TRUE(Decodes(writeBytes, &writeBack));
    EXPECT_EQ(writeBack.id, 7u);
    EXPECT_EQ(writeBack.kind, UsbRequestKind::BulkOut);
    EXPECT_EQ(writeBack.pipe, UsbPipe::BulkOut);
    EXPECT_EQ(writeBack.consumed, 3u);
    ASSERT_EQ(writeBack.outData.size(), sizeof command);
    EXPECT_TRUE(std::equal(writeBack.outData.begin(), writeBack.outData.end(), command));
    // The bytes are read where they arrived, not copied.
    EXPECT_EQ(writeBack.outData.data(), writeBytes.data() + writeBytes.size() - sizeof command);

    link::CompletionMessage completion;
    completion.id = 9;
    completion.error = 31;
    completion.transferred = 512;
    // With 512 bytes transferred, the room named here ends exactly at the end of the transfer
    // area, the last place where such a read fits.
    completion.offset = link::kTransferAreaBytes - 512;
    link::CompletionMessage completionBack;
    ASSERT_TRUE(Decodes(link::EncodeMessage(completion), &completionBack));
    // Comparing the encoded bytes covers every field that is sent, without naming each one.
    EXPECT_EQ(link::EncodeMessage(completionBack), link::EncodeMessage(completion));

    link::OpenAnswerMessage answer{5, 2};
    link::OpenAnswerMessage answerBack;
    ASSERT_TRUE(Decodes(link::EncodeMessage(answer), &answerBack));
    EXPECT_EQ(answerBack.id, 5u);
    EXPECT_EQ(answerBack.error, 2u);

    link::AbortedMessage aborted{11};
    link::AbortedMessage abortedBack;
    ASSERT_TRUE(Decodes(link::EncodeMessage(aborted), &abortedBack));
    EXPECT_EQ(abortedBack.id, 11u);

    link::CloseMessage close;
    EXPECT_TRUE(Decodes(link::EncodeMessage(close), &close));
    // A close has no fields, so its whole message is a header with type 5 and a count of 0.
    EXPECT_EQ(link::EncodeMessage(close), Header(5, 0));
}

TEST(LinkMessagesTest, AHeaderAnnouncesNoMoreThanItsTypeCarries) {
    constexpr std::uint32_t kLimit = link::kMaxUsbTransferBytes;
    // The size of a submit's own fields, measured on a bulk-in request because it carries no data:
    // its length of 16 is just a number in the record.
    const std::uint32_t submitFields =
        static_cast<std::uint32_t>(link::EncodeMessage(Submit(0, 1, 16)).size() - link::kMessageHeaderBytes);
    // Headers alone, with no record behind them: the announced count must be refused before
    // anything is read for it. The limits are tested on both sides, a write at one byte too many
    // and a hello at two, since a path unit takes two bytes.
    const struct {
        const char* name;
        Bytes header;
        bool accepted;
    } cases[] = {
        {"a submit with the largest write", Header(6, submitFields + kLimit), true},
        {"a submit with more than the largest write", Header(6, submitFields + kLimit + 1), false},
        {"a hello with a long path", Header(1, 8 + 2 * link::kMaxDevicePathUnits), true},
        {"a hello longer than a path", Header(1, 8 + 2 * link::kMaxDevicePathUnits + 2), false},
        {"a completion with bytes beyond its record (a read's lie in the transfer area)", Header(8, 64),
         false},
        {"an open with bytes beyond its record", Header(3, 10), false},
        {"a close with bytes", Header(5, 1), false},
        {"type 0", Header(0, 0), false},
        {"a type past the last", Header(10, 0), false},
    };
    for (const auto& c : cases) {
        link::MessageHeader decoded;
        EXPECT_EQ(link::DecodeMessageHeader(c.header, &decoded), c.accepted) << c.name;
    }
    // A valid close header, first with one byte too many and then cut to four bytes: the decoder
    // wants exactly one header, not merely a good start.
    Bytes longer = Header(5, 0);
    longer.push_back(0);
    link::MessageHeader decoded;
    EXPECT_FALSE(link::DecodeMessageHeader(longer, &decoded)) << "more than one header";
    EXPECT_FALSE(link::DecodeMessageHeader(std::span(longer).first(4), &decoded)) << "half a header";
}

TEST(LinkMessagesTest, DecodesOnlyPlausibleSubmits) {
    constexpr std::uint32_t kLimit = link::kMaxUsbTransferBytes;
    const BYTE eight[8] = {};
    // Each message is encoded whole, so its header agrees with its record and a refusal comes from
    // the record's own fields. A bulk-out must carry exactly its length, so 8 bytes fail against
    // both 12 and 4, while a bulk-in must carry none even when its length matches.
    const struct {
        const char* name;
        Bytes message;
        bool accepted;
    } cases[] = {
        {"a bulk-in request", link::EncodeMessage(Submit(0, 1, 16)), true},
        {"a bulk-out request with its bytes", link::EncodeMessage(Submit(1, 2, 8, eight)), true},
        {"a pipe reset", link::EncodeMessage(Submit(2, 2, 0)), true},
        {"a request of a negative kind", link::EncodeMessage(Submit(-1, 1, 16)), false},
        {"a request of a kind past the last", link::EncodeMessage(Submit(4, 1, 16)), false},
        {"a request on no pipe", link::EncodeMessage(Submit(0, 7, 16)), false},
        {"a request longer than the limit", link::EncodeMessage(Submit(0, 1, kLimit + 1)), false},
        {"a bulk-out with fewer bytes than its length", link::EncodeMessage(Submit(1, 2, 12, eight)), false},
        {"a bulk-out with more bytes than its length", link::EncodeMessage(Submit(1, 2, 4, eight)), false},
        {"a bulk-in with bytes", link::EncodeMessage(Submit(0, 1, 8, eight)), false},
    };
    for (const auto& c : cases) {
        link::SubmitMessage decoded;
        EXPECT_EQ(Decodes(c.message, &decoded), c.accepted) << c.name;
    }
}

TEST(LinkMessagesTest, RefusesRecordsThatAreNotTheirSize) {
    link::CompletionMessage completion;
    // Encoded without a header, because DecodeMessage takes the bare record. That leaves the
    // record's own size checks as the sole thing tested here.
    Bytes record = platform::ipc::Encode(completion);
    EXPECT_TRUE(link::DecodeMessage(record, &completion));
    record.pop_back();
    EXPECT_FALSE(link::DecodeMessage(record, &completion)) << "cut short";
    // One byte was removed above, so the first zero restores the size and the second makes the
    // record one byte too long.
    record.insert(record.end(), 2, 0);
    EXPECT_FALSE(link::DecodeMessage(record, &completion)) << "a byte left over";
    EXPECT_FALSE(link::DecodeMessage({}, &completion)) << "empty";

    link::HelloMessage hello;
    hello.devicePath = u"ab";
    // The path takes four bytes at the record's end; dropping one leaves three, which is no whole
    // number of two-byte units.
    record = platform::ipc::Encode(hello);
    EXPECT_TRUE(link::DecodeMessage(record, &hello));
    record.pop_back();
    EXPECT_FALSE(link::DecodeMessage(record, &hello)) << "half a character";
    // One unit over the limit. No header is involved, so the record decoder has to enforce the
    // path limit itself.
    hello.devicePath.assign(link::kMaxDevicePathUnits + 1, u'a');
    EXPECT_FALSE(link::DecodeMessage(platform::ipc::Encode(hello), &hello)) << "longer than a path";
}

} // namespace
