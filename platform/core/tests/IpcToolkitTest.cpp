// The IPC toolkit on its own: a message of every field kind survives the trip, and every frame
// that is cut short, too large or trailed by more fails instead of being read past its end.
#include <gtest/gtest.h>

#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/ipc/ipc_fields.h"
#include "platform/core/ipc/ipc_packet.h"
#include "platform/core/ipc/ipc_stream.h"
#include "platform/core/unique_fd.h"

namespace {

using platform::UniqueFd;
using Bytes = std::vector<std::uint8_t>;
namespace ipc = platform::ipc;

// One byte wide by its fixed type; B has the top bit set, so sign extension on the way would
// change it.
enum class Small : std::uint8_t { A = 1, B = 0xF0 };
// Has the default underlying type int. The values need it: X is negative, and Y does not fit 16
// bits, where 70000 would come back as 4464.
enum class Wide { X = -2, Y = 70000 };

struct Inner {
    std::uint16_t code = 0;
    std::u16string label;

    bool operator==(const Inner&) const = default;
    // The one list of fields, used in both directions: Self is const when encoding and mutable
    // when decoding. Its order is the order of the bytes, so moving a field changes the message.
    template <class Self, class Visitor> static void Fields(Self& self, Visitor& visit) {
        visit(self.code, self.label);
    }
};

struct Everything {
    std::uint8_t u8 = 0;
    std::int16_t i16 = 0;
    std::uint32_t u32 = 0;
    std::int64_t i64 = 0;
    bool flag = false;
    Small small = Small::A;
    Wide wide = Wide::X;
    double real = 0;
    float single = 0;
    std::u16string text;
    std::vector<Inner> list;
    Inner nested;
    GUID guid{};
    std::uint16_t array[3] = {};

    // A field added to the struct must be added here as well as in Fields; left out here, its loss
    // in the round trip would go unnoticed.
    bool operator==(const Everything& other) const {
        return u8 == other.u8 && i16 == other.i16 && u32 == other.u32 && i64 == other.i64 &&
               flag == other.flag && small == other.small && wide == other.wide && real == other.real &&
               single == other.single && text == other.text && list == other.list && nested == other.nested &&
               guid == other.guid && std::equal(std::begin(array), std::end(array), std::begin(other.array));
    }
    template <class Self, class Visitor> static void Fields(Self& self, Visitor& visit) {
        visit(self.u8, self.i16, self.u32, self.i64, self.flag, self.small, self.wide, self.real, self.single,
              self.text, self.list, self.nested, self.guid, self.array);
    }
};

// Holds only fields whose encoded size does not depend on their value, with no text or list.
// Fields is constexpr so that the size can be worked out at compile time.
struct FixedHeader {
    Small kind = Small::A;
    std::uint64_t id = 0;
    GUID guid{};
    std::uint32_t words[2] = {};

