// A scan job through Control and Read of the laid module, against the simulator program: its
// generated sheets in mono, grey and colour come back side by side with the boundaries, every byte
// equal to the sheet's pattern rule and each chunk described by its metadata.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ModuleSession.h"
#include "interfaces/ScanLLD.h"
#include "interfaces/ScanLLDControlCodes.h"
#include "platform/text/unicode.h"
#include "testing/sim/SidePattern.h"
#include "testing/stack/ScanChunks.h"
#include "testing/support/ScanSettingsChoice.h"

namespace scanlld_module_tests {
namespace {

using testing_support::ScanSettingsChoice;

using ModuleChunk = test_scan_chunks::Chunk;
using test_scan_chunks::MetaNumber;
using test_scan_chunks::SidePattern;

class ScanJobModuleTest : public LockedModuleTest {
protected:
    void Choose(const ScanSettingsChoice& choice) {
        const Outcome supported = Call(handle, LLD_CC_GET_SCANNER_SUPPORTED_STRING, nullptr, true);
        ASSERT_EQ(supported.lCode, 0);
        const std::u16string strChosen = testing_support::ChooseScanSettings(supported.strOut, choice);
        ASSERT_FALSE(strChosen.empty());
        const LONG lSet = Call(handle, LLD_CC_SET_SCANNER_CURRENT_STRING, &strChosen).lCode;
        ASSERT_TRUE(lSet == 0 || lSet == 0x800C) << lSet;
    }

