// What every fuzz target's process is given before its first input: the flags libFuzzer would
// otherwise run without (an input that runs 30 seconds is a hang, also when a hang's file is run
// again by hand; no leak check after each input of a target that keeps state), and its prefix in
// the folder scripts/fuzz.sh names, which the script removes however the process ends.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/FuzzEnvironment.h"
#include "platform/core/prefix.h"

namespace {

// As a target that keeps its state across inputs declares it.
const fuzz::KeepsStateAcrossInputs kKeepsState;

std::vector<std::string> Initialised(std::vector<std::string> given) {
    std::vector<char*> pointers;
    for (std::string& argument : given) {
        pointers.push_back(argument.data());
    }
    pointers.push_back(nullptr);
    int argc = static_cast<int>(given.size());
    char** argv = pointers.data();
    LLVMFuzzerInitialize(&argc, &argv);
    return std::vector<std::string>(argv, argv + argc);
}

std::string& Parent() {
    static std::string parent;
    return parent;
}

// After the prefix's own removal (handlers run in the reverse order of their registration).
void RemoveParent() {
    std::error_code error;
    std::filesystem::remove(Parent(), error);
}

TEST(FuzzEnvironmentTest, MakesThePrefixInTheFolderTheRunNames) {
    Parent() = testing::TempDir() + "/fuzz-prefix-parent-" + std::to_string(::getpid());
    std::filesystem::create_directories(Parent());
    std::atexit(&RemoveParent);
    ASSERT_EQ(::setenv("KRN_FUZZ_PREFIX_PARENT", Parent().c_str(), 1), 0);
    Initialised({"fuzz_target"});
    const std::filesystem::path prefix = platform::PrefixFolder();
    EXPECT_EQ(prefix.parent_path(), std::filesystem::path(Parent())) << prefix;
    EXPECT_TRUE(std::filesystem::is_directory(prefix)) << prefix;
}

TEST(FuzzEnvironmentTest, AddsTheHangTimeOutAndTheLeakCheckUnlessGiven) {
    struct Case {
        std::vector<std::string> given;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {{"fuzz_target", "corpus"}, {"fuzz_target", "-timeout=30", "-detect_leaks=0", "corpus"}},
        {{"fuzz_target", "-timeout=5", "hang-file"},
         {"fuzz_target", "-detect_leaks=0", "-timeout=5", "hang-file"}},
        {{"fuzz_target", "-detect_leaks=1", "-timeout=2"}, {"fuzz_target", "-detect_leaks=1", "-timeout=2"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Initialised(c.given), c.expected) << c.given.back();
    }
}

} // namespace