    template <class Self, class Visitor> static constexpr void Fields(Self& self, Visitor& visit) {
        visit(self.kind, self.id, self.guid, self.words);
    }
};
// Kind, id, guid and two 32-bit words make 33 bytes. Fields are packed with no padding, so this is
// not sizeof, which alignment makes larger.
static_assert(ipc::FixedSize<FixedHeader>() == 1 + 8 + 16 + 8);

// Gives each member a value other than its default, so that a field the codec skips shows up as a
// difference. Only array[1] stays 0.
Everything Sample() {
    Everything sample;
    sample.u8 = 0xAB;
    sample.i16 = -12345;
    sample.u32 = 0xDEADBEEF;
    // Needs more than 32 bits, so a cut to the lower half would read back as 0.
    sample.i64 = -(std::int64_t{1} << 40);
    sample.flag = true;
    sample.small = Small::B;
    sample.wide = Wide::Y;
    sample.real = -2.5e100;
    sample.single = 0.75f;
    sample.text = u"Global\\\u00e9v\u00e9nement";
    // The second item pairs the largest code with an empty label, so an item without text is
    // covered too.
    sample.list = {Inner{1, u"a"}, Inner{0xFFFF, u""}};
    sample.nested = Inner{7, u"inner"};
    sample.guid = GUID{0x6BDD1FC6, 0x810F, 0x11D0, {0xBE, 0xC7, 0x08, 0x00, 0x2B, 0xE2, 0x09, 0x2F}};
    sample.array[0] = 1;
    sample.array[2] = 0x8001;
    return sample;
}

TEST(IpcFieldsTest, EveryFieldKindRoundTripsAndNothingElseDecodes) {
    const Everything sample = Sample();
    const Bytes bytes = ipc::Encode(sample);
    Everything decoded;
    ASSERT_TRUE(ipc::Decode(bytes, decoded));
    EXPECT_EQ(decoded, sample);
    // The bytes are u8, then i16, then the first of u32: -12345 is 0xCFC7 and goes out as C7 CF,
    // and 0xDEADBEEF starts with EF. This pins the byte order and the lack of padding, which a
    // round trip alone would not.
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 4), (Bytes{0xAB, 0xC7, 0xCF, 0xEF})) << "little-endian";

    // Tries each shorter length, including cuts that fall exactly between two fields: whole fields
    // at the front are not enough, the last one must be there.
    for (std::size_t size = 0; size < bytes.size(); ++size) {
        // A copy of exactly that size, so that ASan sees any read past it.
        const Bytes cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
        Everything partial;
        EXPECT_FALSE(ipc::Decode(cut, partial)) << size;
    }
    Bytes longer = bytes;
    // Decoding must use up the message exactly; a single spare byte fails it even though each
    // field was read.
    longer.push_back(0);
    EXPECT_FALSE(ipc::Decode(longer, decoded)) << "trailing garbage";
}

TEST(IpcFieldsTest, RefusesCountsBeyondTheLimitsOrTheMessage) {
    // At most four units in a text and two items in a list. In the cases below a count is four
    // little-endian bytes ahead of its items, so {4, 0, 0, 0} and eight bytes are a text at the
    // limit, and the last four zeros are an empty list.
    const ipc::FieldLimits limits{4, 2};
    const struct {
        const char* what;
        Bytes bytes;
        bool ok;
    } cases[] = {
        {"a text at the limit", {4, 0, 0, 0, 'a', 0, 'b', 0, 'c', 0, 'd', 0, 0, 0, 0, 0}, true},
        {"a text over the limit", {5, 0, 0, 0, 'a', 0, 'b', 0, 'c', 0, 'd', 0, 'e', 0, 0, 0, 0, 0}, false},
        {"a text claiming more than arrived", {3, 0, 0, 0, 'a', 0}, false},
        {"a text claiming 4 G units", {0xFF, 0xFF, 0xFF, 0xFF, 'a', 0}, false},
        {"a list over the limit",
         {0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         false},
        {"a list claiming more than arrived", {0, 0, 0, 0, 2, 0, 0, 0, 1, 0}, false},
    };
    for (const auto& c : cases) {
        ipc::FieldReader reader(c.bytes, limits);
        std::u16string text = u"kept";
        std::vector<Inner> list;
        // The reader is called like the visitor in Fields. A failure is not returned here but kept
        // in the reader, so one Complete after the last field answers for all of them.
        reader(text, list);
        EXPECT_EQ(reader.Complete(), c.ok) << c.what;
    }
    std::u16string text = u"kept";
    // Claims two units but carries only one, so the text fails after part of it could have been
    // read.
    const Bytes shortText{2, 0, 0, 0, 'a', 0};
    ipc::FieldReader refused(shortText, limits);
    refused(text);
    EXPECT_EQ(text, u"kept") << "a value that fails to decode is left as it was";
    bool flag = false;
    // Bytes{2} is one byte of value 2, not two zero bytes. Accepting it would let two different
    // messages mean true.
    EXPECT_FALSE(ipc::Decode(Bytes{2}, flag)) << "a bool is 0 or 1";
}

// A stream socket pair whose writing end has written the bytes and gone.
UniqueFd StreamWith(const Bytes& bytes) {
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        return UniqueFd();
    }
    // Owns the writing end, which closes on return, so the reader meets the end of the stream
    // right after the bytes instead of waiting for more.
    UniqueFd writer(ends[1]);
    // Nobody reads yet, so the bytes must fit the socket's buffer or this would block for good.
    // Larger messages need a writer on a thread, as in the large-frame test.
    if (ipc::SendAll(writer.Get(), bytes.data(), bytes.size()) != ipc::StreamResult::Ok) {
        return UniqueFd();
    }
    return UniqueFd(ends[0]);
}

