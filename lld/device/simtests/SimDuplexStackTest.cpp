// A stack of duplex sheets fed through SCAN, the buffer status and the image reads: every byte of
// every side comes back in order, whether a side's data is all there or arrives while the host
// reads, and however the read size divides a side.
#include <algorithm>
#include <cstring>

#include "SimEngineFixture.h"
#include "platform/kernel32/clock.h"

namespace lld_device_simtests {
namespace {

constexpr WORD kResolution = 200;
constexpr DWORD kPixels = 16;
constexpr DWORD kLines = 37;
constexpr DWORD kSideBytes = kPixels * kLines; // 8-bit gray

// A side whose bytes tell sheet, side and position apart.
Bytes SideImage(unsigned sheet, bool back) {
    Bytes image(kSideBytes);
    for (DWORD i = 0; i < kSideBytes; ++i) {
        image[i] = static_cast<BYTE>(sheet * 61 + (back ? 128 : 0) + i * 7 + i / 256);
    }
    return image;
}

struct SideRead {
    Bytes data;
    unsigned reads = 0;
    unsigned shortReads = 0; // ended with ILI
    bool ended = false;      // the last read had EOM
};

class SimDuplexStackTest : public SimEngineTest {
protected:
    void SetUpJob(unsigned sheets) {
        Attach(0x01B3);
        SupportInfo support{};
        ASSERT_TRUE(engine.ReadSupportInfo(&support));
        ASSERT_TRUE(engine.SetWindow(nullptr));
        for (BYTE id : {WINDOW_ID_FRONT, WINDOW_ID_BACK}) {
            WindowData window{};
            window.Descriptor.byWindowIdentifier = id;
            window.Descriptor.wXRes = kResolution;
            window.Descriptor.wYRes = kResolution;
            window.Descriptor.dwWidth = kPixels * 1200 / kResolution;
            window.Descriptor.dwLength = kLines * 1200 / kResolution;
            window.Descriptor.byImgComposition = 2;
            window.Descriptor.byBitsPerPixel = 8;
            ASSERT_TRUE(engine.SetWindow(&window));
        }
        for (unsigned sheet = 0; sheet < sheets; ++sheet) {
            Scanner().GetHopper().Load(sim::MakeSheet(SideImage(sheet, false), SideImage(sheet, true)));
        }
    }

    // Reads one side to its end in reads of `chunk` bytes. A short read without EOM means the
    // data is still coming: `wait` lets device time pass before the next.
    SideRead ReadSide(BYTE page, bool back, DWORD chunk, DWORD waitMs = 0) {
        SideRead side;
        Bytes buffer(chunk);
        while (side.reads < 10000 && !side.ended) {
            ++side.reads;
            std::fill(buffer.begin(), buffer.end(), BYTE{0xEE});
            bool eom = false;
            bool ili = false;
            DWORD got = 0xFFFFFFFF;
            if (!engine.ReadImageData(chunk, buffer.data(), back, &eom, &got, &ili, page, false)) {
                ADD_FAILURE() << "image read failed with " << LastError();
                break;
            }
            if (got > chunk) {
                ADD_FAILURE() << "read reports " << got << " of " << chunk;
                break;
            }
            side.data.insert(side.data.end(), buffer.begin(), buffer.begin() + got);
            side.ended = eom;
            if (!eom && got < chunk) {
                EXPECT_TRUE(ili);
                ++side.shortReads;
                if (waitMs != 0) {
                    EXPECT_TRUE(platform::AdvanceClock(waitMs));
                }
            }
        }
        return side;
    }

    void ExpectBufferedSide(BYTE window, DWORD filled) {
        DWORD bytes = 0;
        BYTE id = 0xFF;
        ASSERT_TRUE(engine.GetDataBufferStatus(&bytes, &id));
        EXPECT_EQ(id, window);
        EXPECT_EQ(bytes, filled);
    }

