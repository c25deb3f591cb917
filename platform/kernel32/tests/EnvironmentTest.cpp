// The Windows environment: the default Path, sizes, names in any letter case, refused names, the host's own
// Path untouched, threads, and what child processes inherit.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/kernel32/environment.h"
#include "platform/kernel32/process/process_spawn.h"
#include "platform/winapi/errors.h"
#include "testing/platform/RealTimeWait.h"

extern char** environ;

namespace {

std::optional<std::u16string> Get(const char16_t* name) {
    const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
    if (size == 0) {
        return std::nullopt;
    }
    std::u16string value(size, u'\0');
    const DWORD length = GetEnvironmentVariableW(name, value.data(), size);
    value.resize(length);
    return value;
}

// Puts "Path" back as it was, so that tests sharing the process see the same environment.
class EnvironmentTest : public ::testing::Test {
protected:
    void SetUp() override { m_path = Get(u"Path"); }
    void TearDown() override { SetEnvironmentVariableW(u"Path", m_path ? m_path->c_str() : nullptr); }

private:
    std::optional<std::u16string> m_path;
};

TEST_F(EnvironmentTest, PathStartsWithTheSystemFolders) {
    EXPECT_EQ(Get(u"PATH"), u"C:\\Windows\\System32;C:\\Windows");
}

TEST_F(EnvironmentTest, SizesFollowTheWindowsRules) {
    ASSERT_TRUE(SetEnvironmentVariableW(u"KrnSizes", u"abc"));
    WCHAR buffer[8] = u"xxxxxxx";
    EXPECT_EQ(GetEnvironmentVariableW(u"KrnSizes", nullptr, 0), 4u);
    EXPECT_EQ(GetEnvironmentVariableW(u"KrnSizes", buffer, 3), 4u);
    EXPECT_EQ(std::u16string(buffer), u"xxxxxxx");
    EXPECT_EQ(GetEnvironmentVariableW(u"KrnSizes", buffer, 4), 3u);
    EXPECT_EQ(std::u16string(buffer), u"abc");

    SetLastError(0);
    EXPECT_EQ(GetEnvironmentVariableW(u"KrnMissing", buffer, 8), 0u);
    EXPECT_EQ(GetLastError(), ERROR_ENVVAR_NOT_FOUND);

    ASSERT_TRUE(SetEnvironmentVariableW(u"KrnEmpty", u""));
    SetLastError(ERROR_ENVVAR_NOT_FOUND);
    EXPECT_EQ(GetEnvironmentVariableW(u"KrnEmpty", buffer, 8), 0u);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
}

TEST_F(EnvironmentTest, NamesAreCaseInsensitiveAndKeepTheirFirstSpelling) {
    ASSERT_TRUE(SetEnvironmentVariableW(u"Morvaleen2010", u"true"));
    EXPECT_EQ(Get(u"MORVALEEN2010"), u"true");
    ASSERT_TRUE(SetEnvironmentVariableW(u"MORVALEEN2010", u"again"));
    EXPECT_EQ(Get(u"morvaleen2010"), u"again");
    EXPECT_STREQ(std::getenv("KRNENV_Morvaleen2010"), "again");
    EXPECT_EQ(std::getenv("KRNENV_MORVALEEN2010"), nullptr);

    ASSERT_TRUE(SetEnvironmentVariableW(u"morvaleen2010", nullptr));
    EXPECT_EQ(Get(u"Morvaleen2010"), std::nullopt);
    EXPECT_TRUE(SetEnvironmentVariableW(u"Morvaleen2010", nullptr)); // deleting twice is fine
}

TEST_F(EnvironmentTest, RefusesNamesWindowsRefuses) {
    EXPECT_FALSE(SetEnvironmentVariableW(u"", u"x"));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(SetEnvironmentVariableW(u"A=B", u"x"));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(SetEnvironmentVariableW(u"KrnHuge", std::u16string(32768, u'x').c_str()));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(EnvironmentTest, TheWindowsPathNeverTouchesTheHostPath) {
    const std::string hostPath = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
    ASSERT_TRUE(
        SetEnvironmentVariableW(u"Path", u"C:\\Program Files\\Common Files\\Morvaleen\\;C:\\Windows"));
    EXPECT_EQ(std::string(std::getenv("PATH") != nullptr ? std::getenv("PATH") : ""), hostPath);
}

// Several threads setting, reading and deleting Windows variables while another starts a child
// process: each sees its own values, and the child starts with a whole environment.
TEST_F(EnvironmentTest, ThreadsShareTheEnvironmentSafely) {
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            const std::u16string name = u"KrnThread" + std::u16string(1, static_cast<char16_t>(u'A' + t));
            for (int i = 0; i < 300; ++i) {
                const std::u16string value(static_cast<std::size_t>(1 + i % 40),
                                           static_cast<char16_t>(u'a' + t));
                SetEnvironmentVariableW(name.c_str(), value.c_str());
                wrong += Get(name.c_str()) == value ? 0 : 1;
                if (i % 7 == 0) {
                    SetEnvironmentVariableW(name.c_str(), nullptr);
                    wrong += Get(name.c_str()) == std::nullopt ? 0 : 1;
                }
            }
            SetEnvironmentVariableW(name.c_str(), nullptr);
        });
    }
    pid_t child = 0;
    const std::vector<std::string> arguments = {"/bin/true"};
    EXPECT_EQ(platform::SpawnProcess("/bin/true", arguments, "", child), static_cast<DWORD>(ERROR_SUCCESS));
    for (std::thread& thread : threads) {
        thread.join();
    }
    int status = -1;
    EXPECT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(wrong.load(), 0);
}

