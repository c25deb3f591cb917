// What the program says about a prefix it cannot use: a registry file that is no database is
// named as damaged (not taken for a registry without scanners), a relative KRN_PREFIX stops
// the program before it makes anything, and a list of a prefix without scanners says so.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/host_environment.h"
#include "testing/platform/ScratchFolder.h"
#include "testing/stack/ProgramRun.h"

namespace krnscan {
namespace {

constexpr auto kPrefixRunLimit = std::chrono::seconds(60);

class KrnScanPrefixTest : public ::testing::Test {
protected:
    testing_support::ScratchFolder m_scratch{"krnscan-prefix"};
    void SetUp() override {
        folder = m_scratch.Path();
        previous = platform::HostVariable("KRN_PREFIX");
    }
    void TearDown() override {
        platform::SetHostVariable("KRN_PREFIX", previous ? previous->c_str() : nullptr);
    }

    // The program run on a prefix named by that value, from the test's folder.
    test_programs::ProgramRun ScanWithPrefix(const std::string& prefix,
                                             std::vector<std::string> arguments = {}) {
        platform::SetHostVariable("KRN_PREFIX", prefix.c_str());
        const std::filesystem::path here = std::filesystem::current_path();
        std::filesystem::current_path(folder);
        test_programs::ProgramRun run =
            test_programs::RunProgram(KRN_KRNSCAN, std::move(arguments), folder, kPrefixRunLimit);
        std::filesystem::current_path(here);
        return run;
    }

    std::filesystem::path folder;
    std::optional<std::string> previous;
};

TEST_F(KrnScanPrefixTest, ARegistryThatIsNoDatabaseIsNamedAsDamaged) {
    const std::filesystem::path prefix = folder / "prefix";
    std::filesystem::create_directories(prefix);
    std::ofstream(prefix / "registry.db", std::ios::binary)
        << "these bytes were never a registry, not even close";
    const test_programs::ProgramRun run = ScanWithPrefix(prefix.string());
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "krnscan: the registry " + (prefix / "registry.db").string() +
                           " is damaged: file is not a database\n");
}

// A script that lists before it scans must be able to tell an empty prefix from a listed scanner,
// through the HAL or the driver alone.
TEST_F(KrnScanPrefixTest, AListWithoutScannersSaysSoAndFails) {
    const std::pair<std::vector<std::string>, std::string> ways[] = {
        {{"--list"}, "krnscan: no scanner is installed or plugged in\n"},
        {{"--direct", "--list"}, "krnscan: the driver lists no scanner\n"},
    };
    for (const auto& [arguments, told] : ways) {
        SCOPED_TRACE(arguments.front());
        const test_programs::ProgramRun run = ScanWithPrefix((folder / "empty").string(), arguments);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, told);
    }
}

TEST_F(KrnScanPrefixTest, ARelativePrefixIsRefusedBeforeAnythingIsMade) {
    const test_programs::ProgramRun run = ScanWithPrefix("relative-prefix");
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err, "KRN_PREFIX must be an absolute path, not \"relative-prefix\"\n");
    EXPECT_FALSE(std::filesystem::exists(folder / "relative-prefix"));
}

} // namespace
} // namespace krnscan
