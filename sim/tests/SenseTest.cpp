// CHECK CONDITION and REQUEST SENSE, the standing conditions, unit attention, becoming ready.
#include "SimHost.h"

#include "platform/kernel32/clock.h"

namespace sim_tests {
namespace {

// Checks how the simulated scanner refuses commands and what sense it then reports. Tests set a
// condition or a fault on Scanner(), send raw commands through Host(), and read the outcome as
// status 0x02 followed by SenseText(). SenseText() itself sends REQUEST SENSE and so uses up a
// pending sense, which makes the order of the calls part of each test. TEST UNIT READY, all zero
// bytes, serves as the probe that passes only when nothing stands in the way.
const Bytes kTestUnitReady{0, 0, 0, 0, 0, 0};

class SenseTest : public SimTest {
protected:
    void SetUp() override { Attach(0x01B3); }
};

TEST_F(SenseTest, TheSenseOfACheckConditionIsFetchedOnce) {
    EXPECT_EQ(Host().Command({0xC5, 0, 0, 0, 0, 0}).status, 0x02); // no such command
    const Bytes sense = Host().RequestSense();
    ASSERT_EQ(sense.size(), 18u);
    EXPECT_EQ(sense[0], 0x70);
    // Byte 7 counts the bytes that follow it: 8 + 10 = 18, the whole block.
    EXPECT_EQ(sense[7], 10);
    EXPECT_EQ(SenseOf(sense), "5/20/00");
    // Fetched: the next REQUEST SENSE has nothing to report.
    EXPECT_EQ(SenseText(), "0/00/00");

    // Any other command drops a pending sense.
    EXPECT_EQ(Host().Command({0xC5, 0, 0, 0, 0, 0}).status, 0x02);
    EXPECT_EQ(Host().Command(kTestUnitReady).status, 0x00);
    EXPECT_EQ(SenseText(), "0/00/00");
}

TEST_F(SenseTest, StandingConditionsRefuseMediaCommandsAndShowInRequestSense) {
    Scanner().Sense().SetCoverOpen(true);
    EXPECT_EQ(SenseText(), "2/04/80"); // a sensor poll sees the cover without a failed command
    EXPECT_EQ(Host().Command(kTestUnitReady).status, 0x02);
    EXPECT_EQ(SenseText(), "2/04/80");
    // Identification still works with the cover open.
    EXPECT_EQ(Host().Command(Cdb10(0xE0, 0x92, 16), {}, 16).status, 0x00);
    // Closed before the imprinter door is opened, so that the refusal below can come only from the
    // door.
    Scanner().Sense().SetCoverOpen(false);

    Scanner().Sense().SetImprinterDoorOpen(true);
    EXPECT_EQ(Host().Command(kTestUnitReady).status, 0x02);
    EXPECT_EQ(SenseText(), "2/04/82");
    Scanner().Sense().SetImprinterDoorOpen(false);
    EXPECT_EQ(Host().Command(kTestUnitReady).status, 0x00);
}

TEST_F(SenseTest, UnitAttentionIsReportedOnceAndSparesInquiry) {
    Scanner().Sense().RaiseUnitAttention();
    // INQUIRY passes and leaves the attention pending, so the TEST UNIT READY after it is the one
    // refused. The length 0x60 in the CDB must match the 96 bytes read.
    EXPECT_EQ(Host().Command({0x12, 0, 0, 0, 0x60, 0}, {}, 96).status, 0x00);
    EXPECT_EQ(Host().Command(kTestUnitReady).status, 0x02);
    EXPECT_EQ(SenseText(), "6/29/00");
    EXPECT_EQ(Host().Command(kTestUnitReady).status, 0x00);

    // REQUEST SENSE reports and clears it as well.
    Scanner().Sense().RaiseUnitAttention();
    EXPECT_EQ(SenseText(), "6/29/00");
    EXPECT_EQ(Host().Command(kTestUnitReady).status, 0x00);
}

TEST_F(SenseTest, BecomingReadyForCommandsOrForATimeSpan) {
    // Two refusals use up the count and the third command passes; the REQUEST SENSE in between
    // does not count.
    Scanner().Sense().SetBecomingReadyForCommands(2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(Host().Command(kTestUnitReady).status, 0x02);
        EXPECT_EQ(SenseText(), "2/04/01");
    }
    EXPECT_EQ(Host().Command(kTestUnitReady).status, 0x00);

    Scanner().Sense().SetBecomingReadyFor(100000);
    EXPECT_EQ(Host().Command(kTestUnitReady).status, 0x02);
    // 99000 of 100000 ms leaves one second, so this refusal needs the real time spent between the
    // calls to stay below that. The further 1001 ms bring the total to 100001, past the end.
    ASSERT_TRUE(platform::AdvanceClock(99000));
    EXPECT_EQ(Host().Command(kTestUnitReady).status, 0x02);
    ASSERT_TRUE(platform::AdvanceClock(1001));
    EXPECT_EQ(Host().Command(kTestUnitReady).status, 0x00);
}

TEST_F(SenseTest, AGivenSenseOnAGivenCommand) {
    // The fault matches opcode 0xE0 with code 0x86, which Cdb10 puts in byte 2, and strikes the
    // second such command only; the first and third succeed.
    Scanner().GetFaults().SenseOn({0xE0, 0x86}, sim::senses::InternalCommandError, 2);
    EXPECT_EQ(Host().Command(Cdb10(0xE0, 0x86, 14), {}, 14).status, 0x00);
    EXPECT_EQ(Host().Command(Cdb10(0xE0, 0x92, 16), {}, 16).status, 0x00); // does not count
    const Answer refused = Host().Command(Cdb10(0xE0, 0x86, 14), {}, 14);
    EXPECT_EQ(refused.status, 0x02);
    EXPECT_TRUE(refused.data.empty());
    EXPECT_EQ(SenseText(), "4/08/82");
    EXPECT_EQ(Host().Command(Cdb10(0xE0, 0x86, 14), {}, 14).status, 0x00);
    const std::vector<sim::CommandRecord> commands = Scanner().GetTranscript().Commands();
    ASSERT_GE(commands.size(), 3u);
    // Index 2 is the refused command: 0x86, 0x92, then 0x86 again. The REQUEST SENSE is recorded
    // after it.
    EXPECT_EQ(commands[2].status, 0x02);
    EXPECT_TRUE(commands[2].sense.SameCondition(sim::senses::InternalCommandError));
}

} // namespace
} // namespace sim_tests