    void ExpectHopperRanEmpty() {
        DWORD bytes = 0;
        BYTE id = 0;
        EXPECT_FALSE(engine.GetDataBufferStatus(&bytes, &id));
        EXPECT_EQ(LastError(), 7); // MEDIUM NOT PRESENT
    }
};

TEST_F(SimDuplexStackTest, EveryByteOfEverySideComesBackInOrder) {
    constexpr unsigned kSheets = 4;
    SetUpJob(kSheets);
    ASSERT_TRUE(engine.Scan());
    // Read sizes that leave a residue, fit the side exactly, and exceed it.
    const DWORD chunks[] = {100, kSideBytes / 4, kSideBytes + 50, 1};
    for (unsigned sheet = 0; sheet < kSheets; ++sheet) {
        SCOPED_TRACE(sheet);
        const BYTE page = static_cast<BYTE>(sheet);
        for (bool back : {false, true}) {
            SCOPED_TRACE(back ? "back" : "front");
            ExpectBufferedSide(back ? WINDOW_ID_BACK : WINDOW_ID_FRONT, kSideBytes);
            PageStatus status{};
            ASSERT_TRUE(engine.ReadPageStatus(&status, back, page, false));
            EXPECT_EQ(status.byPageFlags & PAGE_STATUS_NO_IMAGE, 0);
            const DWORD chunk = chunks[sheet];
            const SideRead side = ReadSide(page, back, chunk);
            EXPECT_TRUE(side.ended);
            EXPECT_EQ(side.data, SideImage(sheet, back));
            EXPECT_EQ(side.reads, (kSideBytes + chunk - 1) / chunk);
            EXPECT_EQ(side.shortReads, 0u);
        }
    }
    ExpectHopperRanEmpty();
    EXPECT_EQ(Scanner().GetCounters().Total(), kSheets);

    // What the device saw: one image read per host read, each for the page and window asked.
    unsigned imageReads = 0;
    for (const sim::CommandRecord& command : Commands()) {
        if (command.name == "READ image") {
            ++imageReads;
            EXPECT_TRUE(command.cdb[5] == WINDOW_ID_FRONT || command.cdb[5] == WINDOW_ID_BACK);
            EXPECT_LT(command.cdb[4], kSheets);
        }
    }
    EXPECT_EQ(imageReads, 2 * (6 + 4 + 1 + kSideBytes));
}

TEST_F(SimDuplexStackTest, DataThatArrivesWhileTheHostReadsComesInShortReads) {
    // Platform time all but stands still; the side's data arrives as the test lets time pass.
    ASSERT_TRUE(platform::SetClockSpeed(0.001));
    constexpr unsigned kSheets = 3;
    SetUpJob(kSheets);
    Scanner().Scan().SetArrivalRate(8);       // bytes per millisecond
    Scanner().GetFaults().SplitDataIn(64, 0); // each transfer in pieces, due at once
    ASSERT_TRUE(engine.Scan());
    unsigned shortReads = 0;
    for (unsigned sheet = 0; sheet < kSheets; ++sheet) {
        SCOPED_TRACE(sheet);
        for (bool back : {false, true}) {
            SCOPED_TRACE(back ? "back" : "front");
            const SideRead side = ReadSide(static_cast<BYTE>(sheet), back, 200, 10);
            EXPECT_TRUE(side.ended);
            EXPECT_EQ(side.data, SideImage(sheet, back));
            shortReads += side.shortReads;
        }
    }
    EXPECT_GT(shortReads, 0u);
    ExpectHopperRanEmpty();
}

TEST_F(SimDuplexStackTest, PageEndReadsOfTheSheetsOfTheJob) {
    SetUpJob(0);
    sim::Sheet first = sim::MakeSheet(SideImage(0, false), SideImage(0, true));
    first.front.patchCode = 0x11223344;
    first.back.controlSheet = 0x0102;
    Scanner().GetHopper().Load(first);
    ASSERT_TRUE(engine.Scan());
    ASSERT_TRUE(ReadSide(0, false, kSideBytes).ended);
    ASSERT_TRUE(ReadSide(0, true, kSideBytes).ended);

    // The page engine names the first sheet page 1: control sheet by page, patch code by page - 2.
    ControlSheetInfo control{};
    ASSERT_TRUE(engine.ReadSupportInfo(1, true, &control));
    EXPECT_EQ(+control.wControlSheet, 0x0102); // kept as received: the device sends host order
    EXPECT_EQ(LastCdb(), (Bytes{0x28, 0, 0x92, 0, 0x01, 0x80, 0, 0, 0x02, 0}));
    PatchCodeInfo patch{};
    ASSERT_TRUE(engine.ReadSupportInfo(0xFF, false, &patch));
    const BYTE wire[] = {0x44, 0x33, 0x22, 0x11};
    EXPECT_EQ(std::memcmp(&patch.dwPatchCode, wire, 4), 0);

    // A short patch-code transfer: the missing bytes read as zero and the read counts as success.
    sim::Sense shortTransfer;
    shortTransfer.ili = true;
    shortTransfer.information = 2;
    Scanner().GetFaults().SenseOn({0x28, 0x90}, shortTransfer);
    std::memset(&patch, 0xAB, sizeof(patch));
    EXPECT_TRUE(engine.ReadSupportInfo(0xFF, false, &patch));
    const BYTE* bytes = reinterpret_cast<const BYTE*>(&patch);
    EXPECT_EQ(bytes[4], 0);
    EXPECT_EQ(bytes[5], 0);
    // A refusal without ILI or EOM is a failure.
    Scanner().GetFaults().SenseOn({0x28, 0x90}, sim::senses::InvalidFieldInCdb);
    EXPECT_FALSE(engine.ReadSupportInfo(0xFF, false, &patch));
}

TEST_F(SimDuplexStackTest, AJamStopsTheStackWithItsSense) {
    SetUpJob(3);
    Scanner().GetFaults().AtSheet(2, sim::SheetFault::Jam);
    ASSERT_TRUE(engine.Scan());
    EXPECT_EQ(ReadSide(0, false, 256).data, SideImage(0, false));
    EXPECT_EQ(ReadSide(0, true, 256).data, SideImage(0, true));
    DWORD bytes = 0;
    BYTE id = 0;
    EXPECT_FALSE(engine.GetDataBufferStatus(&bytes, &id));
    EXPECT_EQ(LastError(), 2); // JAMMING AT DOCUMENT LEAD
    bool eom = false;
    bool ili = false;
    DWORD got = 7;
    Bytes buffer(16);
    EXPECT_FALSE(engine.ReadImageData(16, buffer.data(), false, &eom, &got, &ili, 1, false));
    EXPECT_EQ(got, 0u);
    EXPECT_FALSE(eom);
}

} // namespace
} // namespace lld_device_simtests
