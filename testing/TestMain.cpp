// Test main: each test process runs in a fresh prefix of its own.
#include <gtest/gtest.h>

#include "testing/platform/TestPrefix.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    const std::string prefix = testing_support::MakeFreshPrefix();
    const int result = RUN_ALL_TESTS();
    testing_support::RemovePrefix(prefix);
    return result;
}
