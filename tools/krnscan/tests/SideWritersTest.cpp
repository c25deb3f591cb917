// Two sides written at once: each is told in the order it came however the writes end, and the
// first failure in that order leaves no file of a later side behind.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "testing/platform/ScratchFolder.h"
#include "tools/krnscan/SideWriters.h"

namespace krnscan {
namespace {

// Long enough for any loaded machine; a wait that runs out means the second write never began.
constexpr std::chrono::seconds kWaitLimit{60};

ScannedSide SideOfSheet(unsigned page) {
    ScannedSide side;
    side.meta.page = page;
    side.bytes.assign(16, static_cast<unsigned char>(page));
    return side;
}

class SideWritersTest : public ::testing::Test {
protected:
    testing_support::ScratchFolder m_scratch{"krnscan-writers"};

    // Sheet 1's write waits until sheet 2's has ended, then succeeds or fails; the others are
    // written at once. Each written side is a file named by its sheet.
    SideWriters::Write Writes(bool firstFails) {
        return [this, firstFails](const ScannedSide& side, std::string* error) -> std::string {
            std::unique_lock<std::mutex> lock(mutex);
            if (side.meta.page == 1) {
                secondEndedInTime = ended.wait_for(lock, kWaitLimit, [this] { return secondEnded; });
                if (firstFails) {
                    *error = "sheet 1 cannot be written";
                    return {};
                }
            }
            const std::string path = (folder / ("sheet-" + std::to_string(side.meta.page))).string();
            std::ofstream(path) << side.meta.page;
            secondEnded |= side.meta.page == 2;
            ended.notify_all();
            return path;
        };
    }

    const std::filesystem::path folder = m_scratch.Path();
    std::mutex mutex;
    std::condition_variable ended;
    bool secondEnded = false;
    bool secondEndedInTime = false;
    std::vector<unsigned> told;
};

TEST_F(SideWritersTest, ALaterSideWrittenFirstIsToldAfterTheEarlierOne) {
    SideWriters writers(Writes(false), [this](ScannedSide&& side, const std::string& path) {
        EXPECT_EQ(path, (folder / ("sheet-" + std::to_string(side.meta.page))).string());
        told.push_back(side.meta.page);
    });
    std::string error;
    for (unsigned page = 1; page <= 3; ++page) {
        ASSERT_TRUE(writers.Push(SideOfSheet(page), &error)) << error;
    }
    ASSERT_TRUE(writers.Finish(&error)) << error;
    EXPECT_TRUE(secondEndedInTime) << "the second side was not written beside the first";
    EXPECT_EQ(told, (std::vector<unsigned>{1, 2, 3}));
}

TEST_F(SideWritersTest, AFailedWriteLeavesNoFileOfALaterSideWrittenBesideIt) {
    SideWriters writers(Writes(true),
                        [this](ScannedSide&& side, const std::string&) { told.push_back(side.meta.page); });
    std::string error;
    ASSERT_TRUE(writers.Push(SideOfSheet(1), &error)) << error;
    ASSERT_TRUE(writers.Push(SideOfSheet(2), &error)) << error;
    // Queued before or refused after the failure: never written either way.
    writers.Push(SideOfSheet(3), &error);
    EXPECT_FALSE(writers.Finish(&error));
    EXPECT_EQ(error, "sheet 1 cannot be written");
    EXPECT_TRUE(secondEndedInTime);
    EXPECT_TRUE(told.empty());
    EXPECT_TRUE(std::filesystem::is_empty(folder)) << "a side after the failed one was kept";
    EXPECT_FALSE(writers.Push(SideOfSheet(4), &error));
    EXPECT_EQ(error, "sheet 1 cannot be written");
}

} // namespace
} // namespace krnscan