    ModuleChunk Read(SIZE_T stBuffer) { return test_scan_chunks::ReadChunk(*module, handle, stBuffer); }
};

struct StreamCase {
    const char16_t* pszStream;
    BYTE byBitsPerPixel;
    BYTE byComposition;
};

class DuplexStreams : public ScanJobModuleTest, public ::testing::WithParamInterface<StreamCase> {};

TEST_P(DuplexStreams, ThreeSheetsComeBackSideBySideAsTheyWereDrawn) {
    const StreamCase& stream = GetParam();
    ScanSettingsChoice choice;
    choice.sides = ScanSettingsChoice::Sides::Duplex;
    choice.strStream = stream.pszStream;
    Choose(choice);
    ASSERT_EQ(Ask("load 3 duplex"), "ok");

    std::vector<DWORD> runs; // the boundaries with each run inside a side taken as one
    std::vector<BYTE> side;
    int iSides = 0;
    for (int i = 0; i < 5000; ++i) {
        const ModuleChunk chunk = Read(20000);
        ASSERT_EQ(chunk.iReturn, 1) << platform::Utf16ToUtf8(chunk.strMeta);
        if (runs.empty() || chunk.dwBoundary != kBoundaryInsideSide || runs.back() != kBoundaryInsideSide) {
            runs.push_back(chunk.dwBoundary);
        }
        const std::u16string& meta = chunk.strMeta;
        const bool bBack = iSides % 2 == 1;
        EXPECT_EQ(MetaNumber(meta, u"Page"), iSides / 2 + 1);
        EXPECT_EQ(ElementText(meta, u"Side"), bBack ? u"Back" : u"Front");
        EXPECT_EQ(ElementText(meta, u"ImageSource"), bBack ? u"Back1" : u"Front1");
        EXPECT_EQ(MetaNumber(meta, u"BitsPerPixel"), stream.byBitsPerPixel);
        EXPECT_EQ(MetaNumber(meta, u"ByteOffset"), static_cast<long>(side.size()));
        EXPECT_EQ(MetaNumber(meta, u"NumberOfBytes"), static_cast<long>(chunk.bytes.size()));
        EXPECT_EQ(MetaNumber(meta, u"NumberOfLines"),
                  static_cast<long>(chunk.bytes.size()) / MetaNumber(meta, u"BytesPerLine"));
        side.insert(side.end(), chunk.bytes.begin(), chunk.bytes.end());
        if (chunk.dwBoundary == kBoundaryInsideSide) {
            EXPECT_EQ(MetaNumber(meta, u"ImageSize"), 0);
            EXPECT_EQ(MetaNumber(meta, u"Length"), 0);
            continue;
        }
        // The side's end: its totals, and its bytes against the pattern of its sheet and side.
        EXPECT_EQ(MetaNumber(meta, u"ImageSize"), static_cast<long>(side.size()));
        const sim::PatternSpec spec = SidePattern(meta, static_cast<unsigned>(iSides / 2 + 1), bBack,
                                                  stream.byBitsPerPixel, stream.byComposition);
        EXPECT_TRUE(side == sim::PatternImage(spec))
            << "sheet " << spec.sheet << (bBack ? " back" : " front");
        side.clear();
        ++iSides;
        if (chunk.dwBoundary == kBoundaryJobEnd) {
            break;
        }
    }
    constexpr DWORD in = kBoundaryInsideSide, front = kBoundarySideEnd, sheet = kBoundarySheetEnd;
    EXPECT_EQ(runs, (std::vector<DWORD>{in, front, in, sheet, in, front, in, sheet, in, front, in,
                                        kBoundaryJobEnd}));
    EXPECT_EQ(iSides, 6);
    // The job is over and the feeder empty: the next Read finds no paper.
    const ModuleChunk next = Read(20000);
    EXPECT_EQ(next.iReturn, 0);
    EXPECT_EQ(ElementText(next.strMeta, u"ErrorCode"), u"7");
}

INSTANTIATE_TEST_SUITE_P(Streams, DuplexStreams,
                         ::testing::Values(StreamCase{u"Mono", 1, 0}, StreamCase{u"Gray", 8, 2},
                                           StreamCase{u"Color", 24, 5}),
                         [](const ::testing::TestParamInfo<StreamCase>& param) {
                             return platform::Utf16ToUtf8(param.param.pszStream);
                         });

// Data that trail the host come in short reads that end anywhere in a line: the part line waits
// for the side's next chunk, so every chunk is whole lines (grey lines of 1700 bytes here, which
// the pace of 320 bytes a millisecond cuts anywhere) that the metadata counts as such, and the side
// comes back byte for byte.
TEST_F(ScanJobModuleTest, SlowDataComesInChunksOfWholeLines) {
    ScanSettingsChoice choice;
    choice.strStream = u"Gray";
    choice.iWidth = 8000;
    Choose(choice);
    ASSERT_EQ(Ask("load 1 simplex"), "ok");
    ASSERT_EQ(Ask("rate 320"), "ok");

    std::vector<BYTE> side;
    long lLinesSoFar = 0;
    int iChunks = 0;
    for (int i = 0; i < 5000; ++i) {
        const ModuleChunk chunk = Read(262144);
        ASSERT_EQ(chunk.iReturn, 1) << platform::Utf16ToUtf8(chunk.strMeta);
        ++iChunks;
        const std::u16string& meta = chunk.strMeta;
        const long lBytesPerLine = MetaNumber(meta, u"BytesPerLine");
        ASSERT_GT(lBytesPerLine, 0);
        EXPECT_EQ(static_cast<long>(chunk.bytes.size()) % lBytesPerLine, 0) << "chunk " << iChunks;
        EXPECT_NE(chunk.bytes.size(), 0u) << "chunk " << iChunks;
        EXPECT_EQ(MetaNumber(meta, u"NumberOfLines"), static_cast<long>(chunk.bytes.size()) / lBytesPerLine);
        EXPECT_EQ(MetaNumber(meta, u"LineOffset"), lLinesSoFar);
        EXPECT_EQ(MetaNumber(meta, u"ByteOffset"), static_cast<long>(side.size()));
        lLinesSoFar += static_cast<long>(chunk.bytes.size()) / lBytesPerLine;
        side.insert(side.end(), chunk.bytes.begin(), chunk.bytes.end());
        if (chunk.dwBoundary == kBoundaryInsideSide) {
            continue;
        }
        EXPECT_EQ(chunk.dwBoundary, kBoundaryJobEnd);
        EXPECT_EQ(MetaNumber(meta, u"Length"), lLinesSoFar);
        EXPECT_TRUE(side == sim::PatternImage(SidePattern(meta, 1, false, 8, 2))) << side.size() << " bytes";
        break;
    }
    // The pace made the side come in more than one chunk.
    EXPECT_GT(iChunks, 1);
    EXPECT_EQ(Ask("violations"), "violations 0");
}

TEST_F(ScanJobModuleTest, EmptyFeederGivesNoPaper) {
    const ModuleChunk chunk = Read(20000);
    EXPECT_EQ(chunk.iReturn, 0);
    EXPECT_EQ(chunk.dwBoundary, kBoundaryJobEnd);
    EXPECT_EQ(ElementText(chunk.strMeta, u"ErrorCode"), u"7");
}

TEST_F(ScanJobModuleTest, BackgroundDataFollowsTheFirstChunkAndUnlockingReleasesTheUnit) {
    ASSERT_EQ(Ask("load 2 duplex"), "ok");
    const ModuleChunk first = Read(20000);
    ASSERT_EQ(first.iReturn, 1);
    EXPECT_EQ(first.dwBoundary, kBoundaryInsideSide);

    std::vector<BYTE> background(100000);
    SIZE_T stSize = background.size();
    const Outcome data =
        Call(handle, LLD_CC_GET_BACKGROUND_DATA, nullptr, true, nullptr, 0, background.data(), &stSize);
    EXPECT_EQ(data.lCode, 0);
    EXPECT_EQ(stSize, 2u * 318); // two 1-bit lines of the full 8.5 inch at the default 300 dpi
    EXPECT_EQ(data.strOut, first.strMeta);

    EXPECT_EQ(Ask("count RELEASE UNIT"), "count 0");
    EXPECT_EQ(Call(handle, LLD_CC_UNLOCK_SCANNER).lCode, 0);
    EXPECT_EQ(Ask("count RELEASE UNIT"), "count 1");
    EXPECT_EQ(Status(handle), 1u);
    // Another open of the scanner gets the unit at once.
    void* other = Open(devicePath);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(Lock(other), 0);
    EXPECT_EQ(Call(other, LLD_CC_UNLOCK_SCANNER).lCode, 0);
    EXPECT_EQ(Close(other), 0);
}

} // namespace
} // namespace scanlld_module_tests
