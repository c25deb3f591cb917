// Test main: each test process runs in a fresh prefix of its own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string_view>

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

} // namespace

int main(int argc, char** argv) {
    const std::string parent = DeathTestParentPrefix(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const std::string prefix = testing_support::MakeFreshPrefix(nullptr, parent);
    const int result = RUN_ALL_TESTS();
    testing_support::RemovePrefix(prefix);
    return result;
}
