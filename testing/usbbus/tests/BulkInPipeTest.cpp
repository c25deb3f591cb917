// The bulk-in pipe of the emulated bus moves what a real one moves: packets of the endpoint's
// size, a transfer ending on a short or zero-length packet, an overflow when the next packet does
// not fit (and the loss of the rest of that transfer), babble, and a device that pauses inside a
// transfer.
#include <gtest/gtest.h>

#include <vector>

#include "testing/usbbus/BulkInPipe.h"

namespace {

using testing_usbbus::BulkInPipe;
using Outcome = BulkInPipe::Outcome;

constexpr std::size_t kPacket = 512;

struct Urb {
    Outcome outcome;
    std::size_t moved;
};

// Sends one transfer of the device (a read that asked for more) and serves URBs of these sizes.
std::vector<Urb> Serve(BulkInPipe& pipe, std::size_t transfer, const std::vector<std::size_t>& urbs) {
    const std::vector<BYTE> bytes(transfer, 7);
    pipe.Received(bytes.data(), bytes.size(), transfer + 1);
    std::vector<Urb> served;
    for (std::size_t size : urbs) {
        std::vector<BYTE> buffer(size);
        Urb urb{};
        urb.outcome = pipe.Move(buffer.data(), buffer.size(), &urb.moved);
        served.push_back(urb);
    }
    return served;
}

struct PipeCase {
    const char* name;
    std::size_t transfer;
    std::vector<std::size_t> urbs;
    std::vector<Urb> expected;
};

class Pipe : public ::testing::TestWithParam<PipeCase> {};

TEST_P(Pipe, MovesPackets) {
    BulkInPipe pipe(kPacket);
    const std::vector<Urb> served = Serve(pipe, GetParam().transfer, GetParam().urbs);
    ASSERT_EQ(served.size(), GetParam().expected.size());
    for (std::size_t i = 0; i < served.size(); ++i) {
        EXPECT_EQ(served[i].outcome, GetParam().expected[i].outcome) << "URB " << i;
        EXPECT_EQ(served[i].moved, GetParam().expected[i].moved) << "URB " << i;
    }
    EXPECT_TRUE(pipe.NeedsDevice()) << "the transfer is over: the next one comes from the device";
}

INSTANTIATE_TEST_SUITE_P(
    Transfers, Pipe,
    ::testing::Values(
        // A read smaller than a packet overflows; the rest of the device's transfer is lost, and
        // the next URB waits for the device's next one.
        PipeCase{"overflow", 600, {16, 1024}, {{Outcome::Overflow, 16}, {Outcome::Waiting, 0}}},
        PipeCase{"overflow_in_a_later_packet",
                 1300,
                 {512, 600, 4096},
                 {{Outcome::Complete, 512}, {Outcome::Overflow, 600}, {Outcome::Waiting, 0}}},
        PipeCase{"short_packet_ends", 700, {4096}, {{Outcome::Complete, 700}}},
        // Whole packets end on a zero-length packet, which a URB of exactly their size leaves.
        PipeCase{"zero_length_packet_left",
                 1024,
                 {1024, 512},
                 {{Outcome::Complete, 1024}, {Outcome::Complete, 0}}},
        PipeCase{"zero_length_packet_taken", 1024, {1536}, {{Outcome::Complete, 1024}}},
        PipeCase{"empty_transfer", 0, {512}, {{Outcome::Complete, 0}}},
        PipeCase{"full_urbs_then_the_rest",
                 1300,
                 {512, 512, 512},
                 {{Outcome::Complete, 512}, {Outcome::Complete, 512}, {Outcome::Complete, 276}}}),
    [](const ::testing::TestParamInfo<PipeCase>& param) { return param.param.name; });

// Babble overflows even a URB of many packets; what the device sends of that transfer after it
// is lost too, and its next transfer arrives whole.
TEST(BulkInPipeTest, BabbleLosesTheRestOfItsTransferOnly) {
    BulkInPipe pipe(kPacket);
    pipe.BabbleNext();
    std::vector<BYTE> buffer(4096);
    const std::size_t asked = pipe.ReadSizeFor(buffer.size());
    const std::vector<BYTE> first(asked, 1);
    pipe.Received(first.data(), first.size(), asked);
    std::size_t moved = 0;
    EXPECT_EQ(pipe.Move(buffer.data(), buffer.size(), &moved), Outcome::Overflow);
    EXPECT_EQ(moved, kPacket);
    EXPECT_TRUE(pipe.NeedsDevice());
    const std::vector<BYTE> rest(100, 2); // the babbling transfer's end
    pipe.Received(rest.data(), rest.size(), asked);
    EXPECT_EQ(pipe.Move(buffer.data(), buffer.size(), &moved), Outcome::Waiting);
    EXPECT_EQ(moved, 0u);
    const std::vector<BYTE> next(30, 3);
    pipe.Received(next.data(), next.size(), asked);
    EXPECT_EQ(pipe.Move(buffer.data(), buffer.size(), &moved), Outcome::Complete);
    EXPECT_EQ(std::vector<BYTE>(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(moved)), next);
}

TEST(BulkInPipeTest, APausedTransferGoesOnAfterResume) {
    BulkInPipe pipe(kPacket);
    pipe.PauseNextAfter(600); // whole packets: one
    std::vector<BYTE> buffer(4096);
    const std::vector<BYTE> bytes(2000, 3);
    pipe.Received(bytes.data(), bytes.size(), pipe.ReadSizeFor(buffer.size()));
    std::size_t moved = 0;
    EXPECT_EQ(pipe.Move(buffer.data(), buffer.size(), &moved), Outcome::Waiting);
    EXPECT_EQ(moved, kPacket);
    EXPECT_FALSE(pipe.NeedsDevice());
    pipe.Resume();
    EXPECT_EQ(pipe.Move(buffer.data(), buffer.size(), &moved), Outcome::Complete);
    EXPECT_EQ(moved, 2000 - kPacket);
}

TEST(BulkInPipeTest, AnAnswerAsLongAsAskedIsContinuedByTheNextRead) {
    BulkInPipe pipe(kPacket);
    std::vector<BYTE> buffer(4096);
    const std::size_t asked = pipe.ReadSizeFor(1000);
    const std::vector<BYTE> first(asked, 1);
    pipe.Received(first.data(), first.size(), asked);
    std::size_t moved = 0;
    EXPECT_EQ(pipe.Move(buffer.data(), buffer.size(), &moved), Outcome::Waiting);
    EXPECT_EQ(moved, asked - asked % kPacket); // the rest of the last packet is still to come
    EXPECT_TRUE(pipe.NeedsDevice());
    const std::vector<BYTE> rest(10, 2);
    pipe.Received(rest.data(), rest.size(), asked);
    std::size_t more = 0;
    EXPECT_EQ(pipe.Move(buffer.data() + moved, buffer.size() - moved, &more), Outcome::Complete);
    EXPECT_EQ(moved + more, asked + rest.size());
}

} // namespace
