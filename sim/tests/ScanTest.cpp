// The scan state machine: a stack of sheets read back byte for byte, EOM and ILI with their
// residues, data that arrives over time, page numbers, blank sides and automatic colour.
#include "ScanFixture.h"

#include "platform/kernel32/clock.h"

namespace sim_tests {
namespace {

TEST_F(ScanTest, ADuplexStackIsReadBackByteForByte) {
    SetWindows({0x00, 0x80});
    for (BYTE sheet = 0; sheet < 2; ++sheet) {
        Scanner().GetHopper().Load(sim::MakeSheet(SideImage(sheet, false), SideImage(sheet, true)));
    }
    // Before the first sheet the page image information is the window's frame.
    EXPECT_EQ(PageImageInfo(0x00), std::make_pair(kPixels, kLines));
    ASSERT_EQ(Scan(), 0x00);

    for (BYTE page = 0; page < 2; ++page) {
        SCOPED_TRACE(page);
        EXPECT_EQ(BufferStatus(), std::make_pair(kSideBytes, BYTE{0x00}));
        EXPECT_EQ(PageImageInfo(0x00), std::make_pair(kPixels, kLines));
        // 48 + 16 bytes: the second read ends the side short, with EOM and a residue of 32.
        EXPECT_EQ(ReadSide(page, 0x00, 48), SideImage(page, false));
        EXPECT_EQ(BufferStatus(), std::make_pair(kSideBytes, BYTE{0x80}));
        EXPECT_EQ(ReadSide(page, 0x80, 64), SideImage(page, true));
        EXPECT_EQ(PageImageInfo(0x80), std::make_pair(kPixels, kLines));
    }
    // The hopper ran empty: MEDIUM NOT PRESENT without the ILI or EOM flag.
    EXPECT_FALSE(BufferStatus().has_value());
    ASSERT_EQ(lastSense.size(), 18u);
    EXPECT_EQ(lastSense[2], 0x03);
    EXPECT_EQ(SenseOf(lastSense), "3/3A/00");
    EXPECT_EQ(Scanner().GetCounters().Total(), 2u);
    EXPECT_TRUE(Scanner().GetTranscript().Violations().empty());
}

TEST_F(ScanTest, DataArrivesOverTimeSoReadsComeShortWithIli) {
    // Platform time all but stands still, so that only AdvanceClock brings data.
    struct SlowClock {
        SlowClock() { EXPECT_TRUE(platform::SetClockSpeed(0.001)); }
        ~SlowClock() { platform::SetClockSpeed(1); }
    } slowClock;
    SetWindows({0x00});
    Scanner().Scan().SetArrivalRate(1); // one byte per millisecond
    Scanner().GetHopper().Load(sim::MakeSheet(SideImage(0, false)));
    ASSERT_EQ(Scan(), 0x00);
    const ULONGLONG start = GetTickCount64();

    ASSERT_TRUE(platform::AdvanceClock(20));
    const auto early = BufferStatus();
    ASSERT_TRUE(early);
    const DWORD arrived = static_cast<DWORD>(GetTickCount64() - start);
    EXPECT_GE(early->first, 20u);
    EXPECT_LE(early->first, arrived);
    // The length is not known until the side has been scanned to its end.
    EXPECT_EQ(PageImageInfo(0x00).second, 0u);

    const ImageRead partial = ReadImage(0, 0x00, kSideBytes);
    ASSERT_EQ(partial.answer.status, 0x02);
    EXPECT_TRUE(partial.Ili());
    EXPECT_FALSE(partial.Eom());
    const DWORD got = static_cast<DWORD>(partial.answer.data.size());
    EXPECT_GE(got, 20u);
    EXPECT_EQ(partial.Residue(), kSideBytes - got);
    EXPECT_EQ(partial.answer.announced, got); // the header announced only what came

    ASSERT_TRUE(platform::AdvanceClock(kSideBytes));
    EXPECT_EQ(PageImageInfo(0x00).second, kLines);
    const ImageRead rest = ReadImage(0, 0x00, kSideBytes - got);
    EXPECT_TRUE(rest.Eom());
    EXPECT_FALSE(rest.Ili());
    EXPECT_EQ(rest.Residue(), 0u);
    Bytes side = partial.answer.data;
    side.insert(side.end(), rest.answer.data.begin(), rest.answer.data.end());
    EXPECT_EQ(side, SideImage(0, false));
}

TEST_F(ScanTest, ABufferOfMoreThanTheCountHoldsReportsOneLessThanTheFeederMark) {
    // 0xFFFFFF tells the host the device waits for a sheet; a side that large (300 dpi colour A4
    // holds 26 MB) is reported as the largest count short of it.
    SetWindows({0x00});
    Scanner().GetHopper().Load(sim::MakeSheet(Bytes(0x1000000, 0x55)));
    ASSERT_EQ(Scan(), 0x00);
    EXPECT_EQ(BufferStatus(), std::make_pair(DWORD{0xFFFFFE}, BYTE{0x00}));
}

TEST_F(ScanTest, PageFieldsNameTheSheetsOfTheJob) {
    SetWindows({0x00});
    sim::Sheet first = sim::MakeSheet(SideImage(0, false));
    first.front.patchCode = 0x11223344;
    first.front.controlSheet = 0x0102;
    sim::Sheet second = sim::MakeSheet(SideImage(1, false));
    second.front.patchCode = 0x55667788;
    Scanner().GetHopper().Load({first, second});
    ASSERT_EQ(Scan(), 0x00);
    EXPECT_EQ(ReadSide(0, 0x00, kSideBytes), SideImage(0, false));

    // The page-end reads: control sheet by page number, patch code by page number less two; both
    // words in the host's order (low byte first), which the host takes without conversion.
    const Answer control = Host().Command(Cdb10(0x28, 0x92, 2, 1, 0x00), {}, 2);
    EXPECT_EQ(control.data, (Bytes{0x02, 0x01}));
    const Answer patch = Host().Command(Cdb10(0x28, 0x90, 6, 0xFF, 0x00), {}, 6);
    EXPECT_EQ(patch.data, (Bytes{0, 0, 0x44, 0x33, 0x22, 0x11}));

    // The second sheet is page byte 1; a page the job does not hold is refused and recorded.
    EXPECT_EQ(BufferStatus(), std::make_pair(kSideBytes, BYTE{0x00}));
    EXPECT_EQ(ReadImage(5, 0x00, 16).answer.status, 0x02);
    EXPECT_EQ(Scanner().GetTranscript().Violations().size(), 1u);
    EXPECT_EQ(ReadSide(1, 0x00, kSideBytes), SideImage(1, false));
    EXPECT_EQ(Host().Command(Cdb10(0x28, 0x90, 6, 0x00, 0x00), {}, 6).data,
              (Bytes{0, 0, 0x88, 0x77, 0x66, 0x55}));
    // A side byte other than front or back.
    EXPECT_EQ(Host().Command(Cdb10(0x28, 0x92, 2, 2, 0x40), {}, 2).status, 0x02);
}

TEST_F(ScanTest, BlankSidesAndAutomaticColourShowInThePageStatus) {
    // Blank-page discarding (byte 68) and automatic colour detection (byte 69).
    SetWindows({0x00, 0x40, 0x80, 0xC0}, {{68, 0xC0}, {69, 0xC0}});
    sim::Sheet sheet = sim::MakeSheet(SideImage(0, false));
    sheet.front.second.data = SideImage(7, false, 32);
    sheet.front.deliverSecond = true;
    sheet.back.blank = true;
    Scanner().GetHopper().Load(sheet);
    ASSERT_EQ(Scan(), 0x00);

    EXPECT_EQ(BufferStatus(), std::make_pair(DWORD{32}, BYTE{0x40}));
    EXPECT_EQ(PageStatus(0, 0x00), (Bytes{0, 0, 0, 0x00, 0, 0}));    // deliver the second window
    EXPECT_EQ(PageStatus(0, 0x80), (Bytes{0x80, 0, 0, 0x80, 0, 0})); // blank back, main window
    EXPECT_EQ(PageStatus(0, 0x40), (Bytes{0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(ReadSide(0, 0x40, 64), SideImage(7, false, 32));
    // The blank back needs no reading: the sheet is done and the hopper empty.
    EXPECT_FALSE(BufferStatus().has_value());
    EXPECT_EQ(SenseOf(lastSense), "3/3A/00");
}

TEST_F(ScanTest, ScanNeedsWindowsAndPaper) {
    EXPECT_EQ(Scan(), 0x02);
    EXPECT_EQ(SenseText(), "5/2C/02");
    SetWindows({0x00});
    EXPECT_EQ(Scan(), 0x02);
    EXPECT_EQ(SenseText(), "3/3A/00");

    // The document status follows the hopper.
    EXPECT_EQ(Host().Command(Cdb10(0x28, 0x81, 6), {}, 6).data[0] & 0x20, 0);
    Scanner().GetHopper().Load(sim::MakeSheet(SideImage(0, false)));
    Scanner().GetHopper().SetSizeCode(3);
    EXPECT_EQ(Host().Command(Cdb10(0x28, 0x81, 6), {}, 6).data[0], 0x23);
    EXPECT_EQ(Scan(), 0x00);
    EXPECT_EQ(Scanner().Scan().StatusWord(), sim::status_words::Scanning);
    // An empty SET WINDOW ends the job.
    ASSERT_EQ(Host().Command({0x24, 0, 0, 0, 0, 0, 0, 0, 0, 0}).status, 0x00);
    EXPECT_FALSE(Scanner().Scan().IsScanning());
    EXPECT_EQ(Scanner().Received().EmptySetWindows(), 2u);
}

TEST_F(ScanTest, WindowsAreKeptWithTheLengthReceived) {
    SetWindows({0x00, 0x80}, {{57, 0x01}});
    const std::optional<sim::ReceivedWindow> back = Scanner().Received().Window(0x80);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->blockLength, 84);
    EXPECT_EQ(back->xRes, kResolution);
    EXPECT_EQ(back->width, kPixels * 6);
    EXPECT_EQ(back->continuousPage, 1);
    EXPECT_EQ(back->descriptor, Descriptor(0x80, 84, {{57, 0x01}}));

    // This device takes 84-byte descriptors only; 66 is a parameter list length error.
    Bytes data(8, 0);
    sim::Put16(&data[6], 66);
    const Bytes descriptor = Descriptor(0x00, 66);
    data.insert(data.end(), descriptor.begin(), descriptor.end());
    EXPECT_EQ(Host().Command({0x24, 0, 0, 0, 0, 0, 0, 0, 0x4A, 0}, data).status, 0x02);
    EXPECT_EQ(SenseText(), "5/1A/00");
}

class ScanWithoutSrgbTest : public ScanTest {
protected:
    void SetUp() override { Attach(0x01C2); }
};

TEST_F(ScanWithoutSrgbTest, TakesSixtySixByteWindows) {
    SetWindows({0x00});
    const std::optional<sim::ReceivedWindow> front = Scanner().Received().Window(0x00);
    ASSERT_TRUE(front);
    EXPECT_EQ(front->blockLength, 66);
    EXPECT_EQ(front->descriptor.size(), 66u);
}

} // namespace
} // namespace sim_tests