TEST(IpcStreamTest, FramesAreLengthCheckedAndBounded) {
    constexpr std::size_t kMax = 16;
    // A frame is a four-byte little-endian length and then that many bytes. An end before the
    // first byte is a clean Closed; an end inside the length or the body is Failed, and so is a
    // length over kMax.
    const struct {
        const char* what;
        Bytes bytes;
        ipc::StreamResult result;
        Bytes frame;
    } cases[] = {
        {"a whole frame", {3, 0, 0, 0, 'a', 'b', 'c'}, ipc::StreamResult::Ok, {'a', 'b', 'c'}},
        {"an empty frame", {0, 0, 0, 0}, ipc::StreamResult::Ok, {}},
        {"a frame at the limit",
         [] {
             // Braces give the four length bytes, 16 being kMax itself; resize then appends
             // sixteen 'x' as the body.
             Bytes bytes{16, 0, 0, 0};
             bytes.resize(4 + 16, 'x');
             return bytes;
         }(),
         ipc::StreamResult::Ok, Bytes(16, 'x')},
        {"a frame over the limit", {17, 0, 0, 0, 'a'}, ipc::StreamResult::Failed, {}},
        {"a length claiming 4 GB", {0xFF, 0xFF, 0xFF, 0xFF}, ipc::StreamResult::Failed, {}},
        {"a frame cut short", {5, 0, 0, 0, 'a', 'b'}, ipc::StreamResult::Failed, {}},
        {"a length cut short", {1, 0}, ipc::StreamResult::Failed, {}},
        {"nothing before the end", {}, ipc::StreamResult::Closed, {}},
    };
    for (const auto& c : cases) {
        const UniqueFd socket = StreamWith(c.bytes);
        ASSERT_GE(socket.Get(), 0) << c.what;
        Bytes frame;
        EXPECT_EQ(ipc::ReceiveFrame(socket.Get(), &frame, kMax), c.result) << c.what;
        if (c.result == ipc::StreamResult::Ok) {
            EXPECT_EQ(frame, c.frame) << c.what;
        }
    }

    int ends[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
    UniqueFd one(ends[0]);
    UniqueFd other(ends[1]);
    // One byte over the limit must be refused before anything is written. A length already sent
    // would put the receiver out of step, and the next frame would not read back as "ok".
    EXPECT_EQ(ipc::SendFrame(one.Get(), Bytes(kMax + 1, 'x'), kMax), ipc::StreamResult::Failed);
    ASSERT_EQ(ipc::SendFrame(one.Get(), Bytes{'o', 'k'}, kMax), ipc::StreamResult::Ok);
    Bytes frame;
    ASSERT_EQ(ipc::ReceiveFrame(other.Get(), &frame, kMax), ipc::StreamResult::Ok);
    EXPECT_EQ(frame, (Bytes{'o', 'k'})) << "the refused frame sent nothing";
    // Assigning an empty owner closes the peer's end. Writing to it would by default raise SIGPIPE
    // and end the whole test process, so the send has to suppress that and answer Closed.
    other = UniqueFd();
    EXPECT_EQ(ipc::SendFrame(one.Get(), Bytes{'x'}, kMax), ipc::StreamResult::Closed) << "no SIGPIPE either";
}

// A frame larger than the room read at first arrives whole, in order; one that announces far
// more than it sends fails once the peer goes.
TEST(IpcStreamTest, LargeFramesArriveWholeAndShortOnesFail) {
    // The limit is 64 MiB. The second case announces exactly that, so its length passes the check,
    // and the failure must come from the body ending after 100000 bytes.
    constexpr std::size_t kMax = 64u << 20;
    const struct {
        std::uint32_t announced;
        std::size_t sent;
        ipc::StreamResult result;
    } cases[] = {{700001, 700001, ipc::StreamResult::Ok}, {kMax, 100000, ipc::StreamResult::Failed}};
    for (const auto& c : cases) {
        int ends[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
        UniqueFd reading(ends[0]);
        Bytes sent(4 + c.sent);
        for (std::size_t i = 0; i < 4; ++i) {
            // Writes the length by hand, lowest byte first: 700001 is 0x0AAE61 and becomes 61 AE
            // 0A 00.
            sent[i] = static_cast<std::uint8_t>(c.announced >> (8 * i));
        }
        for (std::size_t i = 4; i < sent.size(); ++i) {
            // Neighbouring bytes differ and the pattern repeats only after 256, so most lost or
            // shifted pieces show in the comparison.
            sent[i] = static_cast<std::uint8_t>(i * 7);
        }
        // Sends from a thread because a frame this large may not fit the socket's buffer, and the
        // send would then block until someone reads. The thread owns its end and closes it when
        // done, which is how the short frame comes to its end.
        std::thread writer([&sent, end = ends[1]] {
            UniqueFd writing(end);
            ipc::SendAll(writing.Get(), sent.data(), sent.size());
        });
        Bytes frame;
        EXPECT_EQ(ipc::ReceiveFrame(reading.Get(), &frame, kMax), c.result) << c.announced;
        // The thread uses sent by reference, so it must be over before sent goes out of scope.
        writer.join();
        if (c.result == ipc::StreamResult::Ok) {
            EXPECT_TRUE(frame == Bytes(sent.begin() + 4, sent.end())) << c.announced;
        }
    }
}

// A head and its rest arrive as one run of bytes, in order, also when the socket takes them in
// several pieces (a rest larger than its buffer, read meanwhile on another thread).
TEST(IpcStreamTest, JoinedPartsArriveWholeAndInOrder) {
    // Covers an empty rest, the smallest parts, a rest of 4 MiB that is unlikely to go out in one
    // piece, and a head large enough that a partial send can stop inside it as well as inside the
    // rest.
    const struct {
        std::size_t head;
        std::size_t rest;
    } cases[] = {{24, 0}, {24, 32}, {1, 1}, {24, 4u << 20}, {300000, 300000}};
    for (const auto& c : cases) {
        int ends[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
        UniqueFd one(ends[0]);
        UniqueFd other(ends[1]);
        Bytes head(c.head);
        Bytes rest(c.rest);
        for (std::size_t i = 0; i < head.size(); ++i) {
            head[i] = static_cast<std::uint8_t>(i * 7);
        }
        for (std::size_t i = 0; i < rest.size(); ++i) {
            // Another step and start than the head's (1, 14, 27 against 0, 7, 14), so parts that
            // arrive swapped do not compare equal.
            rest[i] = static_cast<std::uint8_t>(i * 13 + 1);
        }
        Bytes received(c.head + c.rest);
        ipc::StreamResult read = ipc::StreamResult::Failed;
        // Written by the reader thread and looked at only after the join, so read and received
        // need no lock.
        std::thread reader([&] { read = ipc::ReceiveAll(other.Get(), received.data(), received.size()); });
        EXPECT_EQ(ipc::SendAllJoined(one.Get(), head, rest), ipc::StreamResult::Ok)
            << c.head << "+" << c.rest;
        reader.join();
        EXPECT_EQ(read, ipc::StreamResult::Ok);
        Bytes expected = head;
        expected.insert(expected.end(), rest.begin(), rest.end());
        EXPECT_TRUE(received == expected) << c.head << "+" << c.rest;
        // With the reading end closed, the joined send must answer Closed for each pair of sizes,
        // the empty rest included.
        other = UniqueFd();
        EXPECT_EQ(ipc::SendAllJoined(one.Get(), head, rest), ipc::StreamResult::Closed)
            << "no SIGPIPE either";
    }
}

TEST(IpcPacketTest, PacketsCarryDescriptorsAndAreBounded) {
    constexpr std::size_t kMax = 8;
    int ends[2];
    // SOCK_SEQPACKET keeps the bounds of each message, so one receive takes one packet and no
    // length has to be sent ahead.
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends), 0);
    UniqueFd one(ends[0]);
    UniqueFd other(ends[1]);
    Bytes bytes;
    std::vector<UniqueFd> fds;
    // Nothing has been sent yet. The socket itself was not made non-blocking, so the receive has
    // to ask for that and answer WouldBlock instead of hanging the test.
    EXPECT_EQ(ipc::ReceivePacket(other.Get(), kMax, &bytes, &fds), ipc::PacketResult::WouldBlock);

    // The counter of 5 is a mark: whoever reads 5 from a descriptor holds this same eventfd,
    // whatever number the descriptor has.
    const UniqueFd event(::eventfd(5, EFD_CLOEXEC));
    ASSERT_GE(event.Get(), 0);
    const int passed[] = {event.Get()};
    ASSERT_EQ(ipc::SendPacket(one.Get(), Bytes{1, 2, 3}, passed, kMax), ipc::PacketResult::Ok);
    ASSERT_EQ(ipc::ReceivePacket(other.Get(), kMax, &bytes, &fds), ipc::PacketResult::Ok);
    EXPECT_EQ(bytes, (Bytes{1, 2, 3}));
    ASSERT_EQ(fds.size(), 1u);
    std::uint64_t count = 0;
    // Read through the received descriptor, not the one that was sent; it yields the counter set
    // at creation.
    EXPECT_EQ(::read(fds[0].Get(), &count, sizeof count), static_cast<ssize_t>(sizeof count));
    EXPECT_EQ(count, 5u) << "the same eventfd arrived";

    // One more than may be passed. The five initialisers fit a limit of four: a lower limit would
    // not compile, and a higher one would fill the rest with 0, the number of standard input.
    const int tooMany[ipc::kMaxPassedFds + 1] = {event.Get(), event.Get(), event.Get(), event.Get(),
                                                 event.Get()};
    EXPECT_EQ(ipc::SendPacket(one.Get(), Bytes{1}, tooMany, kMax), ipc::PacketResult::Failed);
    EXPECT_EQ(ipc::SendPacket(one.Get(), Bytes(kMax + 1, 0), {}, kMax), ipc::PacketResult::Failed);
    // A sender with a larger limit than the receiver's: the receiver refuses the packet.
    ASSERT_EQ(ipc::SendPacket(one.Get(), Bytes(kMax + 1, 0), {}, 2 * kMax), ipc::PacketResult::Ok);
    // Nine bytes against the receiver's limit of eight: the packet must fail as a whole and not be
    // handed over cut to eight.
    EXPECT_EQ(ipc::ReceivePacket(other.Get(), kMax, &bytes, &fds), ipc::PacketResult::Failed);

    one = UniqueFd();
    // Closed, and not a second failure, also shows that the refused packet was taken off the
    // queue.
    EXPECT_EQ(ipc::ReceivePacket(other.Get(), kMax, &bytes, &fds), ipc::PacketResult::Closed);
}

} // namespace
