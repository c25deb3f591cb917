// How a job ends when the device fails right after a side: the side's last chunk still reaches
// the caller, the error ends the job at the next Read, and the job after it starts clean with the
// sheets the device still holds. A failed Read itself hands out nothing, and the wait for data
// ends when its time does.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "ScanJobFixture.h"
#include "testing/platform/BlockedThread.h"
#include "testing/platform/RealTimeWait.h"
#include "testing/platform/SteppedClock.h"

namespace lld_core_tests {
namespace {

struct AfterSideCase {
    const char* pszName;
    std::function<void(sim::SimulatedScanner&)> arm;
    // The boundary of the sheet's last chunk, and the code of the Read after it (0: that chunk
    // ended the job).
    DWORD dwBoundary;
    bool bErrorFollows;
    // The next job's first Read: 7 when the failing sheet left the feeder empty, else its sheet.
    LLDError lNextJob;
};

class ErrorAfterSide : public ScanJobTest, public ::testing::WithParamInterface<AfterSideCase> {};

TEST_P(ErrorAfterSide, DeliversTheSideFirst) {
    const AfterSideCase& c = GetParam();
    auto lld = OpenForScan({});
    const SideGeometry side = Geometry(*lld);
    LoadSheets(*lld, 2);
    c.arm(*scanner);

    const Chunk last = ReadChunk(*lld, 1 << 20); // a whole side in one chunk
    EXPECT_EQ(last.lCode, LLD_SUCCESS);
    EXPECT_EQ(last.dwBoundary, c.dwBoundary);
    ASSERT_EQ(last.bytes.size(), side.Bytes());
    EXPECT_EQ(last.bytes.front(), Pattern(1, 0, 0));
    EXPECT_EQ(last.bytes.back(), Pattern(1, 0, side.Bytes() - 1));
    if (c.bErrorFollows) {
        const Chunk error = ReadChunk(*lld, 1 << 20);
        EXPECT_NE(error.lCode, LLD_SUCCESS);
        EXPECT_EQ(error.dwBoundary, kBoundaryJobEnd);
        EXPECT_TRUE(error.bytes.empty());
    }
    EXPECT_EQ(lld->GetState(), ScannerState::Locked);
    scanner->GetFaults().Clear();

    const Chunk next = ReadChunk(*lld, 1 << 20);
    EXPECT_EQ(next.lCode, c.lNextJob);
    if (c.lNextJob == LLD_SUCCESS) {
        EXPECT_EQ(next.dwBoundary, kBoundaryJobEnd);
        ASSERT_EQ(next.bytes.size(), side.Bytes());
        EXPECT_EQ(next.bytes.front(), Pattern(2, 0, 0));
    }
    EXPECT_TRUE(scanner->GetTranscript().Violations().empty());
}

// The page image information reads of a simplex job: preparation, the side's first read, its end.
constexpr unsigned kPageInfoAtSideEnd = 3;
// The buffer waits: before the first read, and for the next sheet.
constexpr unsigned kWaitForNextSheet = 2;

const AfterSideCase kAfterSide[] = {
    {"JamFeedingTheNextSheet",
     [](sim::SimulatedScanner& s) { s.GetFaults().AtSheet(s.GetHopper().Fed() + 2, sim::SheetFault::Jam); },
     kBoundarySheetEnd, true, LLD_NO_PAPER},
    {"DoubleFeedStopFeedingTheNextSheet",
     [](sim::SimulatedScanner& s) {
         s.GetFaults().AtSheet(s.GetHopper().Fed() + 2, sim::SheetFault::DoubleFeed);
     },
     kBoundarySheetEnd, true, LLD_NO_PAPER},
    {"PageInformationFailsAtTheSideEnd",
     [](sim::SimulatedScanner& s) {
         s.GetFaults().SenseOn({0x28, 0x80}, sim::senses::InternalCommandError, kPageInfoAtSideEnd);
     },
     kBoundarySheetEnd, true, LLD_SUCCESS},
    // A failed buffer query with the status word "no data" is an ordinary end of the job.
    {"NoDataStatusWordOnAFailedBufferQuery",
     [](sim::SimulatedScanner& s) {
         s.GetFaults().SenseOn({0x34}, sim::senses::JamAtLead, kWaitForNextSheet);
         s.GetFaults().ForceStatusWord(0x10000000);
     },
     kBoundaryJobEnd, false, LLD_SUCCESS},
};

INSTANTIATE_TEST_SUITE_P(Conditions, ErrorAfterSide, ::testing::ValuesIn(kAfterSide),
                         [](const ::testing::TestParamInfo<AfterSideCase>& param) {
                             return param.param.pszName;
                         });

TEST_F(ScanJobTest, AnErrorAtTheFrontsEndOfADuplexSheetKeepsTheFrontsBoundary) {
    ScanSettingsChoice choice;
    choice.sides = Sides::Duplex;
    auto lld = OpenForScan(choice);
    const SideGeometry side = Geometry(*lld);
    LoadSheets(*lld, 2);
    scanner->GetFaults().SenseOn({0x28, 0x80}, sim::senses::InternalCommandError, kPageInfoAtFrontEnd);

    // The back is still to come: a caller counting sides must not see a one-sided sheet.
    const Chunk front = ReadChunk(*lld, 1 << 20);
    EXPECT_EQ(front.lCode, LLD_SUCCESS);
    EXPECT_EQ(front.dwBoundary, kBoundarySideEnd);
    ASSERT_EQ(front.bytes.size(), side.Bytes());
    EXPECT_EQ(front.bytes.back(), Pattern(1, 0, side.Bytes() - 1));
    const Chunk error = ReadChunk(*lld, 1 << 20);
    EXPECT_NE(error.lCode, LLD_SUCCESS);
    EXPECT_EQ(error.dwBoundary, kBoundaryJobEnd);
    EXPECT_TRUE(error.bytes.empty());
    EXPECT_EQ(lld->GetState(), ScannerState::Locked);
    EXPECT_TRUE(scanner->GetTranscript().Violations().empty());
}

TEST_F(ScanJobTest, AFailedReadHandsOutNoBytesOfAChunkReadBeforeTheFailure) {
    // A back-only job reads the front's last chunk into the caller's buffer before it turns to
    // the back; the back's first measure fails.
    ScanSettingsChoice choice;
    choice.sides = Sides::Back;
    auto lld = OpenForScan(choice);
    LoadSheets(*lld, 1);
    scanner->GetFaults().SenseOn({0x28, 0x80}, sim::senses::InternalCommandError, kPageInfoAtBackStart);

    const Chunk failed = ReadChunk(*lld, 1 << 20);
    EXPECT_NE(failed.lCode, LLD_SUCCESS);
    EXPECT_EQ(failed.dwBoundary, kBoundaryJobEnd);
    EXPECT_TRUE(failed.bytes.empty()) << failed.bytes.size() << " bytes";
}

struct MetadataFailureCase {
    const char* pszName;
    // Makes the engine fail the Read (or not).
    std::function<void(sim::SimulatedScanner&)> arm;
    LLDError lCode;
};

void PrintTo(const MetadataFailureCase& c, std::ostream* os) {
    *os << c.pszName;
}

class MetadataFailure : public ScanJobTest, public ::testing::WithParamInterface<MetadataFailureCase> {};

// A chunk that cannot be described ends the job as every error raised in a Read does: no bytes,
// boundary 6, the unit released. Its code is 0x8002, or the engine's own when the engine failed the
// Read already: the device's condition is what the caller must learn.
TEST_P(MetadataFailure, EndsTheJobWithTheUnitReleased) {
    const MetadataFailureCase& c = GetParam();
    auto lld = OpenForScan({});
    LoadSheets(*lld, 2);
    c.arm(*scanner);
    lld->FailMetadata(true);
    ClearTranscript();

    const Chunk failed = ReadChunk(*lld, 1 << 20);
    EXPECT_EQ(failed.lCode, c.lCode);
    EXPECT_EQ(failed.dwBoundary, kBoundaryJobEnd);
    EXPECT_TRUE(failed.bytes.empty());
    EXPECT_EQ(lld->GetState(), ScannerState::Locked);
    const std::vector<std::string> names = CommandNames();
    EXPECT_NE(std::find(names.begin(), names.end(), "RELEASE UNIT"), names.end());

    lld->FailMetadata(false);
    scanner->GetFaults().Clear();
    const std::vector<Chunk> next = ReadJob(*lld, 1 << 20);
    EXPECT_EQ(next.back().lCode, LLD_SUCCESS);
    EXPECT_EQ(next.back().dwBoundary, kBoundaryJobEnd);
}

INSTANTIATE_TEST_SUITE_P(
    Reads, MetadataFailure,
    ::testing::Values(MetadataFailureCase{"OfAChunk", [](sim::SimulatedScanner&) {}, LLD_DRIVER_FAILURE},
                      MetadataFailureCase{"OfAReadTheEngineFailed",
                                          [](sim::SimulatedScanner& s) {
                                              s.GetFaults().AtSheet(s.GetHopper().Fed() + 1,
                                                                    sim::SheetFault::Jam);
                                          },
                                          LLD_PAPER_JAM}),
    [](const ::testing::TestParamInfo<MetadataFailureCase>& param) { return param.param.pszName; });

// A wait for buffered data pauses a whole poll of 500 ms between two queries, however little of the
// wait is left; only the wait as a whole is bounded. On a stopped clock, a wait of 0 ms that has
// asked once is still waiting 490 ms of clock later, and its next query ends it.
TEST_F(ScanJobTest, ABufferWaitPausesAWholePollBetweenItsQueries) {
    auto lld = OpenForScan({});
    // A started scan whose sheet is still on its way: the device answers, with nothing buffered.
    LoadSheets(*lld, 1);
    scanner->Scan().SetFeedDelay(10000000);
    ASSERT_EQ(lld->PrepareScan(), LLD_SUCCESS);
    ClearTranscript();
    auto queries = [&] {
        const std::vector<std::string> names = CommandNames();
        return std::count(names.begin(), names.end(), "GET DATA BUFFER STATUS");
    };
    platform_tests::SteppedClock clock;
    std::atomic<bool> bDone{false};
    LLDError lResult = LLD_SUCCESS;
    platform_tests::ThreadIdSlot waiting;
    std::thread waiter([&] {
        waiting.Publish();
        DWORD dwFilled = 0;
        lResult = lld->WaitForDataBuffer(0, &dwFilled, nullptr, nullptr);
        bDone = true;
    });
    // Asked once, and in the pause: the device records the query before the driver has its answer.
    EXPECT_TRUE(platform_tests::WaitUntil([&] { return queries() >= 1 || bDone.load(); }));
    EXPECT_TRUE(waiting.WaitUntilBlocked());
    clock.Advance(490);
    // A shorter pause would end now, and the wait with it.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(bDone.load()) << "the wait paused less than 500 ms";
    EXPECT_TRUE(clock.AdvanceUntil([&] { return bDone.load(); }, 10, 2000));
    waiter.join();
    EXPECT_EQ(lResult, LLD_TIMEOUT_EXPIRED);
    EXPECT_EQ(queries(), 2);
}

} // namespace
} // namespace lld_core_tests
