// The program stopped in the middle of a batch, as a person stops it (Ctrl-C, SIGTERM) or the
// system kills it (SIGKILL): nothing it started runs on, its prefix goes, the sides written stay
// whole and no half-written side looks finished; and an output folder that takes no file is told
// with the system's reason; a HAL service or platform server that dies mid-batch is named as the cause.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "testing/platform/RealTimeWait.h"
#include "testing/platform/ScratchFolder.h"
#include "testing/stack/ProgramRun.h"

extern char** environ;

namespace krnscan {
namespace {

// Real time the program may take to come up, scan a few sheets, or end after a signal.
constexpr auto kStepLimit = std::chrono::seconds(120);
// How long what the program started may outlive it.
constexpr auto kLeftoverLimit = std::chrono::seconds(10);
// A batch far longer than the moments the signals come at.
constexpr char kBatchSheets[] = "500";
// Every side of the batch: 100 dpi grey of a letter-sized page.
constexpr std::uintmax_t kSideRaster = 850 * 1100;

// krnscan started with its temporary folder (where its prefix goes) inside the test's folder, so
// that every process of its run names that folder in its environment or command line.
class StartedScan {
public:
    StartedScan(const std::vector<std::string>& arguments, const std::filesystem::path& folder,
                const std::filesystem::path& temporary) {
        std::vector<std::string> words = {KRN_KRNSCAN};
        words.insert(words.end(), arguments.begin(), arguments.end());
        std::vector<std::string> variables = {"TMPDIR=" + temporary.string()};
        for (char** entry = environ; *entry != nullptr; ++entry) {
            if (std::strncmp(*entry, "TMPDIR=", 7) != 0 && std::strncmp(*entry, "KRN_PREFIX=", 11) != 0) {
                variables.emplace_back(*entry);
            }
        }
        std::vector<char*> argv;
        std::vector<char*> envp;
        for (std::string& word : words) {
            argv.push_back(word.data());
        }
        for (std::string& variable : variables) {
            envp.push_back(variable.data());
        }
        argv.push_back(nullptr);
        envp.push_back(nullptr);
        m_errPath = (folder / "stderr").string();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, m_errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) {
            m_pid = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
    }
    ~StartedScan() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }

    bool Started() const { return m_pid > 0; }
    void Signal(int signal) const { ::kill(m_pid, signal); }
    // Its exit status once it has ended within the limit (it is killed after that).
    std::optional<int> Wait() {
        int status = 0;
        if (!platform_tests::WaitUntil([&] { return ::waitpid(m_pid, &status, WNOHANG) != 0; }, kStepLimit)) {
            return std::nullopt;
        }
        m_pid = -1;
        return status;
    }
    std::string Errors() const { return test_programs::ReadAll(m_errPath); }

private:
    pid_t m_pid = -1;
    std::string m_errPath;
};

// The processes whose environment or command line names the text, with their command lines.
std::vector<std::string> ProcessesNaming(const std::string& text) {
    std::vector<std::string> found;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        const std::string command = test_programs::ReadAll(entry.path() / "cmdline");
        if (command.find(text) != std::string::npos ||
            test_programs::ReadAll(entry.path() / "environ").find(text) != std::string::npos) {
            std::string shown = name + ": " + command;
            std::replace(shown.begin(), shown.end(), '\0', ' ');
            found.push_back(shown);
        }
    }
    return found;
}

std::string Joined(const std::vector<std::string>& lines) {
    std::ostringstream text;
    for (const std::string& line : lines) {
        text << line << "\n";
    }
    return text.str();
}