// Libraries of the process read the host environment without the platform's lock (getenv inside a
// preload, on a thread of their own): a table of variables such a reader holds stays whole while
// Windows variables are added, however far the table grows.
TEST_F(EnvironmentTest, AddingVariablesLeavesTheTableAReaderHoldsWhole) {
    std::atomic<bool> stop{false};
    std::thread reader([&] {
        while (!stop.load()) {
            (void)std::getenv("KRN_NOT_SET_ANYWHERE");
        }
    });
    std::vector<std::u16string> names;
    for (int i = 0; i < 300; ++i) {
        char** held = environ;
        std::vector<std::string> before;
        for (char** entry = held; *entry != nullptr; ++entry) {
            before.emplace_back(*entry);
        }
        names.push_back(u"KrnAdded" + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)) +
                        std::u16string(static_cast<std::size_t>(1 + i / 26), u'x'));
        ASSERT_TRUE(SetEnvironmentVariableW(names.back().c_str(), u"1"));
        std::size_t same = 0;
        for (char** entry = held; *entry != nullptr && same < before.size() && before[same] == *entry;
             ++entry) {
            ++same;
        }
        ASSERT_EQ(same, before.size()) << "after adding variable " << i;
    }
    stop = true;
    reader.join();
    for (const std::u16string& name : names) {
        EXPECT_EQ(Get(name.c_str()), std::u16string(u"1"));
        SetEnvironmentVariableW(name.c_str(), nullptr);
    }
}

// Runs one test of this binary in a child process; its exit status (or -1 when it does not end
// within the bound) is the answer.
int RunChildTest(const char* filter) {
    const std::string filterArgument = std::string("--gtest_filter=") + filter;
    char* argv[] = {const_cast<char*>("/proc/self/exe"), const_cast<char*>(filterArgument.c_str()), nullptr};
    ::setenv("KRN_TEST_ENVIRONMENT_CHILD", "1", 1);
    pid_t child = 0;
    const int spawned = ::posix_spawn(&child, "/proc/self/exe", nullptr, nullptr, argv, environ);
    ::unsetenv("KRN_TEST_ENVIRONMENT_CHILD");
    if (spawned != 0) {
        return -1;
    }
    int status = 0;
    if (!platform_tests::WaitUntil([&] { return ::waitpid(child, &status, WNOHANG) == child; })) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(EnvironmentTest, ChildProcessesInheritTheWindowsEnvironment) {
    ASSERT_TRUE(SetEnvironmentVariableW(u"KrnInherited", u"from the parent"));
    ASSERT_TRUE(SetEnvironmentVariableW(u"Path", nullptr));
    EXPECT_EQ(RunChildTest("EnvironmentChild.SeesTheParentsVariables"), 0);
    SetEnvironmentVariableW(u"KrnInherited", nullptr);
}

// Runs only as the child of the test above.
TEST(EnvironmentChild, SeesTheParentsVariables) {
    if (std::getenv("KRN_TEST_ENVIRONMENT_CHILD") == nullptr) {
        GTEST_SKIP() << "runs as a child process of ChildProcessesInheritTheWindowsEnvironment";
    }
    EXPECT_EQ(Get(u"krninherited"), u"from the parent");
    // The parent had deleted "Path": the child must not bring the default back.
    EXPECT_EQ(Get(u"Path"), std::nullopt);
}

} // namespace
