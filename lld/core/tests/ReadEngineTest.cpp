// The read engine's main paths against the simulated scanner: the boundaries of simplex, duplex
// and back-only jobs, chunks of whole lines up to the limit with every byte as the sheet carried
// it, the end of the job with code 0, and the ways a job ends early.
#include <algorithm>

#include "ScanJobFixture.h"

namespace lld_core_tests {
namespace {

struct JobCase {
    const char* pszName;
    Sides sides;
    const char16_t* pszStream;
    int iSheets;
    SIZE_T stBuffer;
};

class ReadJobTest : public ScanJobTest, public ::testing::WithParamInterface<JobCase> {};

// The boundaries a job of whole sheets gives: each side's chunks 1, the side's last 2 or 3, the
// job's last 6.
std::vector<DWORD> ExpectedBoundaries(const JobCase& job, std::size_t chunksPerSide) {
    std::vector<DWORD> boundaries;
    const int iSides = job.sides == Sides::Duplex ? 2 : 1;
    for (int iSheet = 1; iSheet <= job.iSheets; ++iSheet) {
        for (int iSide = 1; iSide <= iSides; ++iSide) {
            boundaries.insert(boundaries.end(), chunksPerSide - 1, 1);
            boundaries.push_back(iSide < iSides ? 2 : 3);
        }
    }
    boundaries.back() = 6;
    return boundaries;
}

TEST_P(ReadJobTest, BoundariesAndBytesFollowTheSheets) {
    const JobCase& job = GetParam();
    ScanSettingsChoice choice;
    choice.sides = job.sides;
    choice.strStream = job.pszStream;
    auto lld = OpenForScan(choice);
    const SideGeometry side = Geometry(*lld);
    ASSERT_GT(side.dwBytesPerLine, 0u);
    LoadSheets(*lld, job.iSheets);

    const std::vector<Chunk> chunks = ReadJob(*lld, job.stBuffer);
    const DWORD dwLimit = static_cast<DWORD>(std::min<SIZE_T>(job.stBuffer, 262144));
    const DWORD dwChunkLines = dwLimit / side.dwBytesPerLine;
    const std::size_t chunksPerSide = (side.dwLines + dwChunkLines - 1) / dwChunkLines;
    std::vector<DWORD> boundaries;
    std::vector<BYTE> delivered;
    for (const Chunk& chunk : chunks) {
        EXPECT_EQ(chunk.lCode, LLD_SUCCESS);
        EXPECT_EQ(chunk.bytes.size() % side.dwBytesPerLine, 0u);
        EXPECT_LE(chunk.bytes.size(), dwLimit);
        boundaries.push_back(chunk.dwBoundary);
        delivered.insert(delivered.end(), chunk.bytes.begin(), chunk.bytes.end());
    }
    EXPECT_EQ(boundaries, ExpectedBoundaries(job, chunksPerSide));

    std::vector<BYTE> expected;
    for (int iSheet = 1; iSheet <= job.iSheets; ++iSheet) {
        for (int iSide : {0, 1}) {
            if ((iSide == 0 && job.sides == Sides::Back) || (iSide == 1 && job.sides == Sides::Front)) {
                continue;
            }
            for (std::size_t i = 0; i < side.Bytes(); ++i) {
                expected.push_back(Pattern(iSheet, iSide, i));
            }
        }
    }
    EXPECT_TRUE(delivered == expected) << "delivered " << delivered.size() << " of " << expected.size();
    EXPECT_EQ(lld->GetState(), ScannerState::Locked);
    EXPECT_TRUE(scanner->GetTranscript().Violations().empty());

    // The next Read starts the next job: the feeder is empty now.
    EXPECT_EQ(ReadChunk(*lld, job.stBuffer).lCode, 7);
}

INSTANTIATE_TEST_SUITE_P(
    Jobs, ReadJobTest,
    ::testing::Values(JobCase{"SimplexMonoThreeSheets", Sides::Front, u"Mono", 3, 5000},
                      JobCase{"DuplexGrayTwoSheets", Sides::Duplex, u"Gray", 2, 100000},
                      JobCase{"DuplexColorThreeSheets", Sides::Duplex, u"Color", 3, 1 << 20},
                      JobCase{"BackOnlyGray", Sides::Back, u"Gray", 2, 100000}),
    [](const ::testing::TestParamInfo<JobCase>& param) { return std::string(param.param.pszName); });

TEST_F(ScanJobTest, EmptyFeederGivesNoPaperAndNoJob) {
    auto lld = OpenForScan({});
    for (int attempt = 0; attempt < 2; ++attempt) {
        const Chunk chunk = ReadChunk(*lld, 100000);
        EXPECT_EQ(chunk.lCode, 7);
        EXPECT_EQ(chunk.dwBoundary, kBoundaryJobEnd);
        EXPECT_TRUE(chunk.bytes.empty());
    }
    EXPECT_EQ(lld->GetState(), ScannerState::Locked);
}

TEST_F(ScanJobTest, ReadNeedsTheLock) {
    Plug();
    auto lld = std::make_unique<CScanTestScanner>(path);
    ASSERT_EQ(lld->OpenScanner(), LLD_SUCCESS);
    EXPECT_EQ(ReadChunk(*lld, 1000).lCode, 0x8007);
}

TEST_F(ScanJobTest, UnlockingMidJobReleasesTheUnitAndEndsTheJob) {
    ScanSettingsChoice choice;
    choice.sides = Sides::Duplex;
    auto lld = OpenForScan(choice);
    LoadSheets(*lld, 2);
    const Chunk first = ReadChunk(*lld, 5000);
    ASSERT_EQ(first.lCode, LLD_SUCCESS);
    ASSERT_EQ(first.dwBoundary, kBoundaryInsideSide);
    EXPECT_EQ(lld->GetState(), ScannerState::Scanning);
    const unsigned releases = scanner->Scan().ReleaseCommands();

    EXPECT_EQ(lld->UnlockScanner(), LLD_SUCCESS);
    EXPECT_EQ(scanner->Scan().ReleaseCommands(), releases + 1);
    EXPECT_FALSE(scanner->Scan().IsScanning());
    EXPECT_EQ(lld->GetState(), ScannerState::Open);
    // The unit is free: another object takes the lock at once, and a new job starts over.
    auto other = std::make_unique<CScanTestScanner>(path);
    ASSERT_EQ(other->OpenScanner(), LLD_SUCCESS);
    Lock(*other);
    EXPECT_EQ(other->UnlockScanner(), LLD_SUCCESS);
    Lock(*lld);
    LoadSheets(*lld, 1);
    const Chunk restarted = ReadChunk(*lld, 5000);
    EXPECT_EQ(restarted.lCode, LLD_SUCCESS);
    EXPECT_EQ(ElementText(restarted.strMeta, u"Page"), u"1");
    EXPECT_EQ(ElementText(restarted.strMeta, u"ByteOffset"), u"0");
}

// A caller buffer that holds no whole line cannot make progress: refused, not answered with
// empty chunks for ever.
TEST_F(ScanJobTest, BufferSmallerThanALineIsRefused) {
    ScanSettingsChoice choice;
    choice.strStream = u"Color";
    auto lld = OpenForScan(choice);
    LoadSheets(*lld, 1);
    const SIZE_T stTooSmall = Geometry(*lld).dwBytesPerLine - 1;
    const Chunk chunk = ReadChunk(*lld, stTooSmall);
    EXPECT_EQ(chunk.lCode, 0x8005);
    EXPECT_EQ(chunk.dwBoundary, kBoundaryJobEnd);
    EXPECT_TRUE(chunk.bytes.empty());
    EXPECT_EQ(lld->GetState(), ScannerState::Locked);
}

// A page whose lines come out with 0 bytes (a 1-bit side of 7 pixels) is a device error, not a
// division by zero.
TEST_F(ScanJobTest, ZeroBytesPerLineIsADeviceError) {
    auto lld = OpenForScan({});
    sim::Sheet sheet = sim::MakeSheet(sim::Bytes(700, 0x55));
    sheet.front.main.pixelsPerLine = 7;
    scanner->GetHopper().Load(sheet);
    const Chunk chunk = ReadChunk(*lld, 100000);
    EXPECT_EQ(chunk.lCode, 30);
    EXPECT_EQ(chunk.dwBoundary, kBoundaryJobEnd);
    EXPECT_TRUE(chunk.bytes.empty());
}

TEST_F(ScanJobTest, SinglePageModeEndsTheJobAfterItsSides) {
    ScanSettingsChoice choice;
    choice.bSinglePage = true;
    auto lld = OpenForScan(choice);
    ASSERT_EQ(lld->FrontWindow().byContinuScanningPage, 1);
    LoadSheets(*lld, 3);
    const std::vector<Chunk> chunks = ReadJob(*lld, 1 << 20);
    ASSERT_EQ(chunks.size(), 1u);
    EXPECT_EQ(chunks[0].lCode, LLD_SUCCESS);
    EXPECT_EQ(chunks[0].dwBoundary, kBoundaryJobEnd);
    EXPECT_EQ(chunks[0].bytes.size(), Geometry(*lld).Bytes());
    EXPECT_EQ(lld->GetState(), ScannerState::Locked);
}

// The overrun of a side is cut to the measured size; a side the device has not measured yet
// (expected size 0) keeps its chunk.
TEST(OverrunCut, OnlyAMeasuredSideIsCut) {
    struct Case {
        std::uint64_t ullRead;
        std::uint64_t ullExpected;
        SIZE_T stChunk;
        SIZE_T stKept;
    };
    const Case cases[] = {
        {1000, 0, 400, 400},   // not measured: nothing cut
        {1000, 900, 400, 300}, // 100 bytes too many
        {1000, 1000, 400, 400},
        {1000, 100, 400, 0}, // never below 0
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.stChunk - OverrunCut(c.ullRead, c.ullExpected, c.stChunk), c.stKept)
            << c.ullRead << " " << c.ullExpected;
    }
}

} // namespace
} // namespace lld_core_tests
