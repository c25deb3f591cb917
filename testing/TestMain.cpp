// Test main: each test process runs in a fresh prefix of its own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>

#include "testing/platform/TemporaryFolder.h"
#include "testing/platform/TestPrefix.h"

namespace {

// The process a death test runs again to die in (the "threadsafe" style): it ends with the death
// test's _exit and removes nothing, so its prefix goes inside its parent's, which the parent removes.
std::string DeathTestParentPrefix(int argc, char** argv) {
    const char* parent = std::getenv("KRN_PREFIX");
    if (parent == nullptr || *parent == 0) {
        return {};
    }
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]).starts_with("--gtest_internal_run_death_test")) {
            return parent;
        }
    }
    return {};
}

// Skips every test of the process, with the reason.
class SkipAll : public ::testing::Environment {
public:
    explicit SkipAll(std::string reason) : m_reason(std::move(reason)) {}
    void SetUp() override { GTEST_SKIP() << m_reason; }

private:
    std::string m_reason;
};

} // namespace

int main(int argc, char** argv) {
    // First: the prefix, the test bed and the tests' folders all go under the temporary folder.
    const std::string offDev = testing_support::KeepTemporaryFolderOffDev();
    const std::string parent = DeathTestParentPrefix(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    if (!offDev.empty()) {
        ::testing::AddGlobalTestEnvironment(new SkipAll(offDev));
    }
    const std::string prefix = testing_support::MakeFreshPrefix(nullptr, parent);
    const int result = RUN_ALL_TESTS();
    testing_support::RemovePrefix(prefix);
    return result;
}
