// How a job ends when the device fails right after a side: the side's last chunk still reaches
// the caller, the error ends the job at the next Read, and the job after it starts clean with the
// sheets the device still holds.
#include <functional>

#include "ScanJobFixture.h"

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
        EXPECT_EQ(error.dwBoundary, 6u);
        EXPECT_TRUE(error.bytes.empty());
    }
    EXPECT_EQ(lld->GetState(), 2u);
    scanner->GetFaults().Clear();

    const Chunk next = ReadChunk(*lld, 1 << 20);
    EXPECT_EQ(next.lCode, c.lNextJob);
    if (c.lNextJob == LLD_SUCCESS) {
        EXPECT_EQ(next.dwBoundary, 6u);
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
     3, true, LLD_NO_PAPER},
    {"DoubleFeedStopFeedingTheNextSheet",
     [](sim::SimulatedScanner& s) {
         s.GetFaults().AtSheet(s.GetHopper().Fed() + 2, sim::SheetFault::DoubleFeed);
     },
     3, true, LLD_NO_PAPER},
    {"PageInformationFailsAtTheSideEnd",
     [](sim::SimulatedScanner& s) {
         s.GetFaults().SenseOn({0x28, 0x80}, sim::senses::InternalCommandError, kPageInfoAtSideEnd);
     },
     3, true, LLD_SUCCESS},
    // A failed buffer query with the status word "no data" is an ordinary end of the job.
    {"NoDataStatusWordOnAFailedBufferQuery",
     [](sim::SimulatedScanner& s) {
         s.GetFaults().SenseOn({0x34}, sim::senses::JamAtLead, kWaitForNextSheet);
         s.GetFaults().ForceStatusWord(0x10000000);
     },
     6, false, LLD_SUCCESS},
};

INSTANTIATE_TEST_SUITE_P(Conditions, ErrorAfterSide, ::testing::ValuesIn(kAfterSide),
                         [](const ::testing::TestParamInfo<AfterSideCase>& param) {
                             return param.param.pszName;
                         });

} // namespace
} // namespace lld_core_tests
