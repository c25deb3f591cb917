// The messages of a connection read ahead: as many as came together, each whole and in order,
// one larger than the read-ahead room, one that arrives in parts, and a peer that goes at a
// message's end or within one.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/core/unique_fd.h"
#include "platform/usb/remote/message_stream.h"

namespace {

namespace link = platform::usb_remote;
using Bytes = std::vector<std::uint8_t>;
using link::LinkResult;

struct SocketPair {
    platform::UniqueFd near;
    platform::UniqueFd far;
};

SocketPair Connected() {
    int fds[2] = {-1, -1};
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    SocketPair pair{platform::UniqueFd(fds[0]), platform::UniqueFd(fds[1])};
    // A receive that would wait for bytes never sent fails instead of hanging the test.
    EXPECT_TRUE(link::SetLinkTimeouts(pair.near.Get()));
    return pair;
}

void SendBytes(int socket, const Bytes& bytes) {
    ASSERT_EQ(::send(socket, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
}

link::CompletionMessage Completion(std::uint64_t id) {
    link::CompletionMessage completion;
    completion.id = id;
    completion.transferred = static_cast<std::uint32_t>(id * 512);
    completion.offset = id * 4096;
    return completion;
}

TEST(MessageStreamTest, MessagesThatCameTogetherComeOutWholeAndInOrder) {
    SocketPair pair = Connected();
    // More than the read-ahead room holds, so that one message straddles its end.
    constexpr std::uint64_t kCount = 200;
    Bytes all;
    for (std::uint64_t id = 1; id <= kCount; ++id) {
        const Bytes one = link::EncodeMessage(Completion(id));
        all.insert(all.end(), one.begin(), one.end());
    }
    SendBytes(pair.far.Get(), all);
    link::MessageStream stream;
    EXPECT_FALSE(stream.HoldsMessage());
    link::RecordBuffer record;
    for (std::uint64_t id = 1; id <= kCount; ++id) {
        link::MessageHeader header;
        ASSERT_EQ(stream.Receive(pair.near.Get(), &header, &record), LinkResult::Ok) << id;
        // The first receive read ahead as much as the room takes: the next ones are held.
        if (id == 1) {
            EXPECT_TRUE(stream.HoldsMessage());
        }
        ASSERT_EQ(header.type, link::MessageType::Completion);
        link::CompletionMessage completion;
        ASSERT_TRUE(link::DecodeMessage(record.Bytes(), &completion));
        EXPECT_EQ(link::EncodeMessage(completion), link::EncodeMessage(Completion(id)));
    }
    EXPECT_FALSE(stream.HoldsMessage());

    // Two that came together, the second's last byte the last one read ahead: it is held.
    Bytes two = link::EncodeMessage(Completion(1));
    const Bytes second = link::EncodeMessage(Completion(2));
    two.insert(two.end(), second.begin(), second.end());
    SendBytes(pair.far.Get(), two);
    link::MessageHeader header;
    ASSERT_EQ(stream.Receive(pair.near.Get(), &header, &record), LinkResult::Ok);
    EXPECT_TRUE(stream.HoldsMessage());
    ASSERT_EQ(stream.Receive(pair.near.Get(), &header, &record), LinkResult::Ok);
    EXPECT_FALSE(stream.HoldsMessage());
}

TEST(MessageStreamTest, ARecordLargerThanTheRoomAndOneInPartsArriveWhole) {
    SocketPair pair = Connected();
    Bytes command(20000);
    for (std::size_t i = 0; i < command.size(); ++i) {
        command[i] = static_cast<std::uint8_t>(i * 7);
    }
    link::SubmitMessage write;
    write.id = 3;
    write.kind = platform::UsbRequestKind::BulkOut;
    write.pipe = platform::UsbPipe::BulkOut;
    write.length = static_cast<std::uint32_t>(command.size());
    write.outData = command;
    const Bytes small = link::EncodeMessage(Completion(1));
    Bytes both = small;
    const Bytes large = link::EncodeMessage(write);
    both.insert(both.end(), large.begin(), large.end());
    SendBytes(pair.far.Get(), both);

    link::MessageStream stream;
    link::MessageHeader header;
    link::RecordBuffer record;
    ASSERT_EQ(stream.Receive(pair.near.Get(), &header, &record), LinkResult::Ok);
    EXPECT_EQ(header.type, link::MessageType::Completion);
    ASSERT_EQ(stream.Receive(pair.near.Get(), &header, &record), LinkResult::Ok);
    link::SubmitMessage back;
    ASSERT_TRUE(link::DecodeMessage(record.Bytes(), &back));
    EXPECT_TRUE(std::equal(back.outData.begin(), back.outData.end(), command.begin(), command.end()));

    // A message read ahead in part is not held: the rest comes on the socket, to the receive.
    const Bytes first = link::EncodeMessage(Completion(4));
    const Bytes parted = link::EncodeMessage(Completion(5));
    const std::size_t cut = link::kMessageHeaderBytes + 3;
    Bytes start = first;
    start.insert(start.end(), parted.begin(), parted.begin() + static_cast<std::ptrdiff_t>(cut));
    SendBytes(pair.far.Get(), start);
    ASSERT_EQ(stream.Receive(pair.near.Get(), &header, &record), LinkResult::Ok);
    EXPECT_FALSE(stream.HoldsMessage());
    SendBytes(pair.far.Get(), Bytes(parted.begin() + static_cast<std::ptrdiff_t>(cut), parted.end()));
    ASSERT_EQ(stream.Receive(pair.near.Get(), &header, &record), LinkResult::Ok);
    link::CompletionMessage completion;
    ASSERT_TRUE(link::DecodeMessage(record.Bytes(), &completion));
    EXPECT_EQ(link::EncodeMessage(completion), parted);
}

TEST(MessageStreamTest, APeerGoneAtAMessagesEndClosesAndWithinOneFails) {
    for (const bool bWithin : {false, true}) {
        SocketPair pair = Connected();
        Bytes bytes = link::EncodeMessage(Completion(2));
        const std::size_t whole = bytes.size();
        if (bWithin) {
            const Bytes next = link::EncodeMessage(Completion(3));
            bytes.insert(bytes.end(), next.begin(), next.end() - 1);
        }
        SendBytes(pair.far.Get(), bytes);
        pair.far = platform::UniqueFd();
        link::MessageStream stream;
        link::MessageHeader header;
        link::RecordBuffer record;
        ASSERT_EQ(stream.Receive(pair.near.Get(), &header, &record), LinkResult::Ok);
        EXPECT_EQ(record.Bytes().size(), whole - link::kMessageHeaderBytes);
        EXPECT_EQ(stream.Receive(pair.near.Get(), &header, &record),
                  bWithin ? LinkResult::Failed : LinkResult::Closed)
            << bWithin;
    }
}

} // namespace
