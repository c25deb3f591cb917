// Faults at a sheet, the device vanishing in the middle of a transfer, the feed conditions of a
// sheet and the pause of the waiting double-feed form.
#include "ScanFixture.h"

namespace sim_tests {
namespace {

class FaultTest : public ScanTest {
protected:
    void LoadSheets(int count) {
        for (int i = 0; i < count; ++i) {
            Scanner().GetHopper().Load(sim::MakeSheet(SideImage(static_cast<BYTE>(i), false)));
        }
    }
    DWORD StatusWord() {
        const Answer answer = Host().Command(Cdb10(0xE0, 0x01, 12), {}, 12);
        EXPECT_EQ(answer.data.size(), 12u);
        return answer.data.size() == 12 ? sim::Get32(&answer.data[4]) : 0;
    }
};

struct SheetFaultCase {
    sim::SheetFault fault;
    const char* sense;
    DWORD statusWord;
};

TEST_F(FaultTest, AFaultAtASheetStopsTheScanThere) {
    const SheetFaultCase cases[] = {
        {sim::SheetFault::Jam, "3/80/01", sim::status_words::JamAtFeed},
        {sim::SheetFault::Skew, "3/80/0A", sim::status_words::JamAtDischarge},
        {sim::SheetFault::DoubleFeed, "3/80/0D", sim::status_words::DoubleFeedStop},
        {sim::SheetFault::CoverOpen, "2/04/80", sim::status_words::Ready},
    };
    for (const SheetFaultCase& c : cases) {
        SCOPED_TRACE(c.sense);
        Scanner().GetHopper().Clear();
        Scanner().Sense().SetCoverOpen(false);
        SetWindows({0x00});
        LoadSheets(3);
        Scanner().GetFaults().AtSheet(Scanner().GetHopper().Fed() + 2, c.fault);
        ASSERT_EQ(Scan(), 0x00);
        EXPECT_EQ(ReadSide(0, 0x00, kSideBytes), SideImage(0, false));
        EXPECT_FALSE(BufferStatus().has_value());
        EXPECT_EQ(SenseOf(lastSense), c.sense);
        EXPECT_EQ(StatusWord(), c.statusWord);
        EXPECT_EQ(ReadImage(1, 0x00, 16).answer.status, 0x02);
        // The faulty sheet is out of the feeder; the third is still there.
        EXPECT_EQ(Scanner().GetHopper().Count(), 1u);
        // RELEASE UNIT clears the stop.
        EXPECT_EQ(Host().Command({0x17, 0, 0, 0, 0, 0}).status, 0x00);
        EXPECT_EQ(StatusWord(), sim::status_words::Ready);
    }
}

TEST_F(FaultTest, TheDeviceVanishesInTheMiddleOfAnImageRead) {
    SetWindows({0x00});
    LoadSheets(1);
    ASSERT_EQ(Scan(), 0x00);
    Scanner().GetFaults().DisconnectDuring({0x28, 0x00});
    Host().Write(CommandBlock(Cdb10(0x28, 0x00, kSideBytes)));
    const std::optional<Bytes> half = Host().Read(kSideBytes + 12);
    ASSERT_TRUE(half);
    EXPECT_EQ(half->size(), (kSideBytes + 12) / 2);
    EXPECT_FALSE(Host().Read(16).has_value());
    EXPECT_EQ(Host().LastError(), ERROR_DEVICE_NOT_CONNECTED);
    EXPECT_FALSE(Scanner().IsConnected());
}

TEST_F(FaultTest, DoubleFeedAndFoldedCornerShowInTheFeedStatus) {
    // Detection on (byte 56 bit 4 double feed, byte 42 bit 4 folded corner) in the waiting
    // double-feed form (byte 42 bit 3): the feeder holds after the sheet until SCAN.
    SetWindows({0x00}, {{42, 0x18}, {56, 0x10}});
    sim::Sheet doubled = sim::MakeSheet(SideImage(0, false));
    doubled.doubleFeed = true;
    sim::Sheet folded = sim::MakeSheet(SideImage(1, false));
    folded.foldedCorner = true;
    Scanner().GetHopper().Load({doubled, folded});
    ASSERT_EQ(Scan(), 0x00);
    EXPECT_EQ(ReadSide(0, 0x00, kSideBytes), SideImage(0, false));
    EXPECT_EQ(Host().Command(Cdb10(0xE0, 0xAE, 4), {}, 4).data[1], 0x02);
    EXPECT_EQ(StatusWord(), sim::status_words::Paused);
    EXPECT_EQ(BufferStatus(), std::make_pair(DWORD{0}, BYTE{0x00}));

    ASSERT_EQ(Scan(), 0x00); // the host's restart
    EXPECT_EQ(BufferStatus(), std::make_pair(kSideBytes, BYTE{0x00}));
    EXPECT_EQ(ReadSide(1, 0x00, kSideBytes), SideImage(1, false));
    EXPECT_EQ(Host().Command(Cdb10(0xE0, 0xAE, 4), {}, 4).data[1], 0x04);
}

TEST_F(FaultTest, AStoppingDoubleFeedStopsTheFeederOnceTheSheetIsRead) {
    // Detection on, without the waiting form: the sheet is delivered, then the scan stops.
    SetWindows({0x00}, {{56, 0x10}});
    sim::Sheet doubled = sim::MakeSheet(SideImage(0, false));
    doubled.doubleFeed = true;
    Scanner().GetHopper().Load(doubled);
    LoadSheets(1);
    ASSERT_EQ(Scan(), 0x00);
    EXPECT_EQ(ReadSide(0, 0x00, kSideBytes), SideImage(0, false));
    EXPECT_EQ(Host().Command(Cdb10(0xE0, 0xAE, 4), {}, 4).data[1], 0x02);
    EXPECT_FALSE(BufferStatus().has_value());
    EXPECT_EQ(SenseOf(lastSense), "3/80/0D");
    EXPECT_EQ(StatusWord(), sim::status_words::DoubleFeedStop);
    EXPECT_EQ(Scanner().GetHopper().Count(), 1u);
}

TEST_F(FaultTest, ASheetStopsHalfwayThroughItsFront) {
    struct MidPageCase {
        sim::MidPageStop stop;
        const char* sense;
    };
    for (const MidPageCase& c : {MidPageCase{sim::MidPageStop::Jam, "3/80/01"},
                                 MidPageCase{sim::MidPageStop::CoverOpen, "2/04/80"}}) {
        SCOPED_TRACE(c.sense);
        Scanner().GetHopper().Clear();
        Scanner().Sense().SetCoverOpen(false);
        SetWindows({0x00});
        sim::Sheet sheet = sim::MakeSheet(SideImage(0, false));
        sheet.midPageStop = c.stop;
        Scanner().GetHopper().Load(sheet);
        ASSERT_EQ(Scan(), 0x00);
        // Only the half before the stop is ever buffered or read.
        EXPECT_EQ(BufferStatus(), std::make_pair(kSideBytes / 2, BYTE{0x00}));
        const ImageRead first = ReadImage(0, 0x00, kSideBytes);
        const Bytes whole = SideImage(0, false);
        EXPECT_EQ(first.answer.data, Bytes(whole.begin(), whole.begin() + kSideBytes / 2));
        EXPECT_TRUE(first.Ili());
        const ImageRead stopped = ReadImage(0, 0x00, kSideBytes);
        EXPECT_TRUE(stopped.answer.data.empty());
        EXPECT_EQ(SenseOf(stopped.sense), c.sense);
    }
}

TEST_F(FaultTest, ASheetFedAheadIsKeptForTheNextJob) {
    SetWindows({0x00});
    LoadSheets(2);
    ASSERT_EQ(Scan(), 0x00);
    EXPECT_EQ(ReadSide(0, 0x00, kSideBytes), SideImage(0, false));
    EXPECT_EQ(Scanner().GetHopper().Count(), 0u); // the second sheet is in the paper path
    // A new job: the second sheet is there and paper is reported until it has been read.
    SetWindows({0x00});
    EXPECT_EQ(Host().Command(Cdb10(0x28, 0x81, 6), {}, 6).data[0] & 0x20, 0x20);
    ASSERT_EQ(Scan(), 0x00);
    EXPECT_EQ(ReadSide(0, 0x00, kSideBytes), SideImage(1, false));
    EXPECT_EQ(Host().Command(Cdb10(0x28, 0x81, 6), {}, 6).data[0] & 0x20, 0x00);
}

} // namespace
} // namespace sim_tests
