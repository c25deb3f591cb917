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
    EXPECT_EQ(trace, (Trace{"open", "out 24", "in 16", "got 16", "out 24", "in 28", "got 28", "in 16",
                            "got 16", "out 24", "out 14", "in 16", "got 16"}));
    EXPECT_EQ(
        Scanner().GetTranscript().CommandNames(),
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

// A pipe reset is the host's affair: what the device still had to send stays readable, which is
// why a host flushes the device when it opens it.
TEST_F(LinkTest, ResettingTheInPipeKeepsWhatTheDeviceStillHadToSend) {
    Host().Write(CommandBlock(Cdb10(0xE0, 0x92, 16)));
    ASSERT_TRUE(Host().ResetPipe(2));
    ASSERT_TRUE(Host().ResetPipe(1));
    const std::optional<Bytes> data = Host().Read(28);
    ASSERT_TRUE(data);
    EXPECT_EQ(Bytes(data->begin() + 12, data->end()), Scanner().GetIdentity().SerialNumber());
    EXPECT_EQ(Host().Read(16)->size(), 16u);
    EXPECT_EQ(Host().Command({0, 0, 0, 0, 0, 0}).status, 0x00);
    EXPECT_TRUE(Scanner().GetTranscript().Violations().empty());
}

TEST_F(LinkTest, ResettingTheOutPipeAbandonsAHalfSentCommand) {
    Host().Write(CommandBlock(Cdb10(0xE0, 0x92, 16)));
    Host().Write(CommandBlock(Cdb10(0xE1, 0x8D, 2))); // unread answer: a violation
    EXPECT_EQ(Scanner().GetTranscript().Violations().size(), 1u);
    ASSERT_TRUE(Host().ResetPipe(2)); // the device no longer waits for the data phase
    EXPECT_EQ(Host().Command({0, 0, 0, 0, 0, 0}).status, 0x00);
    EXPECT_EQ(Scanner().GetTranscript().Violations().size(), 1u);
    EXPECT_FALSE(Scanner().Received().ManualFeedTimeout().has_value());
}

// A device may end a short data phase with its status block in the same transfer, right behind the
// data the header announces; where the status would not fit the host's buffer it comes on its own.
TEST_F(LinkTest, TheStatusMayTravelInTheDataTransfer) {
    Scanner().GetFaults().StatusInDataTransfer(true);
    Host().Write(CommandBlock({0x03, 0, 0, 0, 64, 0})); // 18 bytes of sense where 64 may come
    std::optional<Bytes> transfer = Host().Read(76);
    ASSERT_TRUE(transfer);
    ASSERT_EQ(transfer->size(), 12u + 18 + 16);
    EXPECT_EQ(sim::Get32(transfer->data()), 30u);
    EXPECT_EQ(transfer->back(), 0x00);

    const Answer serial = Host().Command(Cdb10(0xE0, 0x92, 16), {}, 16); // a full record
    ASSERT_TRUE(serial.complete);
    EXPECT_EQ(serial.data, Scanner().GetIdentity().SerialNumber());
    const Trace trace = Scanner().GetTranscript().Trace();
    EXPECT_EQ(Trace(trace.end() - 4, trace.end()), (Trace{"in 28", "got 28", "in 16", "got 16"}));
}

// The firmware chunk's length is the 16-bit field of CDB bytes 7 and 8; byte 6 is reserved.
TEST_F(LinkTest, TheFirmwareChunkLengthIsItsSixteenBitField) {
    const Bytes chunk(16, 0x5A);
    const Answer answer = Host().Command({0x3B, 0x05, 0x00, 0x00, 0x10, 0x00, 0x01, 0x00, 0x10, 0x00}, chunk);
    ASSERT_TRUE(answer.complete);
    EXPECT_EQ(answer.status, 0x00);
    ASSERT_EQ(Scanner().GetFirmware().Chunks().size(), 1u);
    EXPECT_EQ(Scanner().GetFirmware().Chunks()[0].offset, 0x1000u);
    EXPECT_EQ(Scanner().GetFirmware().Chunks()[0].data, chunk);
    ASSERT_EQ(Scanner().GetTranscript().Violations().size(), 1u);
    EXPECT_EQ(Scanner().GetTranscript().Violations()[0].text,
              "CDB byte 6 of WRITE BUFFER is reserved but holds 01");
}

// Every CDB byte that the command set does not give a meaning is zero; anything else is recorded.
// The device still carries the command out.
TEST_F(LinkTest, ReservedCdbBytesThatAreNotZeroAreRecorded) {
    const struct {
        Bytes cdb;
        const char* violation;
    } cases[] = {
        {{0x00, 0, 0, 0, 0, 0x01}, "CDB byte 5 of TEST UNIT READY is reserved but holds 01"},
        {{0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80},
         "CDB byte 11 of TEST UNIT READY is reserved but holds 80"},
        {{0x12, 0, 0x02, 0, 0x60, 0}, "CDB byte 2 of INQUIRY is reserved but holds 02"},
        {{0x28, 0, 0x93, 0, 0, 0, 0, 0, 0x20, 0x04},
         "CDB byte 9 of READ support information is reserved but holds 04"},
        {{0xE0, 0x10, 0x92, 0, 0, 0, 0, 0, 0x10, 0},
         "CDB byte 1 of E0 92 serial number is reserved but holds 10"},
        {{0xE1, 0, 0x8D, 0, 0, 0x03, 0, 0, 0x02, 0},
         "CDB byte 5 of E1 8D manual-feed time-out is reserved but holds 03"},
        {{0x31, 0x01, 0, 0x07, 0, 0, 0, 0, 0, 0},
         "CDB byte 3 of OBJECT POSITION load is reserved but holds 07"},
    };
    for (const auto& c : cases) {
        Scanner().GetTranscript().Clear();
        const BYTE opcode = c.cdb[0];
        const Answer answer = Host().Command(c.cdb, opcode == 0xE1 ? Bytes{0, 5} : Bytes{},
                                             opcode == 0x12   ? 0x60
                                             : opcode == 0x28 ? 0x20
                                             : opcode == 0xE0 ? 16
                                                              : 0);
        EXPECT_TRUE(answer.complete) << c.violation;
        const std::vector<sim::Violation> violations = Scanner().GetTranscript().Violations();
        ASSERT_EQ(violations.size(), 1u) << c.violation;
        EXPECT_EQ(violations[0].text, c.violation);
        EXPECT_EQ(Scanner().GetTranscript().Commands().size(), 1u) << c.violation;
    }
    // The fields the commands do carry are not reserved.
    Scanner().GetTranscript().Clear();
    Host().Command({0x2A, 0, 0x05, 0, 0, 0x04, 0, 0x01, 0x0A, 0}, Bytes(266, 0));
    Host().Command({0x3B, 0x05, 0x00, 0x1A, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00}, {1, 2, 3, 4});
    EXPECT_TRUE(Scanner().GetTranscript().Violations().empty());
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

TEST_F(LinkTest, ATranscriptSwitchedOffRecordsNothingUntilSwitchedOn) {
    Scanner().GetTranscript().Clear();
    Scanner().GetTranscript().SetRecording(false);
    Host().Command({0, 0, 0, 0, 0, 0});
    EXPECT_TRUE(Scanner().GetTranscript().Trace().empty());
    EXPECT_TRUE(Scanner().GetTranscript().CommandNames().empty());
    Scanner().GetTranscript().SetRecording(true);
    Host().Command({0, 0, 0, 0, 0, 0});
    EXPECT_EQ(Scanner().GetTranscript().CommandNames(), (std::vector<std::string>{"TEST UNIT READY"}));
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
