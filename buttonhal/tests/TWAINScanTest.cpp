#include <gtest/gtest.h>

#include "buttonhal/tests/ScanJobFixture.h"

namespace buttonhal_tests {
namespace {

class TWAINScan : public ScanJobTest {};

TEST_F(TWAINScan, DuplexJobDeliversEveryPageInOrderWithPageAndSide) {
    Configure("Sheets=2\n");
    CTWAINwrap wrap;
    ASSERT_EQ(Open(wrap), 0u);
    _PLSCANINFO info = Record(PLSCANMODE_COLOR, 37, 11, true);
    // Three and a half lines at a time: only whole lines travel.
    const ScannedJob job = RunJob(wrap, info, 3 * 112 + 56);
    ASSERT_EQ(job.status, 0u);
    ASSERT_EQ(job.pages.size(), 4u);
    const std::pair<int, int> order[] = {{1, 0}, {1, 1}, {2, 0}, {2, 1}};
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const ScannedPage& page = job.pages[i];
        EXPECT_EQ(page.pagesScanned, order[i].first);
        EXPECT_EQ(page.activeSide, order[i].second);
        EXPECT_EQ(page.widthBytes, 112);
        EXPECT_EQ(page.linesScanned, 11);
        EXPECT_EQ(page.bytes, ExpectedPage(static_cast<uint32_t>(order[i].first), static_cast<uint32_t>(order[i].second), 37, 11, 24));
    }
    EXPECT_TRUE(job.feederEmpty);
}

} // namespace
} // namespace buttonhal_tests
