// The framing on the two bulk pipes, protocol violations, pipe resets and the transcript.
#include "SimHost.h"

#include <algorithm>

#include "platform/kernel32/clock.h"

namespace sim_tests {
namespace {

using Trace = std::vector<std::string>;

class LinkTest : public SimTest {
protected:
    void SetUp() override { Attach(0x01B3); }
};

TEST_F(LinkTest, CommandsTravelInTheirThreeFramedPhases) {
    // No data: the block, then the 16-byte status block.
    Answer ready = Host().Command({0, 0, 0, 0, 0, 0});
    ASSERT_TRUE(ready.complete);
    EXPECT_EQ(ready.status, 0x00);

    // Data in: the header announces the data, the status follows as a transfer of its own.
    Answer serial = Host().Command(Cdb10(0xE0, 0x92, 16), {}, 16);
    ASSERT_TRUE(serial.complete);
    EXPECT_EQ(serial.announced, 16u);
    EXPECT_EQ(serial.reads, 1u);
    EXPECT_EQ(serial.status, 0x00);

    // Data out: header and data in one write.
    Answer feed = Host().Command(Cdb10(0xE1, 0x8D, 2), {0xFF, 0xFF});
    ASSERT_TRUE(feed.complete);
    EXPECT_EQ(feed.status, 0x00);
    EXPECT_EQ(Scanner().Received().ManualFeedTimeout(), 0xFFFF);

    const Trace trace = Scanner().GetTranscript().Trace();
    EXPECT_EQ(trace, (Trace{"open", "out 24", "in 16", "got 16", "out 24", "in 28", "got 28", "in 16", "got 16",
                            "out 24", "out 14", "in 16", "got 16"}));
    EXPECT_EQ(Scanner().GetTranscript().CommandNames(),
              (std::vector<std::string>{"TEST UNIT READY", "E0 92 serial number", "E1 8D manual-feed time-out"}));
    EXPECT_TRUE(Scanner().GetTranscript().Violations().empty());
}

TEST_F(LinkTest, ADataPhaseMayArriveInSeveralWrites) {
    Host().Write(CommandBlock(Cdb10(0xE1, 0x8D, 2)));
    const Bytes phase = DataPhase({0x01, 0x2C});
    Host().Write(Bytes(phase.begin(), phase.begin() + 5));
    Host().Write(Bytes(phase.begin() + 5, phase.end()));
    const std::optional<Bytes> status = Host().Read(16);
    ASSERT_TRUE(status && status->size() == 16);
    EXPECT_EQ((*status)[15], 0x00);
    EXPECT_EQ(Scanner().Received().ManualFeedTimeout(), 300);
}

struct Malformed {
    const char* name;
    Bytes block;
};

TEST_F(LinkTest, AMalformedCommandBlockIsRecordedAndRefused) {
    Bytes badLength = CommandBlock({0, 0, 0, 0, 0, 0});
    badLength[3] = 0x10;
    Bytes badTag = CommandBlock({0, 0, 0, 0, 0, 0});
    badTag[6] = 0x80;
    const Malformed cases[] = {
        {"length field", badLength},
        {"tag", badTag},
        {"short block", Bytes(20, 0)},
    };
    for (const Malformed& malformed : cases) {
        SCOPED_TRACE(malformed.name);
        Scanner().GetTranscript().Clear();
        ASSERT_EQ(Host().Write(malformed.block), static_cast<long long>(malformed.block.size()));
        const std::optional<Bytes> status = Host().Read(16);
        ASSERT_TRUE(status && status->size() == 16);
        EXPECT_EQ((*status)[15], 0x02);
        EXPECT_EQ(Scanner().GetTranscript().Violations().size(), 1u);
        EXPECT_EQ(SenseText(), "5/24/00");
    }
    // The device is in step again.
    EXPECT_EQ(Host().Command({0, 0, 0, 0, 0, 0}).status, 0x00);
}

TEST_F(LinkTest, DataPhasesOfTheWrongLengthAreCaught) {
    // More data than the CDB names.
    Host().Write(CommandBlock(Cdb10(0xE1, 0x8D, 2)));
    Host().Write(DataPhase({1, 2, 3}));
    std::optional<Bytes> status = Host().Read(16);
    ASSERT_TRUE(status && status->size() == 16);
    EXPECT_EQ((*status)[15], 0x02);
    EXPECT_EQ(SenseText(), "5/1A/00");

    // Less: the host asks for the status while the device still waits for data.
    Host().Write(CommandBlock(Cdb10(0xE1, 0x8D, 2)));
    const Bytes full = DataPhase({1, 2});
    Host().Write(Bytes(full.begin(), full.begin() + 12));
    status = Host().Read(16);
    ASSERT_TRUE(status && status->size() == 16);
    EXPECT_EQ((*status)[15], 0x02);

    // A header that announces another length than the CDB.
    Bytes phase = DataPhase({1, 2});
    phase[3] = 20;
    Host().Write(CommandBlock(Cdb10(0xE1, 0x8D, 2)));
    Host().Write(phase);
    status = Host().Read(16);
    ASSERT_TRUE(status && status->size() == 16);
    EXPECT_EQ((*status)[15], 0x02);

    EXPECT_EQ(Scanner().GetTranscript().Violations().size(), 3u);
    EXPECT_FALSE(Scanner().Received().ManualFeedTimeout().has_value());
}

TEST_F(LinkTest, LengthsComeFromTheCdbNotFromTheHostsBuffer) {
    // A read buffer larger than the record still receives only the record.
    Host().Write(CommandBlock(Cdb10(0xE0, 0x92, 16)));
    std::optional<Bytes> data = Host().Read(200);
    ASSERT_TRUE(data);
    EXPECT_EQ(data->size(), 28u);
    // A smaller one leaves the rest of the transfer for the next read.
    Host().Read(16);
    Host().Write(CommandBlock(Cdb10(0xE0, 0x92, 16)));
    data = Host().Read(10);
    ASSERT_TRUE(data);
    EXPECT_EQ(data->size(), 10u);
    data = Host().Read(100);
    ASSERT_TRUE(data);
    EXPECT_EQ(data->size(), 18u);
    EXPECT_EQ(Host().Read(16)->size(), 16u);
}

TEST_F(LinkTest, ARefusedReadEndsItsDataPhaseWithAnEmptyHeader) {
    // A record of 16 bytes: the host's buffer of 28 must not take the status block for data.
    Scanner().GetFaults().SenseOn({0xE0, 0x92}, sim::senses::InternalCommandError);
    Host().Write(CommandBlock(Cdb10(0xE0, 0x92, 16)));
    const std::optional<Bytes> header = Host().Read(28);
    ASSERT_TRUE(header);
    ASSERT_EQ(header->size(), 12u);
    EXPECT_EQ(sim::Get32(header->data()), 12u);
    EXPECT_EQ(sim::Get32(header->data() + 4), 0x0002B000u);
    const std::optional<Bytes> status = Host().Read(16);
    ASSERT_TRUE(status && status->size() == 16);
    EXPECT_EQ((*status)[15], 0x02);
}

TEST_F(LinkTest, ResettingThePipesDropsWhatTheDeviceStillHolds) {
    Host().Write(CommandBlock(Cdb10(0xE0, 0x92, 16)));
    Host().Write(CommandBlock(Cdb10(0xE1, 0x8D, 2))); // unread answer: a violation
    EXPECT_EQ(Scanner().GetTranscript().Violations().size(), 1u);
    ASSERT_TRUE(Host().ResetPipe(2)); // the device no longer waits for the data phase
    ASSERT_TRUE(Host().ResetPipe(1));
    EXPECT_EQ(Host().Command({0, 0, 0, 0, 0, 0}).status, 0x00);
    const Trace trace = Scanner().GetTranscript().Trace();
    EXPECT_NE(std::find(trace.begin(), trace.end(), "reset 2"), trace.end());
    EXPECT_NE(std::find(trace.begin(), trace.end(), "reset 1"), trace.end());
}

TEST_F(LinkTest, TheTranscriptKeepsItsLatestEntries) {
    Scanner().GetTranscript().SetLimit(3);
    for (int i = 0; i < 3; ++i) {
        Host().Command({0, 0, 0, 0, 0, 0});
    }
    Host().Command(Cdb10(0xE0, 0x92, 16), {}, 16);
    EXPECT_EQ(Scanner().GetTranscript().Trace(), (Trace{"got 28", "in 16", "got 16"}));
    EXPECT_EQ(Scanner().GetTranscript().CommandNames(),
              (std::vector<std::string>{"TEST UNIT READY", "TEST UNIT READY", "E0 92 serial number"}));
}

TEST_F(LinkTest, ATransferMayArriveInPiecesOverTime) {
    Scanner().GetFaults().SplitDataIn(10, 20);
    const Answer answer = Host().Command(Cdb10(0xE0, 0x92, 16), {}, 16);
    ASSERT_TRUE(answer.complete);
    EXPECT_EQ(answer.reads, 3u); // 10 + 10 + 8 bytes
    EXPECT_EQ(answer.data, Scanner().GetIdentity().SerialNumber());
}

TEST_F(LinkTest, BusyAndTheDisconnectedDevice) {
    Scanner().Sense().SetBusyForCommands(2);
    EXPECT_EQ(Host().Command({0, 0, 0, 0, 0, 0}).status, 0x08);
    // Busy data-in commands send an empty data phase and the status together.
    const Answer busy = Host().Command(Cdb10(0xE0, 0x92, 16), {}, 16);
    EXPECT_EQ(busy.status, 0x08);
    EXPECT_TRUE(busy.data.empty());
    EXPECT_EQ(Host().Command({0, 0, 0, 0, 0, 0}).status, 0x00);
    Scanner().Sense().SetBusyFor(60000);
    EXPECT_EQ(Host().Command({0, 0, 0, 0, 0, 0}).status, 0x08);
    ASSERT_TRUE(platform::AdvanceClock(60001));
    EXPECT_EQ(Host().Command({0, 0, 0, 0, 0, 0}).status, 0x00);

    Scanner().Disconnect();
    EXPECT_LT(Host().Write(CommandBlock({0, 0, 0, 0, 0, 0})), 0);
    EXPECT_EQ(Host().LastError(), ERROR_DEVICE_NOT_CONNECTED);
    Scanner().Reconnect();
    EXPECT_EQ(Host().Command({0, 0, 0, 0, 0, 0}).status, 0x02);
    EXPECT_EQ(SenseText(), "6/29/00");
}

TEST_F(LinkTest, ARequestOfUnknownKindFinishesAtOnce) {
    BYTE buffer[16];
    auto request = std::make_shared<platform::UsbRequest>(static_cast<platform::UsbRequestKind>(-1),
                                                          platform::UsbPipe::BulkIn, buffer, nullptr,
                                                          DWORD{sizeof buffer}, nullptr, nullptr);
    Scanner().Submit(request);
    ASSERT_TRUE(request->IsDone());
    EXPECT_EQ(request->Error(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

} // namespace
} // namespace sim_tests
