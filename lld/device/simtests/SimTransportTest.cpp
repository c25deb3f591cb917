// The framing of the transport as the device sees it: refused reads whose header comes alone,
// data that arrives in pieces, BUSY, unit attention and a device that vanishes.
#include "SimEngineFixture.h"

#include "lld/device/access/USBDevice.h"

namespace lld_device_simtests {
namespace {

using sim::CommandMatch;

class SimTransportTest : public SimEngineTest {};

// A refused read has no data: the device sends a header announcing none, then the status. The
// host must stop its data phase at the header and read the status on its own, also when the
// header and the status together would exactly fill the buffer of a 16-byte record.
TEST_F(SimTransportTest, RefusedReadsEndAtTheHeaderAndLeaveThePipeClean) {
    Attach(0x01C7); // 16-byte all-counters record on group B
    Scanner().GetFaults().SenseOn({0xE0, 0x9C}, sim::senses::InvalidFieldInCdb);
    Scanner().GetFaults().SenseOn({0xE0, 0x92}, sim::senses::UnitAttention);
    Scanner().GetCounters().SetCounts(7, 9);

    AllCounters counters{};
    EXPECT_FALSE(engine.GetAllCounters(&counters));
    EXPECT_EQ(LastError(), 22); // INVALID FIELD IN CDB
    EXPECT_EQ(engine.GetStatusByte(), 0x02);
    std::u16string serial = u"unchanged";
    EXPECT_FALSE(engine.GetSN(&serial));
    EXPECT_EQ(LastError(), 27); // UNIT ATTENTION
    EXPECT_EQ(serial, u"unchanged");

    // Each failure fetched its sense once, and nothing was left unread for the next command.
    EXPECT_EQ(CommandNames(), (std::vector<std::string>{"E0 9C all counters", "REQUEST SENSE",
                                                        "E0 92 serial number", "REQUEST SENSE"}));
    ASSERT_TRUE(engine.GetAllCounters(&counters));
    EXPECT_EQ(+counters.dwClearRollerScanCount, 7u);
    EXPECT_EQ(+counters.dwRollerScanCount, 9u);
    EXPECT_EQ(Commands().back().status, 0x00);
}

// A device that sends the status block behind a short data phase, in the same transfer: the
// transport takes it from there and reads no status of its own.
TEST_F(SimTransportTest, AStatusInsideTheDataTransferEndsTheCommand) {
    Attach(0x01B3);
    Scanner().GetFaults().StatusInDataTransfer(true);
    Scanner().GetFaults().SenseOn({0x12}, sim::senses::InvalidFieldInCdb);
    InquiryData inquiry{};
    EXPECT_FALSE(engine.Inquiry(&inquiry));
    EXPECT_EQ(LastError(), 22); // INVALID FIELD IN CDB
    const std::vector<std::string> trace = Scanner().GetTranscript().Trace();
    ASSERT_GE(trace.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(trace.begin(), trace.begin() + 4),
              (std::vector<std::string>{"out 24", "in 108", "got 28", "out 24"}));
    EXPECT_EQ(CommandNames(), (std::vector<std::string>{"INQUIRY", "REQUEST SENSE"}));
    ASSERT_TRUE(engine.Inquiry(&inquiry));
    EXPECT_EQ(inquiry.byQualifierDevType, 0x06);
}

// A host that went away in the middle of a command left the device's answer unread; the pipe
// resets do not drop it, the flushing open of the next host reads it away.
TEST_F(SimTransportTest, TheFlushingOpenReadsAwayWhatTheLastHostLeftUnread) {
    Attach(0x01B3);
    const BYTE inquiryBlock[24] = {0, 0, 0, 0x18, 0, 0x01, 0x90, 0, 0, 0, 0, 0, 0x12, 0, 0, 0, 0x60, 0};
    ASSERT_EQ(device.Write(inquiryBlock, sizeof(inquiryBlock), false), sizeof(inquiryBlock));
    device.Close();
    ClearTranscript();
    ASSERT_TRUE(device.Open(true));
    DWORD flushed = 0;
    for (const platform::UsbOperation& operation : Scanner().GetTranscript().Operations()) {
        if (operation.kind == platform::UsbOperation::Delivered) {
            flushed += operation.length;
        }
    }
    EXPECT_EQ(flushed, 12u + 96 + 16);
    EXPECT_TRUE(engine.TestUnitReady());
    EXPECT_EQ(CommandNames(), (std::vector<std::string>{"TEST UNIT READY"}));
}

TEST_F(SimTransportTest, DataInPiecesIsGatheredUpToTheAnnouncedLength) {
    Attach(0x01B3);
    Scanner().GetIdentity().SetFirmwareRevision("2.31");
    Scanner().GetFaults().SplitDataIn(10, 5);
    InquiryData inquiry{};
    ASSERT_TRUE(engine.Inquiry(&inquiry));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(inquiry.byProductRevLvl), 4), "2.31");
    EXPECT_EQ(inquiry.byQualifierDevType, 0x06);
    // 108 bytes in eleven pieces of at most 10, each its own read, then the status.
    std::size_t reads = 0;
    for (const platform::UsbOperation& operation : Scanner().GetTranscript().Operations()) {
        reads += operation.kind == platform::UsbOperation::Delivered;
    }
    EXPECT_EQ(reads, 12u);
}

TEST_F(SimTransportTest, BusyIsRetriedUntilTheDeviceAnswers) {
    Attach(0x01B3);
    Scanner().Sense().SetBusyForCommands(2);
    EXPECT_TRUE(engine.TestUnitReady());
    EXPECT_EQ(CommandNames(), (std::vector<std::string>(3, "TEST UNIT READY")));
    EXPECT_EQ(Scanner().Sense().BusyCommandsLeft(), 0u);
}

TEST_F(SimTransportTest, UnitAttentionAfterPowerOnIsReportedOnce) {
    Attach(0x01B3);
    Scanner().Reconnect();
    EXPECT_FALSE(engine.TestUnitReady());
    EXPECT_EQ(LastError(), 27);
    // The caller's own REQUEST SENSE is answered from the kept sense, without the device.
    SenseData sense{};
    ClearTranscript();
    ASSERT_TRUE(engine.RequestSense(&sense));
    EXPECT_EQ(sense.SenseKey & 0x0F, 0x06);
    EXPECT_TRUE(Commands().empty());
    EXPECT_TRUE(engine.TestUnitReady());
}

TEST_F(SimTransportTest, AVanishedDeviceCannotBeReached) {
    Attach(0x01B3);
    Scanner().Disconnect();
    EXPECT_FALSE(engine.TestUnitReady());
    EXPECT_EQ(LastError(), LLD_CANNOT_CONNECT);

    // Gone in the middle of a data phase: the half that came is not taken as the record.
    Attach(0x01B3);
    Scanner().GetFaults().DisconnectDuring({0x28, 0x93});
    SupportInfo support{};
    EXPECT_FALSE(engine.ReadSupportInfo(&support));
    EXPECT_EQ(LastError(), LLD_CANNOT_CONNECT);
    EXPECT_EQ(+CEngineInterface::GetProcessSupportInfo().wMaxXRes, 0);
}

} // namespace
} // namespace lld_device_simtests