class KrnScanInterruptTest : public ::testing::Test {
protected:
    testing_support::ScratchFolder m_scratch{"krnscan-stop"};
    void SetUp() override {
        folder = m_scratch.Path();
        temporary = folder / "tmp";
        output = folder / "scans";
        std::filesystem::create_directories(temporary);
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::permissions(folder / "ro", std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(folder, ec);
    }

    std::filesystem::path folder;
    std::filesystem::path temporary;
    std::filesystem::path output;
};

TEST_F(KrnScanInterruptTest, ASignalMidBatchLeavesNoProcessNoPrefixAndOnlyWholeSides) {
    struct Case {
        const char* name;
        int signal;
        // The side whose file is the sign that the batch is under way.
        const char* sign;
        // The exit status's code; none for SIGKILL, which no program outlives.
        std::optional<int> exitCode;
    };
    const Case cases[] = {{"SIGINT", SIGINT, "sheet-001-front.pgm", 130},
                          {"SIGTERM", SIGTERM, "sheet-003-back.pgm", 143},
                          {"SIGKILL", SIGKILL, "sheet-002-front.pgm", std::nullopt}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ec;
        std::filesystem::remove_all(output, ec);
        StartedScan scan({"--simulate", "--sheets", kBatchSheets, "--mode", "gray", "--resolution", "100",
                          "--format", "pnm", "--output", output.string()},
                         folder, temporary);
        ASSERT_TRUE(scan.Started());
        ASSERT_TRUE(
            platform_tests::WaitUntil([&] { return std::filesystem::exists(output / c.sign); }, kStepLimit))
            << scan.Errors();
        scan.Signal(c.signal);
        const std::optional<int> status = scan.Wait();
        ASSERT_TRUE(status) << "krnscan did not end after " << c.name;
        if (c.exitCode) {
            ASSERT_TRUE(WIFEXITED(*status)) << scan.Errors();
            EXPECT_EQ(WEXITSTATUS(*status), *c.exitCode) << scan.Errors();
            EXPECT_NE(scan.Errors().find(std::string("krnscan: stopped by ") + c.name), std::string::npos)
                << scan.Errors();
            // Its prefix went with it.
            EXPECT_TRUE(std::filesystem::is_empty(temporary))
                << std::filesystem::directory_iterator(temporary)->path();
        } else {
            EXPECT_TRUE(WIFSIGNALED(*status));
        }
        EXPECT_TRUE(platform_tests::WaitUntil([&] { return ProcessesNaming(temporary.string()).empty(); },
                                              kLeftoverLimit))
            << Joined(ProcessesNaming(temporary.string()));
        // After SIGKILL the prefix's server removes it once its services have ended.
        EXPECT_TRUE(
            platform_tests::WaitUntil([&] { return std::filesystem::is_empty(temporary); }, kLeftoverLimit));
        // Each side under its own name is whole; at most the one being written is a ".part".
        unsigned whole = 0;
        unsigned partial = 0;
        for (const auto& entry : std::filesystem::directory_iterator(output)) {
            const std::string name = entry.path().filename().string();
            if (name.size() > 5 && name.compare(name.size() - 5, 5, ".part") == 0) {
                ++partial;
                continue;
            }
            SCOPED_TRACE(name);
            ASSERT_EQ(entry.path().extension(), ".pgm");
            EXPECT_EQ(entry.file_size(), kSideRaster + std::string("P5\n850 1100\n255\n").size());
            ++whole;
        }
        EXPECT_GE(whole, 1u);
        EXPECT_LE(partial, c.exitCode ? 0u : 1u);
    }
}

TEST_F(KrnScanInterruptTest, AServiceOrServerThatDiesMidBatchIsNamedAsTheCause) {
    struct Case {
        const char* name;
        // What the process's command line holds: the installed service's copy, or the server.
        const char* command;
        const char* cause;
    };
    const Case cases[] = {{"HAL service", ".exe", "the HAL service ended"},
                          {"platform server", "platform-server --prefix", "the platform server is gone"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ec;
        std::filesystem::remove_all(output, ec);
        StartedScan scan({"--simulate", "--sheets", kBatchSheets, "--mode", "gray", "--resolution", "100",
                          "--format", "pnm", "--output", output.string()},
                         folder, temporary);
        ASSERT_TRUE(scan.Started());
        ASSERT_TRUE(platform_tests::WaitUntil(
            [&] { return std::filesystem::exists(output / "sheet-002-back.pgm"); }, kStepLimit))
            << scan.Errors();
        pid_t victim = -1;
        for (const std::string& process : ProcessesNaming(temporary.string())) {
            if (process.find(c.command) != std::string::npos) {
                victim = static_cast<pid_t>(std::stol(process));
            }
        }
        ASSERT_GT(victim, 0) << Joined(ProcessesNaming(temporary.string()));
        ::kill(victim, SIGKILL);
        const std::optional<int> status = scan.Wait();
        ASSERT_TRUE(status);
        ASSERT_TRUE(WIFEXITED(*status));
        EXPECT_EQ(WEXITSTATUS(*status), 1);
        const std::string errors = scan.Errors();
        EXPECT_NE(errors.find(std::string(": ") + c.cause + " ("), std::string::npos) << errors;
        EXPECT_NE(errors.find("read before it are kept"), std::string::npos) << errors;
        EXPECT_TRUE(platform_tests::WaitUntil([&] { return ProcessesNaming(temporary.string()).empty(); },
                                              kLeftoverLimit))
            << Joined(ProcessesNaming(temporary.string()));
    }
}

TEST_F(KrnScanInterruptTest, AFolderThatTakesNoFileIsToldBeforeScanning) {
    // Permission bits do not hold back an administrator: then a folder of the kernel's that no one
    // may create files in.
    const std::filesystem::path readOnly = folder / "ro";
    std::filesystem::create_directories(readOnly);
    std::filesystem::permissions(readOnly,
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    std::string refused;
    for (const std::filesystem::path& candidate : {readOnly, std::filesystem::path("/sys")}) {
        const int fd = ::open((candidate / "probe").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (fd < 0) {
            refused = candidate.string();
            break;
        }
        ::close(fd);
        ::unlink((candidate / "probe").c_str());
    }
    if (refused.empty()) {
        GTEST_SKIP() << "no folder refuses this account's files";
    }
    const int reason = errno;
    const test_programs::ProgramRun run = test_programs::RunProgram(
        KRN_KRNSCAN, {"--simulate", "--sheets", "1", "--output", refused}, folder, kStepLimit);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err,
              "krnscan: cannot write into the folder " + refused + ": " + std::strerror(reason) + "\n");
}

TEST_F(KrnScanInterruptTest, AFullDiskIsToldAndLeavesNoFinishedLookingSide) {
    // The first side's file leads to the always-full device.
    std::filesystem::create_directories(output);
    std::filesystem::create_symlink("/dev/full", output / "sheet-001-front.pgm.part");
    const test_programs::ProgramRun run =
        test_programs::RunProgram(KRN_KRNSCAN,
                                  {"--simulate", "--sheets", "1", "--mode", "gray", "--resolution", "100",
                                   "--format", "pnm", "--output", output.string()},
                                  folder, kStepLimit);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("cannot write " + (output / "sheet-001-front.pgm.part").string() +
                           ": No space left on device"),
              std::string::npos)
        << run.err;
    EXPECT_TRUE(std::filesystem::is_empty(output));
}

} // namespace
} // namespace krnscan
